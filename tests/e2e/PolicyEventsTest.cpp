// The folders a policy names, under Wine, as the runs' events show them: the
// reference folder on a share of the test prefix (PinwellReference) and the
// user folder (PinwellUserFolder).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "EventLogTest.h"
#include "sync/Lookups.h"
#include "sync/RunEvent.h"
#include "win32/Wide.h"

namespace pinwell::e2e {
namespace {

// --- The reference folder named by policy, on a share ----------------------------------

// PinwellReference set by the machine's or the user's policy, naming a share
// that the test prefix serves from its dosdevices\unc (a share of this test
// process alone), which holds two icons.
class PolicyReferenceTest : public EventLogTest {
 protected:
  void SetUp() override {
    EventLogTest::SetUp();
    if (HasFatalFailure()) return;
    share_ = win32test::MakePrefixShare("refsrv", OwnName("ql"));
    ASSERT_TRUE(share_.has_value()) << "no dosdevices\\unc in the test prefix (WINEPREFIX)";
    WriteFile(share_->local + "\\Browser.lnk", "shared browser");
    WriteFile(share_->local + "\\Zed.lnk", "shared zed");
  }
  void TearDown() override {
    if (share_) win32test::RemovePrefixShare(*share_);
    EventLogTest::TearDown();
  }

  // Sets the policy value, put back (or deleted, with the keys made for it)
  // when the test ends.
  void SetPolicy(HKEY root, DWORD type, const std::string& value) {
    const std::wstring wide = win32::WideText(value);
    win32test::WriteValue(root, reg::kPolicyKey, reg::kReferenceValue, type, wide.c_str(),
                          static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
  }

  std::vector<std::string> Names() const { return ListFolder(layout_.user); }

  // Declared first, so that they go last, after the values.
  KeyCleanup machine_keys_{HKEY_LOCAL_MACHINE, reg::kPolicyKey};
  KeyCleanup user_keys_{HKEY_CURRENT_USER, reg::kPolicyKey};
  SavedRegistryValue machine_value_{HKEY_LOCAL_MACHINE, reg::kPolicyKey, reg::kReferenceValue};
  SavedRegistryValue user_value_{HKEY_CURRENT_USER, reg::kPolicyKey, reg::kReferenceValue};
  std::optional<win32test::PrefixShare> share_;
};

TEST_F(PolicyReferenceTest, MachinePolicyOnAShareSynchronisesTheUserFolder) {
  WriteFile(layout_.reference + "\\Local.lnk", "under the Windows directory");
  SetPolicy(HKEY_LOCAL_MACHINE, REG_SZ, share_->unc);
  DebugOutput output;

  Process process = Start({});
  ASSERT_TRUE(process.WaitForExit(kStartTimeout + kExitTimeout)) << "the window did not close";
  EXPECT_EQ(process.ExitCode(), 0u);

  // Old.lnk pruned, Zed.lnk replaced by the share's, nothing from the Windows directory.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Browser.lnk", "Zed.lnk"}));
  EXPECT_EQ(ReadFile(layout_.user + "\\Zed.lnk"), "shared zed");
  EXPECT_EQ(output.Strings(), Strings("trace", {kUserName, share_->unc, layout_.user, "2", "1",
                                                "Deleting " + layout_.user + "\\Old.lnk", "0", "2",
                                                "", kRelease, "0"}));
}

TEST_F(PolicyReferenceTest, UserPolicyExpandsADepartmentVariable) {
  MakeFolders(share_->local + "\\sales");
  WriteFile(share_->local + "\\sales\\Sales.lnk", "sales icon");
  const std::string value = share_->unc + "\\%PINWELL_DEPARTMENT%";
  SetPolicy(HKEY_CURRENT_USER, REG_EXPAND_SZ, value);
  DebugOutput output;

  Process process = Process::Start(exe_, {"x"},
                                   {{"USERNAME", kUserName},
                                    {"windir", layout_.windir},
                                    {"WINEDEBUG", kEventChannel},
                                    {"PINWELL_DEPARTMENT", "sales"}});
  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window shown";
  const std::vector<std::string> log = Lines(TextOf(::GetDlgItem(form, kMemoId)));
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[1], " " + share_->unc + "\\sales");
  Click(::GetDlgItem(form, kCloseId));
  ASSERT_TRUE(process.WaitForExit(kExitTimeout)) << "Close did not end the process";

  EXPECT_EQ(Names(), std::vector<std::string>{"Sales.lnk"});
  // The two extras deleted, named in the event in whatever order the folder lists them.
  std::vector<Written> strings = output.Strings();
  ASSERT_EQ(strings.size(), 11u);
  const std::wstring deleted = strings[5].text;
  strings[5].text.clear();
  EXPECT_EQ(strings, Strings("trace", {kUserName, share_->unc + "\\sales", layout_.user, "1", "2",
                                       "", "0", "1", "", kRelease, "0"}));
  EXPECT_EQ(LinesOf(deleted), (std::multiset<std::wstring>{
                                  win32::WideText("Deleting " + layout_.user + "\\Old.lnk"),
                                  win32::WideText("Deleting " + layout_.user + "\\Zed.lnk")}));
}

TEST_F(PolicyReferenceTest, ServerThatDoesNotAnswerTouchesNothingAndTheWindowCloses) {
  // A server that the prefix does not serve, and a share on ours that it lacks.
  const std::string down = "\\\\" + OwnName("pinwell-down") + "\\ql";
  for (const std::string& folder : {down, share_->unc + "-gone"}) {
    SCOPED_TRACE(folder);
    SetPolicy(HKEY_LOCAL_MACHINE, REG_SZ, folder);
    RemoveTree(layout_.user);
    WriteFile(layout_.user, "a file where the user folder goes");
    DebugOutput output;

    Process process = Start({});
    ASSERT_TRUE(process.WaitForExit(kStartTimeout + kExitTimeout)) << "the window did not close";
    EXPECT_EQ(process.ExitCode(), 0u);

    EXPECT_EQ(ReadFile(layout_.user), "a file where the user folder goes");
    EXPECT_EQ(output.Strings(),
              Strings("warn", {kUserName, folder, layout_.user, "0", "0", "No folder " + folder,
                               "0", "", "0", "0", "", kRelease, "0"}));
    // The reference not listed: a run with problems, not an empty reference.
    EXPECT_EQ(output.EventIds(), std::vector<DWORD>{kEventRunWithProblems});
  }
}

// --- The user folder named by policy -----------------------------------------------

// PinwellUserFolder set by the machine's or the user's policy: a folder of the
// Start menu, or one that Windows keeps.
class PolicyUserFolderTest : public EventLogTest {
 protected:
  // Sets the policy value, put back (or deleted, with the keys made for it)
  // when the test ends.
  void SetPolicy(HKEY root, const std::string& value) {
    const std::wstring wide = win32::WideText(value);
    win32test::WriteValue(root, reg::kPolicyKey, reg::kUserFolderValue, REG_EXPAND_SZ, wide.c_str(),
                          static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
  }

  KeyCleanup machine_keys_{HKEY_LOCAL_MACHINE, reg::kPolicyKey};
  KeyCleanup user_keys_{HKEY_CURRENT_USER, reg::kPolicyKey};
  SavedRegistryValue machine_value_{HKEY_LOCAL_MACHINE, reg::kPolicyKey, reg::kUserFolderValue};
  SavedRegistryValue user_value_{HKEY_CURRENT_USER, reg::kPolicyKey, reg::kUserFolderValue};
};

TEST_F(PolicyUserFolderTest, MachinePolicyNamingAStartMenuFolderIsKeptExactly) {
  const std::string tail = "\\Microsoft\\Windows\\Start Menu\\Programs\\Norvane Apps";
  const std::string apps = layout_.app_data + tail;
  MakeFolders(apps);
  WriteFile(apps + "\\Mail.lnk", "stale mail");
  WriteFile(apps + "\\Stale.lnk", "stale");
  SetPolicy(HKEY_LOCAL_MACHINE, "%APPDATA%" + tail);
  DebugOutput output;

  Process process = Process::Start(exe_, {},
                                   {{"USERNAME", kUserName},
                                    {"windir", layout_.windir},
                                    {"WINEDEBUG", kEventChannel},
                                    {"APPDATA", layout_.app_data}});
  ASSERT_TRUE(process.WaitForExit(kStartTimeout + kExitTimeout)) << "the window did not close";
  EXPECT_EQ(process.ExitCode(), 0u);

  EXPECT_EQ(ListFolder(apps),
            (std::vector<std::string>{"Browser.lnk", "Mail.lnk", "Show Desktop.scf"}));
  EXPECT_EQ(ReadFile(apps + "\\Mail.lnk"), "shortcut Mail.lnk");
  // The Quick Launch folder is no longer the user folder: left as it was.
  EXPECT_EQ(ListFolder(layout_.user), (std::vector<std::string>{"Old.lnk", "Zed.lnk"}));
  EXPECT_EQ(output.Strings(),
            Strings("trace", {kUserName, layout_.reference, apps, "3", "1",
                              "Deleting " + apps + "\\Stale.lnk", "0", "3", "", kRelease, "0"}));
}

TEST_F(PolicyUserFolderTest, UserPolicyNamingTheDesktopIsRefusedWithNothingTouched) {
  // The prefix user's Desktop, which the prefix's shell folders name.
  wchar_t expanded[MAX_PATH] = {};
  ASSERT_GT(::ExpandEnvironmentStringsW(L"%USERPROFILE%\\Desktop", expanded, MAX_PATH), 0u);
  const std::string desktop = win32::ShownText(expanded);
  const std::string notes = desktop + "\\" + OwnName("notes") + ".txt";
  MakeFolders(desktop);
  WriteFile(notes, "the user's notes");
  SetPolicy(HKEY_CURRENT_USER, "%USERPROFILE%\\Desktop");
  DebugOutput output;

  Process process = Start({});
  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window shown";
  const std::vector<std::string> log = Lines(TextOf(::GetDlgItem(form, kMemoId)));
  Click(::GetDlgItem(form, kCloseId));
  ASSERT_TRUE(process.WaitForExit(kExitTimeout)) << "Close did not end the process";
  const std::vector<std::string> names = ListFolder(desktop);
  const auto kept = ReadFile(notes);
  RemoveTree(notes);

  const std::string line = "Problem with User folder " + desktop +
                           ", a folder that Windows keeps (Desktop), nothing done";
  EXPECT_EQ(log, (std::vector<std::string>{"", line}));
  EXPECT_EQ(kept, "the user's notes");
  EXPECT_EQ(std::count(names.begin(), names.end(), "Browser.lnk"), 0) << "copied to the Desktop";
  EXPECT_EQ(ListFolder(layout_.user), (std::vector<std::string>{"Old.lnk", "Zed.lnk"}));
  EXPECT_EQ(output.Strings(), Strings("warn", {kUserName, layout_.reference, desktop, "0", "0",
                                               line, "0", "", "0", "0", "", kRelease, "0"}));
}

// A share that lists no entry does not say "delete every user's icons".
TEST_F(PolicyReferenceTest, AnEmptyShareLeavesEveryUserEntry) {
  const std::string empty = share_->unc + "\\empty";
  MakeFolders(share_->local + "\\empty");
  SetPolicy(HKEY_LOCAL_MACHINE, REG_SZ, empty);
  DebugOutput output;

  Process process = Start({});
  ASSERT_TRUE(process.WaitForExit(kStartTimeout + kExitTimeout)) << "the window did not close";
  EXPECT_EQ(process.ExitCode(), 0u);

  EXPECT_EQ(Names(), (std::vector<std::string>{"Old.lnk", "Zed.lnk"}));
  EXPECT_EQ(output.Strings(),
            Strings("warn", {kUserName, empty, layout_.user, "0", "0",
                             "Reference folder " + empty + " is empty, User folder left unpruned",
                             "0", "", "0", "0", "", kRelease, "0"}));
}

TEST_F(PolicyReferenceTest, APrunePastPinwellMaxDeletionsDeletesNoneAndNamesThem) {
  WriteFile(layout_.user + "\\Extra1.lnk", "user's own");
  WriteFile(layout_.user + "\\Extra2.lnk", "user's own");
  SetPolicy(HKEY_LOCAL_MACHINE, REG_SZ, share_->unc);
  SavedRegistryValue limit(HKEY_LOCAL_MACHINE, reg::kPolicyKey, reg::kMaxDeletionsValue);
  limit.SetDword(2);
  DebugOutput output;

  Process process = Start({});
  ASSERT_TRUE(process.WaitForExit(kStartTimeout + kExitTimeout)) << "the window did not close";
  EXPECT_EQ(process.ExitCode(), 0u);

  EXPECT_EQ(Names(), (std::vector<std::string>{"Browser.lnk", "Extra1.lnk", "Extra2.lnk", "Old.lnk",
                                               "Zed.lnk"}));
  // The limit's line, then the three held back in the order the folder lists
  // them; Wine shows the first 300 characters or so of it.
  std::vector<Written> strings = output.Strings();
  ASSERT_EQ(strings.size(), 13u);
  const std::wstring shown = strings[5].text;
  strings[5] = {"warn", L""};
  EXPECT_EQ(strings, Strings("warn", {kUserName, share_->unc, layout_.user, "2", "0", "", "0", "",
                                      "0", "2", "", kRelease, "0"}));
  std::string problems =
      "Problem: the prune would delete 3 entries, more than PinwellMaxDeletions (2), User "
      "folder left unpruned";
  for (const std::string& name : ListFolder(layout_.user)) {
    if (name == "Browser.lnk" || name == "Zed.lnk") continue;
    problems += "\r\nWould delete " + layout_.user + "\\" + name;
  }
  EXPECT_GT(shown.size(), 200u);
  EXPECT_EQ(win32::WideText(problems).substr(0, shown.size()), shown);
  // An event of its own, which a query selects by id.
  EXPECT_EQ(output.EventIds(), std::vector<DWORD>{kEventPruneHeldBackRun});
}

// An application-data folder redirected to a server that does not answer (a
// laptop that logs on offline): nothing done, a warning, and the window closes.
TEST_F(PolicyReferenceTest, AUserFolderOnAServerThatDoesNotAnswerClosesWithAWarning) {
  const std::string app_data = "\\\\" + OwnName("pinwell-down") + "\\home\\A";
  registry_.shell_app_data.SetString(app_data);
  const std::string user = app_data + kQuickLaunch;
  DebugOutput output;

  Process process = Start({});
  ASSERT_TRUE(process.WaitForExit(kStartTimeout + kExitTimeout)) << "the window did not close";
  EXPECT_EQ(process.ExitCode(), 0u);

  EXPECT_EQ(Names(), (std::vector<std::string>{"Old.lnk", "Zed.lnk"}));
  EXPECT_EQ(ListFolder(layout_.reference),
            (std::vector<std::string>{"Browser.lnk", "Mail.lnk", "Show Desktop.scf"}));
  // Wine answers 3 for a server its prefix does not serve (Windows: 53).
  EXPECT_EQ(output.Strings(), Strings("warn", {kUserName, layout_.reference, user, "0", "0",
                                               "Problem while reaching User folder " + user +
                                                   ", nothing done. Error: 3",
                                               "0", "", "0", "0", "", kRelease, "0"}));
}

}  // namespace
}  // namespace pinwell::e2e
