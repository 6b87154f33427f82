// The start-up run on a model machine: status lines, run log, the user folder
// afterwards, the current folder and the auto-close decision.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TypicalMachine.h"

namespace pinwell::testing {
namespace {

// Drives one start-up run at a time against a model of Windows and checks everything the run
// leaves behind. A test first furnishes the model with folders, registry values and planned
// faults, then runs, then compares the whole log with lines built by Header(), Copying(),
// CopyProblem() and Deleting(), so a missing, extra or misplaced line fails it. Setup has to come
// before the run, because the run reads the environment, registry and command line itself. Table
// tests build a fresh Machine for each case, which keeps files, call counts and log lines from
// leaking into the next one.
constexpr char kLabel3On[] =
    "UserName=alice       Windows Directory=C:\\WINDOWS   Force Exact Synchro Enabled";
// Unlike label 3, this text does not depend on the Force Exact Synchro switch.
constexpr char kLabel4[] =
    "Application Data Folder is: C:\\Documents and Settings\\alice\\Application Data";
// With the switch on, a failed reference listing also tells the user that pruning was skipped.
// With it off nothing would have been pruned, so the shorter text below is expected.
constexpr char kListingProblemOn[] =
    "Problem while listing Reference folder, User folder left unpruned. Error: ";
constexpr char kListingProblemOff[] = "Problem while listing Reference folder. Error: ";

// A Windows directory whose reference folder exists and is empty.
constexpr char kBareWinDir[] = "C:\\WINNT";
// Must match the path the run forms from windir: the directory, then "\\Application Data", then
// the Quick Launch tail. A test that uses it therefore has to set windir to kBareWinDir as well.
const std::string kBareReference = std::string(kBareWinDir) + "\\Application Data" + kQuickLaunch;

// Takes the full path, while a copy line carries only the entry's name. The path is the folder as
// the run formed it, so it may be relative.
std::string Deleting(const std::string& path) { return "Deleting " + path; }

// Lines come in the order of kReferenceIcons. Logs are compared in order, so that list has to stay
// in the order in which the model lists the reference folder.
std::vector<std::string> CopyingAll() {
  std::vector<std::string> lines;
  for (const auto& name : kReferenceIcons) lines.push_back(Copying(name));
  return lines;
}

using StartupRunTest = TypicalMachine;

// --- The typical road -----------------------------------------------------------

TEST_F(StartupRunTest, TypicalRoadWritesTheWholeLogAndAllStatusLines) {
  // Old.lnk has no counterpart in the reference, so it is the one entry the prune should take.
  // Browser.lnk below does have one and should be overwritten without a deletion line.
  GiveUserFolder({"Old.lnk"});
  windows.AddFile(InUserFolder("Browser.lnk"), "stale icon");

  RunStartup();

  EXPECT_EQ(view.Status(1), "Norvane Quick Launch Bar Utility. v 1.1c");
  EXPECT_EQ(view.Status(2), kCopyrightLine);
  EXPECT_EQ(view.Status(3), kLabel3On);
  EXPECT_EQ(view.Status(4), kLabel4);
  // Written out as literal text, so this pins the wording and order that other tests build through
  // helpers. Copies come before deletions, and the header takes the first four lines.
  EXPECT_EQ(view.log(), (std::vector<std::string>{
                            "Reference Quick Launch Folder:",
                            " C:\\WINDOWS\\Application Data\\Microsoft\\Internet Explorer\\Quick "
                            "Launch",
                            "User Quick Launch Folder:",
                            " C:\\Documents and Settings\\alice\\Application "
                            "Data\\Microsoft\\Internet Explorer\\Quick Launch",
                            "Copying Browser.lnk from Reference folder to User folder",
                            "Copying Mail.lnk from Reference folder to User folder",
                            "Copying Show Desktop.scf from Reference folder to User folder",
                            "Deleting C:\\Documents and Settings\\alice\\Application "
                            "Data\\Microsoft\\Internet Explorer\\Quick Launch\\Old.lnk",
                        }));

  // Sorted because the order of entries in the user folder is not the point here. The comparison
  // works only while kReferenceIcons is itself in sorted order.
  EXPECT_EQ(Sorted(windows.List(kUserFolder)), kReferenceIcons);
  for (const auto& name : kReferenceIcons) {
    SCOPED_TRACE(name);
    // The names alone would also match if the stale Browser.lnk had been left in place; the
    // content shows it was replaced.
    EXPECT_EQ(windows.Content(InUserFolder(name)), IconContent(name));
  }
  // The run moves into the user folder first and then into the reference folder, and it stays
  // there.
  EXPECT_EQ(windows.CurrentDirectory(), kReferenceFolder);
  EXPECT_TRUE(view.timer_enabled());
  // Counts how often the timer was switched on, which catches a second arming that the plain
  // enabled flag would hide.
  EXPECT_EQ(view.times_enabled(), 1);
  EXPECT_TRUE(state().UserFolderExisted);
  EXPECT_TRUE(settings().ForceExactSynchro());
  EXPECT_EQ(settings().UserName, "alice");
  EXPECT_EQ(settings().WinDir, kWinDir);
  EXPECT_EQ(settings().ProfilePath, kProfile);
  EXPECT_EQ(settings().AppDataDir, kAppData);
  // Registry keys and folder searches opened during the run must be closed by its end.
  EXPECT_EQ(windows.OpenKeys(), 0);
  EXPECT_EQ(windows.OpenSearches(), 0);
}

TEST_F(StartupRunTest, FirstRunCreatesTheUserFolderAndFillsIt) {
  RunStartup();

  // The "Creating folder " line went with the clearing of the log.
  EXPECT_EQ(view.log(), Concat(Header(), CopyingAll()));
  // Records what was found at the start, so it stays false although the run has created the folder
  // by now.
  EXPECT_FALSE(state().UserFolderExisted);
  EXPECT_TRUE(windows.IsFolder(kUserFolder));
  EXPECT_EQ(Sorted(windows.List(kUserFolder)), kReferenceIcons);
  EXPECT_EQ(windows.CurrentDirectory(), kReferenceFolder);
  EXPECT_TRUE(view.timer_enabled());
}

// --- Reference folder missing -------------------------------------------------------

// What stands where the user folder should be when the run starts.
enum class UserFolderAtStart { kMissing, kPresent, kFile, kReadOnlyFile };

// Without a reference folder the run never reaches the clearing of the log. The opening empty line
// and the folder-work lines therefore stay visible here, while a full run shows the header in
// their place.
TEST_F(StartupRunTest, MissingReferenceFolderEndsTheRunAfterTheFolderWork) {
  // Built on the same directory that windir is set to below; the model has no such reference
  // folder.
  const std::string r = std::string("C:\\WINNT4\\Application Data") + kQuickLaunch;
  const std::string user = kUserFolder;
  // clang-format off
  const struct {
    const char* name;
    UserFolderAtStart user_folder;
    // In the last case the "Cannot delete" line carries no error code, unlike the prune's line of
    // that name, and creation is still tried and logged after the failed deletion.
    std::vector<std::string> log;
    // Also decides the expected current folder below, since the run can only move into a user
    // folder that exists.
    bool folder_after;
  } cases[] = {
      {"user folder present", UserFolderAtStart::kPresent, {"", "No folder " + r}, true},
      {"user folder missing", UserFolderAtStart::kMissing,
       {"", "Creating folder " + user, "No folder " + r}, true},
      {"blocking file deleted", UserFolderAtStart::kFile,
       {"", Deleting(user), "Creating folder " + user, "No folder " + r}, true},
      {"blocking file that cannot be deleted", UserFolderAtStart::kReadOnlyFile,
       {"", Deleting(user), "Cannot delete " + user, "Creating folder " + user, "No folder " + r},
       false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.windows.SetEnv("windir", "C:\\WINNT4");
    switch (c.user_folder) {
      case UserFolderAtStart::kMissing: break;
      case UserFolderAtStart::kPresent: m.GiveUserFolder({"Old.lnk"}); break;
      case UserFolderAtStart::kFile: m.windows.AddFile(user, "in the way"); break;
      case UserFolderAtStart::kReadOnlyFile:
        // The read-only mark is what makes the deletion fail. This step does not clear marks
        // first, whereas the prune does and so can delete read-only files.
        m.windows.AddFile(user, "in the way", win::kAttrReadOnly);
        break;
    }

    m.RunStartup();

    EXPECT_EQ(m.view.log(), c.log);
    // Zero rather than merely disabled: the timer must not have been armed and then stopped.
    EXPECT_EQ(m.view.times_enabled(), 0);
    EXPECT_EQ(m.windows.Calls(Op::CopyOver), 0);
    EXPECT_EQ(m.windows.IsFolder(user), c.folder_after);
    // The run has already moved into the user folder when it finds no reference.
    EXPECT_EQ(m.windows.CurrentDirectory(), c.folder_after ? user : std::string("C:\\"));
    // A file standing at the path does not count as an existing user folder, even when it is
    // deleted and replaced.
    EXPECT_EQ(m.state().UserFolderExisted, c.user_folder == UserFolderAtStart::kPresent);
    if (c.user_folder == UserFolderAtStart::kPresent) {
      // No prune may happen without a reference to compare with, or every icon of the user would
      // look surplus.
      EXPECT_TRUE(m.windows.Exists(InUserFolder("Old.lnk")));
    }
    if (c.user_folder == UserFolderAtStart::kReadOnlyFile) {
      EXPECT_EQ(m.windows.Content(user), "in the way");
    }
    EXPECT_EQ(m.windows.OpenSearches(), 0);
  }
}

// --- A file where the user folder should be ------------------------------------------

TEST_F(StartupRunTest, BlockingFileIsReplacedByTheUserFolder) {
  // No read-only mark here, so the file can be deleted and the folder made in its place. The lines
  // about it vanish when the log is cleared, leaving just the header and the copies.
  windows.AddFile(kUserFolder, "in the way");

  RunStartup();

  EXPECT_EQ(view.log(), Concat(Header(), CopyingAll()));
  EXPECT_FALSE(state().UserFolderExisted);
  // Asserted before listing, because the listing below makes sense only if the path is now a
  // folder.
  ASSERT_TRUE(windows.IsFolder(kUserFolder));
  EXPECT_EQ(Sorted(windows.List(kUserFolder)), kReferenceIcons);
}

// A user folder that could not be created does not end the run: the reference exists, so each copy
// is tried and fails on its own.
TEST_F(StartupRunTest, UndeletableBlockingFileMakesEveryCopyAProblem) {
  windows.AddFile(kUserFolder, "in the way", win::kAttrReadOnly);

  RunStartup();

  // Four header lines, two lines for each icon and one closing line: with three icons, 4 + 6 + 1 =
  // 11. It is an assertion because the indexing below would run past a shorter log.
  ASSERT_EQ(view.log().size(), 4u + 2 * kReferenceIcons.size() + 1);
  EXPECT_EQ(std::vector<std::string>(view.log().begin(), view.log().begin() + 4), Header());
  for (std::size_t i = 0; i < kReferenceIcons.size(); ++i) {
    const std::string& name = kReferenceIcons[i];
    SCOPED_TRACE(name);
    // Each icon takes a pair of lines. For i = 0 these are entries 4 and 5, for i = 2 entries 8
    // and 9, which leaves entry 10 for the prune's line.
    EXPECT_EQ(view.log()[4 + 2 * i], Copying(name));
    // A file where a folder of the destination path should be: the path is not found.
    EXPECT_EQ(view.log()[5 + 2 * i],
              CopyProblem(InReference(name), InUserFolder(name), win::kErrorPathNotFound));
  }
  // The prune pass cannot list a file as a folder, and says so.
  EXPECT_EQ(view.log().back(), "Problem while listing User folder. Error: 267");
  EXPECT_EQ(windows.Content(kUserFolder), "in the way");
  // Arming depends on the reference folder being found, not on any copy having succeeded.
  EXPECT_TRUE(view.timer_enabled());
}

// --- Empty reference folder -------------------------------------------------------------

TEST_F(StartupRunTest, EmptyReferenceFolderPrunesEverythingOnlyWithTheSwitchOn) {
  for (bool force : {true, false}) {
    SCOPED_TRACE(force ? "switch on" : "switch off");
    Machine m;
    m.windows.SetEnv("windir", kBareWinDir);
    m.windows.AddFolder(kBareReference);
    m.GiveUserFolder({"Old.lnk"});
    // Hidden, system and read-only files are prune candidates like plain ones. The prune must
    // clear the read-only mark first, or the deletion would be refused.
    m.windows.AddFile(InUserFolder("Hidden.lnk"), "h", win::kAttrHidden);
    m.windows.AddFile(InUserFolder("ReadOnly.lnk"), "r", win::kAttrReadOnly | win::kAttrSystem);
    m.windows.AddFolder(InUserFolder("Sub"));
    if (!force) m.SetUserSwitch("0");
    // Taken before the run, both to build the deletion lines in the folder's listing order and to
    // prove that nothing changes with the switch off.
    const std::vector<std::string> before = m.windows.List(kUserFolder);

    m.RunStartup();

    std::vector<std::string> expected = Header(kBareReference, kUserFolder);
    if (force) {
      for (const auto& name : before) {
        if (name != "Sub") expected.push_back(Deleting(InUserFolder(name)));
      }
    }
    EXPECT_EQ(m.view.log(), expected);
    // A folder among the user's entries is no prune candidate.
    EXPECT_EQ(m.windows.List(kUserFolder), force ? std::vector<std::string>{"Sub"} : before);
    EXPECT_EQ(m.windows.Calls(Op::CopyOver), 0);
    EXPECT_TRUE(m.view.timer_enabled());
  }
}

// --- Destinations and entries of every kind ----------------------------------------------

TEST_F(StartupRunTest, ProtectedDestinationsAreReplacedWithoutALogLine) {
  // Windows refuses to copy over a read-only or hidden file, so the run has to clear the marks of
  // the destination before each copy. It does so silently: the log below has the copy lines alone.
  GiveUserFolder();
  windows.AddFile(InUserFolder("Browser.lnk"), "old", win::kAttrReadOnly);
  windows.AddFile(InUserFolder("Mail.lnk"), "old", win::kAttrHidden);
  windows.AddFile(InUserFolder("Show Desktop.scf"), "old", win::kAttrSystem | win::kAttrReadOnly);
  // A hidden, system reference entry is copied like any other.
  windows.AddFile(InReference("Tray.lnk"), "tray", win::kAttrHidden | win::kAttrSystem);

  RunStartup();

  EXPECT_EQ(view.log(), Concat(Header(), Concat(CopyingAll(), {Copying("Tray.lnk")})));
  for (const auto& name : kReferenceIcons) {
    SCOPED_TRACE(name);
    EXPECT_EQ(windows.Content(InUserFolder(name)), IconContent(name));
  }
  EXPECT_EQ(windows.Content(InUserFolder("Tray.lnk")), "tray");
}

// The user has a file named Tools and the reference a folder of that name. Copying a folder as a
// file is refused, and only a reference file protects a user entry from the prune, so the user's
// file is deleted after all.
TEST_F(StartupRunTest, ReferenceFolderEntryFailsToCopyAndIsNoCounterpart) {
  GiveUserFolder({"Tools"});
  windows.AddFolder(InReference("Tools"));

  RunStartup();

  EXPECT_EQ(view.log(), Concat(Header(), Concat(CopyingAll(), {Copying("Tools"),
                                                               CopyProblem(InReference("Tools"),
                                                                           InUserFolder("Tools"),
                                                                           win::kErrorAccessDenied),
                                                               Deleting(InUserFolder("Tools"))})));
  EXPECT_FALSE(windows.Exists(InUserFolder("Tools")));
  EXPECT_EQ(Sorted(windows.List(kUserFolder)), kReferenceIcons);
}

// Windows keeps the taskbar's and the Start menu's pins in the hidden folder
// User Pinned of every user's Quick Launch folder. No folder there is a prune
// candidate, with Force Exact Synchro on or under its pilot: no line, no
// attribute change, no call on it.
TEST(StartupRunFoldersTest, FoldersInTheUserFolderAreNoPruneCandidates) {
  for (const bool pilot : {false, true}) {
    SCOPED_TRACE(pilot ? "pilot" : "Force on");
    Machine m;
    m.GiveUserFolder({"Old.lnk"});
    const std::string pinned = InUserFolder("User Pinned");
    m.windows.AddFolder(pinned);
    m.windows.SetAttributesForTest(pinned, win::kAttrHidden);
    // Adding a file also creates the folders above it, so TaskBar needs no AddFolder call; Tools
    // below comes about in the same way.
    m.windows.AddFile(pinned + "\\TaskBar\\Explorer.lnk", "pin", win::kAttrReadOnly);
    m.windows.AddFile(pinned + "\\TaskBar\\Mail.lnk", "pin");
    m.windows.AddFolder(pinned + "\\StartMenu");
    m.windows.AddFolder(pinned + "\\ImplicitAppShortcuts");
    m.windows.AddFile(InUserFolder("Tools\\tool.lnk"), "tool");
    m.windows.SetAttributesForTest(InUserFolder("Tools"), win::kAttrReadOnly | win::kAttrSystem);
    // Named like a reference file: its copy fails and is logged, as any copy
    // onto a folder; the prune leaves it to that.
    m.windows.AddFile(InUserFolder("Mail.lnk\\inner.lnk"), "inner");
    // Under the pilot, the line for Old.lnk reads "Would delete" instead of "Deleting". The copy
    // lines are the same in both rounds.
    if (pilot) m.windows.SetString(kHkeyCurrentUser, reg::kMakerKey, reg::kPilotValue, "1");
    for (const char* name : {"User Pinned", "Tools"}) {
      // Traps for each step a deletion would take: the confirming search of the name in the
      // reference, the clearing of marks and the removal itself. They are set for every call, so a
      // single attempt would spring one.
      m.windows.FailCall(Op::FindFirst, InReference(name), 5, model::Repeat::EveryCall);
      m.windows.FailCall(Op::SetAttributes, InUserFolder(name), 5, model::Repeat::EveryCall);
      m.windows.FailCall(Op::RemoveFile, InUserFolder(name), 5, model::Repeat::EveryCall);
    }
    // Only the removal is trapped for this name, since the copy pass does work on Mail.lnk and is
    // expected to fail there.
    m.windows.FailCall(Op::RemoveFile, InUserFolder("Mail.lnk"), 5, model::Repeat::EveryCall);
    // Snapshots of both folder trees before the run, compared afterwards so that a change deep
    // inside them is noticed too.
    const std::vector<std::string> pinned_before = Tree(m.windows, pinned);
    const std::vector<std::string> tools_before = Tree(m.windows, InUserFolder("Tools"));

    m.RunStartup();

    EXPECT_EQ(
        m.view.log(),
        Concat(Header(), {Copying("Browser.lnk"), Copying("Mail.lnk"),
                          CopyProblem(InReference("Mail.lnk"), InUserFolder("Mail.lnk"),
                                      win::kErrorAccessDenied),
                          Copying("Show Desktop.scf"),
                          (pilot ? "Would delete " : "Deleting ") + InUserFolder("Old.lnk")}));
    // The directory bit is part of the attributes read back, although the setup passed only the
    // hidden mark.
    EXPECT_EQ(m.windows.AttributesOf(pinned), win::kAttrDirectory | win::kAttrHidden);
    EXPECT_EQ(Tree(m.windows, pinned), pinned_before);
    EXPECT_EQ(m.windows.AttributesOf(InUserFolder("Tools")),
              win::kAttrDirectory | win::kAttrReadOnly | win::kAttrSystem);
    EXPECT_EQ(Tree(m.windows, InUserFolder("Tools")), tools_before);
    EXPECT_EQ(m.windows.Content(InUserFolder("Mail.lnk\\inner.lnk")), "inner");
    // Nothing was tried on them: the traps set above were never sprung.
    EXPECT_EQ(m.windows.UnusedFaults(), 7);
  }
}

// A deletion that fails, for each reason that matters (access denied, in use,
// write-protected, no resources): its line with the code, and the entry left
// with the marks and content it had.
TEST(StartupRunFoldersTest, FailedDeletionPutsTheMarksBackAndSaysSo) {
  // Several marks at once, so that a restore which puts back only the read-only bit fails the
  // test.
  const DWord kMarks = win::kAttrReadOnly | win::kAttrHidden | win::kAttrArchive;
  const struct {
    const char* name;
    DWord code;
    bool held_open;  // the model's own refusal, not a fault
  } cases[] = {
      {"access denied", win::kErrorAccessDenied, false},
      {"in use", win::kErrorSharingViolation, false},
      {"held open by another process", win::kErrorSharingViolation, true},
      {"write-protected", 19, false},
      {"no resources", 1450, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.GiveUserFolder({"Old.lnk"});
    m.windows.AddFile(InUserFolder("Marked.lnk"), "marked", kMarks);
    if (c.held_open) {
      // The holder shares reading and writing, yet deletion is still refused, because Windows
      // treats sharing for deletion as a separate permission.
      m.windows.HoldOpen(InUserFolder("Marked.lnk"), true, true);
    } else {
      m.windows.FailCall(Op::RemoveFile, InUserFolder("Marked.lnk"), c.code);
    }

    m.RunStartup();

    // The failure line follows the attempt's own line, and the prune then goes on to Old.lnk: one
    // refused deletion does not stop the rest.
    EXPECT_EQ(m.view.log(),
              Concat(Header(), Concat(CopyingAll(), {Deleting(InUserFolder("Marked.lnk")),
                                                     "Cannot delete " + InUserFolder("Marked.lnk") +
                                                         ". Error: " + std::to_string(c.code),
                                                     Deleting(InUserFolder("Old.lnk"))})));
    // The read-only mark had to be cleared for the attempt, so finding all three marks here proves
    // that they were put back.
    EXPECT_EQ(m.windows.AttributesOf(InUserFolder("Marked.lnk")), kMarks);
    EXPECT_EQ(m.windows.Content(InUserFolder("Marked.lnk")), "marked");
    EXPECT_FALSE(m.windows.Exists(InUserFolder("Old.lnk")));
    EXPECT_TRUE(m.view.timer_enabled());
  }
}

// Wine's answer in a folder that refuses deletions (Linux mode 555): the
// deletion is reported done, and the file stays.
class DeletionsReportedButRefused final : public WindowsModel {
 public:
  // Claims success and changes nothing, so only a look at the entry after the call can reveal the
  // refusal.
  bool RemoveFile(const std::string&) override { return true; }
};

// A deletion reported done whose entry still stands is a refused one: its
// line, with the code Windows gives such a refusal, the marks put back, and
// no deletion counted or listed.
TEST(StartupRunFoldersTest, DeletionReportedDoneWhileTheEntryStaysIsRefused) {
  // Machine brings its own model, so the overriding one is furnished by hand. The run is declared
  // after the model and the view it works on and is therefore destroyed before them.
  DeletionsReportedButRefused windows;
  FurnishTypicalMachine(windows);
  windows.AddFolder(kUserFolder);
  windows.AddFile(InUserFolder("Marked.lnk"), "marked", win::kAttrReadOnly);
  RecordingView view;
  StartupRun run(windows, view);

  run.Run();

  // The code in the last line comes from the run itself: the model's call reported success and
  // left no error to quote.
  EXPECT_EQ(view.log(),
            Concat(Header(), Concat(CopyingAll(), {Deleting(InUserFolder("Marked.lnk")),
                                                   "Cannot delete " + InUserFolder("Marked.lnk") +
                                                       ". Error: 5"})));
  EXPECT_EQ(windows.AttributesOf(InUserFolder("Marked.lnk")), win::kAttrReadOnly);
  // Asserted, because front() on an empty list would be undefined behaviour. The run leaves a
  // single event, and the refused deletion turns it into a warning.
  ASSERT_EQ(windows.Events().size(), 1u);
  EXPECT_EQ(windows.Events().front().type, EventType::kWarning);
  // The refused deletion must appear neither in the count of deletions nor in their list, even
  // though the call said it was done.
  EXPECT_EQ(windows.Events().front().strings[4], "0");
  EXPECT_EQ(windows.Events().front().strings[7], "");
}

// The marks go back as the listing gave them; when that fails too, no line
// of its own.
TEST(StartupRunFoldersTest, FailedRestoreOfTheMarksHasNoLineOfItsOwn) {
  Machine m;
  m.GiveUserFolder();
  m.windows.AddFile(InUserFolder("Marked.lnk"), "marked", win::kAttrHidden);
  m.windows.FailCall(Op::RemoveFile, InUserFolder("Marked.lnk"), win::kErrorAccessDenied);
  // The 2 picks the second attribute change on this file. The first one, which clears the marks
  // before the deletion, has to succeed or the run would not get as far as restoring them.
  m.windows.FailCall(Op::SetAttributes, InUserFolder("Marked.lnk"), 2, win::kErrorAccessDenied);

  m.RunStartup();

  // Both planned faults must have fired. Otherwise the log would look the same if the run never
  // tried to restore the marks.
  EXPECT_EQ(m.windows.UnusedFaults(), 0);
  EXPECT_EQ(m.view.log().back(), "Cannot delete " + InUserFolder("Marked.lnk") + ". Error: 5");
  EXPECT_EQ(m.windows.Content(InUserFolder("Marked.lnk")), "marked");
}

// The prune asks whether a reference file of that name exists, not whether its copy worked.
// Otherwise a briefly locked reference would cost the user an icon.
TEST_F(StartupRunTest, FailedCopyKeepsTheUserEntryWhoseReferenceExists) {
  GiveUserFolder({"Mail.lnk"});
  // With neither reading nor writing shared, opening the reference file for the copy ends in a
  // sharing violation.
  windows.HoldOpen(InReference("Mail.lnk"), /*share_read=*/false, /*share_write=*/false);

  RunStartup();

  EXPECT_EQ(view.log(),
            Concat(Header(), {Copying("Browser.lnk"), Copying("Mail.lnk"),
                              CopyProblem(InReference("Mail.lnk"), InUserFolder("Mail.lnk"),
                                          win::kErrorSharingViolation),
                              Copying("Show Desktop.scf")}));
  // The content GiveUserFolder wrote is still there, so the failed copy neither emptied nor
  // replaced the file.
  EXPECT_EQ(windows.Content(InUserFolder("Mail.lnk")), "user's own Mail.lnk");
}

// Copying Browser.lnk lands on the existing browser.LNK, because Windows file names ignore case. A
// case-sensitive prune would then take the fresh copy for an extra and delete it.
TEST_F(StartupRunTest, PruneMatchesNamesRegardlessOfCase) {
  GiveUserFolder({"browser.LNK"});

  RunStartup();

  EXPECT_EQ(view.log(), Concat(Header(), CopyingAll()));
  EXPECT_EQ(windows.Content(InUserFolder("Browser.lnk")), IconContent("Browser.lnk"));
  // The count rules out a second entry that differs only in case.
  EXPECT_EQ(windows.List(kUserFolder).size(), kReferenceIcons.size());
}

TEST_F(StartupRunTest, SwitchOffLeavesTheUsersExtras) {
  GiveUserFolder({"Old.lnk", "Zed.lnk"});
  SetUserSwitch("0");

  RunStartup();

  // The suffix about Force Exact Synchro is missing altogether when the switch is off; no
  // "disabled" text takes its place.
  EXPECT_EQ(view.Status(3), "UserName=alice       Windows Directory=C:\\WINDOWS");
  EXPECT_EQ(view.log(), Concat(Header(), CopyingAll()));
  EXPECT_EQ(Sorted(windows.List(kUserFolder)),
            Sorted(Concat(kReferenceIcons, {"Old.lnk", "Zed.lnk"})));
}

// --- Auto-close decision ----------------------------------------------------------------

TEST_F(StartupRunTest, TimerIsArmedExactlyWhenTheReferenceIsFoundAndNoArgumentGiven) {
  const struct {
    const char* name;
    // The quoted path holds a blank and is followed by blanks, yet counts as no argument.
    // Splitting at every blank would wrongly keep the timer off.
    const char* command_line;
    bool reference_found;
    bool armed;
  } cases[] = {
      {"found, no argument", "C:\\Pinwell32.exe", true, true},
      {"found, quoted path, no argument", "\"C:\\Program Files\\Pinwell32.exe\"  ", true, true},
      {"found, one argument", "C:\\Pinwell32.exe /stay", true, false},
      {"missing, no argument", "C:\\Pinwell32.exe", false, false},
      {"missing, one argument", "C:\\Pinwell32.exe x", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.windows.SetCommandLine(c.command_line);
    // Pointing windir at a directory without a reference folder is enough to make the reference
    // missing.
    if (!c.reference_found) m.windows.SetEnv("windir", "C:\\WINNT4");

    m.RunStartup();

    EXPECT_EQ(m.view.timer_enabled(), c.armed);
    EXPECT_EQ(m.view.times_enabled(), c.armed ? 1 : 0);
  }
}

TEST_F(StartupRunTest, ArgumentChangesNothingButTheTimer) {
  GiveUserFolder({"Old.lnk"});
  // A second machine with the same starting state, so the two runs can be compared with each other
  // rather than with fixed text.
  Machine with_argument;
  with_argument.GiveUserFolder({"Old.lnk"});
  // Two arguments after a quoted path, the first of them an empty pair of quotes.
  with_argument.windows.SetCommandLine("\"C:\\Program Files\\Pinwell32.exe\" \"\" /keep");

  RunStartup();
  with_argument.RunStartup();

  EXPECT_EQ(with_argument.view.log(), view.log());
  for (int line = 1; line <= 4; ++line) {
    EXPECT_EQ(with_argument.view.Status(line), view.Status(line)) << "Label" << line;
  }
  EXPECT_EQ(with_argument.windows.List(kUserFolder), windows.List(kUserFolder));
  EXPECT_EQ(with_argument.windows.CurrentDirectory(), kReferenceFolder);
  EXPECT_FALSE(with_argument.view.timer_enabled());
  EXPECT_TRUE(view.timer_enabled());
}

TEST_F(StartupRunTest, NoTimerLeftIsRaisedAtTheLastStep) {
  view.SetNoTimerLeft();

  // The timer is armed after all file work, so its failure surfaces as an error while the log and
  // the user folder are already complete.
  EXPECT_EQ(RunExpectingError(), "Pas assez de timers disponibles");

  EXPECT_EQ(view.log(), Concat(Header(), CopyingAll()));
  EXPECT_EQ(Sorted(windows.List(kUserFolder)), kReferenceIcons);
  EXPECT_FALSE(view.timer_enabled());
}

// --- Relative application-data folder -------------------------------------------------------

TEST_F(StartupRunTest, RelativeApplicationDataFolderStopsTheRunAtItsCreation) {
  for (const std::string app_data : {"%USERPROFILE%\\Application Data", "Application Data"}) {
    SCOPED_TRACE(app_data);
    Machine m;
    // Stored as an expandable string, yet the run takes the text as it stands. "%USERPROFILE%" is
    // not replaced, which leaves a path without a drive and so a relative one.
    m.windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, app_data,
                        win::kRegExpandSz);
    const std::string u = app_data + kQuickLaunch;

    // The message is UTF-8. The literal is split after the first accented letter because the next
    // letter, e, is a hex digit and would be read as part of the escape; the p after the second
    // one is not.
    EXPECT_EQ(m.RunExpectingError(),
              "Impossible de cr\xC3\xA9"
              "er le r\xC3\xA9pertoire");

    EXPECT_EQ(m.settings().AppDataDir, app_data);
    // Labels 3 and 4 are written before the folder work starts, so they are filled in even though
    // the run stops.
    EXPECT_EQ(m.view.Status(3), kLabel3On);
    EXPECT_EQ(m.view.Status(4), "Application Data Folder is: " + app_data);
    EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", "Creating folder " + u}));
    EXPECT_EQ(m.view.times_enabled(), 0);
    EXPECT_EQ(m.windows.Calls(Op::CopyOver), 0);
    EXPECT_EQ(m.windows.OpenKeys(), 0);
    // The registry object must be released on the error path too, not just at the end of a full
    // run.
    EXPECT_EQ(m.state().StartupRegistry, nullptr);
  }
}

// --- A failed read never prunes --------------------------------------------------------------

TEST_F(StartupRunTest, FailedListingOfTheReferenceNeverPrunes) {
  const std::string listing = std::string(kReferenceFolder) + "\\*.*";
  // clang-format off
  const struct {
    const char* name;
    Op op;
    std::string aim;  // the listing's pattern, or the entry its step would give
    DWord code;
    bool force;
    std::vector<std::string> lines;
    // Compared with a sorted listing, so the names in the table have to be in sorted order.
    std::vector<std::string> user_after;
  } cases[] = {
      {"first entry refused, switch on", Op::FindFirst, listing, 5, true,
       {kListingProblemOn + std::string("5")}, {"Old.lnk"}},
      {"folder unreachable, switch off", Op::FindFirst, listing, 3, false,
       {kListingProblemOff + std::string("3")}, {"Old.lnk"}},
      {"no first entry (2), switch on: prunes", Op::FindFirst, listing, 2, true,
       {"No Reference Quick Launch Icons", Deleting(InUserFolder("Old.lnk"))}, {}},
      {"no more files (18), switch on: prunes", Op::FindFirst, listing, 18, true,
       {"No Reference Quick Launch Icons", Deleting(InUserFolder("Old.lnk"))}, {}},
      {"no first entry, switch off", Op::FindFirst, listing, 18, false,
       {"No Reference Quick Launch Icons"}, {"Old.lnk"}},
      {"listing cut after the first icon, switch on", Op::FindNext, InReference("Mail.lnk"), 21,
       true, {Copying("Browser.lnk"), kListingProblemOn + std::string("21")},
       {"Browser.lnk", "Old.lnk"}},
      {"listing cut after the first icon, switch off", Op::FindNext, InReference("Mail.lnk"),
       1117, false, {Copying("Browser.lnk"), kListingProblemOff + std::string("1117")},
       {"Browser.lnk", "Old.lnk"}},
      {"listing cut at the first icon", Op::FindNext, InReference("Browser.lnk"), 5, true,
       {kListingProblemOn + std::string("5")}, {"Old.lnk"}},
      {"no more files after the first icon: a normal end", Op::FindNext, InReference("Mail.lnk"),
       18, true, {Copying("Browser.lnk"), Deleting(InUserFolder("Old.lnk"))}, {"Browser.lnk"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.GiveUserFolder({"Old.lnk"});
    if (!c.force) m.SetUserSwitch("0");
    // A step fault is aimed at the entry that step would return. With Mail.lnk as the aim,
    // Browser.lnk is read and copied first and the listing breaks off after it.
    m.windows.FailCall(c.op, c.aim, c.code);

    m.RunStartup();

    // Zero shows that the fault met a call the run really makes; a mistyped aim would be caught
    // here.
    EXPECT_EQ(m.windows.UnusedFaults(), 0);
    EXPECT_EQ(m.view.log(), Concat(Header(), c.lines));
    EXPECT_EQ(Sorted(m.windows.List(kUserFolder)), c.user_after);
    EXPECT_EQ(m.windows.OpenSearches(), 0);
    // Even a failed listing arms the timer, since the reference folder itself was found.
    EXPECT_TRUE(m.view.timer_enabled());
  }
}

// The one user entry is judged against the empty reference's listing; before
// it is deleted, one search of its name in the reference confirms it: only
// "not found" lets the deletion go on, any other answer deletes nothing.
TEST_F(StartupRunTest, PlannedDeletionsAreConfirmedByASearchOfTheirName) {
  const std::string counterpart = kBareReference + "\\Old.lnk";
  const struct {
    // Code 18 ends a listing normally but does not confirm a deletion: for the search of a single
    // name, only 2 means that the counterpart is absent.
    DWord code;
    bool deleted;
  } cases[] = {{2, true}, {5, false}, {3, false}, {18, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Machine m;
    m.windows.SetEnv("windir", kBareWinDir);
    m.windows.AddFolder(kBareReference);
    m.GiveUserFolder({"Old.lnk"});
    // Aimed at the name itself and not at the "*.*" pattern, so the listing of the reference stays
    // intact and only the confirming search is affected.
    m.windows.FailCall(Op::FindFirst, counterpart, c.code);

    m.RunStartup();

    EXPECT_EQ(m.windows.UnusedFaults(), 0);
    const std::string kept = "Problem while checking Old.lnk in Reference folder " +
                             kBareReference +
                             ", User folder left unpruned. Error: " + std::to_string(c.code);
    // The confirmation comes before the "Deleting" line, so an entry that is kept leaves the
    // problem line alone.
    EXPECT_EQ(m.view.log(), Concat(Header(kBareReference, kUserFolder),
                                   {c.deleted ? Deleting(InUserFolder("Old.lnk")) : kept}));
    EXPECT_EQ(m.windows.Exists(InUserFolder("Old.lnk")), !c.deleted);
    EXPECT_EQ(m.windows.OpenSearches(), 0);
  }
}

// A cut-short listing of the user folder does not spoil the judgement of entries already read,
// because each is compared with the complete reference. In the second case Old.lnk is deleted,
// Zed.lnk is never reached and stays, and the problem line comes last.
TEST_F(StartupRunTest, CutShortListingOfTheUserFolderIsReported) {
  const std::string problem = "Problem while listing User folder. Error: ";
  const std::string listing = std::string(kUserFolder) + "\\*.*";
  // clang-format off
  const struct {
    const char* name;
    Op op;
    std::string aim;  // the listing's pattern (its first step), or the entry a step would give
    DWord code;
    std::vector<std::string> lines;
    std::vector<std::string> extras_after;
  } cases[] = {
      {"cut before Old.lnk", Op::FindNext, InUserFolder("Old.lnk"), 21, {problem + "21"},
       {"Old.lnk", "Zed.lnk"}},
      {"cut after Old.lnk", Op::FindNext, InUserFolder("Zed.lnk"), 1450,
       {Deleting(InUserFolder("Old.lnk")), problem + "1450"}, {"Zed.lnk"}},
      {"cut at the first entry", Op::FindNext, listing, 5, {problem + "5"}, {"Old.lnk", "Zed.lnk"}},
      {"no more files early is an end", Op::FindNext, InUserFolder("Old.lnk"), 18, {},
       {"Old.lnk", "Zed.lnk"}},
      {"first entry refused", Op::FindFirst, listing, 5, {problem + "5"}, {"Old.lnk", "Zed.lnk"}},
      {"first entry not found is silent", Op::FindFirst, listing, 2, {}, {"Old.lnk", "Zed.lnk"}},
      {"first entry no more files is silent", Op::FindFirst, listing, 18, {},
       {"Old.lnk", "Zed.lnk"}},
      {"folder unreachable", Op::FindFirst, listing, 3, {problem + "3"}, {"Old.lnk", "Zed.lnk"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.GiveUserFolder({"Old.lnk", "Zed.lnk"});
    m.windows.FailCall(c.op, c.aim, c.code);

    m.RunStartup();

    EXPECT_EQ(m.windows.UnusedFaults(), 0);
    EXPECT_EQ(m.view.log(), Concat(Header(), Concat(CopyingAll(), c.lines)));
    // Failures here touch only the prune: all reference icons have been copied in every case.
    EXPECT_EQ(Sorted(m.windows.List(kUserFolder)), Sorted(Concat(kReferenceIcons, c.extras_after)));
    EXPECT_EQ(m.windows.OpenSearches(), 0);
    EXPECT_TRUE(m.view.timer_enabled());
  }
}

// --- The two folders: resolved once, never one inside the other ---------------------------------

TEST_F(StartupRunTest, NestedOrIdenticalFoldersGetNoFileWork) {
  const std::string quick_launch_in_windows = std::string(kWinDir) + "\\Application Data";
  // Used as windir, this puts the reference several levels below the user folder, the reverse of
  // the other cases.
  const std::string r_in_u_windir = std::string(kUserFolder) + "\\Windows";
  // clang-format off
  const struct {
    const char* name;
    // The dotted value resolves step by step: "Documents and Settings\\.." falls away, then "\\.",
    // leaving C:\\WINDOWS\\Application Data, the reference's own parent path.
    std::string app_data;
    std::string windir;
    const char* current;  // the start folder
    const char* problem;
  } cases[] = {
      {"application data is the Windows one, in another case", "C:\\windows\\Application Data",
       kWinDir, "C:\\", ", same as or inside Reference folder "},
      {"user folder inside the reference",
       "C:\\windows\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch", kWinDir,
       "C:\\", ", same as or inside Reference folder "},
      {"the same through dots", "C:\\Documents and Settings\\..\\WINDOWS\\.\\Application Data",
       kWinDir, "C:\\", ", same as or inside Reference folder "},
      {"relative, from the Windows folder", "Application Data", kWinDir, kWinDir,
       ", same as or inside Reference folder "},
      {"reference inside the user folder", kAppData, r_in_u_windir.c_str(), "C:\\",
       ", it holds Reference folder "},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.windows.SetEnv("windir", c.windir);
    m.windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, c.app_data);
    const std::string r = c.windir + "\\Application Data" + kQuickLaunch;
    // The problem line shows both folders as they were formed, dots and letter case included, and
    // not in their resolved form.
    const std::string u = c.app_data + kQuickLaunch;
    // A copy first clears the read-only mark of its destination. Were this folder treated as the
    // user folder, the mark would be lost, and the attribute check after the run would show it.
    m.windows.AddFile(r + "\\Locked.lnk", "reference's own", win::kAttrReadOnly);
    m.windows.SetCurrentDirectoryForTest(c.current);

    m.RunStartup();

    EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", "Problem with User folder " + u +
                                                              c.problem + r + ", nothing done"}));
    EXPECT_EQ(m.windows.AttributesOf(r + "\\Locked.lnk"), win::kAttrReadOnly);
    ExpectNoFileChanges(m.windows, {Op::FindFirst, Op::GetAttributes});
    // The run gives up before it moves into either folder, so the start folder is still current.
    EXPECT_EQ(m.windows.CurrentDirectory(), c.current);
    EXPECT_FALSE(m.view.timer_enabled());
    EXPECT_EQ(m.view.times_enabled(), 0);
  }
}

// One folder's name may begin with the other's without lying inside it.
TEST_F(StartupRunTest, FolderWhoseNameExtendsTheReferencesIsWorkedOn) {
  // Gives "...\\Quick Launch Old", which begins with the reference's whole path but is a sibling
  // of it. A plain prefix comparison without a separator check would refuse it.
  const std::string app_data = std::string(kReferenceFolder) + " Old";
  const std::string u = app_data + kQuickLaunch;
  windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, app_data);

  RunStartup();

  EXPECT_EQ(view.log(), Concat(Header(kReferenceFolder, u), CopyingAll()));
  EXPECT_EQ(Sorted(windows.List(u)), kReferenceIcons);
}

TEST_F(StartupRunTest, FolderThatCannotBeResolvedGetsNoFileWork) {
  const struct {
    const char* name;
    std::string folder;
    DWord code;
  } cases[] = {
      {"user folder", kUserFolder, 5},
      {"reference folder", kReferenceFolder, 87},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.GiveUserFolder({"Old.lnk"});
    // The fault is aimed at the folder's text as formed, so each case makes just one of the two
    // resolutions fail.
    m.windows.FailCall(Op::FullPathName, c.folder, c.code);

    m.RunStartup();

    EXPECT_EQ(m.windows.UnusedFaults(), 0);
    EXPECT_EQ(m.view.log(),
              (std::vector<std::string>{"", "Problem while resolving " + c.folder +
                                                ". Error: " + std::to_string(c.code)}));
    // Resolution comes ahead of all other work on the folders, so no search, attribute query or
    // move may have happened.
    EXPECT_EQ(m.windows.Calls(Op::FindFirst), 0);
    EXPECT_EQ(m.windows.Calls(Op::GetAttributes), 0);
    EXPECT_EQ(m.windows.Calls(Op::ChangeDirectory), 0);
    EXPECT_TRUE(m.windows.Exists(InUserFolder("Old.lnk")));
    EXPECT_FALSE(m.view.timer_enabled());
  }
}

// A relative application-data value names one folder for the whole run: the
// one under the start folder, even after the run has moved into the reference.
TEST_F(StartupRunTest, RelativeUserFolderIsTheSameFolderForEveryPass) {
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "user folder present" : "user folder created");
    Machine m;
    m.windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, "Application Data");
    // The relative path needs its first folder under the start folder for the creation to work.
    // Together with the start folder set below, "Application Data" then means kAppData.
    m.windows.AddFolder(kAppData);
    m.windows.SetCurrentDirectoryForTest(kProfile);
    if (existed) m.GiveUserFolder({"Old.lnk"});
    // The log keeps the relative text, while the files are looked up through kUserFolder, its
    // absolute place.
    const std::string u = std::string("Application Data") + kQuickLaunch;

    m.RunStartup();

    std::vector<std::string> expected = Concat(Header(kReferenceFolder, u), CopyingAll());
    if (existed) expected.push_back(Deleting(u + "\\Old.lnk"));
    EXPECT_EQ(m.view.log(), expected);
    EXPECT_EQ(m.view.Status(4), "Application Data Folder is: Application Data");
    EXPECT_EQ(Sorted(m.windows.List(kUserFolder)), kReferenceIcons);
    // Resolving the relative path again after the move into the reference folder would point below
    // that folder. An unchanged listing shows that nothing was created there.
    EXPECT_EQ(m.windows.List(kReferenceFolder), kReferenceIcons);
    EXPECT_EQ(m.state().UserFolderExisted, existed);
    EXPECT_EQ(m.windows.CurrentDirectory(), kReferenceFolder);
    EXPECT_TRUE(m.view.timer_enabled());
  }
}

// --- Long paths are never cut ------------------------------------------------------------------

// A user folder of any length is created, copied into and pruned like a short
// one: every file call takes the "\\?\" form of the resolved folder. The texts
// show the folder as formed.
TEST_F(StartupRunTest, LongUserFolderIsSynchronisedAndPrunedLikeAShortOne) {
  // The lengths lie on both sides of the classic Windows limit of 260 characters, terminating null
  // included. File names come on top: at 255, "\\Mail.lnk" already makes 264.
  for (const std::size_t length : {255u, 259u, 260u, 270u, 300u, 1000u}) {
    SCOPED_TRACE(length);
    Machine m;
    // For a length of 255 this gives 182 letters, for 1000 it gives 927. A length below 73 would
    // wrap around, since the subtraction is unsigned.
    const std::string app_data = std::string(kProfile) + "\\" +
                                 std::string(length - 73, 'x');  // 73: kProfile, "\\" and the tail
    const std::string u = app_data + kQuickLaunch;
    // Guards the constant 73: if the profile path or the Quick Launch tail changes, the test stops
    // here instead of quietly testing other lengths.
    ASSERT_EQ(u.size(), length);
    m.windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, app_data);
    m.windows.AddFile(u + "\\Stale.lnk", "old");
    // Read-only, so the clearing of marks has to work on the long path as well as the copy itself.
    m.windows.AddFile(u + "\\Mail.lnk", "outdated", win::kAttrReadOnly);

    m.RunStartup();

    EXPECT_EQ(m.view.Status(4), "Application Data Folder is: " + app_data);
    std::vector<std::string> expected = Header(kReferenceFolder, u);
    for (const auto& name : kReferenceIcons) expected.push_back(Copying(name));
    expected.push_back("Deleting " + u + "\\Stale.lnk");
    EXPECT_EQ(m.view.log(), expected);
    EXPECT_EQ(m.windows.List(u), kReferenceIcons);
    EXPECT_EQ(m.windows.Content(u + "\\Mail.lnk"), m.windows.Content(InReference("Mail.lnk")));
    EXPECT_TRUE(m.view.timer_enabled());
  }
}

// A copier that gives up part-way (the window's copy can run out of memory)
// leaves no search of the reference folder open behind it.
TEST_F(StartupRunTest, SearchEndsWhenTheCopyThrows) {
  // Built by hand, because this test passes its own copier to Run().
  run = std::make_unique<StartupRun>(windows, view);
  int copies = 0;
  // The first call reports success without copying anything and the second throws. Copies are made
  // while the listing is still under way, so the search is open at that moment and must be closed
  // as the exception passes through.
  EXPECT_THROW(run->Run([&](const std::string&, const std::string&) -> bool {
    if (++copies == 2) throw std::bad_alloc();
    return true;
  }),
               std::bad_alloc);
  // The exception ends the run at once; the third icon is not tried.
  EXPECT_EQ(copies, 2);
  EXPECT_EQ(windows.OpenSearches(), 0);
}

}  // namespace
}  // namespace pinwell::testing
