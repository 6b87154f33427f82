// The quarantine's folders on their own: their names, read back; their
// retention; how the run's folder is made; how old ones are removed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingView.h"
#include "support/WindowsModel.h"
#include "sync/FileRules.h"
#include "sync/Quarantine.h"

namespace pinwell::testing {
namespace {

using model::Op;
using model::WindowsModel;
using DateTime = Platform::DateTime;

// The functions under test get two spellings of one root: the extended path for the file calls
// and, for the removal, this plain one too. The problem lines expected further down show the plain
// spelling. The model is set up and listed by the plain path, so it has to treat both as one
// folder.
constexpr char kRoot[] = "C:\\Users\\alice\\AppData\\Local\\Norvane\\Halvard\\Pruned";
const std::string kRootPath = ExtendedPath(kRoot);
// Expected names and retention dates below are worked out by hand from this moment, so a change
// here means changing those literals too.
constexpr DateTime kNow{2026, 12, 20, 18, 30, 12};

std::string InRoot(const std::string& name) { return std::string(kRoot) + "\\" + name; }

TEST(QuarantineNameTest, NamesSortAndReadBack) {
  EXPECT_EQ(QuarantineName(kNow), "2026-12-20 183012");
  EXPECT_EQ(QuarantineName({2027, 1, 2, 3, 4, 5}), "2027-01-02 030405");
  EXPECT_EQ(QuarantineName(kNow, 2), "2026-12-20 183012 (2)");
  EXPECT_EQ(QuarantineName(kNow, 99), "2026-12-20 183012 (99)");
  // Zero padding is what keeps text order and time order alike here: "2026-09" sorts before
  // "2026-10", while "2026-9" would sort after it.
  EXPECT_LT(QuarantineName({2026, 9, 30, 23, 59, 59}), QuarantineName({2026, 10, 1, 0, 0, 0}));
  // The time alone comes back, whatever the number. Number 1 has to give the bare name, since a
  // name ending in "(1)" is refused when read.
  for (const int number : {1, 2, 10, 99}) {
    EXPECT_EQ(ReadQuarantineName(QuarantineName(kNow, number)), kNow) << number;
  }
  // 2028 is a leap year, so 29 February is accepted; the same day in 2026 is among the refused
  // names below.
  EXPECT_EQ(ReadQuarantineName("2028-02-29 000000"), (DateTime{2028, 2, 29, 0, 0, 0}));
}

TEST(QuarantineNameTest, StampsReadBackAndOrderAsTheFoldersWereMade) {
  for (const int number : {1, 2, 9, 10, 99}) {
    const auto stamp = ReadQuarantineStamp(QuarantineName(kNow, number));
    // Stops the test here on a name that does not read, before the stamp is dereferenced.
    ASSERT_TRUE(stamp) << number;
    EXPECT_EQ(stamp->time, kNow);
    EXPECT_EQ(stamp->number, number);
  }
  // In the order the folders were made, which their names' text does not
  // give: "(10)" sorts before "(2)", and a day's end before the next month.
  const std::vector<std::string> made = {"2026-09-30 235959",     "2026-10-01 000000",
                                         "2026-12-20 183012",     "2026-12-20 183012 (2)",
                                         "2026-12-20 183012 (9)", "2026-12-20 183012 (10)",
                                         "2026-12-20 183013",     "2027-01-01 000000"};
  // Compares each pair both ways, and each stamp with itself: for i equal to j the expected answer
  // is false, so Before has to be a strict order. The stamps are dereferenced unchecked, so a name
  // added to the list must be one that reads.
  for (std::size_t i = 0; i < made.size(); ++i) {
    for (std::size_t j = 0; j < made.size(); ++j) {
      EXPECT_EQ(ReadQuarantineStamp(made[i])->Before(*ReadQuarantineStamp(made[j])), i < j)
          << made[i] << " and " << made[j];
    }
  }
}

// Near misses, mostly one change away from a real name: a digit too few or too many, another
// separator, a field out of range, a suffix that is never written. The sign in "+026" and the
// letter in "1a" would get past a lenient number parser, so each position has to be checked as a
// digit.
TEST(QuarantineNameTest, OtherNamesAreNotTheProgramsOwn) {
  for (const char* name : {"",
                           "Backup",
                           "2026-12-20",
                           "2026-12-20 18301",
                           "2026-12-20 1830122",
                           "2026-12-20_183012",
                           "2026/12/20 183012",
                           "2026-13-20 183012",
                           "2026-02-29 183012",
                           "2026-12-32 183012",
                           "2026-12-20 243012",
                           "2026-12-20 186012",
                           "2026-12-20 183060",
                           "2026-12-20 183012 (1)",
                           "2026-12-20 183012 (02)",
                           "2026-12-20 183012 (100)",
                           "2026-12-20 183012 (x)",
                           "2026-12-20 183012(2)",
                           "2026-12-20 183012 ",
                           "2026-12-20 183012 copy",
                           "2099-01-01 backup1",
                           "+026-12-20 183012",
                           "2026-1a-20 183012"}) {
    // Both readers must refuse the same names. Removal leaves folders with foreign names alone, so
    // a name accepted by mistake could cost a user's own folder.
    EXPECT_FALSE(ReadQuarantineName(name)) << "'" << name << "'";
    EXPECT_FALSE(ReadQuarantineStamp(name)) << "'" << name << "'";
  }
}

// A folder expires when its age is more than the given days, counted to the second. From 20
// November 18:30:12 to kNow is exactly 30 days, so it is kept; one second older and it goes. From
// 22 December 2016 it is 3650 days, with the leap days of 2020 and 2024 included. A time after
// kNow must not wrap round to a huge age.
TEST(QuarantineNameTest, ExpiresOnlyPastTheRetention) {
  const struct {
    const char* name;
    DateTime named;
    DWord days;
    bool expired;
  } cases[] = {
      {"made now", kNow, 0, false},
      {"one second old, no days", {2026, 12, 20, 18, 30, 11}, 0, true},
      {"exactly one day", {2026, 12, 19, 18, 30, 12}, 1, false},
      {"one day and a second", {2026, 12, 19, 18, 30, 11}, 1, true},
      {"thirty days across a month", {2026, 11, 20, 18, 30, 12}, 30, false},
      {"thirty days and a second", {2026, 11, 20, 18, 30, 11}, 30, true},
      {"ten years, leap days counted", {2016, 12, 22, 18, 30, 12}, 3650, false},
      {"ten years and a second", {2016, 12, 22, 18, 30, 11}, 3650, true},
      {"from the future", {2027, 1, 1, 0, 0, 0}, 1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QuarantineExpired(c.named, kNow, c.days), c.expired) << c.name;
  }
}

TEST(QuarantineFolderTest, MadeWithItsParentsAndASuffixWhenTheNameIsTaken) {
  WindowsModel windows;
  // Only this much of the path exists beforehand; the first call has to make the three levels
  // below it as well as the run's folder.
  windows.AddFolder("C:\\Users\\alice\\AppData\\Local");
  std::vector<std::string> names;
  // The time stays the same for all three runs, so the second and third find the name taken and
  // move on to "(2)" and "(3)".
  for (int run = 0; run < 3; ++run) {
    std::string name;
    DWord error = 0;
    ASSERT_TRUE(MakeQuarantineFolder(windows, kRootPath, kNow, &name, &error)) << error;
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"2026-12-20 183012", "2026-12-20 183012 (2)",
                                             "2026-12-20 183012 (3)"}));
  // The folders reported are exactly those on the disk, with nothing left over from the names
  // tried first.
  EXPECT_EQ(windows.List(kRoot), names);
}

TEST(QuarantineFolderTest, AFolderThatCannotBeMadeGivesItsCode) {
  const struct {
    const char* name;
    std::function<void(WindowsModel&)> set_up;
    DWord error;
    // Used by the cases that give no root of their own; only the missing drive replaces it.
    std::string root = kRootPath;
  } cases[] = {
      {"refused", [](WindowsModel& w) { w.FailCall(Op::MakeDirectory, InRoot("*"), 5); }, 5},
      // The first failure's code, not that of the folder's own creation after it (3).
      {"a parent refused",
       [](WindowsModel& w) { w.FailCall(Op::MakeDirectory, kRoot, 5, model::Repeat::EveryCall); },
       5},
      {"a file in the way", [](WindowsModel& w) { w.AddFile(kRoot, "x"); }, 183},
      {"the drive missing", [](WindowsModel&) {}, 3,
       ExtendedPath("Q:\\Local\\Norvane\\Halvard\\Pruned")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowsModel windows;
    const std::string& root = c.root;
    c.set_up(windows);
    // A marker to show that the name is written only on success, while the error is set on
    // failure.
    std::string name = "untouched";
    DWord error = 0;
    EXPECT_FALSE(MakeQuarantineFolder(windows, root, kNow, &name, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(name, "untouched");
  }
}

TEST(QuarantineFolderTest, OnlyExpiredFoldersOfTheProgramsOwnAreRemovedWhole) {
  WindowsModel windows;
  RecordingView view;
  // Thirty days and one second before kNow, just past the limit; its neighbour "2026-11-20 183012"
  // is exactly thirty days old and stays.
  const std::string old_one = "2026-11-20 183011";
  const std::string old_two = "2026-11-01 090000 (2)";
  // Windows refuses to delete a read-only file, so the removal has to clear that attribute first.
  // The nested folder below must likewise be emptied before its parent can go.
  windows.AddFile(InRoot(old_one + "\\Old.lnk"), "old", win::kAttrReadOnly | win::kAttrHidden);
  windows.AddFile(InRoot(old_one + "\\deeper\\x.lnk"), "x");
  windows.AddFolder(InRoot(old_two));
  // Kept: within the retention, foreign names, a file named as a folder would be,
  // and a link, whose folder is not followed.
  for (const char* kept : {"2026-11-20 183012", "2026-12-20 183012", "Backup", "2020-01-01",
                           "2020-01-01 000000 copy"}) {
    windows.AddFile(InRoot(std::string(kept) + "\\Keep.lnk"), "keep");
  }
  windows.AddFile(InRoot("2020-01-01 000001"), "a file");
  windows.AddFile("C:\\Elsewhere\\Precious.lnk", "precious");
  // The link's name is well formed and long expired, so only its being a link keeps it.
  windows.AddFolderLink(InRoot("2020-01-01 000002"), "C:\\Elsewhere");
  RemoveExpiredQuarantines(windows, view, kRootPath, kRoot, kNow, 30);
  // The same log as when there is no quarantine at all: removals that succeed add no line.
  EXPECT_EQ(view.log(), std::vector<std::string>{""});
  EXPECT_EQ(windows.List(kRoot),
            (std::vector<std::string>{"2020-01-01", "2020-01-01 000000 copy", "2020-01-01 000001",
                                      "2020-01-01 000002", "2026-11-20 183012", "2026-12-20 183012",
                                      "Backup"}));
  EXPECT_EQ(windows.Content("C:\\Elsewhere\\Precious.lnk"), "precious");
}

TEST(QuarantineFolderTest, AFailedRemovalIsOneLineAndTheOthersGoOn) {
  WindowsModel windows;
  RecordingView view;
  windows.AddFile(InRoot("2026-01-01 000000\\In use.lnk"), "held");
  // The held file cannot be deleted, so its folder stays too. Error 32 is the sharing violation,
  // reported once against the folder rather than the file.
  windows.HoldOpen(InRoot("2026-01-01 000000\\In use.lnk"), true, true);
  windows.AddFile(InRoot("2026-01-02 000000\\Old.lnk"), "old");
  RemoveExpiredQuarantines(windows, view, kRootPath, kRoot, kNow, 30);
  EXPECT_EQ(view.log(),
            (std::vector<std::string>{"", "Problem while removing quarantine folder " +
                                              InRoot("2026-01-01 000000") + ". Error: 32"}));
  // The later folder is gone, so the failure on the first did not end the loop.
  EXPECT_EQ(windows.List(kRoot), std::vector<std::string>{"2026-01-01 000000"});
}

TEST(QuarantineFolderTest, NoQuarantineYetIsNothingAndAFailedListingOneLine) {
  {
    // The root does not exist in this model, which is the normal state before a first quarantine
    // and must not be reported as a failed listing.
    WindowsModel windows;
    RecordingView view;
    RemoveExpiredQuarantines(windows, view, kRootPath, kRoot, kNow, 30);
    EXPECT_EQ(view.log(), std::vector<std::string>{""});
  }
  WindowsModel windows;
  RecordingView view;
  windows.AddFolder(kRoot);
  // Here the root exists but searching it is refused with 5, access denied, which does get a line
  // of its own.
  windows.FailCall(Op::FindFirst, InRoot("*.*"), 5);
  RemoveExpiredQuarantines(windows, view, kRootPath, kRoot, kNow, 30);
  EXPECT_EQ(view.log(), (std::vector<std::string>{"", "Problem while listing quarantine folders " +
                                                          std::string(kRoot) + ". Error: 5"}));
}

}  // namespace
}  // namespace pinwell::testing
