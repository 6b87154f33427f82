// The restore on its own, over the model: which quarantine folder it takes,
// what it puts back and what it leaves, its lines and its event; and, with
// every call of it failing in turn, that each entry is back in the user
// folder or still in the quarantine, whole.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LostMoveReply.h"
#include "RecordingView.h"
#include "support/WindowsModel.h"
#include "sync/FileRules.h"
#include "sync/Restore.h"

namespace pinwell::testing {
namespace {

using model::Op;
using model::WindowsModel;

constexpr char kUser[] = "C:\\Users\\alice\\Start Menu\\Programs\\Team";
constexpr char kRoot[] = "C:\\Users\\alice\\AppData\\Local\\Norvane\\Halvard\\Pruned";
// Compared as text, "(10)" sorts before "(2)" and "(9)", so a restore that went by plain string
// order would take the wrong folder.
constexpr char kNewest[] = "2026-12-20 183012 (10)";

std::string In(const std::string& folder, const std::string& name) { return folder + "\\" + name; }
std::string InRoot(const std::string& name) { return In(kRoot, name); }
std::string InNewest(const std::string& name) { return In(InRoot(kNewest), name); }

Folder Place(const std::string& folder) { return {folder, folder, ExtendedPath(folder)}; }
// A restore of the folder named, as /restore:NAME asks.
RunMode Named(const std::string& name) { return {RunKind::kRestore, true, name}; }

// Every name that a batch file mangles or skips, and one of 200 characters.
const std::vector<std::string> kHostileNames = {"100% Sales.lnk",
                                                "pct%%two.lnk",
                                                "x%USERNAME%y.lnk",
                                                "Caret^Name.lnk",
                                                "A & B.lnk",
                                                "bang!.lnk",
                                                "(paren).lnk",
                                                "\xC5\x81\xC3\xB3"
                                                "d\xC5\xBA.lnk",
                                                ";semi.lnk",
                                                "\xF0\x9F\x98\x80 smile.lnk",
                                                std::string(196, 'n') + ".lnk"};

// What counts as whole: bytes, marks and write time together. The defaulted equality lets whole
// folders be compared as maps of name to Entry.
struct Entry {
  std::string content;
  DWord attributes;
  std::uint64_t write_time;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// A folder's files as they stand.
std::map<std::string, Entry> Files(const WindowsModel& windows, const std::string& folder) {
  std::map<std::string, Entry> files;
  // A missing folder gives an empty map, not a failure, so a test can look at a quarantine folder
  // after the restore has removed it.
  if (!windows.IsFolder(folder)) return files;
  for (const auto& name : windows.List(folder)) {
    const std::string path = In(folder, name);
    if (windows.IsFolder(path)) continue;
    files[name] = {windows.Content(path), windows.AttributesOf(path), windows.WriteTime(path)};
  }
  return files;
}

// Fills a model of Windows, runs the restore on it and keeps what it wrote. Set user and root and
// furnish the folders first, then call Restore; log, Logged and RestoreEvent read the view and the
// record, which are null until then. Several restores may follow one another on the same files,
// each with its own log.
struct RestoreMachine {
  RestoreMachine() {
    windows.AddFolder(kUser);
    windows.AddFile(In(kUser, "Mine.lnk"), "the user's own");
  }
  // A quarantine folder of the given entries, each "pruned NAME", archive
  // marked, or with the marks given.
  void Quarantine(const std::string& folder, const std::vector<std::string>& names,
                  DWord attributes = win::kAttrArchive) {
    windows.AddFolder(InRoot(folder));
    for (const auto& name : names)
      windows.AddFile(In(InRoot(folder), name), "pruned " + name, attributes);
  }
  // The quarantine's place on a drive D: of its own, where a move is a copy
  // and a deletion that ends as done_with_source_left says (see
  // SetMoveDoneWithSourceLeft); the newest folder, made, returned.
  std::string QuarantineOnAnotherVolume(const std::string& place, bool done_with_source_left) {
    // The drive is added before a folder is put on it, and root is changed here, so the next
    // Restore looks on D: without further setup.
    windows.AddDrive('D');
    root = place;
    windows.SetMoveDoneWithSourceLeft(done_with_source_left);
    windows.AddFolder(In(root, kNewest));
    return In(root, kNewest);
  }
  // One restore, with a view of its own.
  void Restore(const RunMode& mode = {RunKind::kRestore, false, {}},
               const PrunedAgain& pruned_again = nullptr) {
    // A new view and record each time, so a second restore's lines and counts are not mixed with
    // the first's. The record writes through the view; being declared after it, it is destroyed
    // before it when the machine goes.
    view = std::make_unique<RecordingView>();
    record = std::make_unique<RestoreRecord>(*view);
    RestoreEntries(windows, *record, Place(user), Place(root), mode, pruned_again);
  }
  const std::vector<std::string>& log() const { return view->log(); }
  bool Logged(const std::string& line) const {
    return std::find(log().begin(), log().end(), line) != log().end();
  }
  Event RestoreEvent() const { return record->RestoreEvent("alice", user); }

  std::string user = kUser;
  std::string root = kRoot;
  WindowsModel windows;
  std::unique_ptr<RecordingView> view;
  std::unique_ptr<RestoreRecord> record;
};

std::string Restoring(const std::string& name) { return "Restoring " + name + " to User folder"; }
std::string Held(const std::string& name) {
  return "Leaving " + name + " in quarantine folder, User folder holds an entry of that name";
}
// The four lines that come first once a folder is chosen. They name kUser, so they do not fit a
// machine with another user folder.
std::vector<std::string> Header(const std::string& folder) {
  return {"Quarantine folder:", " " + folder,
          "User Quick Launch Folder:", std::string(" ") + kUser};
}
std::string Summary(int restored, int left, const std::string& folder) {
  return "Restored " + std::to_string(restored) + " entries to User folder, " +
         std::to_string(left) + " left in quarantine folder " + folder;
}
// CR LF stands between lines and not after the last, as in the event's strings; no lines give an
// empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : "\r\n") + line;
  return text;
}

TEST(RestoreTest, EveryNameGoesBackWholeAndTheEmptiedFolderGoes) {
  RestoreMachine m;
  m.Quarantine(kNewest, kHostileNames);
  m.windows.AddFile(InNewest("Hidden.lnk"), "pruned hidden", win::kAttrHidden | win::kAttrArchive);
  m.windows.AddFile(InNewest("ReadOnly.lnk"), "pruned read-only", win::kAttrReadOnly);
  // Taken before the restore, which removes the folder. The size is checked first, 11 hostile
  // names and the two marked files making 13, so that two names landing on one file would not go
  // unnoticed.
  const auto quarantined = Files(m.windows, InRoot(kNewest));
  ASSERT_EQ(quarantined.size(), kHostileNames.size() + 2);

  m.Restore();

  auto expected = quarantined;
  expected["Mine.lnk"] = Files(m.windows, kUser).at("Mine.lnk");
  EXPECT_EQ(Files(m.windows, kUser), expected) << "contents, marks and times";
  EXPECT_FALSE(m.windows.Exists(InRoot(kNewest)));
  EXPECT_TRUE(m.windows.IsFolder(kRoot));
  std::vector<std::string> log = Header(InRoot(kNewest));
  std::vector<std::string> restored;
  for (const auto& [name, entry] : quarantined) {
    (void)entry;
    restored.push_back(Restoring(name));
  }
  // The lines in listing order, the map's aside: compared as sets.
  std::vector<std::string> logged(m.log().begin() + 4, m.log().end() - 2);
  std::sort(logged.begin(), logged.end());
  std::sort(restored.begin(), restored.end());
  EXPECT_EQ(logged, restored);
  EXPECT_EQ(std::vector<std::string>(m.log().begin(), m.log().begin() + 4), log);
  // The removal is logged before the summary, so these two closing lines are found from the end,
  // however many entries there are.
  EXPECT_EQ(m.log().end()[-2], "Removing empty quarantine folder " + InRoot(kNewest));
  EXPECT_EQ(m.log().back(), Summary(13, 0, InRoot(kNewest)));
  EXPECT_TRUE(m.view->timer_enabled());

  const Event event = m.RestoreEvent();
  EXPECT_EQ(event.type, EventType::kInformation);
  EXPECT_EQ(event.id, kEventCleanRestore);
  ASSERT_EQ(event.strings.size(), 12u);
  EXPECT_EQ(std::vector<std::string>(event.strings.begin(), event.strings.begin() + 5),
            (std::vector<std::string>{"alice", kUser, InRoot(kNewest), "13", "0"}));
  std::vector<std::string> listed(m.log().begin() + 4, m.log().end() - 2);
  EXPECT_EQ(event.strings[5], Joined(listed));
  // Positions 6 to 11 of a clean event. With nothing left behind and no warning, 7 and 9 are
  // empty.
  EXPECT_EQ(std::vector<std::string>(event.strings.begin() + 6, event.strings.end()),
            (std::vector<std::string>{"0", "", "0", "", "0", kRelease}));
}

TEST(RestoreTest, ASecondRestoreChangesNothingAndSaysSo) {
  RestoreMachine m;
  m.Quarantine(kNewest, {"Old.lnk"});
  // It begins like a quarantine folder's name and is dated later than the real one, yet it is the
  // user's own; neither restore may take it, even once no other folder is there.
  m.windows.AddFolder(InRoot("2099-01-01 backup1"));
  m.windows.AddFile(InRoot("2099-01-01 backup1\\Backup.lnk"), "the user's backup");
  m.Restore();
  ASSERT_TRUE(m.windows.Exists(In(kUser, "Old.lnk")));
  const auto user = Files(m.windows, kUser);
  const auto backup = Files(m.windows, InRoot("2099-01-01 backup1"));
  // The counter runs on across restores, so its value after the first is what the second must
  // leave unchanged.
  const int moves = m.windows.Calls(Op::MoveEntry);

  m.Restore();

  // Finding nothing to restore is no problem: the window closes by itself and the event stays a
  // clean one, with an empty folder name and zero counts.
  EXPECT_EQ(m.log(), (std::vector<std::string>{"", "No quarantine folder in " + std::string(kRoot) +
                                                       ", nothing restored"}));
  EXPECT_EQ(Files(m.windows, kUser), user);
  EXPECT_EQ(Files(m.windows, InRoot("2099-01-01 backup1")), backup);
  EXPECT_EQ(m.windows.Calls(Op::MoveEntry), moves);
  EXPECT_TRUE(m.view->timer_enabled());
  const Event event = m.RestoreEvent();
  EXPECT_EQ(event.id, kEventCleanRestore);
  EXPECT_EQ(event.strings, (std::vector<std::string>{"alice", kUser, "", "0", "0", "", "0", "", "0",
                                                     "", "0", kRelease}));
}

// Among folders of every other name, and dates that sort otherwise as text,
// the newest that the quarantine made is taken; nothing else is touched.
TEST(RestoreTest, TheNewestQuarantineFolderAmongDatesAndHostileNames) {
  RestoreMachine m;
  // The first four have the quarantine's shape but are older: the same second with no number, 2 or
  // 9 comes before 10. The others are dated later and are ruled out by their shape, such as a
  // number of 1, 01 or 100, month 13, 29 February in 2099, which is no leap year, hour 24, a word
  // after the time, or an underscore for the space.
  const std::vector<std::string> others = {
      "2026-12-19 090000", "2026-12-20 183012", "2026-12-20 183012 (2)", "2026-12-20 183012 (9)",
      "2099-01-01 backup1", "2099-01-01 000000 (1)", "2099-01-01 000000 (01)",
      "2099-01-01 000000 (100)", "2099-13-01 000000", "2099-02-29 000000", "2099-01-01 240000",
      "2099-01-01 000000 copy", "2099-01-01_000000", "9999-99-99 999999",
      // Fullwidth digits, which no quarantine name holds.
      "\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x99\xEF\xBC\x99-01-01 000000",
      // A name that does not convert, in the quarantine's shape otherwise.
      "2099-01-01 000000 (\xED\xA0\x80)"};
  m.Quarantine(kNewest, {"Newest.lnk"});
  for (const auto& folder : others) m.Quarantine(folder, {"Other.lnk"});
  // A file named as the quarantine names folders, and a link to the user
  // folder so named, are no quarantine folders either.
  m.windows.AddFile(InRoot("2099-01-02 000000"), "a file");
  m.windows.AddFolderLink(InRoot("2099-01-03 000000"), kUser);
  std::map<std::string, std::map<std::string, Entry>> before;
  for (const auto& folder : others) before[folder] = Files(m.windows, InRoot(folder));

  m.Restore();

  EXPECT_EQ(m.windows.Content(In(kUser, "Newest.lnk")), "pruned Newest.lnk");
  // Each of the other folders holds an Other.lnk, so its turning up here would mean that a second
  // folder was taken too.
  EXPECT_FALSE(m.windows.Exists(In(kUser, "Other.lnk")));
  EXPECT_FALSE(m.windows.Exists(InRoot(kNewest)));
  for (const auto& folder : others)
    EXPECT_EQ(Files(m.windows, InRoot(folder)), before[folder]) << folder;
  EXPECT_EQ(m.windows.Content(InRoot("2099-01-02 000000")), "a file");
  EXPECT_EQ(m.log()[1], " " + InRoot(kNewest));
}

TEST(RestoreTest, AnEntryOfTheNameInTheUserFolderStaysAndSoDoesTheFolder) {
  RestoreMachine m;
  // The same name as the quarantined one but in capitals, accented letters included, so the check
  // for a held name must ignore case beyond ASCII. The pair mine.LNK and Mine.lnk tries the same
  // with plain letters.
  m.windows.AddFile(In(kUser,
                       "\xC5\x81\xC3\x93"
                       "D\xC5\xB9.LNK"),
                    "the user's new one");
  m.Quarantine(kNewest, {"\xC5\x81\xC3\xB3"
                         "d\xC5\xBA.lnk",
                         "Gone.lnk", "mine.LNK"});
  // A folder is not put back. It is counted as left, which makes 3 with the two held names,
  // against 1 restored.
  m.windows.AddFolder(InNewest("Sub"));

  m.Restore();

  EXPECT_EQ(m.windows.Content(In(kUser, "Mine.lnk")), "the user's own");
  EXPECT_EQ(m.windows.Content(In(kUser,
                                 "\xC5\x81\xC3\x93"
                                 "D\xC5\xB9.LNK")),
            "the user's new one");
  EXPECT_EQ(m.windows.Content(In(kUser, "Gone.lnk")), "pruned Gone.lnk");
  // Three things remain, so the quarantine folder is not removed and the log has no line about a
  // removal. One closing line follows the entries, the summary, hence the ranges below that stop
  // at end() - 1.
  EXPECT_EQ(m.windows.List(InRoot(kNewest)), (std::vector<std::string>{"mine.LNK", "Sub",
                                                                       "\xC5\x81\xC3\xB3"
                                                                       "d\xC5\xBA.lnk"}));
  const std::vector<std::string> left = {Held("mine.LNK"),
                                         "Leaving Sub in quarantine folder, a folder",
                                         Held("\xC5\x81\xC3\xB3"
                                              "d\xC5\xBA.lnk")};
  std::vector<std::string> expected = Header(InRoot(kNewest));
  expected.push_back(Restoring("Gone.lnk"));
  expected.insert(expected.end(), left.begin(), left.end());
  expected.push_back(Summary(1, 3, InRoot(kNewest)));
  // The listing's order: NTFS's, by upper-cased names.
  std::vector<std::string> sorted(m.log().begin() + 4, m.log().end() - 1);
  std::vector<std::string> wanted(expected.begin() + 4, expected.end() - 1);
  std::sort(sorted.begin(), sorted.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(sorted, wanted);
  EXPECT_EQ(m.log().back(), expected.back());
  // Nothing there is a problem: the window closes, the event is information.
  EXPECT_TRUE(m.view->timer_enabled());
  const Event event = m.RestoreEvent();
  EXPECT_EQ(event.id, kEventCleanRestore);
  EXPECT_EQ(event.strings[3], "1");
  EXPECT_EQ(event.strings[4], "3");
  EXPECT_EQ(event.strings[8], "0");
  // The length alone is compared: the lines are the same, but their order in the event is the
  // listing's, and any order joins to the same length.
  EXPECT_EQ(event.strings[7].size(), Joined(left).size());
}

TEST(RestoreTest, MarksAndTimesComeBackFromAnotherVolume) {
  // The model has two answers for a move across volumes that cannot delete its source: done, with
  // the source still there, or failed. Here the marks can be cleared, so both must end alike.
  for (const bool done_with_source_left : {false, true}) {
    SCOPED_TRACE(done_with_source_left ? "Windows' move" : "Wine's move");
    RestoreMachine m;
    const std::string folder =
        m.QuarantineOnAnotherVolume("D:\\Local\\Norvane\\Halvard\\Pruned", done_with_source_left);
    // Windows does not delete a read-only file, so the mark has to be off during the move and put
    // back afterwards. The comparison of whole entries checks that it came back.
    m.windows.AddFile(In(folder, "ReadOnly.lnk"), "read-only", win::kAttrReadOnly);
    m.windows.AddFile(In(folder, "Hidden.lnk"), "hidden", win::kAttrHidden | win::kAttrSystem);
    m.windows.AddFile(In(folder, "Plain.lnk"), "plain");
    const auto quarantined = Files(m.windows, folder);

    m.Restore();

    auto expected = quarantined;
    expected["Mine.lnk"] = Files(m.windows, kUser).at("Mine.lnk");
    EXPECT_EQ(Files(m.windows, kUser), expected);
    EXPECT_FALSE(m.windows.Exists(folder));
    EXPECT_EQ(m.log().back(), Summary(3, 0, folder));
    EXPECT_FALSE(m.record->HasProblems());
  }
}

// A move that copies and cannot remove its source, either way Windows and
// Wine answer it: the entry is in one place whole, or, reported done, in
// both, with a problem line; never lost, never half there.
TEST(RestoreTest, AMoveThatLeavesItsSourceLeavesTheEntryWhole) {
  for (const bool done_with_source_left : {false, true}) {
    SCOPED_TRACE(done_with_source_left ? "reported done" : "reported failed");
    RestoreMachine m;
    const std::string folder = m.QuarantineOnAnotherVolume("D:\\Pruned", done_with_source_left);
    m.windows.AddFile(In(folder, "Stuck.lnk"), "stuck", win::kAttrReadOnly | win::kAttrHidden);
    // Its marks cannot be cleared for the move.
    m.windows.FailCall(Op::SetAttributes, ExtendedPath(In(folder, "Stuck.lnk")), 5);
    const auto quarantined = Files(m.windows, folder);

    m.Restore();

    EXPECT_EQ(Files(m.windows, folder), quarantined);
    if (done_with_source_left) {
      EXPECT_EQ(Files(m.windows, kUser).at("Stuck.lnk"), quarantined.at("Stuck.lnk"));
      EXPECT_TRUE(m.Logged(
          "Problem while removing Stuck.lnk from quarantine folder, restored and left there too. "
          "Error: 5"));
      // The one entry counts on both sides, as restored and as left, because it stands in both
      // places.
      EXPECT_EQ(m.log().back(), Summary(1, 1, folder));
    } else {
      // Where the move is reported as failed, no copy may stay in the user folder, or the next
      // restore would take it for an entry of the user's and leave the quarantined one.
      EXPECT_FALSE(m.windows.Exists(In(kUser, "Stuck.lnk")));
      EXPECT_TRUE(
          m.Logged("Problem while restoring Stuck.lnk, left in quarantine folder. Error: 5"));
      EXPECT_EQ(m.log().back(), Summary(0, 1, folder));
    }
    EXPECT_FALSE(m.view->timer_enabled());
    const Event event = m.RestoreEvent();
    EXPECT_EQ(event.type, EventType::kWarning);
    EXPECT_EQ(event.id, kEventRestoreWithProblems);
    // Two strings more than a clean event has: the problem lines stand at 11 and a "0" at 12.
    ASSERT_EQ(event.strings.size(), 14u);
    EXPECT_EQ(event.strings[12], "0");
    EXPECT_NE(event.strings[11].find("Stuck.lnk"), std::string::npos);
  }
}

// A move back answered as failed that was done all the same: the entry is
// back, its one copy, and counted so.
TEST(RestoreTest, AMoveAnsweredAsFailedButDoneIsBack) {
  LostMoveReply windows;
  windows.AddFolder(kUser);
  windows.AddFolder(InRoot(kNewest));
  windows.AddFile(InNewest("Gone.lnk"), "pruned Gone.lnk", win::kAttrHidden);
  // The entry whose move is to be carried out but answered as failed. The name is cleared once
  // that has happened, which the first check after the restore relies on.
  windows.name = "Gone.lnk";
  RecordingView view;
  RestoreRecord record(view);
  RestoreEntries(windows, record, Place(kUser), Place(kRoot), {RunKind::kRestore, false, {}},
                 nullptr);

  EXPECT_TRUE(windows.name.empty()) << "the move was not answered as failed";
  EXPECT_EQ(windows.Content(In(kUser, "Gone.lnk")), "pruned Gone.lnk");
  EXPECT_EQ(windows.AttributesOf(In(kUser, "Gone.lnk")), win::kAttrHidden);
  EXPECT_FALSE(windows.Exists(InNewest("Gone.lnk")));
  EXPECT_TRUE(std::find(view.log().begin(), view.log().end(), Restoring("Gone.lnk")) !=
              view.log().end());
  // The restore has to go by where the entry now is and not by the answer to the move, or it would
  // count 0 restored and report a problem.
  EXPECT_EQ(view.log().back(), Summary(1, 0, InRoot(kNewest)));
}

TEST(RestoreTest, ANamedFolderIsTakenAndOnlyAQuarantineFolderIs) {
  RestoreMachine m;
  m.Quarantine(kNewest, {"Newest.lnk"});
  m.Quarantine("2026-12-19 090000", {"Older.lnk"});
  m.windows.AddFile(InRoot("2026-12-18 090000"), "a file");
  m.windows.AddFolderLink(InRoot("2026-12-17 090000"), kUser);
  // Older than kNewest, so its return proves that a name given outranks the date.
  m.Restore(Named("2026-12-19 090000"));
  EXPECT_EQ(m.windows.Content(In(kUser, "Older.lnk")), "pruned Older.lnk");
  EXPECT_FALSE(m.windows.Exists(In(kUser, "Newest.lnk")));
  EXPECT_FALSE(m.windows.Exists(InRoot("2026-12-19 090000")));
  EXPECT_TRUE(m.view->timer_enabled());

  // The cases run one after another on the same machine. The empty name is refused and not read as
  // a wish for the newest, since the mode says that a name was given. The folder 2026-12-19 090000
  // was emptied and removed by the restore above, hence Error: 2. The last two have well-formed
  // names and are refused for what they are, a file and a link.
  const struct {
    std::string name;
    std::string line;
  } refused[] = {
      {"", "Problem:  is not the name of a quarantine folder, nothing restored"},
      {"..\\..\\Roaming",
       "Problem: ..\\..\\Roaming is not the name of a quarantine folder, nothing restored"},
      {"2099-01-01 backup1",
       "Problem: 2099-01-01 backup1 is not the name of a quarantine folder, nothing restored"},
      {"2026-12-19 090000", "Problem while reading quarantine folder " +
                                InRoot("2026-12-19 090000") + ", nothing restored. Error: 2"},
      {"2026-12-18 090000", "Problem with quarantine folder " + InRoot("2026-12-18 090000") +
                                ", not a folder of its own, nothing restored"},
      {"2026-12-17 090000", "Problem with quarantine folder " + InRoot("2026-12-17 090000") +
                                ", not a folder of its own, nothing restored"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const auto user = Files(m.windows, kUser);
    m.Restore(Named(c.name));
    EXPECT_EQ(m.log(), (std::vector<std::string>{"", c.line}));
    EXPECT_EQ(Files(m.windows, kUser), user);
    EXPECT_FALSE(m.view->timer_enabled());
    EXPECT_EQ(m.RestoreEvent().id, kEventRestoreWithProblems);
  }
  EXPECT_EQ(m.windows.Content(InRoot("2026-12-18 090000")), "a file");
  EXPECT_TRUE(m.windows.Exists(InNewest("Newest.lnk")));
}

TEST(RestoreTest, SaysWhatTheNextLogonWillPruneAgain) {
  RestoreMachine m;
  m.Quarantine(kNewest, {"Kept.lnk", "Again.lnk", "Held.lnk"});
  m.windows.AddFile(In(kUser, "Held.lnk"), "the user's");
  std::vector<std::string> judged;
  // The callback answers for a name whether the next logon's prune takes it: true for Again.lnk,
  // false for Kept.lnk. Held.lnk stays in quarantine and must not be asked about.
  m.Restore({RunKind::kRestore, false, {}}, [&](const std::string& name) {
    judged.push_back(name);
    return name != "Kept.lnk";
  });
  std::sort(judged.begin(), judged.end());
  // Only what went back is judged.
  EXPECT_EQ(judged, (std::vector<std::string>{"Again.lnk", "Kept.lnk"}));
  const std::string line =
      "The next logon will prune Again.lnk again: neither Reference folder nor the keep list holds "
      "it";
  EXPECT_TRUE(m.Logged(line));
  // Counted by its beginning, so a warning about Kept.lnk would show as a second line.
  EXPECT_EQ(std::count_if(m.log().begin(), m.log().end(),
                          [](const std::string& l) { return l.rfind("The next logon", 0) == 0; }),
            1);
  // A warning for the help desk, not a problem: the window still closes.
  EXPECT_TRUE(m.view->timer_enabled());
  const Event event = m.RestoreEvent();
  EXPECT_EQ(event.id, kEventCleanRestore);
  EXPECT_EQ(event.strings[9], line);
  EXPECT_EQ(event.strings[10], "0");
}

TEST(RestoreTest, AMissingUserFolderIsMadeForWhatGoesBack) {
  RestoreMachine m;
  // The parent New is missing as well, so more than one folder has to be made; the log line names
  // the full path.
  m.user = "C:\\Users\\alice\\New\\Team";
  m.Quarantine(kNewest, {"Back.lnk"});
  m.Restore();
  EXPECT_EQ(m.windows.Content(In(m.user, "Back.lnk")), "pruned Back.lnk");
  EXPECT_TRUE(m.Logged("Creating folder " + m.user));
  EXPECT_FALSE(m.record->HasProblems());

  // A file that bears the folder's name stays, and so does every entry.
  RestoreMachine blocked;
  blocked.user = "C:\\Users\\alice\\Blocked";
  blocked.windows.AddFile(blocked.user, "a file");
  blocked.Quarantine(kNewest, {"Back.lnk"});
  blocked.Restore();
  EXPECT_EQ(blocked.windows.Content(blocked.user), "a file");
  EXPECT_TRUE(blocked.windows.Exists(InNewest("Back.lnk")));
  EXPECT_TRUE(blocked.Logged("Problem while making User folder " + blocked.user +
                             ", nothing restored. Error: 183"));
  EXPECT_EQ(blocked.log().back(), Summary(0, 1, InRoot(kNewest)));
}

// --- Faults ---------------------------------------------------------------------

constexpr DWord kCodes[] = {2, 3, 5, 32, 80, 112, 183, 1450};
// The sweep makes no call outside this list fail, so a new kind of file call in the restore has to
// be added here to be covered.
constexpr Op kFileOps[] = {Op::FindFirst,     Op::FindNext,      Op::FindEnd,    Op::GetAttributes,
                           Op::SetAttributes, Op::MakeDirectory, Op::RemoveFile, Op::MoveEntry,
                           Op::RemoveFolder,  Op::LastError};

// A quarantine of a few kinds of entry, on the user folder's volume or
// another, the user folder missing or not.
struct SweepCase {
  const char* name;
  bool other_volume;
  bool user_folder_missing;
};
constexpr SweepCase kSweepCases[] = {
    {"one volume", false, false},
    {"another volume", true, false},
    {"the user folder missing", false, true},
};

void Furnish(RestoreMachine& m, const SweepCase& c) {
  if (c.other_volume) {
    m.windows.AddDrive('D');
    m.root = "D:\\Pruned";
  }
  if (c.user_folder_missing) m.user = "C:\\Users\\alice\\Gone\\Team";
  const std::string folder = In(m.root, kNewest);
  m.windows.AddFolder(folder);
  m.windows.AddFile(In(folder, "100% Sales.lnk"), "sales");
  m.windows.AddFile(In(folder, "ReadOnly.lnk"), "read-only", win::kAttrReadOnly);
  m.windows.AddFile(In(folder, "Hidden.lnk"), "hidden", win::kAttrHidden | win::kAttrArchive);
  // Held back by the user's own Mine.lnk in two of the cases. With the user folder missing there
  // is none in the way, and it can go back.
  m.windows.AddFile(In(folder, "Mine.lnk"), "pruned mine");
  m.windows.AddFolder(In(m.root, "2026-12-19 090000"));
  m.windows.AddFile(In(m.root, "2026-12-19 090000\\Older.lnk"), "older");
}

// Every file, anywhere on both drives, as it stands.
std::map<std::string, Entry> Everything(const WindowsModel& windows, const std::string& folder) {
  std::map<std::string, Entry> all;
  for (const auto& name : windows.List(folder)) {
    const std::string path = In(folder, name);
    if (windows.IsFolder(path)) {
      for (const auto& [below, entry] : Everything(windows, path)) all[In(name, below)] = entry;
    } else {
      all[name] = {windows.Content(path), windows.AttributesOf(path), windows.WriteTime(path)};
    }
  }
  return all;
}

TEST(RestoreFaultSweep, EveryEntryIsBackOrStillInTheQuarantineWhole) {
  int faults = 0;
  for (const SweepCase& c : kSweepCases) {
    RestoreMachine clean;
    Furnish(clean, c);
    // A restore without faults shows how often each call is made. What was counted before it,
    // during furnishing, is subtracted, so the numbers cover the restore alone.
    std::map<Op, int> calls;
    for (const Op op : kFileOps) calls[op] = clean.windows.Calls(op);
    clean.Restore();
    for (const Op op : kFileOps) calls[op] = clean.windows.Calls(op) - calls[op];
    ASSERT_GT(calls[Op::MoveEntry], 0);

    for (const Op op : kFileOps) {
      // One restore for each call and code: an operation called 4 times gives 4 times 8, or 32
      // restores, each on a new machine with a single fault.
      for (int nth = 1; nth <= calls[op]; ++nth) {
        for (const DWord code : kCodes) {
          SCOPED_TRACE(std::string(c.name) + ", call " + std::to_string(nth) + " of op " +
                       std::to_string(static_cast<int>(op)) + " fails with " +
                       std::to_string(code));
          RestoreMachine m;
          Furnish(m, c);
          const std::string folder = In(m.root, kNewest);
          const auto quarantined = Files(m.windows, folder);
          const auto older = Files(m.windows, In(m.root, "2026-12-19 090000"));
          const auto mine = Files(m.windows, kUser).at("Mine.lnk");
          // Armed after the furnishing and the snapshots, so that nth is a number among the
          // restore's own calls, as in the subtraction above.
          m.windows.FailCall(op, nth, code);
          ++faults;

          m.Restore();

          const auto user = Files(m.windows, m.user);
          const auto left = Files(m.windows, folder);
          for (const auto& [name, entry] : quarantined) {
            // Left out because its fate depends on the case, held or put back; the user's own file
            // of that name is checked further down.
            if (name == "Mine.lnk") continue;
            const bool back = user.count(name) != 0;
            const bool kept = left.count(name) != 0;
            EXPECT_TRUE(back || kept) << name << " lost";
            if (kept) {
              EXPECT_EQ(left.at(name), entry) << name << " changed in the quarantine";
            }
            if (back) {
              // Bytes and time admit no exception. Marks alone may differ, and then the log must
              // say so with the injected code.
              EXPECT_EQ(user.at(name).content, entry.content) << name;
              EXPECT_EQ(user.at(name).write_time, entry.write_time) << name;
              // Marks lost only with the line that says so.
              if (user.at(name).attributes != entry.attributes) {
                EXPECT_TRUE(m.Logged("Problem while setting the marks of " + In(m.user, name) +
                                     ". Error: " + std::to_string(code)))
                    << name;
              }
            }
            // In both places only with the line that says so.
            if (back && kept) {
              // The number expected is 5 whichever code was injected, unlike the marks line above.
              EXPECT_TRUE(m.Logged("Problem while removing " + name +
                                   " from quarantine folder, restored and left there too. "
                                   "Error: 5"))
                  << name;
            }
          }
          // The user's own entry and the older folder as they were; nothing
          // else on either drive.
          EXPECT_EQ(m.windows.Content(In(kUser, "Mine.lnk")), mine.content);
          EXPECT_EQ(Files(m.windows, In(m.root, "2026-12-19 090000")), older);
          // Every search closed, unless the close itself failed.
          if (op != Op::FindEnd) {
            EXPECT_EQ(m.windows.OpenSearches(), 0);
          }
          // A fault that kept an entry from going back shows as a problem.
          const bool all_back =
              std::all_of(quarantined.begin(), quarantined.end(), [&](const auto& entry) {
                // Back means in the user folder and gone from the quarantine, so an entry standing
                // in both places calls for a problem too.
                return entry.first == "Mine.lnk" ||
                       (user.count(entry.first) != 0 && left.count(entry.first) == 0);
              });
          // (A listing of the quarantine's place that answers "not there"
          // is taken at its word.)
          if (!all_back && !m.Logged("No quarantine folder in " + m.root + ", nothing restored")) {
            EXPECT_TRUE(m.record->HasProblems());
          }
          // Checked after each fault, whatever became of the entries: the window closes by itself
          // exactly when the record has no problem.
          EXPECT_EQ(m.view->timer_enabled(), !m.record->HasProblems());
        }
      }
    }
  }
  // If the counts from the clean restore fell to nothing, the loops would pass without testing.
  // With 8 codes to a call, more than 500 means that at least 63 calls were made to fail.
  EXPECT_GT(faults, 500);
}

}  // namespace
}  // namespace pinwell::testing
