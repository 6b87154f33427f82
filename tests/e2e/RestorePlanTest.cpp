// Pinwell32.exe /restore and /plan under Wine, whole: the restore puts every
// name back whole into a user folder named by policy and closes its window,
// a second one changes nothing, a folder of another name is never taken; the
// plan changes no file of either folder and its event lists the plan.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "EventLogTest.h"
#include "sync/Lookups.h"
#include "sync/Quarantine.h"
#include "sync/RunEvent.h"
#include "win32/Wide.h"
#include "win32support/Win32Support.h"

namespace pinwell::e2e {
namespace {

// What a file is, as the restore must keep it.
struct FileState {
  std::string content;
  DWORD attributes = 0;
  ULONGLONG write_time = 0;
  friend bool operator==(const FileState&, const FileState&) = default;
};

void PrintTo(const FileState& state, std::ostream* out) {
  *out << "{" << state.content << ", " << state.attributes << ", " << state.write_time << "}";
}

std::optional<FileState> StateOf(const std::string& path) {
  const auto wide = win32::Wide("\\\\?\\" + path);
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!wide || !::GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  const auto content = ReadFile(path);
  if (!content) return std::nullopt;
  return FileState{
      *content, data.dwFileAttributes,
      (ULONGLONG{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime};
}

// Every file of a folder, by name, as it stands.
std::map<std::string, FileState> FilesOf(const std::string& folder) {
  std::map<std::string, FileState> files;
  for (const std::string& name : ListFolder(folder)) {
    if (const auto state = StateOf(folder + "\\" + name)) files[name] = *state;
  }
  return files;
}

// The names a batch file mangles or skips, one of 200 characters, a hidden
// and a read-only one.
const std::vector<std::string> kNames = {"100% Sales.lnk",
                                         "pct%%two.lnk",
                                         "x%USERNAME%y.lnk",
                                         "Caret^Name.lnk",
                                         "A & B.lnk",
                                         "bang!.lnk",
                                         "(paren).lnk",
                                         "\xC5\x81\xC3\xB3"
                                         "d\xC5\xBA.lnk",
                                         std::string(196, 'n') + ".lnk"};

class RestorePlanTest : public EventLogTest {
 protected:
  RestorePlanTest()
      : local_(layout_.base + "\\Local"),
        pruned_(local_ + kQuarantineTail),
        apps_(layout_.app_data + "\\Microsoft\\Windows\\Start Menu\\Programs\\Norvane Apps") {}

  // A value of a key under HKLM or HKCU, set for this case; the key's levels
  // that the case made go with it.
  void Set(HKEY root, const std::string& key, const std::string& name, const std::string* text,
           DWORD number = 0) {
    values_.Set(root, key, name, text, number);
  }
  // The user folder named by the machine's policy, a folder of the Start menu.
  void NameUserFolder() { Set(HKEY_LOCAL_MACHINE, reg::kPolicyKey, reg::kUserFolderValue, &apps_); }

  Process Start(const std::string& argument) {
    return Process::Start(exe_, {argument},
                          {{"USERNAME", kUserName},
                           {"windir", layout_.windir},
                           {"WINEDEBUG", kEventChannel},
                           {"APPDATA", layout_.app_data},
                           {"LOCALAPPDATA", local_}});
  }
  // A run whose window closes by itself, to its end.
  void RunToItsEnd(const std::string& argument) {
    Process process = Start(argument);
    ASSERT_TRUE(process.WaitForExit(kStartTimeout + kExitTimeout)) << "the window did not close";
    EXPECT_EQ(process.ExitCode(), 0u);
  }

  const std::string local_, pruned_, apps_;
  CaseValues values_;
};

TEST_F(RestorePlanTest, RestoreWhole) {
  NameUserFolder();
  MakeFolders(apps_);
  WriteFile(apps_ + "\\Mine.lnk", "the user's own");
  const std::string folder = pruned_ + "\\2026-12-20 183012";
  // Times of their own, which the restore must keep.
  FILETIME time = {0x12345600, 0x01D9ABCD};
  MakeFolders(folder);
  for (const std::string& name : kNames)
    WriteFile(folder + "\\" + name, "pruned " + name, 0, &time);
  WriteFile(folder + "\\Hidden.lnk", "hidden", FILE_ATTRIBUTE_HIDDEN, &time);
  WriteFile(folder + "\\ReadOnly.lnk", "read-only", FILE_ATTRIBUTE_READONLY, &time);
  // A user's own folder, newer by its text: never taken.
  MakeFolders(pruned_ + "\\2099-01-01 backup1");
  WriteFile(pruned_ + "\\2099-01-01 backup1\\Backup.lnk", "the user's backup");
  const auto quarantined = FilesOf(folder);
  ASSERT_EQ(quarantined.size(), kNames.size() + 2);
  const bool maker_key = KeyExists(HKEY_CURRENT_USER, reg::kMakerKey);
  DebugOutput output;

  RunToItsEnd("/restore");

  auto expected = quarantined;
  expected["Mine.lnk"] = *StateOf(apps_ + "\\Mine.lnk");
  EXPECT_EQ(FilesOf(apps_), expected);
  EXPECT_FALSE(IsFolder(folder)) << "the emptied quarantine folder stays";
  EXPECT_EQ(ReadFile(pruned_ + "\\2099-01-01 backup1\\Backup.lnk"), "the user's backup");
  EXPECT_EQ(ListFolder(layout_.user), (std::vector<std::string>{"Old.lnk", "Zed.lnk"}))
      << "the Quick Launch folder is not the user folder";
  EXPECT_EQ(output.EventIds(), std::vector<DWORD>{kEventCleanRestore});
  const std::vector<Written> strings = output.Strings();
  ASSERT_EQ(strings.size(), 12u);
  EXPECT_EQ(std::vector<Written>(strings.begin(), strings.begin() + 5),
            Strings("trace", {kUserName, apps_, folder, "11", "0"}));
  // With the switch on, each is one the next logon prunes again: none is in
  // the reference or a keep list.
  EXPECT_EQ(strings[9].text.rfind(L"The next logon will prune ", 0), 0u);

  // Once more: nothing left to put back, and the event says so.
  const auto restored = FilesOf(apps_);
  DebugOutput again;
  RunToItsEnd("/RESTORE");
  EXPECT_EQ(FilesOf(apps_), restored);
  EXPECT_EQ(ReadFile(pruned_ + "\\2099-01-01 backup1\\Backup.lnk"), "the user's backup");
  EXPECT_EQ(again.EventIds(), std::vector<DWORD>{kEventCleanRestore});
  EXPECT_EQ(again.Strings(), Strings("trace", {kUserName, apps_, "", "0", "0", "", "0", "", "0", "",
                                               "0", kRelease}));
  // No key of the maker's made by either.
  EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, reg::kMakerKey), maker_key);
}

TEST_F(RestorePlanTest, PlanChangesNoFileAndItsEventListsThePlan) {
  // Extras, one the keep list names, a limit that holds the prune back, the
  // quarantine on with an old folder past its retention.
  WriteFile(layout_.user + "\\Stale.lnk", "stale", FILE_ATTRIBUTE_READONLY);
  WriteFile(layout_.user + "\\Mail.lnk", "outdated mail");
  const std::string keep = "Zed.lnk";
  Set(HKEY_LOCAL_MACHINE, reg::kKeepKey, keep, &keep);
  Set(HKEY_CURRENT_USER, reg::kPolicyKey, reg::kMaxDeletionsValue, nullptr, 1);
  Set(HKEY_CURRENT_USER, reg::kPolicyKey, reg::kQuarantineDaysValue, nullptr, 30);
  MakeFolders(pruned_ + "\\2020-01-01 000000");
  WriteFile(pruned_ + "\\2020-01-01 000000\\Older.lnk", "pruned long ago");
  const auto user = FilesOf(layout_.user);
  const auto reference = FilesOf(layout_.reference);
  const bool maker_key = KeyExists(HKEY_CURRENT_USER, reg::kMakerKey);
  DebugOutput output;

  Process process = Start("/plan");
  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window shown";
  const std::vector<std::string> log = Lines(TextOf(::GetDlgItem(form, kMemoId)));
  // A plan has its argument: the window stays until it is closed.
  Click(::GetDlgItem(form, kCloseId));
  ASSERT_TRUE(process.WaitForExit(kExitTimeout)) << "Close did not end the process";

  EXPECT_EQ(FilesOf(layout_.user), user) << "names, times and marks";
  EXPECT_EQ(FilesOf(layout_.reference), reference);
  EXPECT_EQ(ListFolder(pruned_), std::vector<std::string>{"2020-01-01 000000"});
  EXPECT_EQ(ReadFile(pruned_ + "\\2020-01-01 000000\\Older.lnk"), "pruned long ago");
  const std::string old_line = "Would delete " + layout_.user + "\\Old.lnk";
  const std::string stale_line = "Would delete " + layout_.user + "\\Stale.lnk";
  const std::string limit =
      "Problem: the prune would delete 2 entries, more than PinwellMaxDeletions (1), User folder "
      "left unpruned";
  ASSERT_GE(log.size(), 10u);
  EXPECT_EQ(std::multiset<std::string>(log.begin() + 4, log.begin() + 7),
            (std::multiset<std::string>{"Would copy Browser.lnk", "Would copy Mail.lnk",
                                        "Would copy Show Desktop.scf"}));
  EXPECT_EQ(std::multiset<std::string>(log.begin() + 7, log.begin() + 9),
            (std::multiset<std::string>{old_line, stale_line}));
  EXPECT_EQ(log[9], limit);
  // The pilot's event of a prune held back by its limit: the limit's line
  // among the problems, and the plan.
  EXPECT_EQ(output.EventIds(), std::vector<DWORD>{kEventPruneHeldBackPilotRun});
  const std::vector<Written> strings = output.Strings();
  ASSERT_EQ(strings.size(), 15u);
  EXPECT_EQ(std::vector<Written>(strings.begin(), strings.begin() + 5),
            Strings("warn", {kUserName, layout_.reference, layout_.user, "0", "0"}));
  EXPECT_EQ(LinesOf(strings[5].text), (std::multiset<std::wstring>{win32::WideText(limit)}));
  EXPECT_EQ(LinesOf(strings[7].text),
            (std::multiset<std::wstring>{win32::WideText(old_line), win32::WideText(stale_line)}));
  EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, reg::kMakerKey), maker_key);
}

}  // namespace
}  // namespace pinwell::e2e
