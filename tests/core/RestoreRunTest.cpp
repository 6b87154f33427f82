// The restore as a run (/restore, /restore:NAME): the settings read as a run
// reads them and nothing written to the registry, the user folder named by
// policy, the folders refused as a run refuses them, the quarantine's place
// whatever the policy, what the next logon will prune again, the event, the
// window, and a restore that gave up waiting.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TypicalMachine.h"

namespace pinwell::testing {
namespace {

// The fixture hands this path to the run as LOCALAPPDATA. The run finds the quarantine's place by
// adding Norvane\Halvard\Pruned to it, so kPruned has to spell the same suffix.
constexpr char kLocal[] = "C:\\Documents and Settings\\alice\\Local Settings\\Application Data";
const std::string kPruned = std::string(kLocal) + "\\Norvane\\Halvard\\Pruned";
const std::string kRunFolder = kPruned + "\\2026-12-20 183012";
const std::string kTeam =
    std::string(kAppData) + "\\Microsoft\\Windows\\Start Menu\\Programs\\Norvane Apps";

std::string InRun(const std::string& name) { return kRunFolder + "\\" + name; }
std::string InTeam(const std::string& name) { return kTeam + "\\" + name; }
// The restore's own wording, compared as a whole line, so a change of that text has to be made
// here as well.
std::string Again(const std::string& name) {
  return "The next logon will prune " + name +
         " again: neither Reference folder nor the keep list holds it";
}

// alice's entries pruned into a quarantine folder, her user folder named by
// policy (a folder of her Start menu), /restore on the command line.
struct RestoreRunMachine : Machine {
  RestoreRunMachine() {
    windows.SetEnv("LOCALAPPDATA", kLocal);
    windows.SetEnv("USERPROFILE", kProfile);
    windows.SetString(kHkeyCurrentUser, reg::kShellFolders, "Programs",
                      std::string(kAppData) + "\\Microsoft\\Windows\\Start Menu\\Programs");
    windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kUserFolderValue, kTeam);
    windows.AddFolder(kTeam);
    // The two Browser.lnk files differ in content, the icon's against "pruned Browser.lnk", so a
    // test can tell which one stands in the user folder afterwards.
    windows.AddFile(InTeam("Browser.lnk"), IconContent("Browser.lnk"));
    for (const char* name : {"Browser.lnk", "Mail.lnk", "Old.lnk", "Team Site.lnk"}) {
      windows.AddFile(InRun(name), std::string("pruned ") + name);
    }
    windows.SetCommandLine("C:\\Pinwell32.exe /restore");
  }
  // Gives the latest event. A run must have written one first, since back() on an empty list is
  // undefined.
  const WindowsModel::WrittenEvent& Event() const { return windows.Events().back(); }
};

TEST(RestoreRunTest, PutsBackIntoTheUserFolderNamedByPolicyAndSaysWhatWillGoAgain) {
  RestoreRunMachine m;
  // The pattern covers "Team Site.lnk", so that entry goes back without a line that it will be
  // pruned again. It has to be set before the run, which reads the keep list itself.
  m.windows.SetString(kHkeyLocalMachine, reg::kKeepKey, "team", "Team *");
  m.RunStartup();

  // Browser.lnk stays: the user folder holds one. Mail.lnk is in the
  // reference and Team Site.lnk in the keep list; Old.lnk in neither.
  EXPECT_EQ(m.windows.Content(InTeam("Browser.lnk")), IconContent("Browser.lnk"));
  EXPECT_EQ(m.windows.Content(InTeam("Old.lnk")), "pruned Old.lnk");
  EXPECT_EQ(m.windows.Content(InTeam("Mail.lnk")), "pruned Mail.lnk");
  // Three of the four entries went back. The one held up by its namesake stays, and so does the
  // folder, which goes when it is emptied.
  EXPECT_EQ(m.windows.List(kRunFolder), (std::vector<std::string>{"Browser.lnk"}));
  EXPECT_FALSE(m.windows.Exists(kUserFolder)) << "the Quick Launch folder is not the user folder";
  const std::vector<std::string> expected = {
      "Quarantine folder:",
      " " + kRunFolder,
      "User Quick Launch Folder:",
      " " + kTeam,
      "Leaving Browser.lnk in quarantine folder, User folder holds an entry of that name",
      "Restoring Mail.lnk to User folder",
      "Restoring Old.lnk to User folder",
      Again("Old.lnk"),
      "Restoring Team Site.lnk to User folder",
      "Restored 3 entries to User folder, 1 left in quarantine folder " + kRunFolder};
  // The whole log is compared, so order counts: the warning about Old.lnk comes right after its
  // own restoring line. The empty line that the view starts with is gone here, while a refusal
  // leaves it in place.
  EXPECT_EQ(m.view.log(), expected);
  EXPECT_TRUE(m.view.timer_enabled());
  // Its own event, information; nothing of a run's.
  ASSERT_EQ(m.windows.Events().size(), 1u);
  EXPECT_EQ(m.Event().type, EventType::kInformation);
  EXPECT_EQ(m.Event().id, kEventCleanRestore);
  // Strings by position: 0 the user, 1 the user folder, 2 the quarantine folder, 3 and 4 the
  // counts restored and left, 5 the restoring lines joined by CR LF, 7 the lines of what was left,
  // 9 the warnings, 11 the release. expected[4] is the line about Browser.lnk.
  EXPECT_EQ(m.Event().strings,
            (std::vector<std::string>{"alice", kTeam, kRunFolder, "3", "1",
                                      "Restoring Mail.lnk to User folder\r\nRestoring Old.lnk to "
                                      "User folder\r\nRestoring Team Site.lnk to User folder",
                                      "0", expected[4], "0", Again("Old.lnk"), "0", kRelease}));
  // The reference only read, no key made, no copy.
  EXPECT_EQ(m.windows.List(kReferenceFolder), kReferenceIcons);
  EXPECT_EQ(m.windows.Calls(Op::CopyOver), 0);
  EXPECT_EQ(m.windows.Calls(Op::RegCreate), 0);
  EXPECT_EQ(m.windows.Calls(Op::RegFlush), 0);
  EXPECT_FALSE(m.windows.KeyExists(kHkeyCurrentUser, reg::kMakerKey));
  EXPECT_EQ(m.windows.OpenKeys(), 0);
  EXPECT_EQ(m.windows.OpenSearches(), 0);
}

// Only a prune that would run makes an entry "pruned again".
TEST(RestoreRunTest, NothingWillGoAgainWhereTheNextLogonDoesNotPrune) {
  // Each case keeps the next logon from pruning in its own way: a DWORD among the keep list's
  // strings makes the list unreadable, and "*" matches each name. Captureless lambdas convert to
  // the plain function pointer.
  const struct {
    const char* name;
    void (*set_up)(Machine&);
  } cases[] = {
      {"the switch off", [](Machine& m) { m.SetUserSwitch("0"); }},
      {"the pilot on",
       [](Machine& m) {
         m.windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kPilotValue, "1");
       }},
      {"the keep list unreadable",
       [](Machine& m) { m.windows.SetDword(kHkeyLocalMachine, reg::kKeepKey, "bad", 1); }},
      {"the keep list keeps everything",
       [](Machine& m) { m.windows.SetString(kHkeyCurrentUser, reg::kKeepKey, "all", "*"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RestoreRunMachine m;
    c.set_up(m);
    m.RunStartup();
    // Old.lnk is the entry that earns the warning under the fixture's settings, and it must go
    // back all the same.
    EXPECT_EQ(m.windows.Content(InTeam("Old.lnk")), "pruned Old.lnk");
    // These two words occur both in the warning about one entry and in the line for a reference
    // that could not be listed, so neither may show up.
    for (const auto& line : m.view.log()) EXPECT_EQ(line.find("next logon"), std::string::npos);
    EXPECT_EQ(m.Event().id, kEventCleanRestore);
  }
}

TEST(RestoreRunTest, AReferenceThatCannotBeListedLeavesTheNextLogonUntold) {
  RestoreRunMachine m;
  // The fault is tied to the exact search string, extended path and \*.* included. Were the
  // restore to list the folder by another string, the fault would stay unused, which the
  // UnusedFaults check at the end reports.
  m.windows.FailCall(Op::FindFirst, ExtendedPath(kReferenceFolder) + "\\*.*", 53);
  m.RunStartup();
  EXPECT_EQ(m.windows.Content(InTeam("Old.lnk")), "pruned Old.lnk");
  const std::string untold =
      "Not known which entries put back the next logon will prune again: Reference folder " +
      std::string(kReferenceFolder) + " could not be listed. Error: 53";
  // One line for the restore as a whole, though three entries went back.
  EXPECT_EQ(std::count(m.view.log().begin(), m.view.log().end(), untold), 1);
  // What went back is back: no problem of the restore's.
  EXPECT_EQ(m.Event().id, kEventCleanRestore);
  EXPECT_TRUE(m.view.timer_enabled());
  EXPECT_EQ(m.windows.UnusedFaults(), 0);
}

// The quarantine's place is LOCALAPPDATA's whatever the policy says (one
// turned off since keeps its folders), and a reference named by policy out of
// reach keeps nothing from going back.
TEST(RestoreRunTest, RestoresWithTheQuarantineOffAndTheReferenceOutOfReach) {
  RestoreRunMachine m;
  m.windows.SetDword(kHkeyLocalMachine, reg::kPolicyKey, reg::kQuarantineDaysValue, 0);
  m.windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kReferenceValue,
                      "\\\\nosuchsrv\\ql");
  m.RunStartup();
  EXPECT_EQ(m.windows.Content(InTeam("Old.lnk")), "pruned Old.lnk");
  // The same 3 and 1 as with the fixture's settings alone: neither the zero days nor the
  // unreachable share changes what goes back.
  EXPECT_EQ(m.view.log().back(),
            "Restored 3 entries to User folder, 1 left in quarantine folder " + kRunFolder);
  EXPECT_EQ(m.Event().id, kEventCleanRestore);
}

TEST(RestoreRunTest, RefusesAsARunRefuses) {
  const std::string desktop = std::string(kProfile) + "\\Desktop";
  const struct {
    const char* name;
    // A std::function, since the first case captures desktop, which a plain function pointer
    // cannot do.
    std::function<void(Machine&)> set_up;
    std::string line;
  } cases[] = {
      {"the user folder a folder that Windows keeps",
       [&](Machine& m) {
         m.windows.SetString(kHkeyCurrentUser, reg::kShellFolders, "Desktop", desktop);
         m.windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kUserFolderValue, desktop);
       },
       "Problem with User folder " + desktop +
           ", a folder that Windows keeps (Desktop), nothing done"},
      {"the user folder the reference",
       [](Machine& m) {
         m.windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kUserFolderValue,
                             kReferenceFolder);
       },
       "Problem with User folder " + std::string(kReferenceFolder) +
           ", same as or inside Reference folder " + kReferenceFolder + ", nothing done"},
      {"the quarantine inside the user folder",
       [](Machine& m) { m.windows.SetEnv("LOCALAPPDATA", kTeam); },
       "Problem with quarantine folder " + kTeam +
           "\\Norvane\\Halvard\\Pruned, inside the User folder, nothing restored"},
      {"no LOCALAPPDATA", [](Machine& m) { m.windows.UnsetEnv("LOCALAPPDATA"); },
       "Problem while resolving quarantine folder %LOCALAPPDATA%\\Norvane\\Halvard\\Pruned, "
       "nothing restored. Error: 203"},
      {"the policy's user folder unreadable",
       [](Machine& m) {
         m.windows.SetDword(kHkeyLocalMachine, reg::kPolicyKey, reg::kUserFolderValue, 1);
       },
       "Problem while reading PinwellUserFolder, nothing done. Error: 13"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RestoreRunMachine m;
    c.set_up(m);
    // Taken after set_up, so what the case itself changes is not counted against the run.
    const auto before = Tree(m.windows, "C:\\Documents and Settings");
    m.RunStartup();
    EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", c.line}));
    EXPECT_EQ(Tree(m.windows, "C:\\Documents and Settings"), before);
    ExpectNoFileChanges(m.windows);
    EXPECT_FALSE(m.view.timer_enabled());
    ASSERT_EQ(m.windows.Events().size(), 1u);
    EXPECT_EQ(m.Event().type, EventType::kWarning);
    EXPECT_EQ(m.Event().id, kEventRestoreWithProblems);
    // An event with problems carries the problem lines at 11, where a clean one has the release.
    EXPECT_EQ(m.Event().strings.at(11), c.line);
  }
}

TEST(RestoreRunTest, ANamedFolderAndAFolderOfAnotherName) {
  RestoreRunMachine m;
  // A later date than kRunFolder's, so this folder would be taken if the name on the command line
  // were ignored.
  m.windows.AddFile(kPruned + "\\2026-12-21 090000\\Newer.lnk", "a newer run's");
  // The quotes keep the name's space inside one argument, and the capital R shows that the switch
  // is taken without regard to case.
  m.windows.SetCommandLine("C:\\Pinwell32.exe \"/Restore:2026-12-20 183012\"");
  m.RunStartup();
  EXPECT_EQ(m.windows.Content(InTeam("Old.lnk")), "pruned Old.lnk");
  EXPECT_FALSE(m.windows.Exists(InTeam("Newer.lnk")));
  EXPECT_EQ(m.Event().strings.at(2), kRunFolder);
}

TEST(RestoreRunTest, GivesUpWaitingWithItsOwnEvent) {
  RestoreRunMachine m;
  // Holding the lock under alice's name stands for another run of hers that does not end, so the
  // wait runs out and the entries stay where they are.
  m.windows.HoldLockForTest(RunLockName("alice"));
  m.run = std::make_unique<StartupRun>(m.windows, m.view);
  m.run->Run();
  EXPECT_EQ(m.view.log(), (std::vector<std::string>{
                              "",
                              "Problem while waiting 300 seconds for another Pinwell32 run to "
                              "end, nothing done. Error: 258"}));
  ExpectNoFileChanges(m.windows);
  EXPECT_EQ(m.windows.List(kRunFolder).size(), 4u);
  ASSERT_EQ(m.windows.Events().size(), 1u);
  EXPECT_EQ(m.Event().id, kEventRestoreWithProblems);
  // No quarantine folder was chosen by then, so its place in the event is empty.
  EXPECT_EQ(m.Event().strings.at(2), "");
  EXPECT_FALSE(m.view.timer_enabled());
}

}  // namespace
}  // namespace pinwell::testing
