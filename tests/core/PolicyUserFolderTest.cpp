// The user folder named by policy (PinwellUserFolder), typically a folder of
// the user's Start menu: which key decides, how its value is read, that it is
// the user folder for every step of the run, and the folders that Windows
// keeps, which it may neither be nor hold.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TypicalMachine.h"
#include "support/StoredString.h"

namespace pinwell::testing {
namespace {

constexpr char kStartMenu[] =
    "C:\\Documents and Settings\\alice\\Application Data\\Microsoft\\Windows\\Start Menu";
const std::string kPrograms = std::string(kStartMenu) + "\\Programs";
const std::string kAppsFolder = kPrograms + "\\Norvane Apps";
const std::string kAppsValue = "%APPDATA%\\Microsoft\\Windows\\Start Menu\\Programs\\Norvane Apps";
const std::string kDesktop = std::string(kProfile) + "\\Desktop";
constexpr char kLocal[] = "C:\\Documents and Settings\\alice\\Local Settings\\Application Data";

Stored ExpandSz(const std::string& text) { return Sz(text, win::kRegExpandSz); }

std::string Problem(DWord code) {
  return "Problem while reading PinwellUserFolder, nothing done. Error: " + std::to_string(code);
}
std::string Kept(const std::string& folder, const std::string& name) {
  return "Problem with User folder " + folder + ", a folder that Windows keeps (" + name +
         "), nothing done";
}
std::string Unchecked(const std::string& folder, DWord code) {
  return "Problem while checking User folder " + folder + ". Error: " + std::to_string(code);
}

// A typical machine with the shell folders Windows records for alice: the
// expanded ones in Shell Folders, the forms with variables in User Shell
// Folders, and the notice that Shell Folders carries.
struct StartMenuMachine : Machine {
  StartMenuMachine() {
    windows.SetEnv("APPDATA", kAppData);
    windows.SetEnv("USERPROFILE", kProfile);
    windows.SetEnv("LOCALAPPDATA", kLocal);
    windows.AddDrive('D');
    const std::string shell = reg::kShellFolders;
    windows.SetString(kHkeyCurrentUser, shell, "!Do not use this registry key",
                      "Use the SHGetFolderPath function instead");
    for (const auto& [name, folder] : std::vector<std::pair<std::string, std::string>>{
             {"Desktop", kDesktop},
             {"Programs", kPrograms},
             {"Start Menu", kStartMenu},
             {"Startup", kPrograms + "\\Startup"},
             {"Personal", std::string(kProfile) + "\\My Documents"},
             {"Local AppData", kLocal},
         }) {
      // One stored with a trailing backslash, which names the same folder.
      windows.SetString(kHkeyCurrentUser, shell, name, name == "Personal" ? folder + "\\" : folder);
      windows.AddFolder(folder);
    }
    const std::string user_shell = reg::kUserShellFolders;
    windows.SetString(kHkeyCurrentUser, user_shell, "Favorites", "%USERPROFILE%\\Favorites",
                      win::kRegExpandSz);
    windows.SetString(kHkeyCurrentUser, user_shell, "AppData", "%USERPROFILE%\\Application Data",
                      win::kRegExpandSz);
    windows.SetDword(kHkeyCurrentUser, user_shell, "Not a folder", 1);
    windows.AddFolder(std::string(kProfile) + "\\Favorites");
    windows.AddFile(kDesktop + "\\Notes.txt", "alice's notes");
    windows.AddFile(kPrograms + "\\Startup\\Tool.lnk", "alice's tool");
  }
  void SetPolicy(RegKey root, const Stored& value) {
    windows.SetValue(root, reg::kPolicyKey, reg::kUserFolderValue, value.type, value.data);
  }
  const WindowsModel::WrittenEvent& Event() const { return windows.Events().back(); }
};

// The whole run into the folder named: its header, its copies, its event.
void ExpectSynchronisedInto(StartMenuMachine& m, const std::string& folder) {
  std::vector<std::string> copies;
  for (const std::string& icon : kReferenceIcons) copies.push_back(Copying(icon));
  EXPECT_EQ(m.view.log(), Concat(Header(kReferenceFolder, folder), copies));
  EXPECT_EQ(m.windows.List(folder), kReferenceIcons);
  EXPECT_EQ(m.run->settings().UserFolder(), folder);
  ASSERT_FALSE(m.windows.Events().empty());
  EXPECT_EQ(m.Event().type, EventType::kInformation);
  EXPECT_EQ(m.Event().strings.at(2), folder);
  EXPECT_TRUE(m.view.timer_enabled());
}

TEST(PolicyUserFolderTest, FirstKeyWithANonEmptyValueDecides) {
  using V = std::optional<Stored>;
  const std::string mine = kPrograms + "\\Mine";
  // clang-format off
  const struct {
    const char* name;
    V machine, user;
    std::string folder;  // the user folder used
  } cases[] = {
      {"neither: the Quick Launch folder", {}, {}, kUserFolder},
      {"machine's policy", ExpandSz(kAppsValue), {}, kAppsFolder},
      {"user's policy", {}, Sz(mine), mine},
      {"machine's over the user's", Sz(kAppsFolder), Sz(mine), kAppsFolder},
      {"machine's empty: the user's", Sz(""), Sz(mine), mine},
      {"both empty: the Quick Launch folder", Sz(""), ExpandSz(""), kUserFolder},
      {"on another drive", Sz("D:\\Apps\\alice"), {}, "D:\\Apps\\alice"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartMenuMachine m;
    if (c.machine) m.SetPolicy(kHkeyLocalMachine, *c.machine);
    if (c.user) m.SetPolicy(kHkeyCurrentUser, *c.user);

    m.RunStartup();

    ExpectSynchronisedInto(m, c.folder);
    EXPECT_EQ(m.settings().UserFolderByPolicy(), c.folder != kUserFolder);
    // The Quick Launch folder is made only when it is the user folder.
    EXPECT_EQ(m.windows.Exists(kUserFolder), c.folder == kUserFolder);
    // The policy keys are read, never made; the shell folders only read.
    EXPECT_EQ(m.windows.KeyExists(kHkeyLocalMachine, reg::kPolicyKey), c.machine.has_value());
    EXPECT_EQ(m.windows.KeyExists(kHkeyCurrentUser, reg::kPolicyKey), c.user.has_value());
    EXPECT_EQ(m.windows.OpenKeys(), 0);
  }
}

// The copy, the prune, the keep list, the quarantine and the event all work
// on the folder named; the Quick Launch folder is left as it was.
TEST(PolicyUserFolderTest, NamedFolderIsTheUserFolderForEveryStep) {
  for (const bool made : {true, false}) {
    SCOPED_TRACE(made ? "the folder there" : "the folder not made yet");
    StartMenuMachine m;
    m.GiveUserFolder({"Old.lnk"});
    m.SetPolicy(kHkeyLocalMachine, ExpandSz(kAppsValue));
    m.windows.SetString(kHkeyLocalMachine, reg::kKeepKey, "k", "Own*");
    m.windows.SetDword(kHkeyLocalMachine, reg::kPolicyKey, reg::kQuarantineDaysValue, 30);
    if (made) {
      m.windows.AddFile(kAppsFolder + "\\Extra.lnk", "extra");
      m.windows.AddFile(kAppsFolder + "\\Own.lnk", "alice's own");
      m.windows.AddFile(kAppsFolder + "\\Mail.lnk", "stale mail");
    }

    m.RunStartup();

    const std::string quarantine =
        std::string(kLocal) + "\\Norvane\\Halvard\\Pruned\\2026-12-20 183012";
    std::vector<std::string> log = Header(kReferenceFolder, kAppsFolder);
    for (const std::string& icon : kReferenceIcons) log.push_back(Copying(icon));
    if (made) {
      log.push_back("Deleting " + kAppsFolder + "\\Extra.lnk, moving it to " + quarantine +
                    "\\Extra.lnk");
    }
    EXPECT_EQ(m.view.log(), log);
    std::vector<std::string> left = kReferenceIcons;
    if (made) left.push_back("Own.lnk");
    EXPECT_EQ(Sorted(m.windows.List(kAppsFolder)), Sorted(left));
    EXPECT_EQ(m.windows.Content(kAppsFolder + "\\Mail.lnk"), IconContent("Mail.lnk"));
    if (made) {
      EXPECT_EQ(m.windows.Content(quarantine + "\\Extra.lnk"), "extra");
    }
    EXPECT_EQ(m.windows.List(kUserFolder), std::vector<std::string>{"Old.lnk"});
    EXPECT_EQ(m.Event().strings.at(2), kAppsFolder);
    EXPECT_EQ(QuarantineString(m.Event()), made ? quarantine : "");
    EXPECT_TRUE(m.view.timer_enabled());
  }
}

// The quarantine keeps clear of the folder named, not of the Quick Launch
// folder that the run leaves alone.
TEST(PolicyUserFolderTest, TheQuarantineIsPlacedAgainstTheNamedFolder) {
  const std::string in_apps = kAppsFolder + "\\Local";
  const std::string in_quick_launch = std::string(kUserFolder) + "\\Local";
  for (const std::string& local : {in_apps, in_quick_launch}) {
    SCOPED_TRACE(local);
    StartMenuMachine m;
    m.GiveUserFolder({"Old.lnk"});
    m.SetPolicy(kHkeyLocalMachine, Sz(kAppsFolder));
    m.windows.SetDword(kHkeyLocalMachine, reg::kPolicyKey, reg::kQuarantineDaysValue, 30);
    m.windows.SetEnv("LOCALAPPDATA", local);
    m.windows.AddFile(kAppsFolder + "\\Extra.lnk", "extra");

    m.RunStartup();

    const std::string pruned = local + "\\Norvane\\Halvard\\Pruned";
    const bool refused = local == in_apps;
    EXPECT_EQ(m.view.log().back(), refused
                                       ? "Problem with quarantine folder " + pruned +
                                             ", inside the User folder, User folder left unpruned"
                                       : "Deleting " + kAppsFolder + "\\Extra.lnk, moving it to " +
                                             pruned + "\\2026-12-20 183012\\Extra.lnk");
    EXPECT_EQ(m.windows.Exists(kAppsFolder + "\\Extra.lnk"), refused);
    EXPECT_EQ(m.windows.Exists(pruned), !refused);
    // The Quick Launch folder's own entries stay as they were.
    EXPECT_EQ(m.windows.Content(InUserFolder("Old.lnk")), "user's own Old.lnk");
    EXPECT_EQ(m.Event().type, refused ? EventType::kWarning : EventType::kInformation);
  }
}

TEST(PolicyUserFolderTest, ValueThatCannotBeUsedStopsTheRunBeforeAnyFileWork) {
  const std::string user_key = std::string("HKEY_CURRENT_USER\\") + reg::kPolicyKey;
  const std::string user_value = user_key + "\\" + reg::kUserFolderValue;
  // clang-format off
  const struct {
    const char* name;
    RegKey root;
    Stored value;
    DWord code;
    std::optional<Op> op;  // a call that fails, on aim
    std::string aim;
  } cases[] = {
      {"a number", kHkeyLocalMachine, {win::kRegDword, {1, 0, 0, 0}}, 13, {}, {}},
      {"a multi-string", kHkeyCurrentUser, {win::kRegMultiSz, Utf16LeBytes(kAppsFolder + '\0' + '\0')},
       13, {}, {}},
      {"a relative folder", kHkeyLocalMachine, Sz("Norvane Apps"), 161, {}, {}},
      {"from the current drive's root", kHkeyCurrentUser, Sz("\\Apps"), 161, {}, {}},
      {"a drive without its backslash", kHkeyCurrentUser, Sz("D:Apps"), 161, {}, {}},
      {"an unset variable stays, not a full path", kHkeyCurrentUser,
       ExpandSz("%NOSUCH%\\Norvane Apps"), 161, {}, {}},
      {"the machine's decides over a good user's", kHkeyLocalMachine, Sz("Apps"), 161, {}, {}},
      {"longer than any Windows path", kHkeyLocalMachine, Sz(FolderOfLength(32768)), 206, {}, {}},
      {"its expansion fails", kHkeyCurrentUser, ExpandSz(kAppsValue), 8, Op::ExpandEnvironment,
       kAppsValue},
      {"the user's value cannot be read", kHkeyCurrentUser, Sz(kAppsFolder), 21, Op::RegQuery,
       user_value},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartMenuMachine m;
    m.GiveUserFolder({"Old.lnk"});
    m.SetPolicy(c.root, c.value);
    if (c.root == kHkeyLocalMachine) m.SetPolicy(kHkeyCurrentUser, Sz(kAppsFolder));
    // The value's test and its sizing pass, its read fails.
    if (c.op == Op::RegQuery) m.windows.FailCall(*c.op, c.aim, 3, c.code);
    if (c.op == Op::ExpandEnvironment) m.windows.FailCall(*c.op, c.aim, c.code);

    m.RunStartup();  // raises nothing: no error box at logon

    EXPECT_EQ(m.windows.UnusedFaults(), 0);
    EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", Problem(c.code)}));
    ExpectNoFileChanges(m.windows, {Op::FindFirst, Op::GetAttributes});
    EXPECT_EQ(m.windows.List(kUserFolder), std::vector<std::string>{"Old.lnk"});
    EXPECT_FALSE(m.windows.Exists(kAppsFolder));
    EXPECT_EQ(m.Event().type, EventType::kWarning);
    EXPECT_EQ(m.Event().strings.at(5), Problem(c.code));
    EXPECT_FALSE(m.view.timer_enabled());
    EXPECT_EQ(m.windows.OpenKeys(), 0);
  }
}

// A value as long as a Windows path can be, or longer: no call is given the
// folder or any path below it, so nothing is made anywhere, wherever a call
// that wrapped the length would have worked.
TEST(PolicyUserFolderTest, FolderAsLongAsAnyWindowsPathOrLongerGetsNoFileWork) {
  const struct {
    std::size_t length;
    std::string line;  // for the value as named
  } cases[] = {
      {32764, "Problem while resolving %s. Error: 206"},  // 32,768 in its "\\?\" form
      {32767, "Problem while resolving %s. Error: 206"},
      {32768, Problem(206)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    StartMenuMachine m;
    m.GiveUserFolder({"Old.lnk"});
    const std::string value = FolderOfLength(c.length);
    m.SetPolicy(kHkeyLocalMachine, Sz(value));

    m.RunStartup();

    std::string line = c.line;
    if (const auto at = line.find("%s"); at != std::string::npos) line.replace(at, 2, value);
    EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", line}));
    ExpectNoFileChanges(m.windows);
    EXPECT_EQ(m.windows.List("C:\\"),
              (std::vector<std::string>{"Documents and Settings", "WINDOWS"}));
    EXPECT_EQ(m.Event().type, EventType::kWarning);
  }
}

// A file that bears the name of the folder a policy names may be the user's
// own (a "Company" file on the desktop): it is never deleted, and nothing is
// done; the Quick Launch folder's blocking file is still removed as junk.
TEST(PolicyUserFolderTest, AFileBearingTheNamedFoldersNameIsKeptWithItsContent) {
  const std::string company = kDesktop + "\\Company";
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden and read-only" : "plain");
    StartMenuMachine m;
    m.GiveUserFolder({"Old.lnk"});
    const DWord marks = hidden ? win::kAttrHidden | win::kAttrReadOnly : win::kAttrArchive;
    m.windows.AddFile(company, "alice's own company notes", marks);
    m.SetPolicy(kHkeyCurrentUser, ExpandSz("%USERPROFILE%\\Desktop\\Company"));

    m.RunStartup();

    const std::string line =
        "Problem with User folder " + company + ", a file bears its name, nothing done";
    EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", line}));
    EXPECT_EQ(m.windows.Content(company), "alice's own company notes");
    EXPECT_EQ(m.windows.AttributesOf(company), marks);
    ExpectNoFileChanges(m.windows);
    EXPECT_EQ(m.Event().type, EventType::kWarning);
    EXPECT_EQ(m.Event().strings.at(5), line);
    EXPECT_FALSE(m.view.timer_enabled());
  }
  Machine quick_launch;
  quick_launch.windows.AddFile(kUserFolder, "in the way");
  quick_launch.RunStartup();
  EXPECT_TRUE(quick_launch.windows.IsFolder(kUserFolder));
}

// The prune deletes what the reference does not hold: a folder that Windows
// keeps, or one that holds such a folder, would lose what Windows and the
// user put there.
TEST(PolicyUserFolderTest, FolderThatWindowsKeepsIsRefusedWithNothingTouched) {
  // clang-format off
  const struct {
    const char* name;
    std::string value;
    const char* kept;  // the name the line gives
    bool by_text;      // told from the text alone: no file call at all
  } cases[] = {
      {"Desktop", kDesktop, "Desktop", true},
      {"Programs", kPrograms, "Programs", true},
      {"Start Menu", kStartMenu, "Start Menu", true},
      {"Startup", kPrograms + "\\Startup", "Startup", true},
      {"Personal", std::string(kProfile) + "\\My Documents", "Personal", true},
      {"Local AppData", kLocal, "Local AppData", true},
      {"from User Shell Folders, expanded", std::string(kProfile) + "\\Favorites", "Favorites", true},
      {"AppData, also in User Shell Folders", kAppData, "AppData", true},
      {"the profile", kProfile, "profile", true},
      {"the profile from USERPROFILE", "D:\\Profiles\\alice", "profile", true},
      {"windir", kWinDir, "windir", true},
      {"a drive's root", "D:\\", "root", true},
      {"a share's root", "\\\\home\\alice", "root", true},
      {"a share's root with its backslash", "\\\\home\\alice\\", "root", true},
      {"the parent of a redirected Desktop", "D:\\Desktops\\alice", "Desktop", true},
      {"the parent of Programs", std::string(kStartMenu), "Start Menu", true},
      {"a folder that holds the profile", "C:\\Documents and Settings", "profile", true},
      {"Desktop in another case", "c:\\documents and settings\\ALICE\\desktop", "Desktop", true},
      {"Desktop with a trailing backslash", kDesktop + "\\", "Desktop", true},
      {"Desktop through a link", "D:\\Links\\desk", "Desktop", false},
      {"the profile through a drive letter", "P:\\", "root", true},
      {"Desktop through a drive letter", "P:\\Desktop", "Desktop", false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartMenuMachine m;
    m.windows.AddFolder("D:\\Profiles\\alice");
    m.windows.AddShare("home", "alice", "D:\\Profiles\\alice");
    m.windows.AddFolder("D:\\Desktops\\alice\\Desktop");
    m.windows.SetEnv("DESKTOPS", "D:\\Desktops");
    m.windows.SetString(kHkeyCurrentUser, reg::kUserShellFolders, "Desktop",
                        "%DESKTOPS%\\alice\\Desktop", win::kRegExpandSz);
    m.windows.AddFolderLink("D:\\Links\\desk", kDesktop);
    m.windows.AddDriveAlias('P', kProfile);
    if (std::string(c.name) == "the profile from USERPROFILE") {
      m.windows.SetEnv("USERPROFILE", "D:\\Profiles\\alice");
    }
    m.GiveUserFolder({"Old.lnk"});
    m.SetPolicy(kHkeyCurrentUser, Sz(c.value));

    m.RunStartup();

    EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", Kept(c.value, c.kept)}));
    ExpectNoFileChanges(m.windows);
    if (c.by_text) {
      for (const Op op : {Op::FindFirst, Op::GetAttributes, Op::FileIdentity, Op::FinalPathName}) {
        EXPECT_EQ(m.windows.Calls(op), 0) << "file call " << static_cast<int>(op);
      }
    }
    EXPECT_EQ(m.windows.List(kDesktop), std::vector<std::string>{"Notes.txt"});
    EXPECT_EQ(m.windows.List(kPrograms + "\\Startup"), std::vector<std::string>{"Tool.lnk"});
    EXPECT_EQ(m.windows.List(kUserFolder), std::vector<std::string>{"Old.lnk"});
    EXPECT_EQ(m.Event().type, EventType::kWarning);
    EXPECT_EQ(m.Event().strings.at(2), c.value);
    EXPECT_FALSE(m.view.timer_enabled());
    EXPECT_EQ(m.windows.OpenKeys(), 0);
  }
}

// The machine's folders as Windows records them: its shell folders (the
// all-users Start menu and desktop), the profile list's, the program-files
// folders, and the environment's.
constexpr char kProgramData[] = "C:\\ProgramData";
const std::string kCommonPrograms =
    std::string(kProgramData) + "\\Microsoft\\Windows\\Start Menu\\Programs";
constexpr char kPublic[] = "C:\\Users\\Public";
const std::string kPublicDesktop = std::string(kPublic) + "\\Desktop";

void FurnishMachineFolders(WindowsModel& windows) {
  windows.SetEnv("SystemDrive", "C:");
  windows.SetEnv("PUBLIC", kPublic);
  windows.SetEnv("ProgramData", kProgramData);
  windows.SetEnv("ProgramFiles(x86)", "C:\\Program Files (x86)");
  windows.SetString(kHkeyLocalMachine, reg::kShellFolders, "Common Programs", kCommonPrograms);
  // Listed before it, and inside it: a link to Programs is refused by its own name.
  windows.SetString(kHkeyLocalMachine, reg::kShellFolders, "Common Administrative Tools",
                    kCommonPrograms + "\\Administrative Tools");
  windows.SetString(kHkeyLocalMachine, reg::kShellFolders, "Common Start Menu",
                    std::string(kProgramData) + "\\Microsoft\\Windows\\Start Menu");
  windows.SetString(kHkeyLocalMachine, reg::kUserShellFolders, "Common Desktop",
                    "%PUBLIC%\\Desktop", win::kRegExpandSz);
  windows.SetString(kHkeyLocalMachine, reg::kProfileListKey, "ProgramData",
                    "%SystemDrive%\\ProgramData", win::kRegExpandSz);
  windows.SetString(kHkeyLocalMachine, reg::kProfileListKey, "Default",
                    "%SystemDrive%\\Users\\Default", win::kRegExpandSz);
  // Not a folder's value: passed over.
  windows.SetString(kHkeyLocalMachine, reg::kCurrentVersion, "ProgramFilesPath", "%ProgramFiles%",
                    win::kRegExpandSz);
  windows.SetString(kHkeyLocalMachine, reg::kCurrentVersion, "ProgramFilesDir",
                    "C:\\Program Files");
  windows.AddFile(kCommonPrograms + "\\Microsoft Edge.lnk", "every user's browser");
  windows.AddFile(kPublicDesktop + "\\VLC.lnk", "every user's player");
  windows.AddFolder("C:\\Program Files\\Norvane");
  windows.AddFolder("C:\\Program Files (x86)");
}

// What every user of the machine sees is no user's folder: the machine's
// folders are refused as the user's are, by text, by a link and by another
// drive letter, and so is a folder that holds one; nothing is touched.
TEST(PolicyUserFolderTest, FolderThatWindowsKeepsForTheMachineIsRefusedWithNothingTouched) {
  // clang-format off
  const struct {
    const char* name;
    std::string value;
    const char* kept;  // the name the line gives
  } cases[] = {
      {"the all-users Start menu's programs", kCommonPrograms, "Common Programs"},
      {"the public desktop, from User Shell Folders", "%PUBLIC%\\Desktop", "Common Desktop"},
      {"the program-data folder", kProgramData, "ProgramData"},
      {"a folder that holds the Start menu", std::string(kProgramData) + "\\Microsoft",
       "Common Start Menu"},
      {"the public profile", kPublic, "PUBLIC"},
      {"the default profile", "C:\\Users\\Default", "Default"},
      {"the program-files folder", "C:\\Program Files", "ProgramFilesDir"},
      {"the 32-bit program-files folder", "C:\\Program Files (x86)", "ProgramFiles(x86)"},
      {"the Start menu's programs through a link", "D:\\Links\\programs", "Common Programs"},
      {"the public desktop through another drive letter", "Q:\\Desktop", "Common Desktop"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartMenuMachine m;
    FurnishMachineFolders(m.windows);
    m.windows.AddFolderLink("D:\\Links\\programs", kCommonPrograms);
    m.windows.AddDriveAlias('Q', kPublic);
    m.GiveUserFolder({"Old.lnk"});
    m.SetPolicy(kHkeyLocalMachine, ExpandSz(c.value));

    m.RunStartup();

    std::string shown = c.value;
    if (shown == "%PUBLIC%\\Desktop") shown = kPublicDesktop;
    EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", Kept(shown, c.kept)}));
    ExpectNoFileChanges(m.windows);
    EXPECT_EQ(m.windows.List(kCommonPrograms), std::vector<std::string>{"Microsoft Edge.lnk"});
    EXPECT_EQ(m.windows.List(kPublicDesktop), std::vector<std::string>{"VLC.lnk"});
    EXPECT_EQ(m.Event().type, EventType::kWarning);
    EXPECT_FALSE(m.view.timer_enabled());
    EXPECT_EQ(m.windows.OpenKeys(), 0);
  }
}

// A folder of its own inside the machine's folders is any folder; the
// machine's folders that cannot be read leave the user folder untold.
TEST(PolicyUserFolderTest, MachineFoldersInsideOrUnreadable) {
  for (const std::string& folder : {std::string(kProgramData) + "\\Norvane\\Apps",
                                    std::string("C:\\Program Files\\Norvane\\Apps")}) {
    SCOPED_TRACE(folder);
    StartMenuMachine m;
    FurnishMachineFolders(m.windows);
    m.SetPolicy(kHkeyCurrentUser, Sz(folder));

    m.RunStartup();

    ExpectSynchronisedInto(m, folder);
  }
  const std::string machine_shell = std::string("HKEY_LOCAL_MACHINE\\") + reg::kShellFolders;
  const std::string profiles = std::string("HKEY_LOCAL_MACHINE\\") + reg::kProfileListKey;
  const struct {
    const char* name;
    Op op;
    std::string aim;
    DWord code;
  } cases[] = {
      {"the machine's Shell Folders refused", Op::RegOpen, machine_shell, 5},
      {"the profile list cut short", Op::RegEnumerateValue, profiles, 1450},
      {"a variable that cannot be read", Op::EnvironmentValue, "ProgramFiles(x86)", 1450},
      {"a value that cannot be expanded", Op::ExpandEnvironment, "%PUBLIC%\\Desktop", 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartMenuMachine m;
    FurnishMachineFolders(m.windows);
    m.SetPolicy(kHkeyLocalMachine, Sz(kAppsFolder));
    m.windows.FailCall(c.op, c.aim, c.code);

    m.RunStartup();

    EXPECT_EQ(m.windows.UnusedFaults(), 0);
    EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", Unchecked(kAppsFolder, c.code)}));
    ExpectNoFileChanges(m.windows);
    EXPECT_EQ(m.windows.OpenKeys(), 0);
  }
}

TEST(PolicyUserFolderTest, FolderInsideOneThatWindowsKeepsIsAccepted) {
  for (const std::string& folder : {
           kAppsFolder,
           kDesktop + "\\Company",
           std::string(kProfile) + "\\Desktop Company",  // beside Desktop, named like it
           std::string(kLocal) + "\\Norvane Apps",
           // A link from the Start menu to a folder of its own.
           kPrograms + "\\Linked Apps",
       }) {
    SCOPED_TRACE(folder);
    StartMenuMachine m;
    m.windows.AddFolder("D:\\Apps");
    m.windows.AddFolderLink(kPrograms + "\\Linked Apps", "D:\\Apps");
    m.SetPolicy(kHkeyCurrentUser, Sz(folder));

    m.RunStartup();

    ExpectSynchronisedInto(m, folder);
    EXPECT_EQ(m.windows.Content(kDesktop + "\\Notes.txt"), "alice's notes");
  }
}

TEST(PolicyUserFolderTest, ShellFoldersThatCannotBeReadStopTheRun) {
  const std::string shell = std::string("HKEY_CURRENT_USER\\") + reg::kShellFolders;
  const std::string user_shell = std::string("HKEY_CURRENT_USER\\") + reg::kUserShellFolders;
  // clang-format off
  const struct {
    const char* name;
    Op op;
    std::string aim;
    int nth;
    DWord code;
  } cases[] = {
      {"Shell Folders refused", Op::RegOpen, shell, 1, 5},
      {"User Shell Folders refused", Op::RegOpen, user_shell, 1, 1450},
      {"a listing cut short", Op::RegEnumerateValue, user_shell, 2, 1450},
      {"a value that cannot be expanded", Op::ExpandEnvironment, "%USERPROFILE%\\Favorites", 1, 8},
      {"a shell folder that cannot be resolved", Op::FullPathName, kPrograms, 1, 206},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartMenuMachine m;
    m.SetPolicy(kHkeyLocalMachine, Sz(kAppsFolder));
    m.windows.FailCall(c.op, c.aim, c.nth, c.code);

    m.RunStartup();

    EXPECT_EQ(m.windows.UnusedFaults(), 0);
    EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", Unchecked(kAppsFolder, c.code)}));
    ExpectNoFileChanges(m.windows);
    EXPECT_FALSE(m.windows.Exists(kAppsFolder));
    EXPECT_EQ(m.Event().type, EventType::kWarning);
    EXPECT_FALSE(m.view.timer_enabled());
    EXPECT_EQ(m.windows.OpenKeys(), 0);
  }
}

TEST(PolicyUserFolderTest, ShellFolderThatCannotBeOpenedLeavesNothingToTell) {
  StartMenuMachine m;
  m.windows.AddFolder(kAppsFolder);
  m.SetPolicy(kHkeyLocalMachine, Sz(kAppsFolder));
  m.windows.FailCall(Op::FileIdentity, "\\\\?\\" + kDesktop, 5);

  m.RunStartup();

  EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", Unchecked(kAppsFolder, 5)}));
  ExpectNoFileChanges(m.windows);
  EXPECT_EQ(m.windows.List(kAppsFolder), std::vector<std::string>{});
}

// What holds between the user folder and the reference holds for the one named.
TEST(PolicyUserFolderTest, NamedFolderAgainstTheReferenceIsRefused) {
  const std::string r = kReferenceFolder;
  // clang-format off
  const struct {
    const char* name;
    std::string value;
    const char* problem;
  } cases[] = {
      {"the reference itself", r, ", same as or inside Reference folder "},
      {"the reference in another case", "c:\\windows\\application data\\microsoft"
       "\\internet explorer\\quick launch", ", same as or inside Reference folder "},
      {"a folder that holds it", std::string(kWinDir) + "\\Application Data",
       ", it holds Reference folder "},
      {"a link into it", "D:\\Links\\ref", ", same as or inside Reference folder "},
      {"below a link into it", "D:\\Links\\ref\\Sub", ", same as or inside Reference folder "},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartMenuMachine m;
    m.windows.AddFolderLink("D:\\Links\\ref", r);
    m.SetPolicy(kHkeyCurrentUser, Sz(c.value));

    m.RunStartup();

    EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", "Problem with User folder " + c.value +
                                                              c.problem + r + ", nothing done"}));
    ExpectNoFileChanges(m.windows);
    EXPECT_EQ(m.windows.List(r), kReferenceIcons);
    EXPECT_EQ(m.Event().strings.at(2), c.value);
  }
}

// A policy's folder on a share, at a logon off the network: the share's
// silence is routine, not a folder that cannot be told; nothing is touched and
// the window closes as after a full run.
TEST(PolicyUserFolderTest, FolderOnAShareThatCannotBeReachedIsLeftAlone) {
  StartMenuMachine m;
  m.windows.AddDrive('H');
  m.windows.AddFolder("H:\\apps\\alice");
  m.windows.AddShare("appsrv", "apps", "H:\\apps");
  m.windows.SetServerAnswers("appsrv", false);
  const std::string folder = "\\\\appsrv\\apps\\alice\\Norvane Apps";
  m.SetPolicy(kHkeyLocalMachine, Sz(folder));

  m.RunStartup();

  const std::string line = "Problem while reaching User folder " + folder +
                           ", nothing done. Error: " + std::to_string(win::kErrorBadNetPath);
  EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", line}));
  ExpectNoFileChanges(m.windows);
  EXPECT_TRUE(m.view.timer_enabled());
  EXPECT_EQ(m.Event().type, EventType::kWarning);
  EXPECT_EQ(m.Event().strings.at(2), folder);
}

}  // namespace
}  // namespace pinwell::testing
