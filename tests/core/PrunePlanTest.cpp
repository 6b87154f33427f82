// The prune as a plan: judged against the reference listing that the copy
// pass has in hand (no call per user entry reaches the reference folder),
// held to the fleet's limits (an empty reference named by policy,
// PinwellMaxDeletions) before anything is deleted; and a user folder on a
// share that cannot be reached, left alone.
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "TypicalMachine.h"
#include "support/ForwardingPlatform.h"
#include "sync/RunEvent.h"

namespace pinwell::testing {
namespace {

// The reference server: \\refsrv\ql serves S:\served, which holds the icons.
constexpr char kShare[] = "\\\\refsrv\\ql";
constexpr char kServed[] = "S:\\served";
const std::string kPruned =
    std::string("C:\\Users\\alice\\AppData\\Local\\Norvane\\Halvard\\Pruned");

std::string InShare(const std::string& name) { return std::string(kShare) + "\\" + name; }
std::string Deleting(const std::string& name) { return "Deleting " + InUserFolder(name); }
std::string WouldDelete(const std::string& name) { return "Would delete " + InUserFolder(name); }
std::string Moving(const std::string& name) {
  return "Deleting " + InUserFolder(name) + ", moving it to " + kPruned + "\\2026-12-20 183012\\" +
         name;
}
std::string OverLimit(std::size_t count, DWord most) {
  return "Problem: the prune would delete " + std::to_string(count) +
         " entries, more than PinwellMaxDeletions (" + std::to_string(most) +
         "), User folder left unpruned";
}
const std::string kEmptyShare =
    std::string("Reference folder ") + kShare + " is empty, User folder left unpruned";

// Every call passed on to the model, those that reach the share counted by
// operation (a listing's steps with its first call).
class ShareCounter final : public ForwardingPlatform {
 public:
  explicit ShareCounter(Platform& inner) : ForwardingPlatform(inner) {}
  int Calls(model::Op op) const {
    const auto it = counts_.find(op);
    return it == counts_.end() ? 0 : it->second;
  }
  int AllCalls() const {
    int all = 0;
    for (const auto& [op, count] : counts_) all += count;
    return all;
  }

  SearchHandle FindFirst(const std::string& pattern, FindEntry* entry) override {
    const SearchHandle search = target().FindFirst(pattern, entry);
    if (Note(model::Op::FindFirst, pattern)) share_search_ = search;
    return search;
  }
  bool FindNext(SearchHandle search, FindEntry* entry) override {
    if (search == share_search_) ++counts_[model::Op::FindNext];
    return target().FindNext(search, entry);
  }
  DWord GetAttributes(const std::string& path) override {
    Note(model::Op::GetAttributes, path);
    return target().GetAttributes(path);
  }
  bool SetAttributes(const std::string& path, DWord attributes) override {
    Note(model::Op::SetAttributes, path);
    return target().SetAttributes(path, attributes);
  }
  bool ChangeDirectory(const std::string& path) override {
    Note(model::Op::ChangeDirectory, path);
    return target().ChangeDirectory(path);
  }
  bool CopyOver(const std::string& source, const std::string& destination,
                bool fail_if_exists) override {
    Note(model::Op::CopyOver, source);
    return target().CopyOver(source, destination, fail_if_exists);
  }
  bool FileIdentity(const std::string& path, FileId* id) override {
    Note(model::Op::FileIdentity, path);
    return target().FileIdentity(path, id);
  }
  bool FinalPathName(const std::string& path, std::string* final_path) override {
    Note(model::Op::FinalPathName, path);
    return target().FinalPathName(path, final_path);
  }
  bool FileSystemName(const std::string& path, std::string* name) override {
    Note(model::Op::FileSystemName, path);
    return target().FileSystemName(path, name);
  }

 private:
  // Counts the call when path lies on the share, in either form.
  bool Note(model::Op op, std::string path) {
    for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool on_share =
        path.rfind("\\\\refsrv\\", 0) == 0 || path.rfind("\\\\?\\unc\\refsrv\\", 0) == 0;
    if (on_share) ++counts_[op];
    return on_share;
  }

  std::map<model::Op, int> counts_;
  SearchHandle share_search_ = kNoSearch;
};

// A typical machine whose reference folder is the share's root, named by the
// machine's policy, holding the three reference icons.
struct ShareMachine : Machine {
  ShareMachine() {
    windows.AddDrive('S');
    windows.AddFolder(kServed);
    windows.AddShare("refsrv", "ql", kServed);
    windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kReferenceValue, kShare);
  }
  void GiveIcons() {
    for (const auto& name : kReferenceIcons) {
      windows.AddFile(std::string(kServed) + "\\" + name, IconContent(name));
    }
  }
  void SetPolicyNumber(const char* name, DWord value) {
    windows.SetDword(kHkeyLocalMachine, reg::kPolicyKey, name, value);
  }
  const WindowsModel::WrittenEvent& Event() const { return windows.Events().back(); }
};

TEST(PrunePlanTest, NoCallPerUserEntryReachesTheShare) {
  std::vector<int> share_calls;
  for (const int extras : {2, 40}) {
    SCOPED_TRACE(extras);
    ShareMachine m;
    m.GiveIcons();
    std::vector<std::string> names = kReferenceIcons;
    for (int i = 0; i < extras; ++i) names.push_back("Extra " + std::to_string(i) + ".lnk");
    m.GiveUserFolder(names);
    ShareCounter counter(m.windows);
    StartupRun run(counter, m.view);
    run.Run();

    EXPECT_EQ(m.windows.List(kUserFolder), kReferenceIcons);
    // One listing of the reference, to its end ("." and ".." and the icons).
    EXPECT_EQ(counter.Calls(model::Op::FindNext), 2 + static_cast<int>(kReferenceIcons.size()));
    // One copy per reference entry.
    EXPECT_EQ(counter.Calls(model::Op::CopyOver), static_cast<int>(kReferenceIcons.size()));
    share_calls.push_back(counter.AllCalls() - counter.Calls(model::Op::FindFirst));
    // Besides the listing, one search per deletion planned: its name's.
    EXPECT_EQ(counter.Calls(model::Op::FindFirst), 1 + extras);
  }
  // The folder checks aside, nothing more: the same count for 2 and 40 extras.
  EXPECT_EQ(share_calls[0], share_calls[1]);
}

TEST(PrunePlanTest, AnEmptyReferenceNamedByPolicyNeverPrunes) {
  const std::vector<std::string> user = {"Browser.lnk", "Mail.lnk", "Old.lnk", "Zed.url"};
  // clang-format off
  const struct {
    const char* name;
    bool no_first_entry;  // otherwise "." and ".." only
    bool pilot;
    bool quarantine;
    bool force_by_value;
  } cases[] = {
      {"dots only", false, false, false, false},
      {"no first entry", true, false, false, false},
      {"dots only, Force on by value", false, false, false, true},
      {"no first entry, Force on by value", true, false, false, true},
      {"dots only, under the pilot", false, true, false, false},
      {"no first entry, under the pilot", true, true, false, false},
      {"dots only, with the quarantine", false, false, true, false},
      {"no first entry, with the quarantine", true, false, true, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShareMachine m;
    m.GiveUserFolder(user);
    if (c.force_by_value) m.SetUserSwitch("1");
    if (c.pilot) m.windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kPilotValue, "1");
    if (c.quarantine) {
      m.windows.SetEnv("LOCALAPPDATA", "C:\\Users\\alice\\AppData\\Local");
      m.SetPolicyNumber(reg::kQuarantineDaysValue, 30);
    }
    if (c.no_first_entry) {
      m.windows.FailCall(Op::FindFirst, InShare("*.*"), win::kErrorFileNotFound);
    }

    m.RunStartup();

    std::vector<std::string> expected = Header(kShare);
    if (c.no_first_entry) expected.push_back("No Reference Quick Launch Icons");
    expected.push_back(kEmptyShare);
    EXPECT_EQ(m.view.log(), expected);
    EXPECT_EQ(m.windows.List(kUserFolder), user);
    EXPECT_EQ(m.windows.Calls(Op::RemoveFile), 0);
    EXPECT_EQ(m.windows.Calls(Op::MoveEntry), 0);
    EXPECT_FALSE(m.windows.Exists(kPruned));
    EXPECT_EQ(m.windows.UnusedFaults(), 0);
    EXPECT_EQ(m.Event().type, EventType::kWarning);
    EXPECT_EQ(m.Event().strings.at(5), kEmptyShare);
    EXPECT_TRUE(m.view.timer_enabled());
  }
}

// The same for a user folder named by policy, under the pilot: the folder
// named is left whole, the pilot names nothing, and the event is the pilot's
// own for an empty reference, naming that folder.
TEST(PrunePlanTest, AnEmptyReferenceNeverPrunesAUserFolderNamedByPolicy) {
  const std::string apps = "C:\\Apps\\alice";
  const std::vector<std::string> user = {"Browser.lnk", "Old.lnk"};
  ShareMachine m;
  m.windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kUserFolderValue, apps);
  m.windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kPilotValue, "1");
  m.windows.AddFolder(apps);
  for (const auto& name : user) m.windows.AddFile(apps + "\\" + name, "user's own " + name);

  m.RunStartup();

  EXPECT_EQ(m.view.log(), Concat(Header(kShare, apps), {kEmptyShare}));
  EXPECT_EQ(m.windows.List(apps), user);
  EXPECT_FALSE(m.windows.Exists(kUserFolder));
  EXPECT_EQ(m.Event().id, kEventEmptyReferencePilotRun);
  EXPECT_EQ(m.Event().strings.at(2), apps);
  EXPECT_EQ(m.Event().strings.at(5), kEmptyShare);
  // No "Would delete" line listed.
  EXPECT_EQ(m.Event().strings.at(7), "");
}

// A reference named by policy that lists no file but what a wrong mirror, a
// replica being seeded or a folder hidden from the user leaves behind (a
// subfolder, a replication's hidden folder, the files Windows keeps for the
// folder) is as good as empty: nothing is pruned, whatever was copied, and
// the run's event is the empty reference's. One real shortcut is enough.
TEST(PrunePlanTest, AReferenceOfNoFileButWhatWindowsKeepsNeverPrunes) {
  constexpr DWord kHidden = win::kAttrHidden;
  constexpr DWord kHiddenSystem = win::kAttrHidden | win::kAttrSystem;
  const std::vector<std::string> user = {"A.lnk", "B.lnk", "C.lnk", "D.lnk", "E.lnk"};
  const std::string holds_no_file =
      std::string("Reference folder ") + kShare +
      " holds no file but folders and files that Windows keeps for the folder (desktop.ini, "
      "Thumbs.db, hidden system files), User folder left unpruned";
  // clang-format off
  const struct {
    const char* name;
    std::string entry;  // what the reference holds, "" for nothing
    bool folder;
    DWord attributes;
    bool prunes;
  } cases[] = {
      {"nothing", "", false, 0, false},
      {"a subfolder (the shortcuts copied one level too deep)", "Shortcuts", true, 0, false},
      {"a hidden desktop.ini", "desktop.ini", false, kHidden, false},
      {"a DESKTOP.INI of no mark", "DESKTOP.INI", false, win::kAttrArchive, false},
      {"a Thumbs.db", "Thumbs.db", false, kHiddenSystem, false},
      {"a thumbs.db of no mark", "thumbs.db", false, win::kAttrArchive, false},
      {"a hidden and system file", "~replica.dat", false, kHiddenSystem, false},
      {"a replication's hidden private folder", "DfsrPrivate", true, kHiddenSystem, false},
      {"a hidden file alone is a file", "Hidden.lnk", false, kHidden, true},
      {"one real shortcut", "New.lnk", false, win::kAttrArchive, true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShareMachine m;
    m.GiveUserFolder(user);
    if (!c.entry.empty()) {
      const std::string at = std::string(kServed) + "\\" + c.entry;
      if (c.folder) {
        m.windows.AddFolder(at + "\\Inner");
        m.windows.AddFile(at + "\\Inner\\Deep.lnk", "one level too deep");
        m.windows.SetAttributesForTest(at, win::kAttrDirectory | c.attributes);
      } else {
        m.windows.AddFile(at, "the folder's own", c.attributes);
      }
    }

    m.RunStartup();

    std::vector<std::string> log = Header(kShare);
    if (!c.entry.empty()) log.push_back(Copying(c.entry));
    if (c.folder) {
      log.push_back(CopyProblem(InShare(c.entry), InUserFolder(c.entry), win::kErrorAccessDenied));
    }
    std::vector<std::string> left = user;
    if (c.prunes) {
      for (const auto& name : user) log.push_back(Deleting(name));
      left = {c.entry};
    } else {
      log.push_back(c.entry.empty() ? kEmptyShare : holds_no_file);
      if (!c.folder && !c.entry.empty()) left.push_back(c.entry);
    }
    EXPECT_EQ(m.view.log(), log);
    EXPECT_EQ(Sorted(m.windows.List(kUserFolder)), Sorted(left));
    if (c.prunes) {
      EXPECT_EQ(m.Event().id, kEventCleanRun);
      continue;
    }
    EXPECT_EQ(m.windows.Calls(Op::RemoveFile), 0);
    for (const auto& name : user) {
      EXPECT_EQ(m.windows.Content(InUserFolder(name)), "user's own " + name);
    }
    EXPECT_EQ(m.Event().id, kEventEmptyReferenceRun);
    EXPECT_EQ(m.Event().type, EventType::kWarning);
    EXPECT_NE(m.Event().strings.at(5).find(c.entry.empty() ? kEmptyShare : holds_no_file),
              std::string::npos);
    EXPECT_EQ(m.Event().strings.at(9), c.entry.empty() ? "0" : "1");
  }
}

TEST(PrunePlanTest, AnEmptyReferenceUnderTheWindowsDirectoryPrunesAsBefore) {
  Machine m;
  m.windows.SetEnv("windir", "C:\\Bare");
  const std::string reference = "C:\\Bare\\Application Data" + std::string(kQuickLaunch);
  m.windows.AddFolder(reference);
  m.GiveUserFolder({"Old.lnk"});

  m.RunStartup();

  EXPECT_EQ(m.view.log(), Concat(Header(reference), {Deleting("Old.lnk")}));
  EXPECT_EQ(m.windows.Events().back().type, EventType::kWarning);
}

TEST(PrunePlanTest, APlanPastPinwellMaxDeletionsDeletesNone) {
  // Four extras besides the reference icons.
  const std::vector<std::string> extras = {"Extra1.lnk", "Extra2.lnk", "Kept.url", "Old.lnk"};
  // clang-format off
  const struct {
    const char* name;
    DWord most;
    bool keep_url;    // the keep list takes Kept.url out of the plan and its count
    bool quarantine;
    std::size_t planned;
    bool held;        // the plan goes past the limit
  } cases[] = {
      {"limit one below the plan", 3, false, false, 4, true},
      {"limit at the plan", 4, false, false, 4, false},
      {"limit one above the plan", 5, false, false, 4, false},
      {"the keep list brings the plan to the limit", 3, true, false, 3, false},
      {"the keep list, still past the limit", 2, true, false, 3, true},
      {"with the quarantine, past the limit", 3, false, true, 4, true},
      {"with the quarantine, at the limit", 4, false, true, 4, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShareMachine m;
    m.GiveIcons();
    m.GiveUserFolder(extras);
    m.SetPolicyNumber(reg::kMaxDeletionsValue, c.most);
    if (c.keep_url) m.windows.SetString(kHkeyCurrentUser, reg::kKeepKey, "1", "*.url");
    if (c.quarantine) {
      m.windows.SetEnv("LOCALAPPDATA", "C:\\Users\\alice\\AppData\\Local");
      m.SetPolicyNumber(reg::kQuarantineDaysValue, 30);
    }

    m.RunStartup();

    std::vector<std::string> planned;
    for (const auto& name : extras) {
      if (!(c.keep_url && name == "Kept.url")) planned.push_back(name);
    }
    ASSERT_EQ(planned.size(), c.planned);
    std::vector<std::string> lines = Header(kShare);
    for (const auto& name : kReferenceIcons) lines.push_back(Copying(name));
    std::vector<std::string> problems;
    for (const auto& name : planned) {
      if (c.held) {
        lines.push_back(WouldDelete(name));
        problems.push_back(WouldDelete(name));
      } else {
        lines.push_back(c.quarantine ? Moving(name) : Deleting(name));
      }
    }
    if (c.held) {
      lines.push_back(OverLimit(c.planned, c.most));
      // The event leads with the limit's line, so that a long plan cannot cut it off.
      problems.insert(problems.begin(), OverLimit(c.planned, c.most));
    }
    EXPECT_EQ(m.view.log(), lines);
    const std::size_t left = kReferenceIcons.size() + extras.size() - (c.held ? 0 : c.planned);
    EXPECT_EQ(m.windows.List(kUserFolder).size(), left);
    if (c.held) {
      EXPECT_EQ(m.windows.Calls(Op::MoveEntry), 0);
      EXPECT_FALSE(m.windows.Exists(kPruned));
    }
    // The warning, of its own id, names the limit, then every entry held back.
    EXPECT_EQ(m.Event().type, c.held ? EventType::kWarning : EventType::kInformation);
    EXPECT_EQ(m.Event().id, c.held ? kEventPruneHeldBackRun : kEventCleanRun);
    if (c.held) {
      EXPECT_EQ(m.Event().strings.at(5), ListLines(problems).text);
    }
  }
}

TEST(PrunePlanTest, UnderThePilotALimitAlsoNamesWhatItHoldsBack) {
  ShareMachine m;
  m.GiveIcons();
  m.GiveUserFolder({"Old.lnk", "Zed.lnk"});
  m.SetPolicyNumber(reg::kMaxDeletionsValue, 1);
  m.windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kPilotValue, "1");

  m.RunStartup();

  std::vector<std::string> lines = Header(kShare);
  for (const auto& name : kReferenceIcons) lines.push_back(Copying(name));
  EXPECT_EQ(m.view.log(),
            Concat(lines, {WouldDelete("Old.lnk"), WouldDelete("Zed.lnk"), OverLimit(2, 1)}));
  EXPECT_EQ(m.windows.List(kUserFolder).size(), 5u);
  EXPECT_EQ(m.Event().id, kEventPruneHeldBackPilotRun);
  EXPECT_EQ(m.Event().strings.at(5), OverLimit(2, 1));
  EXPECT_EQ(m.Event().strings.at(7), WouldDelete("Old.lnk") + "\r\n" + WouldDelete("Zed.lnk"));
}

// A plan made from a user listing that failed after some entries holds only
// those: under a limit, the whole plan may not be; with a limit set such a
// plan deletes nothing, under the pilot too, and its line says why. Without
// a limit, what was listed is pruned, as before.
TEST(PrunePlanTest, WithALimitAPlanFromAUserListingCutShortDeletesNothing) {
  const std::vector<std::string> extras = {"Extra1.lnk", "Extra2.lnk", "Old.lnk"};
  const std::string listing = std::string(kUserFolder) + "\\*.*";
  // The user folder is listed before the copy: ".", "..", then the extras in
  // the folder's order. After the copy it holds the icons too.
  const std::vector<std::string> entries = Sorted(extras);
  const std::vector<std::string> after = Sorted(Concat(kReferenceIcons, extras));
  for (const bool pilot : {false, true}) {
    for (const DWord most : {0u, 10u}) {
      for (std::size_t cut = 1; cut <= entries.size() + 2; ++cut) {
        SCOPED_TRACE(std::string(pilot ? "pilot, " : "") + "limit " + std::to_string(most) +
                     ", FindNext " + std::to_string(cut) + " fails");
        ShareMachine m;
        m.GiveIcons();
        m.GiveUserFolder(extras);
        if (most != 0) m.SetPolicyNumber(reg::kMaxDeletionsValue, most);
        if (pilot) m.windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kPilotValue, "1");
        m.windows.FailCall(Op::FindNext, listing, static_cast<int>(cut), 1450);

        m.RunStartup();

        std::vector<std::string> lines = Header(kShare);
        for (const auto& name : kReferenceIcons) lines.push_back(Copying(name));
        // Entries given before the failure: FindNext 1 gives "..".
        std::vector<std::string> listed(entries.begin(),
                                        entries.begin() + static_cast<long>(cut < 2 ? 0 : cut - 2));
        if (most != 0) {
          lines.push_back(
              "Problem while listing User folder, User folder left unpruned: PinwellMaxDeletions "
              "holds for the whole of it. Error: 1450");
        } else {
          for (const auto& name : listed) {
            if (std::count(extras.begin(), extras.end(), name) != 0) {
              lines.push_back(pilot ? WouldDelete(name) : Deleting(name));
            }
          }
          lines.push_back("Problem while listing User folder. Error: 1450");
        }
        EXPECT_EQ(m.windows.UnusedFaults(), 0);
        EXPECT_EQ(m.view.log(), lines);
        if (most != 0 || pilot) {
          EXPECT_EQ(m.windows.List(kUserFolder), after);
        }
        EXPECT_EQ(m.Event().type, EventType::kWarning);
      }
    }
  }
}

// A reference listing that ends early with "no more files" (buggy redirectors
// and file servers do) lies short without an error: the entries past that
// point look like extras. A search of each planned deletion's name tells: a
// returning user keeps every copy of a reference entry, and nothing else of
// the plan is deleted either, with a line that says so.
TEST(PrunePlanTest, AReferenceListingThatEndsEarlyDeletesNoUserCopyOfItsEntries) {
  const std::vector<std::string> user = Sorted(Concat(kReferenceIcons, {"Old.lnk", "Zed.lnk"}));
  const std::string listing = std::string(kServed) + "\\*.*";
  for (std::size_t cut = 1; cut <= kReferenceIcons.size() + 2; ++cut) {
    SCOPED_TRACE("FindNext " + std::to_string(cut) + " of the reference listing says 18");
    ShareMachine m;
    m.GiveIcons();
    m.GiveUserFolder({"Old.lnk", "Zed.lnk"});
    for (const auto& name : kReferenceIcons) {
      m.windows.AddFile(InUserFolder(name), "the user's copy of " + name);
    }
    m.windows.FailCall(Op::FindNext, InShare("*.*"), static_cast<int>(cut), win::kErrorNoMoreFiles);

    m.RunStartup();

    EXPECT_EQ(m.windows.UnusedFaults(), 0);
    // FindNext 1 gives "..", the next ones the icons.
    const std::size_t listed = cut < 2 ? 0 : std::min(cut - 2, kReferenceIcons.size());
    std::vector<std::string> lines = Header(kShare);
    for (std::size_t i = 0; i < listed; ++i) lines.push_back(Copying(kReferenceIcons[i]));
    if (listed == kReferenceIcons.size()) {
      lines.push_back(Deleting("Old.lnk"));
      lines.push_back(Deleting("Zed.lnk"));
    } else if (listed == 0) {
      lines.push_back(kEmptyShare);
    } else {
      // The first planned entry, in the user folder's order, that the share holds.
      const std::string& first = kReferenceIcons[listed];
      lines.push_back("Problem: Reference folder " + std::string(kShare) + " holds " + first +
                      ", which its listing did not give (the listing was short), User folder "
                      "left unpruned");
    }
    EXPECT_EQ(m.view.log(), lines);
    for (std::size_t i = listed; i < kReferenceIcons.size(); ++i) {
      EXPECT_EQ(m.windows.Content(InUserFolder(kReferenceIcons[i])),
                "the user's copy of " + kReferenceIcons[i]);
    }
    if (listed == kReferenceIcons.size()) {
      EXPECT_EQ(m.windows.List(kUserFolder), kReferenceIcons);
      EXPECT_EQ(m.Event().type, EventType::kInformation);
    } else {
      EXPECT_EQ(m.windows.List(kUserFolder), user);
      EXPECT_EQ(m.windows.Calls(Op::RemoveFile), 0);
      EXPECT_EQ(m.Event().type, EventType::kWarning);
    }
  }
}

// No search of a name on a logon that deletes nothing: neither under the
// pilot, nor for a plan held back, nor with no extra.
TEST(PrunePlanTest, NoSearchOfANameOnALogonThatDeletesNothing) {
  const struct {
    const char* name;
    bool pilot;
    DWord most;
    std::vector<std::string> extras;
  } cases[] = {
      {"under the pilot", true, 0, {"Old.lnk", "Zed.lnk"}},
      {"held back by the limit", false, 1, {"Old.lnk", "Zed.lnk"}},
      {"no extra", false, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShareMachine m;
    m.GiveIcons();
    m.GiveUserFolder(c.extras);
    for (const auto& name : kReferenceIcons) m.windows.AddFile(InUserFolder(name), "old copy");
    if (c.pilot) m.windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kPilotValue, "1");
    if (c.most != 0) m.SetPolicyNumber(reg::kMaxDeletionsValue, c.most);

    m.RunStartup();

    // The blocking file's test and the two listings alone.
    EXPECT_EQ(m.windows.Calls(Op::FindFirst), 3);
    EXPECT_EQ(m.windows.Calls(Op::RemoveFile), 0);
  }
}

TEST(PrunePlanTest, PinwellMaxDeletionsAsStored) {
  const std::string problem =
      "Problem while reading PinwellMaxDeletions, User folder left unpruned. Error: ";
  const std::string value_path =
      std::string("HKEY_LOCAL_MACHINE\\") + reg::kPolicyKey + "\\" + reg::kMaxDeletionsValue;
  // clang-format off
  const struct {
    const char* name;
    std::function<void(ShareMachine&)> set_up;
    std::vector<std::string> lines;  // after the copies
  } cases[] = {
      {"absent: no limit", [](ShareMachine&) {},
       {Deleting("Old.lnk"), Deleting("Zed.lnk")}},
      {"0: no limit", [](ShareMachine& m) { m.SetPolicyNumber(reg::kMaxDeletionsValue, 0); },
       {Deleting("Old.lnk"), Deleting("Zed.lnk")}},
      {"the user's policy when the machine's has none",
       [](ShareMachine& m) {
         m.windows.SetDword(kHkeyCurrentUser, reg::kPolicyKey, reg::kMaxDeletionsValue, 1);
       },
       {WouldDelete("Old.lnk"), WouldDelete("Zed.lnk"), OverLimit(2, 1)}},
      {"the machine's before the user's",
       [](ShareMachine& m) {
         m.SetPolicyNumber(reg::kMaxDeletionsValue, 2);
         m.windows.SetDword(kHkeyCurrentUser, reg::kPolicyKey, reg::kMaxDeletionsValue, 1);
       },
       {Deleting("Old.lnk"), Deleting("Zed.lnk")}},
      {"REG_SZ",
       [](ShareMachine& m) {
         m.windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kMaxDeletionsValue, "5");
       },
       {problem + "13"}},
      {"unreadable",
       [&](ShareMachine& m) { m.windows.FailCall(Op::RegQuery, value_path, 5); },
       {problem + "5"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShareMachine m;
    m.GiveIcons();
    m.GiveUserFolder({"Old.lnk", "Zed.lnk"});
    c.set_up(m);

    m.RunStartup();

    std::vector<std::string> lines = Header(kShare);
    for (const auto& name : kReferenceIcons) lines.push_back(Copying(name));
    EXPECT_EQ(m.view.log(), Concat(lines, c.lines));
    EXPECT_EQ(m.windows.UnusedFaults(), 0);
    const bool pruned = c.lines.front().rfind("Deleting ", 0) == 0;
    EXPECT_EQ(m.windows.List(kUserFolder).size(), pruned ? 3u : 5u);
    EXPECT_EQ(m.Event().type, pruned ? EventType::kInformation : EventType::kWarning);
    EXPECT_TRUE(m.view.timer_enabled());
  }
}

// An application-data folder on a share that answers, \\corp\dfs serving D:\dfs.
const std::string kDfsAppData = "\\\\corp\\dfs\\alice\\AppData";

// Whichever call first tells that the user folder's share cannot be reached
// (the root's attributes, the identity, the final path), and whatever code
// says so (Windows answers a server that is not there with 53 or 67, Wine
// with 66 or 3, a DFS path or a VPN that is not up gives others), the run
// takes it as offline: nothing done, a warning, and the window closes unless
// the command line holds an argument. So for a drive letter mapped to a
// share. Only a share that answers and refuses the user keeps its problem
// line and the open window.
TEST(PrunePlanTest, AUserFolderOnAShareThatCannotBeReachedIsLeftAlone) {
  const std::string home = "\\\\homesrv\\home\\alice\\AppData";
  const std::string redirected = "\\\\nosuchsrv\\home\\alice\\AppData\\Roaming";
  const std::string dfs = kDfsAppData;
  const auto server_down = [](Machine& m) { m.windows.SetServerAnswers("homesrv", false); };
  const auto with_argument = [&](Machine& m) {
    server_down(m);
    m.windows.SetCommandLine("C:\\Pinwell32.exe /stay");
  };
  // clang-format off
  const struct {
    const char* name;
    std::string app_data;
    std::function<void(Machine&)> set_up;
    DWord error;
    bool offline;  // otherwise the share refused the user
  } cases[] = {
      {"server down", home, server_down, 53, true},
      {"server down, with an argument", home, with_argument, 53, true},
      {"no such share", "\\\\homesrv\\gone\\alice\\AppData", [](Machine&) {}, 67, true},
      {"no such server, long form", "\\\\?\\UNC\\nosrv\\home\\alice\\AppData",
       [](Machine&) {}, 53, true},
      {"no such server, as Windows answers", redirected, [](Machine&) {}, 53, true},
      {"no such server, as Wine answers without dosdevices\\unc", redirected,
       [](Machine& m) { m.windows.SetUnansweredServerError(66); }, 66, true},
      {"no such server, as Wine answers with dosdevices\\unc", redirected,
       [](Machine& m) { m.windows.SetUnansweredServerError(3); }, 3, true},
      {"a server named by its full name", "\\\\nosuchsrv.corp.example\\home\\alice",
       [](Machine&) {}, 53, true},
      {"a server named by its address", "\\\\192.0.2.7\\home\\alice",
       [](Machine& m) { m.windows.SetUnansweredServerError(1231); }, 1231, true},
      {"the long form", "\\\\?\\UNC\\nosuchsrv\\home\\alice", [](Machine&) {}, 53, true},
      {"a DFS root that answers, its target not: the identity tells", dfs,
       [](Machine& m) {
         m.windows.FailCall(Op::FileIdentity, kDfsAppData, 1311, model::Repeat::EveryCall);
       },
       1311, true},
      {"a link on the share to a VPN not up: the final path tells",
       "\\\\corp\\dfs\\vpn\\AppData",
       [](Machine& m) {
         m.windows.AddFolder("D:\\elsewhere\\AppData");
         m.windows.AddFolderLink("D:\\dfs\\vpn", "D:\\elsewhere");
         m.windows.FailCall(Op::FinalPathName, "\\\\corp\\dfs\\vpn\\AppData", 1222,
                            model::Repeat::EveryCall);
       },
       1222, true},
      {"a mapped drive letter whose mapping is not restored", "N:\\AppData",
       [](Machine& m) {
         m.windows.SetString(kHkeyCurrentUser, "Network\\N", "RemotePath", "\\\\homesrv\\home");
       },
       3, true},
      {"a mapped drive letter whose server does not answer", "N:\\AppData",
       [](Machine& m) {
         m.windows.AddNetworkDrive('N', "homesrv", "home");
         m.windows.SetServerAnswers("homesrv", false);
         m.windows.SetString(kHkeyCurrentUser, "Network\\N", "RemotePath", "\\\\homesrv\\home");
       },
       53, true},
      {"a share that refuses the user", dfs,
       [](Machine& m) {
         m.windows.FailCall(Op::FileIdentity, kDfsAppData, 1326, model::Repeat::EveryCall);
       },
       1326, false},
      {"a share whose root refuses the user", dfs,
       [](Machine& m) {
         m.windows.FailCall(Op::GetAttributes, "\\\\corp\\dfs", 5);
         m.windows.FailCall(Op::FileIdentity, kDfsAppData, 5, model::Repeat::EveryCall);
       },
       5, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    for (const auto& [drive, folder, server, share] :
         {std::tuple{'H', "H:\\home", "homesrv", "home"},
          std::tuple{'D', "D:\\dfs", "corp", "dfs"}}) {
      m.windows.AddDrive(drive);
      m.windows.AddFolder(std::string(folder) + "\\alice\\AppData");
      m.windows.AddShare(server, share, folder);
    }
    m.windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, c.app_data);
    c.set_up(m);

    m.RunStartup();

    const std::string user = c.app_data + kQuickLaunch;
    const std::string line =
        (c.offline ? "Problem while reaching User folder " + user + ", nothing done"
                   : "Problem while checking User folder " + user) +
        ". Error: " + std::to_string(c.error);
    EXPECT_EQ(m.windows.UnusedFaults(), 0);
    EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", line}));
    ExpectNoFileChanges(m.windows);
    EXPECT_EQ(m.view.timer_enabled(),
              c.offline && std::string(c.name).find("argument") == std::string::npos);
    EXPECT_EQ(m.windows.Events().back().type, EventType::kWarning);
    EXPECT_EQ(m.windows.Events().back().strings.at(5), line);
  }
}

TEST(PrunePlanTest, AUserFolderOnAShareThatAnswersIsSynchronised) {
  Machine m;
  m.windows.AddDrive('H');
  m.windows.AddFolder("H:\\home\\alice\\AppData");
  m.windows.AddShare("homesrv", "home", "H:\\home");
  const std::string app_data = "\\\\homesrv\\home\\alice\\AppData";
  m.windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, app_data);

  m.RunStartup();

  EXPECT_EQ(m.windows.List(std::string("H:\\home\\alice\\AppData") + kQuickLaunch),
            kReferenceIcons);
  EXPECT_EQ(m.windows.Events().back().type, EventType::kInformation);
}

}  // namespace
}  // namespace pinwell::testing
