// The guards one step beside the cases they were made for, under Wine: a
// reference named by policy that lists no file but what Windows keeps for a
// folder, the machine's own folders named as the user folder, a file that
// bears the user folder's name, a user folder on a share that cannot be
// reached however it is named, user names that no lock name could hold as
// they are, and a user folder longer than any Windows path.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "EventLogTest.h"
#include "sync/Lookups.h"
#include "sync/RunEvent.h"
#include "win32/Wide.h"

namespace pinwell::e2e {
namespace {

// How long a window that is to stay open is watched before its log is read:
// a window that closes itself would have begun to after one second.
constexpr std::chrono::seconds kStaysTimeout(8);

// The run of a test, its window's log read when it stays open.
struct Ran {
  bool closed_by_itself = false;
  std::vector<std::string> log;  // read only from a window that stayed open
};

class GuardsTest : public EventLogTest {
 protected:
  // Sets a policy value, put back (or deleted, with the keys made for it)
  // when the test ends.
  void SetPolicy(HKEY root, const char* name, DWORD type, const std::string& value) {
    const std::wstring wide = win32::WideText(value);
    WriteValue(root, reg::kPolicyKey, name, type, wide.c_str(),
               static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
  }

  // Starts the program with overrides of its environment; waits for its
  // window to close by itself, or reads its log and closes it. A window that
  // is to stay is given a while, its timer's second and more, to show that
  // it stays.
  Ran Run(const std::map<std::string, std::string>& environment = {}, bool stays = false) {
    std::map<std::string, std::string> overrides = {
        {"USERNAME", kUserName}, {"windir", layout_.windir}, {"WINEDEBUG", kEventChannel}};
    for (const auto& [name, value] : environment) overrides[name] = value;
    Process process = Process::Start(exe_, {}, overrides);
    HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
    Ran ran;
    if (form == nullptr) {
      ADD_FAILURE() << "no window shown";
      return ran;
    }
    ran.closed_by_itself = process.WaitForExit(stays ? kStaysTimeout : kExitTimeout);
    if (!ran.closed_by_itself) {
      ran.log = Lines(TextOf(::GetDlgItem(form, kMemoId)));
      Click(::GetDlgItem(form, kCloseId));
      EXPECT_TRUE(process.WaitForExit(kExitTimeout)) << "Close did not end the process";
    }
    EXPECT_EQ(process.ExitCode(), 0u);
    return ran;
  }

  // The event's strings, the problem lines apart: Wine shows only their first
  // 300 characters or so.
  static std::vector<Written> WithoutProblems(std::vector<Written> strings) {
    if (strings.size() > 5) strings[5].text.clear();
    return strings;
  }

  KeyCleanup machine_keys_{HKEY_LOCAL_MACHINE, reg::kPolicyKey};
  KeyCleanup user_keys_{HKEY_CURRENT_USER, reg::kPolicyKey};
  SavedRegistryValue reference_value_{HKEY_LOCAL_MACHINE, reg::kPolicyKey, reg::kReferenceValue};
  SavedRegistryValue user_folder_value_{HKEY_LOCAL_MACHINE, reg::kPolicyKey, reg::kUserFolderValue};
};

// --- The empty reference's guard, on a share ----------------------------------------------

// A reference named by policy, on a share of the test prefix, that lists no
// file but folders and those Windows keeps for a folder's own use, never
// prunes; one real shortcut is a reference like any other.
TEST_F(GuardsTest, AReferenceOfNoFileButWhatWindowsKeepsNeverPrunes) {
  const std::vector<std::string> user = {"A.lnk", "B.lnk", "C.lnk", "D.lnk", "E.lnk"};
  const struct {
    const char* name;
    std::string entry;  // what the share holds, "" for nothing
    bool folder;
    DWORD attributes;
    bool prunes;
  } cases[] = {
      {"nothing", "", false, 0, false},
      {"a subfolder", "Shortcuts", true, 0, false},
      {"a hidden desktop.ini", "desktop.ini", false, FILE_ATTRIBUTE_HIDDEN, false},
      {"a Thumbs.db", "Thumbs.db", false, FILE_ATTRIBUTE_ARCHIVE, false},
      {"a hidden and system file", "replica.dat", false,
       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
      {"a hidden private folder", "DfsrPrivate", true,
       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
      {"one real shortcut", "New.lnk", false, FILE_ATTRIBUTE_ARCHIVE, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto share = win32test::MakePrefixShare("refsrv", OwnName("guard"));
    ASSERT_TRUE(share.has_value()) << "no dosdevices\\unc in the test prefix (WINEPREFIX)";
    RemoveTree(layout_.user);
    MakeFolders(layout_.user);
    for (const auto& name : user) WriteFile(layout_.user + "\\" + name, "user's own " + name);
    const std::string at = share->local + "\\" + c.entry;
    if (c.folder) {
      MakeFolders(at + "\\Inner");
      WriteFile(at + "\\Inner\\Deep.lnk", "one level too deep");
    } else if (!c.entry.empty()) {
      WriteFile(at, "the folder's own");
    }
    if (!c.entry.empty() && c.attributes != 0) {
      ASSERT_TRUE(::SetFileAttributesW(win32::WideText(at).c_str(),
                                       c.attributes | (c.folder ? FILE_ATTRIBUTE_DIRECTORY : 0)));
    }
    SetPolicy(HKEY_LOCAL_MACHINE, reg::kReferenceValue, REG_SZ, share->unc);
    DebugOutput output;

    const Ran ran = Run();

    const std::vector<std::string> names = ListFolder(layout_.user);
    const std::vector<Written> strings = output.Strings();
    const std::vector<DWORD> ids = output.EventIds();
    win32test::RemovePrefixShare(*share);
    EXPECT_TRUE(ran.closed_by_itself);
    ASSERT_EQ(ids.size(), 1u);
    if (c.prunes) {
      EXPECT_EQ(names, std::vector<std::string>{c.entry});
      EXPECT_EQ(ids[0], kEventCleanRun);
      continue;
    }
    std::vector<std::string> kept = user;
    if (!c.folder && !c.entry.empty()) kept.push_back(c.entry);
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, kept);
    for (const auto& name : user) {
      EXPECT_EQ(ReadFile(layout_.user + "\\" + name), "user's own " + name);
    }
    EXPECT_EQ(ids[0], kEventEmptyReferenceRun);
    ASSERT_GT(strings.size(), 5u);
    // After the copy's problem line for a folder, Wine showing the first 300
    // characters or so of the string.
    const std::string line = "Reference folder " + share->unc +
                             (c.entry.empty() ? " is empty" : " holds no file but folders");
    EXPECT_NE(strings[5].text.find(win32::WideText(line)), std::wstring::npos)
        << win32::ShownText(strings[5].text);
    EXPECT_EQ(strings[5].level, "warn");
  }
}

// --- The machine's folders ------------------------------------------------------------

// The machine's Start menu and public desktop, as the prefix's registry names
// them, by text, through another drive letter and through a link, are
// refused as a user folder named by policy: nothing touched, a warning.
TEST_F(GuardsTest, TheMachinesFoldersAreRefusedByTextByADriveLetterAndByALink) {
  const auto common = [](const char* name) {
    HKEY key = nullptr;
    std::wstring value(MAX_PATH, L'\0');
    DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, win32::WideText(reg::kShellFolders).c_str(), 0,
                        KEY_READ, &key) != ERROR_SUCCESS) {
      return std::string();
    }
    const LONG read = ::RegQueryValueExW(key, win32::WideText(name).c_str(), nullptr, nullptr,
                                         reinterpret_cast<BYTE*>(value.data()), &size);
    ::RegCloseKey(key);
    return read == ERROR_SUCCESS ? win32::ShownText(value.c_str()) : std::string();
  };
  const std::string programs = common("Common Programs");
  ASSERT_FALSE(programs.empty()) << "the prefix's machine has no Common Programs";
  ASSERT_EQ(programs.substr(0, 3), "C:\\");
  MakeFolders(programs);
  const std::string mine = programs + "\\" + OwnName("machine") + ".lnk";
  WriteFile(mine, "every user's shortcut");
  const struct {
    const char* name;
    std::string folder;
    std::string kept;  // the name the line gives
    std::map<std::string, std::string> environment;
  } cases[] = {
      {"the Start menu's programs by text", programs, "Common Programs", {}},
      {"the Start menu's programs through another drive letter",
       "E:" + programs.substr(2),
       "Common Programs",
       {}},
      // The test prefix's link C:\pinwell-aliases\link leads to the folder
      // beside it, here the 64-bit program-files folder (a variable that no
      // other folder of the prefix is named from).
      {"the program-files folder through a link",
       "C:\\pinwell-aliases\\link",
       "ProgramW6432",
       {{"ProgramW6432", "C:\\pinwell-aliases\\folder"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetPolicy(HKEY_LOCAL_MACHINE, reg::kUserFolderValue, REG_EXPAND_SZ, c.folder);
    DebugOutput output;

    const Ran ran = Run(c.environment, true);

    const std::string line = "Problem with User folder " + c.folder +
                             ", a folder that Windows keeps (" + c.kept + "), nothing done";
    EXPECT_FALSE(ran.closed_by_itself);
    EXPECT_EQ(ran.log, (std::vector<std::string>{"", line}));
    EXPECT_EQ(ReadFile(mine), "every user's shortcut");
    EXPECT_EQ(output.Strings(), Strings("warn", {kUserName, layout_.reference, c.folder, "0", "0",
                                                 line, "0", "", "0", "0", "", kRelease, "0"}));
  }
  RemoveTree(mine);
  EXPECT_EQ(ListFolder("C:\\pinwell-aliases\\folder"),
            (std::vector<std::string>{"file.txt", "inner"}));
}

// --- A file that bears the user folder's name -------------------------------------------

TEST_F(GuardsTest, AFileThatBearsTheNamedFoldersNameIsKeptWithItsContent) {
  const std::string desktop = layout_.base + "\\Desktop";
  const std::string company = desktop + "\\Company";
  MakeFolders(desktop);
  WriteFile(company, "the user's own company notes");
  SetPolicy(HKEY_LOCAL_MACHINE, reg::kUserFolderValue, REG_EXPAND_SZ, company);
  DebugOutput output;

  const Ran ran = Run({}, true);

  const std::string line =
      "Problem with User folder " + company + ", a file bears its name, nothing done";
  EXPECT_FALSE(ran.closed_by_itself);
  EXPECT_EQ(ran.log, (std::vector<std::string>{"", line}));
  EXPECT_FALSE(IsFolder(company));
  EXPECT_EQ(ReadFile(company), "the user's own company notes");
  EXPECT_EQ(output.Strings(), Strings("warn", {kUserName, layout_.reference, company, "0", "0",
                                               line, "0", "", "0", "0", "", kRelease, "0"}));
}

// --- A user folder out of reach ------------------------------------------------------

// The application-data folder redirected to a server that is not there,
// however it is named, or on a drive letter mapped to such a share: nothing
// done, a warning, and the window closes by itself. Wine answers 3 for a
// server its prefix does not serve (Windows 53 or 67; 66 in a prefix without
// a dosdevices\unc folder).
TEST_F(GuardsTest, AUserFolderOutOfReachClosesItsWindowWithAWarningHoweverItIsNamed) {
  const std::string server = OwnName("nosuchsrv");
  // A drive letter the prefix does not have.
  const DWORD drives = ::GetLogicalDrives();
  char letter = 'Y';
  while (letter > 'F' && (drives & (1u << (letter - 'A'))) != 0) --letter;
  ASSERT_EQ(drives & (1u << (letter - 'A')), 0u) << "no free drive letter";
  const std::string network_key = "Network\\" + std::string(1, letter);
  KeyCleanup network_keys(HKEY_CURRENT_USER, network_key);
  SavedRegistryValue mapping(HKEY_CURRENT_USER, network_key, reg::kRemotePath);
  const struct {
    const char* name;
    std::string app_data;
    bool mapped;
  } cases[] = {
      {"a server's name", "\\\\" + server + "\\home\\A\\AppData\\Roaming", false},
      {"a server's full name", "\\\\" + server + ".corp.invalid\\home\\A", false},
      {"a server's address", "\\\\192.0.2.77\\home\\A", false},
      {"the long form", "\\\\?\\UNC\\" + server + "\\home\\A", false},
      {"a drive letter mapped to the share", std::string(1, letter) + ":\\A", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.mapped) mapping.SetString("\\\\" + server + "\\home");
    registry_.shell_app_data.SetString(c.app_data);
    const std::string user = c.app_data + kQuickLaunch;
    DebugOutput output;

    const Ran ran = Run();

    EXPECT_TRUE(ran.closed_by_itself) << "the window stayed open";
    EXPECT_EQ(ListFolder(layout_.user), (std::vector<std::string>{"Old.lnk", "Zed.lnk"}));
    EXPECT_EQ(output.Strings(), Strings("warn", {kUserName, layout_.reference, user, "0", "0",
                                                 "Problem while reaching User folder " + user +
                                                     ", nothing done. Error: 3",
                                                 "0", "", "0", "0", "", kRelease, "0"}));
  }
}

// --- User names that no lock name holds as they are ------------------------------------

// A user name with backslashes, or one of 256 characters, names the run's lock
// in a form of its own: the lock is taken, and the run works.
TEST_F(GuardsTest, AUserNameOfAnyFormTakesItsLockAndTheRunWorks) {
  for (const std::string& user : {std::string("..\\..\\.."), std::string(256, 'u')}) {
    SCOPED_TRACE(user);
    RemoveTree(layout_.user);
    MakeFolders(layout_.user);
    WriteFile(layout_.user + "\\Old.lnk", "user's own");
    DebugOutput output;

    const Ran ran = Run({{"USERNAME", user}});

    EXPECT_TRUE(ran.closed_by_itself);
    EXPECT_EQ(ListFolder(layout_.user),
              (std::vector<std::string>{"Browser.lnk", "Mail.lnk", "Show Desktop.scf"}));
    EXPECT_EQ(output.EventIds(), std::vector<DWORD>{kEventCleanRun});
  }
}

// --- A user folder longer than any Windows path ----------------------------------------

// A value as long as a Windows path can be, or longer: nothing is made
// anywhere, neither the folder named nor one cut from it, and no entry is
// copied; the run says why with 206.
TEST_F(GuardsTest, AUserFolderAsLongAsAnyWindowsPathOrLongerGetsNoFileWork) {
  const std::string base = layout_.base + "\\long";
  MakeFolders(base);
  for (const std::size_t length : {std::size_t{32767}, std::size_t{32768}}) {
    SCOPED_TRACE(length);
    std::string value = base;
    while (value.size() + 201 < length) value.append("\\").append(199, 'b');
    const std::size_t last = length - value.size() - 1;
    value.append("\\").append(last, 'b');
    ASSERT_EQ(value.size(), length);
    SetPolicy(HKEY_LOCAL_MACHINE, reg::kUserFolderValue, REG_SZ, value);
    DebugOutput output;

    const Ran ran = Run({}, true);

    EXPECT_FALSE(ran.closed_by_itself);
    ASSERT_EQ(ran.log.size(), 2u);
    const std::string line =
        length > 32767 ? "Problem while reading PinwellUserFolder, nothing done. Error: 206"
                       : "Problem while resolving " + value + ". Error: 206";
    // The window holds the line whole; its start names the cause.
    const std::size_t shown = std::min<std::size_t>(line.size(), 300);
    EXPECT_EQ(ran.log[1].substr(0, shown), line.substr(0, shown));
    EXPECT_TRUE(ListFolder(base).empty()) << "a folder was made from the value";
    EXPECT_EQ(ListFolder(layout_.user), (std::vector<std::string>{"Old.lnk", "Zed.lnk"}));
    EXPECT_EQ(output.EventIds(), std::vector<DWORD>{kEventRunWithProblems});
  }
}

}  // namespace
}  // namespace pinwell::e2e
