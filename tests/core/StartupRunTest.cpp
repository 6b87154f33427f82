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

constexpr char kLabel3On[] =
    "UserName=alice       Windows Directory=C:\\WINDOWS   Force Exact Synchro Enabled";
constexpr char kLabel4[] =
    "Application Data Folder is: C:\\Documents and Settings\\alice\\Application Data";
constexpr char kListingProblemOn[] =
    "Problem while listing Reference folder, User folder left unpruned. Error: ";
constexpr char kListingProblemOff[] = "Problem while listing Reference folder. Error: ";

// A Windows directory whose reference folder exists and is empty.
constexpr char kBareWinDir[] = "C:\\WINNT";
const std::string kBareR = std::string(kBareWinDir) + "\\Application Data" + kQuickLaunch;

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}
std::string Deleting(const std::string& path) { return "Deleting " + path; }

std::vector<std::string> CopyingAll() {
  std::vector<std::string> lines;
  for (const auto& name : kReferenceIcons) lines.push_back(Copying(name));
  return lines;
}

using StartupRunTest = TypicalMachine;

// --- The typical road -----------------------------------------------------------

TEST_F(StartupRunTest, TypicalRoadWritesTheWholeLogAndAllStatusLines) {
  GiveUserFolder({"Old.lnk"});
  machine.AddFile(InU("Browser.lnk"), "stale icon");

  RunStartup();

  EXPECT_EQ(view.Status(1), "Norvane Quick Launch Bar Utility. v 1.1c");
  EXPECT_EQ(view.Status(2), kCopyrightLine);
  EXPECT_EQ(view.Status(3), kLabel3On);
  EXPECT_EQ(view.Status(4), kLabel4);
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

  EXPECT_EQ(Sorted(machine.List(kU)), kReferenceIcons);
  for (const auto& name : kReferenceIcons) {
    SCOPED_TRACE(name);
    EXPECT_EQ(machine.Content(InU(name)), IconContent(name));
  }
  EXPECT_EQ(machine.CurrentDirectory(), kR);
  EXPECT_TRUE(view.timer_enabled());
  EXPECT_EQ(view.times_enabled(), 1);
  EXPECT_TRUE(state().UserFolderExisted);
  EXPECT_TRUE(state().ForceExactSynchro);
  EXPECT_EQ(state().UserName, "alice");
  EXPECT_EQ(state().WinDir, kWinDir);
  EXPECT_EQ(state().ProfilePath, kProfile);
  EXPECT_EQ(state().AppDataDir, kAppData);
  EXPECT_EQ(machine.OpenKeys(), 0);
  EXPECT_EQ(machine.OpenSearches(), 0);
}

TEST_F(StartupRunTest, FirstRunCreatesTheUserFolderAndFillsIt) {
  RunStartup();

  // The "Creating folder " line went with the clearing of the log.
  EXPECT_EQ(view.log(), Concat(Header(), CopyingAll()));
  EXPECT_FALSE(state().UserFolderExisted);
  EXPECT_TRUE(machine.IsFolder(kU));
  EXPECT_EQ(Sorted(machine.List(kU)), kReferenceIcons);
  EXPECT_EQ(machine.CurrentDirectory(), kR);
  EXPECT_TRUE(view.timer_enabled());
}

// --- Reference folder missing -------------------------------------------------------

TEST_F(StartupRunTest, MissingReferenceFolderEndsTheRunAfterTheFolderWork) {
  const std::string r = std::string("C:\\WINNT4\\Application Data") + kQuickLaunch;
  const struct {
    const char* name;
    int user_folder;  // 0 missing, 1 present, 2 a file in its place, 3 a read-only file
    std::vector<std::string> log;
    bool folder_after;
  } cases[] = {
      {"user folder present", 1, {"", "No folder " + r}, true},
      {"user folder missing", 0, {"", "Creating folder " + std::string(kU), "No folder " + r},
       true},
      {"blocking file deleted",
       2,
       {"", Deleting(kU), "Creating folder " + std::string(kU), "No folder " + r},
       true},
      {"blocking file that cannot be deleted",
       3,
       {"", Deleting(kU), "Cannot delete " + std::string(kU), "Creating folder " + std::string(kU),
        "No folder " + r},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.machine.SetEnv("windir", "C:\\WINNT4");
    if (c.user_folder == 1) m.GiveUserFolder({"Old.lnk"});
    if (c.user_folder >= 2) {
      m.machine.AddFile(kU, "in the way",
                        c.user_folder == 3 ? win::kAttrReadOnly : win::kAttrArchive);
    }

    m.RunStartup();

    EXPECT_EQ(m.view.log(), c.log);
    EXPECT_EQ(m.view.times_enabled(), 0);
    EXPECT_EQ(m.machine.Calls(Op::CopyOver), 0);
    EXPECT_EQ(m.machine.IsFolder(kU), c.folder_after);
    // The run has already moved into the user folder when it finds no reference.
    EXPECT_EQ(m.machine.CurrentDirectory(), c.folder_after ? std::string(kU) : std::string("C:\\"));
    EXPECT_EQ(m.state().UserFolderExisted, c.user_folder == 1);
    if (c.user_folder == 1) {
      EXPECT_TRUE(m.machine.Exists(InU("Old.lnk")));
    }
    if (c.user_folder == 3) {
      EXPECT_EQ(m.machine.Content(kU), "in the way");
    }
    EXPECT_EQ(m.machine.OpenSearches(), 0);
  }
}

// --- A file where the user folder should be ------------------------------------------

TEST_F(StartupRunTest, BlockingFileIsReplacedByTheUserFolder) {
  machine.AddFile(kU, "in the way");

  RunStartup();

  EXPECT_EQ(view.log(), Concat(Header(), CopyingAll()));
  EXPECT_FALSE(state().UserFolderExisted);
  ASSERT_TRUE(machine.IsFolder(kU));
  EXPECT_EQ(Sorted(machine.List(kU)), kReferenceIcons);
}

TEST_F(StartupRunTest, UndeletableBlockingFileMakesEveryCopyAProblem) {
  machine.AddFile(kU, "in the way", win::kAttrReadOnly);

  RunStartup();

  ASSERT_EQ(view.log().size(), 4u + 2 * kReferenceIcons.size() + 1);
  EXPECT_EQ(std::vector<std::string>(view.log().begin(), view.log().begin() + 4), Header());
  for (std::size_t i = 0; i < kReferenceIcons.size(); ++i) {
    const std::string& name = kReferenceIcons[i];
    SCOPED_TRACE(name);
    EXPECT_EQ(view.log()[4 + 2 * i], Copying(name));
    // A file where a folder of the destination path should be: the path is not found.
    EXPECT_EQ(view.log()[5 + 2 * i], CopyProblem(InR(name), InU(name), win::kErrorPathNotFound));
  }
  // The prune pass cannot list a file as a folder, and says so.
  EXPECT_EQ(view.log().back(), "Problem while listing User folder. Error: 267");
  EXPECT_EQ(machine.Content(kU), "in the way");
  EXPECT_TRUE(view.timer_enabled());
}

// --- Empty reference folder -------------------------------------------------------------

TEST_F(StartupRunTest, EmptyReferenceFolderPrunesEverythingOnlyWithTheSwitchOn) {
  for (bool force : {true, false}) {
    SCOPED_TRACE(force ? "switch on" : "switch off");
    Machine m;
    m.machine.SetEnv("windir", kBareWinDir);
    m.machine.AddFolder(kBareR);
    m.GiveUserFolder({"Old.lnk"});
    m.machine.AddFile(InU("Hidden.lnk"), "h", win::kAttrHidden);
    m.machine.AddFile(InU("ReadOnly.lnk"), "r", win::kAttrReadOnly | win::kAttrSystem);
    m.machine.AddFolder(InU("Sub"));
    if (!force) m.SetUserSwitch("0");
    const std::vector<std::string> before = m.machine.List(kU);

    m.RunStartup();

    std::vector<std::string> expected = Header(kBareR, kU);
    if (force) {
      for (const auto& name : before) expected.push_back(Deleting(InU(name)));
    }
    EXPECT_EQ(m.view.log(), expected);
    // A folder among the user's entries survives its deletion attempt.
    EXPECT_EQ(m.machine.List(kU), force ? std::vector<std::string>{"Sub"} : before);
    EXPECT_EQ(m.machine.Calls(Op::CopyOver), 0);
    EXPECT_TRUE(m.view.timer_enabled());
  }
}

// --- Destinations and entries of every kind ----------------------------------------------

TEST_F(StartupRunTest, ProtectedDestinationsAreReplacedWithoutALogLine) {
  GiveUserFolder();
  machine.AddFile(InU("Browser.lnk"), "old", win::kAttrReadOnly);
  machine.AddFile(InU("Mail.lnk"), "old", win::kAttrHidden);
  machine.AddFile(InU("Show Desktop.scf"), "old", win::kAttrSystem | win::kAttrReadOnly);
  // A hidden, system reference entry is copied like any other.
  machine.AddFile(InR("Tray.lnk"), "tray", win::kAttrHidden | win::kAttrSystem);

  RunStartup();

  EXPECT_EQ(view.log(), Concat(Header(), Concat(CopyingAll(), {Copying("Tray.lnk")})));
  for (const auto& name : kReferenceIcons) {
    SCOPED_TRACE(name);
    EXPECT_EQ(machine.Content(InU(name)), IconContent(name));
  }
  EXPECT_EQ(machine.Content(InU("Tray.lnk")), "tray");
}

TEST_F(StartupRunTest, ReferenceFolderEntryFailsToCopyAndIsNoCounterpart) {
  GiveUserFolder({"Tools"});
  machine.AddFolder(InR("Tools"));

  RunStartup();

  EXPECT_EQ(view.log(),
            Concat(Header(), Concat(CopyingAll(), {Copying("Tools"),
                                                   CopyProblem(InR("Tools"), InU("Tools"),
                                                               win::kErrorAccessDenied),
                                                   Deleting(InU("Tools"))})));
  EXPECT_FALSE(machine.Exists(InU("Tools")));
  EXPECT_EQ(Sorted(machine.List(kU)), kReferenceIcons);
}

TEST_F(StartupRunTest, UserFolderEntrySurvivesItsDeletionSilently) {
  GiveUserFolder();
  machine.AddFile(InU("Sub\\inner.lnk"), "inner");

  RunStartup();

  EXPECT_EQ(view.log(), Concat(Header(), Concat(CopyingAll(), {Deleting(InU("Sub"))})));
  EXPECT_TRUE(machine.IsFolder(InU("Sub")));
  EXPECT_EQ(machine.Content(InU("Sub\\inner.lnk")), "inner");
}

TEST_F(StartupRunTest, FailedCopyKeepsTheUserEntryWhoseReferenceExists) {
  GiveUserFolder({"Mail.lnk"});
  machine.HoldOpen(InR("Mail.lnk"), /*share_read=*/false, /*share_write=*/false);

  RunStartup();

  EXPECT_EQ(view.log(),
            Concat(Header(), {Copying("Browser.lnk"), Copying("Mail.lnk"),
                              CopyProblem(InR("Mail.lnk"), InU("Mail.lnk"),
                                          win::kErrorSharingViolation),
                              Copying("Show Desktop.scf")}));
  EXPECT_EQ(machine.Content(InU("Mail.lnk")), "user's own Mail.lnk");
}

TEST_F(StartupRunTest, PruneMatchesNamesRegardlessOfCase) {
  GiveUserFolder({"browser.LNK"});

  RunStartup();

  EXPECT_EQ(view.log(), Concat(Header(), CopyingAll()));
  EXPECT_EQ(machine.Content(InU("Browser.lnk")), IconContent("Browser.lnk"));
  EXPECT_EQ(machine.List(kU).size(), kReferenceIcons.size());
}

TEST_F(StartupRunTest, SwitchOffLeavesTheUsersExtras) {
  GiveUserFolder({"Old.lnk", "Zed.lnk"});
  SetUserSwitch("0");

  RunStartup();

  EXPECT_EQ(view.Status(3), "UserName=alice       Windows Directory=C:\\WINDOWS");
  EXPECT_EQ(view.log(), Concat(Header(), CopyingAll()));
  EXPECT_EQ(Sorted(machine.List(kU)), Sorted(Concat(kReferenceIcons, {"Old.lnk", "Zed.lnk"})));
}

// --- Auto-close decision ----------------------------------------------------------------

TEST_F(StartupRunTest, TimerIsArmedExactlyWhenTheReferenceIsFoundAndNoArgumentGiven) {
  const struct {
    const char* name;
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
    m.machine.SetCommandLine(c.command_line);
    if (!c.reference_found) m.machine.SetEnv("windir", "C:\\WINNT4");

    m.RunStartup();

    EXPECT_EQ(m.view.timer_enabled(), c.armed);
    EXPECT_EQ(m.view.times_enabled(), c.armed ? 1 : 0);
  }
}

TEST_F(StartupRunTest, ArgumentChangesNothingButTheTimer) {
  GiveUserFolder({"Old.lnk"});
  Machine with_argument;
  with_argument.GiveUserFolder({"Old.lnk"});
  with_argument.machine.SetCommandLine("\"C:\\Program Files\\Pinwell32.exe\" \"\" /keep");

  RunStartup();
  with_argument.RunStartup();

  EXPECT_EQ(with_argument.view.log(), view.log());
  for (int line = 1; line <= 4; ++line) {
    EXPECT_EQ(with_argument.view.Status(line), view.Status(line)) << "Label" << line;
  }
  EXPECT_EQ(with_argument.machine.List(kU), machine.List(kU));
  EXPECT_EQ(with_argument.machine.CurrentDirectory(), kR);
  EXPECT_FALSE(with_argument.view.timer_enabled());
  EXPECT_TRUE(view.timer_enabled());
}

TEST_F(StartupRunTest, NoTimerLeftIsRaisedAtTheLastStep) {
  view.SetNoTimerLeft();

  EXPECT_EQ(RunExpectingError(), "Pas assez de timers disponibles");

  EXPECT_EQ(view.log(), Concat(Header(), CopyingAll()));
  EXPECT_EQ(Sorted(machine.List(kU)), kReferenceIcons);
  EXPECT_FALSE(view.timer_enabled());
}

// --- Relative application-data folder -------------------------------------------------------

TEST_F(StartupRunTest, RelativeApplicationDataFolderStopsTheRunAtItsCreation) {
  for (const std::string app_data : {"%USERPROFILE%\\Application Data", "Application Data"}) {
    SCOPED_TRACE(app_data);
    Machine m;
    m.machine.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, app_data,
                        win::kRegExpandSz);
    const std::string u = app_data + kQuickLaunch;

    EXPECT_EQ(m.RunExpectingError(), "Impossible de cr\xE9" "er le r\xE9pertoire");

    EXPECT_EQ(m.state().AppDataDir, app_data);
    EXPECT_EQ(m.view.Status(3), kLabel3On);
    EXPECT_EQ(m.view.Status(4), "Application Data Folder is: " + app_data);
    EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", "Creating folder " + u}));
    EXPECT_EQ(m.view.times_enabled(), 0);
    EXPECT_EQ(m.machine.Calls(Op::CopyOver), 0);
    EXPECT_EQ(m.machine.OpenKeys(), 0);
    EXPECT_EQ(m.state().StartupRegistry, nullptr);
  }
}

// --- A failed read never prunes --------------------------------------------------------------

TEST_F(StartupRunTest, FailedListingOfTheReferenceNeverPrunes) {
  // Searches so far: the blocking-file test of U is the first, the reference
  // listing the second; the first FindNext gives "..", the second Browser.lnk.
  const struct {
    const char* name;
    Op op;
    int nth;
    DWord code;
    bool force;
    std::vector<std::string> lines;
    std::vector<std::string> user_after;
  } cases[] = {
      {"first entry refused, switch on", Op::FindFirst, 2, 5, true,
       {kListingProblemOn + std::string("5")}, {"Old.lnk"}},
      {"folder unreachable, switch off", Op::FindFirst, 2, 3, false,
       {kListingProblemOff + std::string("3")}, {"Old.lnk"}},
      {"no first entry (2), switch on: prunes", Op::FindFirst, 2, 2, true,
       {"No Reference Quick Launch Icons", Deleting(InU("Old.lnk"))}, {}},
      {"no more files (18), switch on: prunes", Op::FindFirst, 2, 18, true,
       {"No Reference Quick Launch Icons", Deleting(InU("Old.lnk"))}, {}},
      {"no first entry, switch off", Op::FindFirst, 2, 18, false,
       {"No Reference Quick Launch Icons"}, {"Old.lnk"}},
      {"listing cut after the first icon, switch on", Op::FindNext, 3, 21, true,
       {Copying("Browser.lnk"), kListingProblemOn + std::string("21")},
       {"Browser.lnk", "Old.lnk"}},
      {"listing cut after the first icon, switch off", Op::FindNext, 3, 1117, false,
       {Copying("Browser.lnk"), kListingProblemOff + std::string("1117")},
       {"Browser.lnk", "Old.lnk"}},
      {"listing cut at the first icon", Op::FindNext, 2, 5, true,
       {kListingProblemOn + std::string("5")}, {"Old.lnk"}},
      {"no more files after the first icon: a normal end", Op::FindNext, 3, 18, true,
       {Copying("Browser.lnk"), Deleting(InU("Old.lnk"))}, {"Browser.lnk"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.GiveUserFolder({"Old.lnk"});
    if (!c.force) m.SetUserSwitch("0");
    m.machine.FailCall(c.op, c.nth, c.code);

    m.RunStartup();

    EXPECT_EQ(m.view.log(), Concat(Header(), c.lines));
    EXPECT_EQ(Sorted(m.machine.List(kU)), c.user_after);
    EXPECT_EQ(m.machine.OpenSearches(), 0);
    EXPECT_TRUE(m.view.timer_enabled());
  }
}

TEST_F(StartupRunTest, FailedCheckOfAReferenceEntryKeepsTheUserEntry) {
  // Searches: U's blocking-file test, the reference listing, the user listing,
  // then the check of the one user entry against the empty reference.
  const std::string old_in_r = kBareR + "\\Old.lnk";
  const struct {
    const char* name;
    DWord code;
    std::string line;
    bool kept;
  } cases[] = {
      {"refused", 5, "Problem while checking " + old_in_r + ", kept " + InU("Old.lnk") +
                         " Error: 5", true},
      {"path not found", 3, "Problem while checking " + old_in_r + ", kept " + InU("Old.lnk") +
                                " Error: 3", true},
      {"no more files is no answer", 18, "Problem while checking " + old_in_r + ", kept " +
                                             InU("Old.lnk") + " Error: 18", true},
      {"not found is an answer", 2, Deleting(InU("Old.lnk")), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.machine.SetEnv("windir", kBareWinDir);
    m.machine.AddFolder(kBareR);
    m.GiveUserFolder({"Old.lnk"});
    m.machine.FailCall(Op::FindFirst, 4, c.code);

    m.RunStartup();

    EXPECT_EQ(m.view.log(), Concat(Header(kBareR, kU), {c.line}));
    EXPECT_EQ(m.machine.Exists(InU("Old.lnk")), c.kept);
    EXPECT_EQ(m.machine.OpenSearches(), 0);
  }
}

TEST_F(StartupRunTest, CutShortListingOfTheUserFolderIsReported) {
  // Searches: U's blocking-file test, the reference listing, the user listing.
  // FindNext calls: five for the reference ("..", three icons, the end), then
  // the user listing: "..", Browser.lnk, Mail.lnk, Old.lnk, Show Desktop.scf, Zed.lnk.
  const std::string problem = "Problem while listing User folder. Error: ";
  const struct {
    const char* name;
    Op op;
    int nth;
    DWord code;
    std::vector<std::string> lines;
    std::vector<std::string> extras_after;
  } cases[] = {
      {"cut before Old.lnk", Op::FindNext, 9, 21, {problem + "21"}, {"Old.lnk", "Zed.lnk"}},
      {"cut after Old.lnk", Op::FindNext, 10, 1450, {Deleting(InU("Old.lnk")), problem + "1450"},
       {"Zed.lnk"}},
      {"cut at the first entry", Op::FindNext, 6, 5, {problem + "5"}, {"Old.lnk", "Zed.lnk"}},
      {"no more files early is an end", Op::FindNext, 9, 18, {}, {"Old.lnk", "Zed.lnk"}},
      {"first entry refused", Op::FindFirst, 3, 5, {problem + "5"}, {"Old.lnk", "Zed.lnk"}},
      {"first entry not found is silent", Op::FindFirst, 3, 2, {}, {"Old.lnk", "Zed.lnk"}},
      {"first entry no more files is silent", Op::FindFirst, 3, 18, {}, {"Old.lnk", "Zed.lnk"}},
      {"folder unreachable", Op::FindFirst, 3, 3, {problem + "3"}, {"Old.lnk", "Zed.lnk"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.GiveUserFolder({"Old.lnk", "Zed.lnk"});
    m.machine.FailCall(c.op, c.nth, c.code);

    m.RunStartup();

    EXPECT_EQ(m.view.log(), Concat(Header(), Concat(CopyingAll(), c.lines)));
    EXPECT_EQ(Sorted(m.machine.List(kU)), Sorted(Concat(kReferenceIcons, c.extras_after)));
    EXPECT_EQ(m.machine.OpenSearches(), 0);
    EXPECT_TRUE(m.view.timer_enabled());
  }
}

// --- The two folders: resolved once, never one inside the other ---------------------------------

TEST_F(StartupRunTest, NestedOrIdenticalFoldersGetNoFileWork) {
  const std::string quick_launch_in_windows = std::string(kWinDir) + "\\Application Data";
  const std::string r_in_u_windir = std::string(kU) + "\\Windows";
  const struct {
    const char* name;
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.machine.SetEnv("windir", c.windir);
    m.machine.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, c.app_data);
    const std::string r = c.windir + "\\Application Data" + kQuickLaunch;
    const std::string u = c.app_data + kQuickLaunch;
    m.machine.AddFile(r + "\\Locked.lnk", "reference's own", win::kAttrReadOnly);
    m.machine.SetCurrentDirectoryForTest(c.current);

    m.RunStartup();

    EXPECT_EQ(m.view.log(), (std::vector<std::string>{
                                "", "Problem with User folder " + u + c.problem + r +
                                        ", nothing done"}));
    EXPECT_EQ(m.machine.AttributesOf(r + "\\Locked.lnk"), win::kAttrReadOnly);
    for (const Op op : {Op::FindFirst, Op::GetAttributes, Op::SetAttributes, Op::MakeDirectory,
                        Op::ChangeDirectory, Op::RemoveFile, Op::CopyOver}) {
      EXPECT_EQ(m.machine.Calls(op), 0) << "file operation " << static_cast<int>(op);
    }
    EXPECT_EQ(m.machine.CurrentDirectory(), c.current);
    EXPECT_FALSE(m.view.timer_enabled());
    EXPECT_EQ(m.view.times_enabled(), 0);
  }
}

// One folder's name may begin with the other's without lying inside it.
TEST_F(StartupRunTest, FolderWhoseNameExtendsTheReferencesIsWorkedOn) {
  const std::string app_data = std::string(kR) + " Old";
  const std::string u = app_data + kQuickLaunch;
  machine.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, app_data);

  RunStartup();

  EXPECT_EQ(view.log(), Concat(Header(kR, u), CopyingAll()));
  EXPECT_EQ(Sorted(machine.List(u)), kReferenceIcons);
}

TEST_F(StartupRunTest, FolderThatCannotBeResolvedGetsNoFileWork) {
  const struct {
    const char* name;
    int nth;  // 1: the user folder, 2: the reference folder
    DWord code;
    std::string line;
  } cases[] = {
      {"user folder", 1, 5, "Problem while resolving " + std::string(kU) + ". Error: 5"},
      {"reference folder", 2, 87, "Problem while resolving " + std::string(kR) + ". Error: 87"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.GiveUserFolder({"Old.lnk"});
    m.machine.FailCall(Op::FullPathName, c.nth, c.code);

    m.RunStartup();

    EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", c.line}));
    EXPECT_EQ(m.machine.Calls(Op::FindFirst), 0);
    EXPECT_EQ(m.machine.Calls(Op::GetAttributes), 0);
    EXPECT_EQ(m.machine.Calls(Op::ChangeDirectory), 0);
    EXPECT_TRUE(m.machine.Exists(InU("Old.lnk")));
    EXPECT_FALSE(m.view.timer_enabled());
  }
}

// A relative application-data value names one folder for the whole run: the
// one under the start folder, even after the run has moved into the reference.
TEST_F(StartupRunTest, RelativeUserFolderIsTheSameFolderForEveryPass) {
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "user folder present" : "user folder created");
    Machine m;
    m.machine.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, "Application Data");
    m.machine.AddFolder(kAppData);
    m.machine.SetCurrentDirectoryForTest(kProfile);
    if (existed) m.GiveUserFolder({"Old.lnk"});
    const std::string u = std::string("Application Data") + kQuickLaunch;

    m.RunStartup();

    std::vector<std::string> expected = Concat(Header(kR, u), CopyingAll());
    if (existed) expected.push_back(Deleting(u + "\\Old.lnk"));
    EXPECT_EQ(m.view.log(), expected);
    EXPECT_EQ(m.view.Status(4), "Application Data Folder is: Application Data");
    EXPECT_EQ(Sorted(m.machine.List(kU)), kReferenceIcons);
    EXPECT_EQ(m.machine.List(kR), kReferenceIcons);
    EXPECT_EQ(m.state().UserFolderExisted, existed);
    EXPECT_EQ(m.machine.CurrentDirectory(), kR);
    EXPECT_TRUE(m.view.timer_enabled());
  }
}

// --- Long paths are never cut ------------------------------------------------------------------

// A destination longer than the "A" calls' limit is refused when it is opened
// (3); the run passes it whole and logs the refusal like any other. The user
// folder itself (255 characters) is within the limit, so it can be resolved.
TEST_F(StartupRunTest, LongUserFolderIsUsedWholeAndRefusedCopiesAreLogged) {
  const std::string app_data = std::string(kProfile) + "\\" + std::string(182, 'x');
  const std::string u = app_data + kQuickLaunch;
  ASSERT_EQ(u.size(), 255u);
  machine.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, app_data);
  machine.AddFolder(u);

  RunStartup();

  EXPECT_EQ(view.Status(4), "Application Data Folder is: " + app_data);
  std::vector<std::string> expected = Header(kR, u);
  for (const auto& name : kReferenceIcons) {
    expected.push_back(Copying(name));
    expected.push_back(CopyProblem(InR(name), u + "\\" + name, win::kErrorPathNotFound));
  }
  EXPECT_EQ(view.log(), expected);
}

// A copier that gives up part-way (the window's copy can run out of memory)
// leaves no search of the reference folder open behind it.
TEST_F(StartupRunTest, SearchEndsWhenTheCopyThrows) {
  run = std::make_unique<StartupRun>(machine, view);
  int copies = 0;
  EXPECT_THROW(run->Run([&](const std::string&, const std::string&) -> bool {
    if (++copies == 2) throw std::bad_alloc();
    return true;
  }),
               std::bad_alloc);
  EXPECT_EQ(copies, 2);
  EXPECT_EQ(machine.OpenSearches(), 0);
}

}  // namespace
}  // namespace pinwell::testing
