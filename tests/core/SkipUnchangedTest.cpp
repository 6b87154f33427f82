// PinwellSkipUnchanged: with the reference on a share and the user folder
// already exact, a run lists each folder once and copies nothing, opening no
// reference file; with one entry changed in any way that matters, exactly that
// entry is copied; a value that cannot be read copies everything, with its
// line; the event counts the entries up to date apart from those copied.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TypicalMachine.h"
#include "support/ForwardingPlatform.h"
#include "sync/RunEvent.h"

namespace pinwell::testing {
namespace {

constexpr char kShare[] = "\\\\refsrv\\ql";
constexpr char kServed[] = "S:\\served";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string InServed(const std::string& name) { return std::string(kServed) + "\\" + name; }
std::string UpToDate(const std::string& name) { return name + " is up to date in User folder"; }

// Every call passed on; the listings counted by folder, the copies by their
// destination's name, and every path on the reference share kept.
class CopyCounter final : public ForwardingPlatform {
 public:
  explicit CopyCounter(Platform& target) : ForwardingPlatform(target) {}

  // Listings of every entry of folder (as formed, any case, either path form).
  int Listings(const std::string& folder) const {
    const auto it = listings_.find(Lower(folder));
    return it == listings_.end() ? 0 : it->second;
  }
  // The copies, by the name they wrote, in order.
  const std::vector<std::string>& copied() const { return copied_; }
  // Every path on the share that a call named.
  const std::vector<std::string>& on_share() const { return on_share_; }
  int file_system_names = 0;

  SearchHandle FindFirst(const std::string& pattern, FindEntry* entry) override {
    Note(pattern);
    const std::string all = "\\*.*";
    if (pattern.size() > all.size() && pattern.compare(pattern.size() - 4, 4, all) == 0) {
      ++listings_[Lower(Plain(pattern.substr(0, pattern.size() - 4)))];
    }
    return target().FindFirst(pattern, entry);
  }
  DWord GetAttributes(const std::string& path) override {
    Note(path);
    return target().GetAttributes(path);
  }
  bool CopyOver(const std::string& source, const std::string& destination,
                bool fail_if_exists) override {
    Note(source);
    copied_.push_back(destination.substr(destination.rfind('\\') + 1));
    return target().CopyOver(source, destination, fail_if_exists);
  }
  bool FileIdentity(const std::string& path, FileId* id) override {
    Note(path);
    return target().FileIdentity(path, id);
  }
  bool FinalPathName(const std::string& path, std::string* final_path) override {
    Note(path);
    return target().FinalPathName(path, final_path);
  }
  bool FileSystemName(const std::string& path, std::string* name) override {
    Note(path);
    ++file_system_names;
    return target().FileSystemName(path, name);
  }

 private:
  // A path in its plain form: "\\?\UNC\s\x" as "\\s\x", "\\?\C:\x" as "C:\x".
  static std::string Plain(const std::string& path) {
    if (Lower(path).rfind("\\\\?\\unc\\", 0) == 0) return "\\\\" + path.substr(8);
    if (path.rfind("\\\\?\\", 0) == 0) return path.substr(4);
    return path;
  }
  void Note(const std::string& path) {
    const std::string plain = Lower(Plain(path));
    if (plain.rfind(Lower(kShare), 0) == 0 || plain.rfind(Lower(kServed), 0) == 0) {
      on_share_.push_back(path);
    }
  }

  std::map<std::string, int> listings_;
  std::vector<std::string> copied_;
  std::vector<std::string> on_share_;
};

// A typical machine whose reference is the share's root, named by the
// machine's policy, and whose user folder a first run made exact; the copy
// leaves unchanged entries as they are (the machine's policy), unless skip
// says otherwise. With fat_drive, the user's application-data folder lies on
// that drive, a FAT volume.
struct SteadyMachine : Machine {
  explicit SteadyMachine(bool skip = true, char fat_drive = 0) {
    std::string app_data = kAppData;
    if (fat_drive != 0) {
      windows.AddDrive(fat_drive);
      windows.SetFileSystem(fat_drive, "FAT32");
      app_data = std::string{fat_drive} + ":\\alice\\Application Data";
    }
    windows.AddDrive('S');
    windows.AddFolder(kServed);
    windows.AddShare("refsrv", "ql", kServed);
    for (const auto& name : kReferenceIcons) windows.AddFile(InServed(name), IconContent(name));
    windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kReferenceValue, kShare);
    windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, app_data);
    user_folder = app_data + kQuickLaunch;
    RunStartup();
    EXPECT_EQ(windows.List(user_folder), kReferenceIcons);
    if (skip) windows.SetDword(kHkeyLocalMachine, reg::kPolicyKey, reg::kSkipUnchangedValue, 1);
  }
  std::string InUser(const std::string& name) const { return user_folder + "\\" + name; }
  // Runs again through counter, on a view of its own (again, below).
  void RunCounted(CopyCounter* counter) {
    run = std::make_unique<StartupRun>(*counter, again);
    run->Run();
  }
  const WindowsModel::WrittenEvent& Event() const { return windows.Events().back(); }

  std::string user_folder;
  RecordingView again;
};

std::vector<std::string> Lines(const std::vector<std::string>& names, bool copied) {
  std::vector<std::string> lines;
  for (const auto& name : names) lines.push_back(copied ? Copying(name) : UpToDate(name));
  return lines;
}
std::vector<std::string> CopyingAll() { return Lines(kReferenceIcons, true); }

TEST(SkipUnchangedTest, AnExactFolderIsListedOnceAndNothingIsCopied) {
  SteadyMachine m;
  const std::uint64_t time = m.windows.WriteTime(m.InUser("Mail.lnk"));
  CopyCounter counter(m.windows);
  m.RunCounted(&counter);

  EXPECT_EQ(m.again.log(), Concat(Header(kShare), Lines(kReferenceIcons, false)));
  EXPECT_TRUE(counter.copied().empty());
  EXPECT_EQ(counter.Listings(kShare), 1);
  EXPECT_EQ(counter.Listings(kUserFolder), 1);
  // No reference file opened, nor named: the share's calls are its root's.
  for (const std::string& path : counter.on_share()) {
    for (const auto& name : kReferenceIcons) {
      EXPECT_EQ(Lower(path).find(Lower(name)), std::string::npos) << path;
    }
  }
  // The same times to 100 ns: no volume's unit was needed.
  EXPECT_EQ(counter.file_system_names, 0);
  EXPECT_EQ(m.windows.WriteTime(m.InUser("Mail.lnk")), time);
  EXPECT_EQ(m.Event().type, EventType::kInformation);
  EXPECT_EQ(m.Event().strings.at(3), "0") << "copied";
  EXPECT_EQ(m.Event().strings.back(), "3") << "up to date";
}

TEST(SkipUnchangedTest, WithThePolicyOffEveryEntryIsCopiedAsBefore) {
  for (const bool stored_off : {false, true}) {
    SteadyMachine m(false);
    if (stored_off)
      m.windows.SetDword(kHkeyCurrentUser, reg::kPolicyKey, reg::kSkipUnchangedValue, 0);
    CopyCounter counter(m.windows);
    m.RunCounted(&counter);
    EXPECT_EQ(m.again.log(), Concat(Header(kShare), CopyingAll()));
    EXPECT_EQ(counter.copied(), kReferenceIcons);
    EXPECT_EQ(m.Event().strings.at(3), "3");
    EXPECT_EQ(m.Event().strings.back(), "0");
  }
}

// Each way an entry can differ from the reference's: exactly that entry is
// copied, with the copy's retry where a mark refuses the first attempt.
TEST(SkipUnchangedTest, ExactlyTheChangedEntryIsCopied) {
  const std::string changed = "Mail.lnk";
  // clang-format off
  const struct {
    const char* name;
    void (*change)(SteadyMachine&);
    std::vector<std::string> copies;  // CopyOver calls, by name
  } cases[] = {
      {"another size, the same time",
       [](SteadyMachine& m) {
         const std::uint64_t time = m.windows.WriteTime(m.InUser("Mail.lnk"));
         m.windows.AddFile(m.InUser("Mail.lnk"), "the user's longer edit of the shortcut");
         m.windows.SetWriteTimeForTest(m.InUser("Mail.lnk"), time);
       }, {"Mail.lnk"}},
      {"the same size, 100 ns later",
       [](SteadyMachine& m) {
         m.windows.SetWriteTimeForTest(m.InUser("Mail.lnk"),
                                       m.windows.WriteTime(m.InUser("Mail.lnk")) + 1);
       }, {"Mail.lnk"}},
      {"the same size, a second earlier",
       [](SteadyMachine& m) {
         m.windows.SetWriteTimeForTest(m.InUser("Mail.lnk"),
                                       m.windows.WriteTime(m.InUser("Mail.lnk")) - 10000000);
       }, {"Mail.lnk"}},
      {"read-only",
       [](SteadyMachine& m) {
         m.windows.SetAttributesForTest(m.InUser("Mail.lnk"), win::kAttrReadOnly | win::kAttrArchive);
       }, {"Mail.lnk", "Mail.lnk"}},
      {"hidden",
       [](SteadyMachine& m) {
         m.windows.SetAttributesForTest(m.InUser("Mail.lnk"), win::kAttrHidden | win::kAttrArchive);
       }, {"Mail.lnk", "Mail.lnk"}},
      {"system",
       [](SteadyMachine& m) {
         m.windows.SetAttributesForTest(m.InUser("Mail.lnk"), win::kAttrSystem | win::kAttrArchive);
       }, {"Mail.lnk", "Mail.lnk"}},
      {"missing",
       [](SteadyMachine& m) { ASSERT_TRUE(m.windows.RemoveFile(m.InUser("Mail.lnk"))); },
       {"Mail.lnk"}},
      {"a folder in its place",
       [](SteadyMachine& m) {
         ASSERT_TRUE(m.windows.RemoveFile(m.InUser("Mail.lnk")));
         m.windows.AddFolder(m.InUser("Mail.lnk"));
       }, {"Mail.lnk", "Mail.lnk"}},
      {"only the archive mark cleared", [](SteadyMachine& m) {
         m.windows.SetAttributesForTest(m.InUser("Mail.lnk"), 0);
       }, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SteadyMachine m;
    c.change(m);
    CopyCounter counter(m.windows);
    m.RunCounted(&counter);

    EXPECT_EQ(counter.copied(), c.copies);
    std::vector<std::string> lines = Header(kShare);
    for (const auto& name : kReferenceIcons) {
      const bool copied = name == changed && !c.copies.empty();
      lines.push_back(copied ? Copying(name) : UpToDate(name));
      if (copied && std::string(c.name) == "a folder in its place") {
        lines.push_back(CopyProblem(std::string(kShare) + "\\" + name, InUserFolder(name),
                                    win::kErrorAccessDenied));
      }
    }
    EXPECT_EQ(m.again.log(), lines);
    EXPECT_EQ(counter.Listings(kShare), 1);
    EXPECT_EQ(counter.Listings(kUserFolder), 1);
    if (std::string(c.name) != "a folder in its place") {
      EXPECT_EQ(m.windows.Content(m.InUser(changed)), IconContent(changed));
      EXPECT_EQ(m.windows.WriteTime(m.InUser(changed)), m.windows.WriteTime(InServed(changed)));
    }
    EXPECT_EQ(m.Event().strings.back(), std::to_string(c.copies.empty() ? 3 : 2));
  }
}

// On a FAT volume the user's copies keep 2-second times: within 2 seconds of
// the reference's they are unchanged, told with the two volumes' file
// systems read once; 2 seconds apart they are copied.
TEST(SkipUnchangedTest, AFatVolumeKeepsTwoSeconds) {
  constexpr std::uint64_t kTwoSeconds = 20000000;
  for (const bool two_seconds_apart : {false, true}) {
    SCOPED_TRACE(two_seconds_apart ? "2 seconds apart" : "rounded to 2 seconds");
    SteadyMachine m(true, 'D');
    const std::string mail = m.InUser("Mail.lnk");
    if (two_seconds_apart) {
      m.windows.SetWriteTimeForTest(mail, m.windows.WriteTime(mail) + kTwoSeconds);
    }
    CopyCounter counter(m.windows);
    m.RunCounted(&counter);
    EXPECT_EQ(counter.copied(), two_seconds_apart ? std::vector<std::string>{"Mail.lnk"}
                                                  : std::vector<std::string>{});
    EXPECT_EQ(counter.file_system_names, 2) << "each folder's volume, once";
    EXPECT_EQ(m.Event().strings.back(), two_seconds_apart ? "2" : "3");
  }
}

// The same on NTFS: a time a second away is a change.
TEST(SkipUnchangedTest, OnNtfsASecondApartIsAChange) {
  SteadyMachine m;
  const std::string mail = m.InUser("Mail.lnk");
  m.windows.SetWriteTimeForTest(mail, m.windows.WriteTime(mail) + 10000000);
  CopyCounter counter(m.windows);
  m.RunCounted(&counter);
  EXPECT_EQ(counter.copied(), std::vector<std::string>{"Mail.lnk"});
  EXPECT_EQ(counter.file_system_names, 2);
}

// A value that cannot be read, of another type or another number: every
// entry copied, one line, a warning.
TEST(SkipUnchangedTest, AnUnreadableValueCopiesEverything) {
  const struct {
    const char* name;
    DWord code;
    void (*store)(WindowsModel&);
  } cases[] = {
      {"a string", 13,
       [](WindowsModel& w) {
         w.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kSkipUnchangedValue, "1");
       }},
      {"another number", 13,
       [](WindowsModel& w) {
         w.SetDword(kHkeyCurrentUser, reg::kPolicyKey, reg::kSkipUnchangedValue, 2);
       }},
      {"a read that fails", 1450,
       [](WindowsModel& w) {
         w.SetDword(kHkeyLocalMachine, reg::kPolicyKey, reg::kSkipUnchangedValue, 1);
         w.FailCall(Op::RegQuery,
                    std::string("HKEY_LOCAL_MACHINE\\") + reg::kPolicyKey + "\\" +
                        reg::kSkipUnchangedValue,
                    1450);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SteadyMachine m(false);
    c.store(m.windows);
    CopyCounter counter(m.windows);
    m.RunCounted(&counter);
    const std::string problem =
        "Problem while reading PinwellSkipUnchanged. Error: " + std::to_string(c.code);
    EXPECT_EQ(m.again.log(), Concat(Concat(Header(kShare), {problem}), CopyingAll()));
    EXPECT_EQ(counter.copied(), kReferenceIcons);
    EXPECT_EQ(m.windows.UnusedFaults(), 0);
    EXPECT_EQ(m.Event().type, EventType::kWarning);
    EXPECT_EQ(m.Event().strings.at(5), problem);
  }
}

// The machine's policy decides before the user's; 0 there is off.
TEST(SkipUnchangedTest, TheMachinesValueDecidesFirst) {
  for (const DWord machine : {0u, 1u}) {
    SteadyMachine m(false);
    m.windows.SetDword(kHkeyLocalMachine, reg::kPolicyKey, reg::kSkipUnchangedValue, machine);
    m.windows.SetDword(kHkeyCurrentUser, reg::kPolicyKey, reg::kSkipUnchangedValue, 1 - machine);
    CopyCounter counter(m.windows);
    m.RunCounted(&counter);
    EXPECT_EQ(counter.copied().size(), machine == 1 ? 0u : 3u) << machine;
  }
}

// A user listing that fails or is cut short: every entry not listed is taken
// as changed and copied; those listed before the cut and unchanged are not.
TEST(SkipUnchangedTest, EntriesPastAUserListingCutShortAreCopied) {
  const std::string user_listing = std::string(kUserFolder) + "\\*.*";
  const struct {
    const char* name;
    Op op;
    std::string aim;
    std::vector<std::string> copies;
  } cases[] = {
      {"the listing refused", Op::FindFirst, user_listing, kReferenceIcons},
      {"cut before Mail.lnk",
       Op::FindNext,
       InUserFolder("Mail.lnk"),
       {"Mail.lnk", "Show Desktop.scf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SteadyMachine m;
    m.windows.FailCall(c.op, c.aim, win::kErrorNetNameDeleted);
    CopyCounter counter(m.windows);
    m.RunCounted(&counter);
    EXPECT_EQ(counter.copied(), c.copies);
    EXPECT_EQ(m.windows.UnusedFaults(), 0);
    EXPECT_EQ(m.windows.List(kUserFolder), kReferenceIcons);
    EXPECT_EQ(m.again.log().back(), "Problem while listing User folder. Error: 64");
  }
}

}  // namespace
}  // namespace pinwell::testing
