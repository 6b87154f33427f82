// The run's inputs: the environment, the profile path, the Force Exact Synchro
// switch and the application-data folder, and what the look-ups leave in the
// registry.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TypicalMachine.h"
#include "support/StoredString.h"

namespace pinwell::testing {
namespace {

Stored Dword(std::uint32_t value) {
  return {win::kRegDword,
          {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
           std::uint8_t(value >> 24)}};
}

std::string Label3(const std::string& user, const std::string& windir, bool force) {
  return "UserName=" + user + "       Windows Directory=" + windir +
         (force ? "   Force Exact Synchro Enabled" : "");
}
std::string Label4(const std::string& app_data) {
  return "Application Data Folder is: " + app_data;
}

void Store(WindowsModel& windows, RegKey root, const std::string& key, const std::string& name,
           const std::optional<Stored>& value) {
  if (value) windows.SetValue(root, key, name, value->type, value->data);
}

using LookupsTest = TypicalMachine;

// --- Environment --------------------------------------------------------------

TEST_F(LookupsTest, EnvironmentValuesOfAnyLengthAreReadWhole) {
  for (std::size_t length : {1u, 259u, 260u, 261u, 300u, 1000u}) {
    SCOPED_TRACE(length);
    const std::string value = std::string(length - 1, 'w') + "z";
    windows.SetEnv("windir", value);
    std::string target;

    ReadEnvironmentValue(windows, &target, "windir");

    EXPECT_EQ(target, value);
  }
}

TEST_F(LookupsTest, AbsentOrEmptyVariableLeavesTheTargetAsItWas) {
  windows.SetEnv("EMPTY", "");
  for (const char* name : {"MISSING", "EMPTY"}) {
    SCOPED_TRACE(name);
    std::string target = "kept";

    ReadEnvironmentValue(windows, &target, name);

    EXPECT_EQ(target, "kept");
  }
}

TEST_F(LookupsTest, LongEnvironmentValuesReachTheStateAndTheStatusLine) {
  const std::string user(1000, 'u');
  const std::string windir = "C:\\" + std::string(297, 'W');
  windows.SetEnv("USERNAME", user);
  windows.SetEnv("windir", windir);

  RunStartup();

  EXPECT_EQ(settings().UserName, user);
  EXPECT_EQ(settings().WinDir, windir);
  EXPECT_EQ(view.Status(3), Label3(user, windir, true));
  // The reference folder is formed from the whole value and resolved whole;
  // there is no such folder, and the run names it whole.
  const std::string r = windir + "\\Application Data" + kQuickLaunch;
  EXPECT_EQ(run->settings().ReferenceFolder(), r);
  EXPECT_EQ(view.log(), (std::vector<std::string>{"", "Creating folder " + std::string(kUserFolder),
                                                  "No folder " + r}));
  EXPECT_FALSE(view.timer_enabled());
}

TEST_F(LookupsTest, MissingEnvironmentGivesEmptyValuesAndPathsFromTheDriveRoot) {
  windows.UnsetEnv("USERNAME");
  windows.UnsetEnv("windir");
  // No profile entry for an empty user name and an empty application-data
  // value: U falls back to "\Application Data" under the root of the current
  // drive, a folder that every user starting there would share, so nothing is
  // done to it (R is that very folder too).
  windows.SetValue(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, win::kRegSz, {});

  RunStartup();

  EXPECT_EQ(settings().UserName, "");
  EXPECT_EQ(settings().WinDir, "");
  EXPECT_EQ(view.Status(3), Label3("", "", true));
  EXPECT_EQ(settings().AppDataDir, "\\Application Data");
  const std::string folder = std::string("\\Application Data") + kQuickLaunch;
  EXPECT_EQ(run->settings().UserFolder(), folder);
  EXPECT_EQ(run->settings().ReferenceFolder(), folder);
  EXPECT_FALSE(windows.Exists(std::string("C:") + folder));
  EXPECT_EQ(view.log(), (std::vector<std::string>{"", "Problem with User folder " + folder +
                                                          ", not a full path, nothing done"}));
  EXPECT_FALSE(view.timer_enabled());
}

// --- Force Exact Synchro switch ---------------------------------------------------

TEST_F(LookupsTest, SwitchPrecedenceAndItsExactOneRule) {
  const struct {
    const char* name;
    std::optional<Stored> user;
    std::optional<Stored> machine;
    bool expected;
    bool machine_consulted;
  } cases[] = {
      {"absent in both places", {}, {}, true, true},
      {"user 0 wins over machine 1", Sz("0"), Sz("1"), false, false},
      {"user 1 wins over machine 0", Sz("1"), Sz("0"), true, false},
      {"machine 0 when the user has none", {}, Sz("0"), false, true},
      {"machine 1 when the user has none", {}, Sz("1"), true, true},
      {"user empty string", Sz(""), Sz("1"), false, false},
      {"user leading blank", Sz(" 1"), {}, false, false},
      {"user trailing blank", Sz("1 "), {}, false, false},
      {"user leading zero", Sz("01"), {}, false, false},
      {"user 2", Sz("2"), {}, false, false},
      {"user true", Sz("true"), {}, false, false},
      {"machine text YES", {}, Sz("YES"), false, true},
      {"user 1 as REG_EXPAND_SZ", Sz("1", win::kRegExpandSz), Sz("0"), true, false},
      {"user 1 cut at its first zero", Raw(std::string("1\0junk", 6)), {}, true, false},
      {"user 1 stored without terminator", Raw("1"), Sz("0"), true, false},
      {"user zero-size REG_DWORD", Raw("", win::kRegDword), Sz("1"), false, false},
      {"user zero-size REG_SZ", Raw(""), Sz("1"), false, false},
      {"machine zero-size REG_BINARY", {}, Raw("", win::kRegBinary), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    Store(m.windows, kHkeyCurrentUser, reg::kMakerKey, reg::kForceValue, c.user);
    Store(m.windows, kHkeyLocalMachine, reg::kMakerKey, reg::kForceValue, c.machine);
    // The pilot, decided by the user's policy, keeps out of the keys counted here.
    m.windows.SetString(kHkeyCurrentUser, reg::kPolicyKey, reg::kPilotValue, "0");

    m.RunStartup();

    EXPECT_EQ(m.settings().ForceExactSynchro(), c.expected);
    EXPECT_EQ(m.view.Status(3), Label3("alice", kWinDir, c.expected));
    EXPECT_EQ(m.windows.Flushes(kHkeyCurrentUser, reg::kMakerKey), 1);
    // The machine's key is opened, and created when missing, only when the
    // current user holds no value.
    EXPECT_EQ(m.windows.Flushes(kHkeyLocalMachine, reg::kMakerKey), c.machine_consulted ? 1 : 0);
    EXPECT_EQ(m.windows.KeyExists(kHkeyLocalMachine, reg::kMakerKey),
              c.machine_consulted || c.machine.has_value());
  }
}

// The policy keys come first, the machine's before the user's; either, when it
// holds the value, decides alone, by the same value rules, and neither policy
// key is ever created.
TEST_F(LookupsTest, PolicyKeysComeBeforeThePreferences) {
  // clang-format off
  const struct {
    const char* name;
    std::optional<Stored> machine_policy, user_policy, user, machine;
    bool expected;
    bool preferences_consulted;
  } cases[] = {
      {"machine policy 0 over everything", Sz("0"), Sz("1"), Sz("1"), Sz("1"), false, false},
      {"machine policy 1 over user policy 0", Sz("1"), Sz("0"), Sz("0"), {}, true, false},
      {"user policy 0 over the preferences", {}, Sz("0"), Sz("1"), Sz("1"), false, false},
      {"user policy 1 over the user's 0", {}, Sz("1"), Sz("0"), {}, true, false},
      {"policy text other than 1 is off", {}, Sz("yes"), Sz("1"), {}, false, false},
      {"policy of size zero is off", Raw(""), {}, Sz("1"), {}, false, false},
      {"policy stored without its zero", {}, Raw("1"), Sz("0"), {}, true, false},
      {"no policy: the user's preference", {}, {}, Sz("0"), Sz("1"), false, true},
      {"no policy: the machine's preference", {}, {}, {}, Sz("0"), false, true},
      {"nothing anywhere: on", {}, {}, {}, {}, true, true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    Store(m.windows, kHkeyLocalMachine, reg::kPolicyKey, reg::kForceValue, c.machine_policy);
    Store(m.windows, kHkeyCurrentUser, reg::kPolicyKey, reg::kForceValue, c.user_policy);
    Store(m.windows, kHkeyCurrentUser, reg::kMakerKey, reg::kForceValue, c.user);
    Store(m.windows, kHkeyLocalMachine, reg::kMakerKey, reg::kForceValue, c.machine);
    m.GiveUserFolder({"Old.lnk"});

    m.RunStartup();

    EXPECT_EQ(m.settings().ForceExactSynchro(), c.expected);
    EXPECT_EQ(m.view.Status(3), Label3("alice", kWinDir, c.expected));
    EXPECT_EQ(m.windows.Exists(InUserFolder("Old.lnk")), !c.expected);
    EXPECT_EQ(m.windows.KeyExists(kHkeyLocalMachine, reg::kPolicyKey),
              c.machine_policy.has_value());
    EXPECT_EQ(m.windows.KeyExists(kHkeyCurrentUser, reg::kPolicyKey), c.user_policy.has_value());
    // A policy that decides leaves the preference keys unopened; the pilot,
    // stored nowhere, is looked for in all four.
    EXPECT_EQ(m.windows.Flushes(kHkeyCurrentUser, reg::kMakerKey),
              (c.preferences_consulted ? 1 : 0) + 1);
    EXPECT_EQ(m.windows.OpenKeys(), 0);
  }
}

// A policy of the wrong type stops the run as a preference does; a policy
// key or value that cannot be read leaves the switch unknown.
TEST_F(LookupsTest, PolicyValueRulesMatchThePreferences) {
  {
    Machine m;
    Store(m.windows, kHkeyLocalMachine, reg::kPolicyKey, reg::kForceValue, Dword(1));

    EXPECT_THROW(m.RunStartup(), RunError);

    EXPECT_TRUE(m.settings().ForceExactSynchro());
    EXPECT_EQ(m.view.Status(4), "Label2");
    EXPECT_EQ(m.windows.OpenKeys(), 0);
  }
  const std::string machine_policy = std::string("HKEY_LOCAL_MACHINE\\") + reg::kPolicyKey;
  const std::string user_policy = std::string("HKEY_CURRENT_USER\\") + reg::kPolicyKey;
  for (const auto& [op, aim] : std::vector<std::pair<Op, std::string>>{
           {Op::RegOpen, machine_policy},
           {Op::RegOpen, user_policy},
           {Op::RegQuery, user_policy + "\\" + reg::kForceValue}}) {
    SCOPED_TRACE(aim);
    Machine m;
    Store(m.windows, kHkeyCurrentUser, reg::kPolicyKey, reg::kForceValue, Sz("1"));
    m.GiveUserFolder({"Old.lnk"});
    m.windows.FailCall(op, aim, win::kErrorAccessDenied);

    m.RunStartup();

    EXPECT_EQ(m.windows.UnusedFaults(), 0);
    EXPECT_FALSE(m.settings().ForceExactSynchro());
    EXPECT_TRUE(m.windows.Exists(InUserFolder("Old.lnk")));
    EXPECT_EQ(m.view.log().back(),
              "Problem while reading PinwellForce, User folder left unpruned. Error: 5");
    EXPECT_EQ(m.windows.OpenKeys(), 0);
  }
}

// Only a missing key or value means "no stored switch". Any other failure to
// read it leaves the switch unknown: no pruning, no suffix, one line. The
// machine holds "0", so a look-up that went on to it after a failure on the
// user's key would end silently.
TEST_F(LookupsTest, UnreadableSwitchNeverPrunes) {
  const std::string user_key = std::string("HKEY_CURRENT_USER\\") + reg::kMakerKey;
  const std::string machine_key = std::string("HKEY_LOCAL_MACHINE\\") + reg::kMakerKey;
  const std::string user_switch = user_key + "\\" + reg::kForceValue;
  const std::string machine_switch = machine_key + "\\" + reg::kForceValue;
  struct Fault {
    Op op;
    std::string aim;
    DWord code;
  };
  // clang-format off
  const struct {
    const char* name;
    bool standard_user;
    std::vector<Fault> faults;
    std::optional<DWord> logged;  // the code of the line, when one is due
    bool pruned;
  } cases[] = {
      {"user's key fails to open", false, {{Op::RegCreate, user_key, 6}}, 6, false},
      {"user's key refused, and refused for reading too", false,
       {{Op::RegCreate, user_key, 5}, {Op::RegOpen, user_key, 1450}}, 1450, false},
      {"user's value cannot be sized", false, {{Op::RegQuery, user_switch, 5}}, 5, false},
      {"user's value missing: the machine's 0 applies", false, {{Op::RegQuery, user_switch, 2}},
       {}, false},
      {"machine's key fails to open", false, {{Op::RegCreate, machine_key, 21}}, 21, false},
      {"machine's value cannot be sized", false, {{Op::RegQuery, machine_switch, 1450}}, 1450,
       false},
      {"standard user, machine's key refused for reading", true, {{Op::RegOpen, machine_key, 5}},
       5, false},
      {"standard user, machine's key missing: no switch, prunes", true,
       {{Op::RegOpen, machine_key, 2}}, {}, true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.windows.SetString(kHkeyLocalMachine, reg::kMakerKey, reg::kForceValue, "0");
    m.windows.SetStandardUser(c.standard_user);
    m.GiveUserFolder({"Old.lnk"});
    for (const Fault& fault : c.faults) m.windows.FailCall(fault.op, fault.aim, fault.code);

    m.RunStartup();

    EXPECT_EQ(m.windows.UnusedFaults(), 0);

    std::vector<std::string> expected = Header();
    for (const auto& name : kReferenceIcons) expected.push_back(Copying(name));
    if (c.logged) {
      expected.push_back("Problem while reading PinwellForce, User folder left unpruned. Error: " +
                         std::to_string(*c.logged));
    }
    if (c.pruned) expected.push_back("Deleting " + InUserFolder("Old.lnk"));
    EXPECT_EQ(m.view.log(), expected);
    EXPECT_EQ(m.windows.Exists(InUserFolder("Old.lnk")), !c.pruned);
    EXPECT_EQ(m.settings().ForceExactSynchro(), c.pruned);
    EXPECT_EQ(m.view.Status(3), Label3("alice", kWinDir, c.pruned));
    EXPECT_EQ(m.windows.OpenKeys(), 0);
    EXPECT_TRUE(m.view.timer_enabled());
  }
}

// --- Application-data folder and profile path -------------------------------------

TEST_F(LookupsTest, ApplicationDataFallbacks) {
  const std::string sf_key = reg::kShellFolders;
  // clang-format off
  const struct {
    const char* name;
    std::optional<Stored> shell;       // Shell Folders "AppData"; the fixture's when unset
    std::optional<Stored> user_shell;  // User Shell Folders "AppData"
    std::optional<Stored> profile;     // ProfileImagePath; the fixture's when unset
    bool remove_profile;
    std::string app_data;
    std::string profile_path;
    bool user_shell_opened;
  } cases[] = {
      {"Shell Folders holds it", {}, Sz("C:\\Other"), {}, false, kAppData, kProfile, false},
      {"Shell Folders empty, User Shell Folders holds it", Sz(""), Sz("C:\\Data\\alice"), {},
       false, "C:\\Data\\alice", kProfile, true},
      {"Shell Folders zero-size number, User Shell Folders holds it", Raw("", win::kRegDword),
       Sz("C:\\Data\\alice"), {}, false, "C:\\Data\\alice", kProfile, true},
      {"User Shell Folders value used as stored, not expanded",
       Sz(""), Sz("C:\\Data\\%USERNAME%", win::kRegExpandSz), {}, false,
       "C:\\Data\\%USERNAME%", kProfile, true},
      {"neither: the profile's Application Data", Sz(""), {}, {}, false,
       std::string(kProfile) + "\\Application Data", kProfile, true},
      {"neither and no profile: from the drive root", Sz(""), {}, {}, true,
       "\\Application Data", "", true},
      {"profile zero-size binary", Sz(""), {}, Raw("", win::kRegBinary), false,
       "\\Application Data", "", true},
      {"profile stored without terminator", Sz(""), {}, Raw("C:\\Profil"), false,
       "C:\\Profil\\Application Data", "C:\\Profil", true},
      {"profile cut at its first zero", Sz(""), {}, Raw(std::string("C:\\Prof\0ile\0", 12)),
       false, "C:\\Prof\\Application Data", "C:\\Prof", true},
      {"Shell Folders value stored without terminator", Raw("C:\\AppData"), {}, {}, false,
       "C:\\AppData", kProfile, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    Store(m.windows, kHkeyCurrentUser, sf_key, reg::kAppData, c.shell);
    Store(m.windows, kHkeyCurrentUser, reg::kUserShellFolders, reg::kAppData, c.user_shell);
    Store(m.windows, kHkeyLocalMachine, kProfileKey, reg::kProfileImagePath, c.profile);
    if (c.remove_profile) m.windows.SetEnv("USERNAME", "bob");  // bob has no profile entry

    m.RunStartup();

    EXPECT_EQ(m.settings().ProfilePath, c.profile_path);
    EXPECT_EQ(m.settings().AppDataDir, c.app_data);
    EXPECT_EQ(m.view.Status(4), Label4(c.app_data));
    EXPECT_EQ(m.run->settings().UserFolder(), c.app_data + kQuickLaunch);
    EXPECT_EQ(m.windows.KeyExists(kHkeyCurrentUser, reg::kUserShellFolders),
              c.user_shell_opened || c.user_shell.has_value());
    if (c.user_shell_opened) {
      EXPECT_EQ(m.windows.Flushes(kHkeyCurrentUser, reg::kUserShellFolders), 1);
    } else {
      EXPECT_EQ(m.windows.Flushes(kHkeyCurrentUser, reg::kUserShellFolders), 0);
    }
    EXPECT_EQ(m.windows.Flushes(kHkeyCurrentUser, sf_key), 1);
    EXPECT_EQ(m.windows.OpenKeys(), 0);
  }
}

// --- Values that stop the run -------------------------------------------------------

TEST_F(LookupsTest, WrongTypeValueStopsTheRunWhereItIsRead) {
  // clang-format off
  const struct {
    const char* name;
    RegKey root;
    std::string key;
    const char* value_name;
    Stored stored;
    bool suffix;         // the switch line was written before the error
    int keys_left_open;  // the switch look-up closes its key before the error leaves it
  } cases[] = {
      {"profile path as a number", kHkeyLocalMachine, kProfileKey, reg::kProfileImagePath,
       Dword(1), false, 1},
      {"user switch as a number", kHkeyCurrentUser, reg::kMakerKey, reg::kForceValue, Dword(1),
       false, 0},
      {"machine switch as binary", kHkeyLocalMachine, reg::kMakerKey, reg::kForceValue,
       Raw("1", win::kRegBinary), false, 0},
      {"Shell Folders AppData as a number", kHkeyCurrentUser, reg::kShellFolders, reg::kAppData,
       Dword(0), true, 1},
      {"Shell Folders AppData as a multi-string", kHkeyCurrentUser, reg::kShellFolders,
       reg::kAppData, Raw(std::string("C:\\A\0\0", 6), win::kRegMultiSz), true, 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.windows.SetValue(c.root, c.key, c.value_name, c.stored.type, c.stored.data);

    const std::string message = m.RunExpectingError();

    std::string expected = text::kInvalidRegType;
    expected.replace(expected.find("%s"), 2, c.value_name);
    EXPECT_EQ(message, expected);
    EXPECT_TRUE(m.settings().ForceExactSynchro());
    EXPECT_EQ(m.view.Status(1), kTitleLine);
    EXPECT_EQ(m.view.Status(2), kCopyrightLine);
    EXPECT_EQ(m.view.Status(3), Label3("alice", kWinDir, c.suffix));
    EXPECT_EQ(m.view.Status(4), "Label2");
    EXPECT_EQ(m.view.log(), std::vector<std::string>{""});
    EXPECT_EQ(m.view.times_enabled(), 0);
    EXPECT_FALSE(m.windows.Exists(kUserFolder));
    EXPECT_EQ(m.windows.OpenKeys(), c.keys_left_open);
  }
}

TEST_F(LookupsTest, WrongTypeValueInUserShellFoldersStopsTheRun) {
  windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, "");
  windows.SetDword(kHkeyCurrentUser, reg::kUserShellFolders, reg::kAppData, 7);

  EXPECT_EQ(RunExpectingError(),
            "Type de donn\xC3\xA9"
            "es incorrect pour 'AppData'");

  EXPECT_EQ(view.Status(3), Label3("alice", kWinDir, true));
  EXPECT_EQ(view.Status(4), "Label2");
  EXPECT_EQ(view.log(), std::vector<std::string>{""});
  // Opening User Shell Folders closed Shell Folders, with its flush.
  EXPECT_EQ(windows.Flushes(kHkeyCurrentUser, reg::kShellFolders), 1);
  EXPECT_EQ(windows.OpenKeys(), 1);
}

TEST_F(LookupsTest, FailedReadOfTheDataStopsTheRun) {
  // The first query of the profile value is the value test; the later ones
  // (its size, then its data) belong to the string read, which must raise
  // when either fails.
  const std::string value =
      std::string("HKEY_LOCAL_MACHINE\\") + kProfileKey + "\\" + reg::kProfileImagePath;
  for (int nth : {2, 3}) {
    SCOPED_TRACE("query " + std::to_string(nth) + " of the value fails");
    Machine m;
    m.windows.FailCall(Op::RegQuery, value, nth, win::kErrorAccessDenied);

    EXPECT_EQ(m.RunExpectingError(),
              "Echec \xC3\xA0 l'obtention des donn\xC3\xA9"
              "es pour 'ProfileImagePath'");

    EXPECT_EQ(m.windows.UnusedFaults(), 0);
    EXPECT_EQ(m.view.Status(3), Label3("alice", kWinDir, false));
    EXPECT_EQ(m.view.Status(4), "Label2");
    EXPECT_EQ(m.view.log(), std::vector<std::string>{""});
    EXPECT_EQ(m.view.times_enabled(), 0);
    EXPECT_EQ(m.windows.OpenKeys(), 1);
  }
}

// --- Registry rights and bookkeeping --------------------------------------------------

TEST_F(LookupsTest, FullRunCreatesMissingKeysFlushesEveryCloseAndLeavesNothingOpen) {
  windows.SetEnv("USERNAME", "carol");  // no profile entry yet

  RunStartup();

  // The profile look-up only reads: the machine's ProfileList gets no entry.
  EXPECT_FALSE(windows.KeyExists(kHkeyLocalMachine, std::string(reg::kProfileList) + "carol"));
  // The maker's keys are read for both switches, Force and the pilot.
  const struct {
    RegKey root;
    std::string key;
    int flushes;
  } keys[] = {{kHkeyCurrentUser, reg::kMakerKey, 2},
              {kHkeyLocalMachine, reg::kMakerKey, 2},
              {kHkeyCurrentUser, reg::kShellFolders, 1}};
  for (const auto& [root, key, flushes] : keys) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(windows.KeyExists(root, key));
    EXPECT_EQ(windows.Flushes(root, key), flushes);
  }
  EXPECT_FALSE(windows.KeyExists(kHkeyCurrentUser, reg::kPolicyKey));
  EXPECT_FALSE(windows.KeyExists(kHkeyLocalMachine, reg::kPolicyKey));
  EXPECT_FALSE(windows.KeyExists(kHkeyCurrentUser, reg::kUserShellFolders));
  EXPECT_EQ(windows.Calls(Op::RegFlush), windows.Calls(Op::RegClose));
  EXPECT_EQ(windows.OpenKeys(), 0);
  EXPECT_EQ(windows.OpenSearches(), 0);
  EXPECT_EQ(state().StartupRegistry, nullptr);
  EXPECT_EQ(settings().ProfilePath, "");
}

TEST_F(LookupsTest, StandardUserStillReadsTheMachinesValues) {
  windows.SetStandardUser(true);
  windows.SetString(kHkeyLocalMachine, reg::kMakerKey, reg::kForceValue, "0");
  GiveUserFolder({"Old.lnk"});

  RunStartup();

  EXPECT_EQ(settings().ProfilePath, kProfile);
  EXPECT_FALSE(settings().ForceExactSynchro());
  EXPECT_EQ(view.Status(3), Label3("alice", kWinDir, false));
  EXPECT_TRUE(windows.Exists(InUserFolder("Old.lnk")));
  EXPECT_EQ(windows.OpenKeys(), 0);
  EXPECT_TRUE(view.timer_enabled());
  EXPECT_GT(windows.Calls(Op::RegOpen), 0);
}

// Only a refusal of full access falls back to reading; any other failure of
// the open leaves no key open, and the default applies.
TEST_F(LookupsTest, OtherOpenFailuresDoNotFallBackToReading) {
  for (const DWord error : {win::kErrorFileNotFound, win::kErrorBadPathname}) {
    SCOPED_TRACE(error);
    Machine m;
    const std::string shell_folders = std::string("HKEY_CURRENT_USER\\") + reg::kShellFolders;
    m.windows.FailCall(Op::RegCreate, shell_folders, error);
    // Taken only if the look-up tried to read the key after all.
    m.windows.FailCall(Op::RegOpen, shell_folders, win::kErrorBadPathname);

    m.RunStartup();

    EXPECT_EQ(m.windows.UnusedFaults(), 1);
    EXPECT_EQ(m.settings().ProfilePath, kProfile);
    // Neither Shell Folders key gives it: the profile's Application Data.
    EXPECT_EQ(m.settings().AppDataDir, kAppData);
  }
}

TEST_F(LookupsTest, StandardUserCreatesNoMachineKey) {
  windows.SetStandardUser(true);
  windows.SetEnv("USERNAME", "dave");  // no profile entry
  windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, "");

  RunStartup();

  EXPECT_FALSE(windows.KeyExists(kHkeyLocalMachine, std::string(reg::kProfileList) + "dave"));
  EXPECT_FALSE(windows.KeyExists(kHkeyLocalMachine, reg::kMakerKey));
  EXPECT_TRUE(windows.KeyExists(kHkeyCurrentUser, reg::kMakerKey));
  EXPECT_TRUE(windows.KeyExists(kHkeyCurrentUser, reg::kUserShellFolders));
  EXPECT_EQ(settings().ProfilePath, "");
  EXPECT_TRUE(settings().ForceExactSynchro());
  EXPECT_EQ(settings().AppDataDir, "\\Application Data");
  EXPECT_EQ(windows.OpenKeys(), 0);
}

// Every Policies key a run reads (the switches' and the reference's, the
// keep list's, the retention's) is opened for reading only, never created:
// the machine's in the 64-bit view, where the 64-bit Group Policy client
// writes it, the user's without a view.
TEST(PolicyKeyViewTest, MachinesInTheSixtyFourBitViewUsersWithoutAndNoneCreated) {
  struct Opened {
    Op op;
    RegKey root;
    std::string key;
    DWord access;
  };
  class OpenRecordingModel : public WindowsModel {
   public:
    RegResult RegCreate(RegKey root, const std::string& sub_key, DWord access, RegKey* key,
                        DWord* disposition) override {
      opened.push_back({Op::RegCreate, root, sub_key, access});
      return WindowsModel::RegCreate(root, sub_key, access, key, disposition);
    }
    RegResult RegOpen(RegKey root, const std::string& sub_key, DWord access, RegKey* key) override {
      opened.push_back({Op::RegOpen, root, sub_key, access});
      return WindowsModel::RegOpen(root, sub_key, access, key);
    }
    std::vector<Opened> opened;
  } windows;
  FurnishTypicalMachine(windows);
  // Both keys and both keep lists exist but decide nothing, so that every
  // look-up reaches both roots.
  for (const RegKey root : {kHkeyLocalMachine, kHkeyCurrentUser}) {
    windows.SetString(root, reg::kPolicyKey, "Unrelated", "x");
    windows.SetString(root, reg::kKeepKey, "1", "Nothing*.none");
  }
  RecordingView view;
  StartupRun(windows, view).Run();

  const std::string policies = "Software\\Policies\\";
  std::vector<std::string> seen;
  for (const Opened& open : windows.opened) {
    if (open.key.compare(0, policies.size(), policies) != 0) continue;
    const bool machine = open.root == kHkeyLocalMachine;
    SCOPED_TRACE((machine ? "HKLM\\" : "HKCU\\") + open.key);
    seen.push_back((machine ? "HKLM\\" : "HKCU\\") + open.key);
    EXPECT_EQ(open.op, Op::RegOpen);
    EXPECT_EQ(open.access & ~win::kKeyWow6464Key, win::kKeyRead);
    EXPECT_EQ((open.access & win::kKeyWow6464Key) != 0, machine);
  }
  for (const std::string& key :
       {std::string("HKLM\\") + reg::kPolicyKey, std::string("HKCU\\") + reg::kPolicyKey,
        std::string("HKLM\\") + reg::kKeepKey, std::string("HKCU\\") + reg::kKeepKey}) {
    EXPECT_NE(std::find(seen.begin(), seen.end(), key), seen.end()) << key << " never read";
  }
}

}  // namespace
}  // namespace pinwell::testing
