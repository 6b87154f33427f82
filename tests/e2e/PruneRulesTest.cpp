// The prune's policies on the real program under Wine: a keep list from the
// machine's or the user's Policies key protects an extra, one under the
// preference key protects nothing, and with the retention set a pruned
// extra is found, byte for byte, in the user's quarantine folder under
// %LOCALAPPDATA% (AppData\Local in the test prefix).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "sync/Lookups.h"
#include "sync/Quarantine.h"
#include "win32/Wide.h"

namespace pinwell::e2e {
namespace {

using std::chrono::seconds;

constexpr char kUserName[] = "e2eprune";
// The window closes itself: its tick at one second, then Wine's teardown.
constexpr seconds kRunTimeout(90);

// The user's LOCALAPPDATA as this process inherited it, which the program
// under test inherits too.
std::string LocalAppData() {
  wchar_t value[1024] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value, 1024);
  return length == 0 || length >= 1024 ? std::string() : win32::ShownText(value);
}

class PruneRulesTest : public testing::Test {
 protected:
  PruneRulesTest() : layout_("pr", "W", "A"), pruned_(LocalAppData() + kQuarantineTail) {}

  void SetUp() override {
    exe_ = ExecutableUnderTest();
    ASSERT_FALSE(exe_.empty()) << "PINWELL32_EXE must name the executable under test";
    ASSERT_FALSE(LocalAppData().empty()) << "no LOCALAPPDATA";
    registry_.user_force.Remove();
    registry_.machine_force.Remove();
    RemoveTree(layout_.base);
    RemoveTree(pruned_);
    MakeFolders(layout_.reference);
    WriteFile(layout_.reference + "\\Browser.lnk", "shortcut Browser.lnk");
    MakeFolders(layout_.user);
    WriteFile(layout_.user + "\\Own.url", "the user's own \x01\x02 bytes");
    registry_.shell_app_data.SetString(layout_.app_data);
  }
  void TearDown() override {
    RemoveTree(layout_.base);
    RemoveTree(pruned_);
  }

  // A value of a key under HKLM or HKCU, set for this case; the key's levels
  // that the case made go with it.
  void Set(HKEY root, const std::string& key, const std::string& name, const std::string* text,
           DWORD number = 0) {
    values_.Set(root, key, name, text, number);
  }
  void Keep(HKEY root, const std::string& key, const std::string& pattern) {
    Set(root, key, pattern, &pattern);
  }

  Process Start(const std::map<std::string, std::string>& more = {}) {
    std::map<std::string, std::string> variables = {{"USERNAME", kUserName},
                                                    {"windir", layout_.windir}};
    variables.insert(more.begin(), more.end());
    return Process::Start(exe_, {}, variables);
  }
  // One run without arguments, to its end.
  void Run() { Ended(Start()); }
  void Ended(const Process& process) {
    ASSERT_TRUE(process.WaitForExit(kRunTimeout)) << "the window did not close";
    EXPECT_EQ(process.ExitCode(), 0u);
    EXPECT_EQ(ReadFile(layout_.user + "\\Browser.lnk"), "shortcut Browser.lnk") << "no copy pass";
  }
  void Quarantine() {
    Set(HKEY_CURRENT_USER, reg::kPolicyKey, reg::kQuarantineDaysValue, nullptr, 30);
  }
  bool OwnKept() const { return ReadFile(layout_.user + "\\Own.url").has_value(); }

  std::string exe_;
  const Layout layout_;
  std::string pruned_;
  RunRegistry registry_{kUserName};
  CaseValues values_;
};

TEST_F(PruneRulesTest, AMachinePolicysKeepListProtectsAnExtra) {
  Keep(HKEY_LOCAL_MACHINE, reg::kKeepKey, "*.URL");
  WriteFile(layout_.user + "\\Old.lnk", "old");
  Run();
  EXPECT_TRUE(OwnKept());
  EXPECT_FALSE(ReadFile(layout_.user + "\\Old.lnk").has_value()) << "the prune did not run";
}

TEST_F(PruneRulesTest, AUserPolicysKeepListProtectsAnExtra) {
  Keep(HKEY_CURRENT_USER, reg::kKeepKey, "own.???");
  Run();
  EXPECT_TRUE(OwnKept());
}

TEST_F(PruneRulesTest, AKeepListUnderThePreferenceKeyProtectsNothing) {
  Keep(HKEY_CURRENT_USER, std::string(reg::kMakerKey) + "\\" + reg::kKeepKeyName, "*");
  Run();
  EXPECT_FALSE(OwnKept());
}

TEST_F(PruneRulesTest, WithTheRetentionSetAPrunedExtraIsInTheQuarantineByteForByte) {
  ASSERT_NE(pruned_.find("\\AppData\\Local\\"), std::string::npos) << pruned_;
  Quarantine();
  Run();
  EXPECT_FALSE(OwnKept());
  const std::vector<std::string> folders = ListFolder(pruned_);
  ASSERT_EQ(folders.size(), 1u) << pruned_;
  EXPECT_TRUE(ReadQuarantineName(folders[0]).has_value()) << folders[0];
  EXPECT_EQ(ReadFile(pruned_ + "\\" + folders[0] + "\\Own.url"), "the user's own \x01\x02 bytes");
}

// LOCALAPPDATA in the reference folder: the quarantine is refused, the
// window stays with its line, and the reference is exactly as it was.
TEST_F(PruneRulesTest, AQuarantineInsideTheReferenceLeavesTheReferenceAsItWas) {
  Quarantine();
  WriteFile(layout_.user + "\\Old.lnk", "old");
  Process process = Start({{"LOCALAPPDATA", layout_.reference}});
  const HWND window = WaitForWindow(process, "TForm1", kRunTimeout);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(process.WaitForExit(std::chrono::milliseconds(3000))) << "the window closed";
  PostClose(window);
  ASSERT_TRUE(process.WaitForExit(kRunTimeout));
  EXPECT_EQ(ListFolder(layout_.reference), std::vector<std::string>{"Browser.lnk"});
  EXPECT_EQ(ReadFile(layout_.reference + "\\Browser.lnk"), "shortcut Browser.lnk");
  EXPECT_EQ(ReadFile(layout_.user + "\\Old.lnk"), "old");
  EXPECT_TRUE(OwnKept());
}

// The application-data folder on a share, LOCALAPPDATA on the local disk: a
// read-only extra ends in the quarantine only, once, read-only. The share
// lies in the prefix, the quarantine on another Linux file system (a folder of
// this case's own in /dev/shm, a tmpfs, through Z:), so that the move is one
// across volumes (a copy and a deletion) and not a rename.
TEST_F(PruneRulesTest, AReadOnlyExtraOnAShareEndsOnceInTheQuarantineReadOnly) {
  const auto share = win32test::MakePrefixShare("pinwellsrv", OwnName("ap"));
  ASSERT_TRUE(share.has_value()) << "no dosdevices/unc in the prefix";
  ASSERT_TRUE(IsFolder("Z:\\dev\\shm")) << "no /dev/shm";
  const std::string local_app_data =
      win32test::MakeNewFolder("Z:\\dev\\shm", OwnName("pinwell-e2e"));
  const std::string pruned = local_app_data + kQuarantineTail;
  const std::string user = share->local + "\\A" + kQuickLaunch;
  MakeFolders(user);
  WriteFile(user + "\\Stale.lnk", "stale");
  ASSERT_TRUE(
      ::SetFileAttributesW(win32::WideText(user + "\\Stale.lnk").c_str(), FILE_ATTRIBUTE_READONLY));
  registry_.shell_app_data.SetString(share->unc + "\\A");
  Quarantine();
  const std::optional<std::string> share_device = win32test::LinuxDevice(share->unc);
  const std::optional<std::string> quarantine_device = win32test::LinuxDevice(local_app_data);
  Process process = Start({{"LOCALAPPDATA", local_app_data}});
  const bool ended = process.WaitForExit(kRunTimeout);
  const std::vector<std::string> left = ListFolder(user);
  const std::vector<std::string> folders = ListFolder(pruned);
  const std::string moved = folders.empty() ? "" : pruned + "\\" + folders[0] + "\\Stale.lnk";
  const DWORD attributes = ::GetFileAttributesW(win32::WideText(moved).c_str());
  const std::vector<std::string> in_quarantine =
      folders.empty() ? std::vector<std::string>() : ListFolder(pruned + "\\" + folders[0]);
  RemoveTree(local_app_data);
  ::SetFileAttributesW(win32::WideText(user + "\\Stale.lnk").c_str(), FILE_ATTRIBUTE_NORMAL);
  win32test::RemovePrefixShare(*share);
  ASSERT_TRUE(share_device.has_value()) << share->unc;
  ASSERT_TRUE(quarantine_device.has_value()) << local_app_data;
  EXPECT_NE(*share_device, *quarantine_device) << "the share and the quarantine on one file system";
  ASSERT_TRUE(ended) << "the window did not close";
  EXPECT_EQ(left, std::vector<std::string>{"Browser.lnk"});
  ASSERT_EQ(folders.size(), 1u) << pruned;
  EXPECT_EQ(in_quarantine, std::vector<std::string>{"Stale.lnk"});
  EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_READONLY, 0u) << attributes;
}

// Two runs for one user started together: the second waits for the first,
// then finds the folder in step; both windows close by themselves (a
// "Cannot delete" line would keep one open), and one quarantine folder at most.
// Enough extras that two runs not kept apart overlap: without the lock, each
// makes a quarantine folder of its own.
TEST_F(PruneRulesTest, TwoRunsStartedTogetherOneAfterTheOther) {
  Quarantine();
  for (int i = 0; i < 600; ++i)
    WriteFile(layout_.user + "\\Extra " + std::to_string(i) + ".lnk", "x");
  Process first = Start();
  Process second = Start();
  Ended(first);
  Ended(second);
  EXPECT_EQ(ListFolder(layout_.user), std::vector<std::string>{"Browser.lnk"});
  const std::vector<std::string> folders = ListFolder(pruned_);
  ASSERT_EQ(folders.size(), 1u) << pruned_;
  EXPECT_EQ(ListFolder(pruned_ + "\\" + folders[0]).size(), 601u);
}

}  // namespace
}  // namespace pinwell::e2e
