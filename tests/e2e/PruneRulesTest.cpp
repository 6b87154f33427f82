// The prune's policies on the real program under Wine: a keep list from the
// machine's or the user's Policies key protects an extra, one under the
// preference key protects nothing, and with the retention set a pruned
// extra is found, byte for byte, in the user's quarantine folder under
// %LOCALAPPDATA% (AppData\Local in the test prefix).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "sync/Lookups.h"
#include "sync/Quarantine.h"
#include "win32/Wide.h"

namespace pinwell::e2e {
namespace {

using std::chrono::seconds;

constexpr char kQuickLaunch[] = "\\Microsoft\\Internet Explorer\\Quick Launch";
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
  PruneRulesTest()
      : base_("C:\\e2e\\" + OwnName("pr")),
        windir_(base_ + "\\W"),
        app_data_(base_ + "\\A"),
        reference_(windir_ + "\\Application Data" + kQuickLaunch),
        user_(app_data_ + kQuickLaunch),
        pruned_(LocalAppData() + kQuarantineTail) {}

  void SetUp() override {
    exe_ = ExecutableUnderTest();
    ASSERT_FALSE(exe_.empty()) << "PINWELL32_EXE must name the executable under test";
    ASSERT_FALSE(LocalAppData().empty()) << "no LOCALAPPDATA";
    registry_.user_force.Remove();
    registry_.machine_force.Remove();
    RemoveTree(base_);
    RemoveTree(pruned_);
    MakeFolders(reference_);
    WriteFile(reference_ + "\\Browser.lnk", "shortcut Browser.lnk");
    MakeFolders(user_);
    WriteFile(user_ + "\\Own.url", "the user's own \x01\x02 bytes");
    registry_.shell_app_data.SetString(app_data_);
  }
  void TearDown() override {
    RemoveTree(base_);
    RemoveTree(pruned_);
  }

  // A value of a key under HKLM or HKCU, set for this case; the key's levels
  // that the case made go with it.
  void Set(HKEY root, const std::string& key, const std::string& name, const std::string* text,
           DWORD number = 0) {
    cleanups_.push_back(std::make_unique<KeyCleanup>(root, key));
    values_.push_back(std::make_unique<SavedRegistryValue>(root, key, name));
    if (text != nullptr) {
      values_.back()->SetString(*text);
    } else {
      values_.back()->SetDword(number);
    }
  }
  void Keep(HKEY root, const std::string& key, const std::string& pattern) {
    Set(root, key, pattern, &pattern);
  }

  // One run without arguments, to its end.
  void Run() {
    Process process = Process::Start(exe_, {}, {{"USERNAME", kUserName}, {"windir", windir_}});
    ASSERT_TRUE(process.WaitForExit(kRunTimeout)) << "the window did not close";
    EXPECT_EQ(process.ExitCode(), 0u);
    EXPECT_EQ(ReadFile(user_ + "\\Browser.lnk"), "shortcut Browser.lnk") << "no copy pass";
  }
  bool OwnKept() const { return ReadFile(user_ + "\\Own.url").has_value(); }

  std::string exe_;
  std::string base_, windir_, app_data_, reference_, user_, pruned_;
  RunRegistry registry_{kUserName};
  // Values put back before their keys go.
  std::vector<std::unique_ptr<KeyCleanup>> cleanups_;
  std::vector<std::unique_ptr<SavedRegistryValue>> values_;
};

TEST_F(PruneRulesTest, AMachinePolicysKeepListProtectsAnExtra) {
  Keep(HKEY_LOCAL_MACHINE, reg::kKeepKey, "*.URL");
  WriteFile(user_ + "\\Old.lnk", "old");
  Run();
  EXPECT_TRUE(OwnKept());
  EXPECT_FALSE(ReadFile(user_ + "\\Old.lnk").has_value()) << "the prune did not run";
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
  Set(HKEY_CURRENT_USER, reg::kPolicyKey, reg::kQuarantineDaysValue, nullptr, 30);
  Run();
  EXPECT_FALSE(OwnKept());
  const std::vector<std::string> folders = ListFolder(pruned_);
  ASSERT_EQ(folders.size(), 1u) << pruned_;
  EXPECT_TRUE(ReadQuarantineName(folders[0]).has_value()) << folders[0];
  EXPECT_EQ(ReadFile(pruned_ + "\\" + folders[0] + "\\Own.url"), "the user's own \x01\x02 bytes");
}

}  // namespace
}  // namespace pinwell::e2e
