// The look-ups of a run that must leave the registry as it found it (the
// plan, the restore): the same answers as a run's, with no key created, none
// opened for writing and none flushed.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "TypicalMachine.h"
#include "sync/Registry.h"

namespace pinwell::testing {
namespace {

struct SwitchCase {
  const char* name;
  RegKey root;
  const char* key;
  std::optional<std::string> value;
};

// Every place the switch is read from, and none at all.
const SwitchCase kSwitchCases[] = {
    {"nowhere", kHkeyCurrentUser, nullptr, {}},
    {"the machine's policy, 0", kHkeyLocalMachine, reg::kPolicyKey, "0"},
    {"the user's policy, 1", kHkeyCurrentUser, reg::kPolicyKey, "1"},
    {"the user's preference, 0", kHkeyCurrentUser, reg::kMakerKey, "0"},
    {"the machine's preference, 0", kHkeyLocalMachine, reg::kMakerKey, "0"},
    {"the machine's preference, 1", kHkeyLocalMachine, reg::kMakerKey, "1"},
};

StoredSwitch LookUp(WindowsModel& windows, bool read_only) {
  RegistryAccessor registry(windows);
  registry.SetLazyWrite(false);
  registry.SetReadOnly(read_only);
  return LookUpForceSwitch(registry);
}

TEST(ReadOnlyLookups, TheSwitchAsARunReadsItWithNoKeyCreated) {
  for (const auto& c : kSwitchCases) {
    SCOPED_TRACE(c.name);
    Machine writing;
    Machine reading;
    for (WindowsModel* windows : {&writing.windows, &reading.windows}) {
      if (c.key != nullptr) windows->SetString(c.root, c.key, reg::kForceValue, *c.value);
    }
    const StoredSwitch expected = LookUp(writing.windows, false);
    const StoredSwitch found = LookUp(reading.windows, true);

    EXPECT_EQ(found.stored, expected.stored);
    EXPECT_EQ(found.error, 0);
    EXPECT_EQ(reading.windows.Calls(Op::RegCreate), 0);
    EXPECT_EQ(reading.windows.Calls(Op::RegFlush), 0);
    EXPECT_EQ(reading.windows.OpenKeys(), 0);
    // The preference keys are left as they were: there only when set.
    for (const RegKey root : {kHkeyCurrentUser, kHkeyLocalMachine}) {
      EXPECT_EQ(reading.windows.KeyExists(root, reg::kMakerKey),
                c.key == reg::kMakerKey && c.root == root);
    }
    // The run's own look-up creates the user's, as it always has, once no
    // policy decided.
    EXPECT_EQ(writing.windows.KeyExists(kHkeyCurrentUser, reg::kMakerKey),
              c.key != reg::kPolicyKey);
  }
}

TEST(ReadOnlyLookups, ReadsAskForReadingAccessAlone) {
  // Every open, as the model records it, asks for no more than reading.
  class AccessRecordingModel : public WindowsModel {
   public:
    RegResult RegOpen(RegKey root, const std::string& sub_key, DWord access, RegKey* key) override {
      if ((access & ~(win::kKeyRead | win::kKeyWow6464Key)) != 0) ++writing_opens;
      return WindowsModel::RegOpen(root, sub_key, access, key);
    }
    int writing_opens = 0;
  };
  AccessRecordingModel windows;
  FurnishTypicalMachine(windows);
  windows.SetString(kHkeyCurrentUser, reg::kUserShellFolders, reg::kAppData, "C:\\Other");
  RegistryAccessor registry(windows);
  registry.SetReadOnly(true);
  LookUpForceSwitch(registry);
  EXPECT_EQ(LookUpAppDataDir(registry), kAppData);
  EXPECT_EQ(windows.writing_opens, 0);
  EXPECT_EQ(windows.Calls(Op::RegCreate), 0);
}

TEST(ReadOnlyLookups, TheApplicationDataFolderAsARunFindsIt) {
  const struct {
    const char* name;
    std::optional<std::string> shell;
    std::optional<std::string> user_shell;
    std::string expected;
  } cases[] = {
      {"Shell Folders", kAppData, "C:\\Other", kAppData},
      {"Shell Folders empty, User Shell Folders", "", "C:\\Other", "C:\\Other"},
      {"User Shell Folders alone", {}, "C:\\Other", "C:\\Other"},
      {"neither key", {}, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowsModel windows;
    if (c.shell) windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, *c.shell);
    if (c.user_shell) {
      windows.SetString(kHkeyCurrentUser, reg::kUserShellFolders, reg::kAppData, *c.user_shell);
    }
    RegistryAccessor registry(windows);
    registry.SetLazyWrite(false);
    registry.SetReadOnly(true);
    EXPECT_EQ(LookUpAppDataDir(registry), c.expected);
    EXPECT_EQ(windows.KeyExists(kHkeyCurrentUser, reg::kShellFolders), c.shell.has_value());
    EXPECT_EQ(windows.KeyExists(kHkeyCurrentUser, reg::kUserShellFolders),
              c.user_shell.has_value());
    EXPECT_EQ(windows.Calls(Op::RegFlush), 0);
    EXPECT_EQ(windows.OpenKeys(), 0);
  }
}

}  // namespace
}  // namespace pinwell::testing
