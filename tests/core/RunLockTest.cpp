// One run at a time for one user in one session: the lock a run holds while
// it works, and what a run that could not get it does.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TypicalMachine.h"
#include "sync/RunLock.h"
#include "sync/Unicode.h"

namespace pinwell::testing {
namespace {

TEST(RunLockTest, TheUsersLockIsHeldForTheLocksLifetime) {
  Machine m;
  {
    const RunLock lock(m.windows, "alice");
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(m.windows.HeldLocks(), 1);
  }
  EXPECT_EQ(m.windows.HeldLocks(), 0);
  EXPECT_EQ(m.windows.Calls(Op::ReleaseLock), 1);
  EXPECT_EQ(RunLockName("alice"), "Local\\Pinwell32 alice");
}

TEST(RunLockTest, AnotherUsersRunDoesNotHoldThisOne) {
  Machine m;
  m.windows.HoldLockForTest(RunLockName("bob"));
  const RunLock lock(m.windows, "alice");
  EXPECT_TRUE(lock.held());
}

// Any user name gives a name that a lock can take: no backslash past the
// namespace, MAX_PATH characters at most; and two user names never one.
TEST(RunLockTest, AnyUserNameGivesALockNameOfItsOwn) {
  const std::string long_name(256, 'u');
  const struct {
    const char* name;
    std::string user;
    std::string lock;  // "" when only its form is checked
  } cases[] = {
      {"plain", "alice", "Local\\Pinwell32 alice"},
      {"a domain's form", "CORP\\alice", "Local\\Pinwell32 CORP%5Calice"},
      {"backslashes", "..\\..\\..", "Local\\Pinwell32 ..%5C..%5C.."},
      {"the escape itself", "a%5Cb", "Local\\Pinwell32 a%255Cb"},
      {"a digest's mark", "#1", "Local\\Pinwell32 %231"},
      {"none", "", "Local\\Pinwell32 "},
      {"outside any code page", "\xC5\x81\xC3\xB3\x64\xC5\xBA",
       "Local\\Pinwell32 \xC5\x81\xC3\xB3\x64\xC5\xBA"},
      {"at the most spelt out", std::string(kRunLockNameUnits, 'v'),
       "Local\\Pinwell32 " + std::string(kRunLockNameUnits, 'v')},
      {"one past it", std::string(kRunLockNameUnits + 1, 'v'), ""},
      {"256 characters", long_name, ""},
      {"256 backslashes", std::string(256, '\\'), ""},
  };
  std::set<std::string> names;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = RunLockName(c.user);
    if (!c.lock.empty()) {
      EXPECT_EQ(name, c.lock);
    }
    EXPECT_TRUE(names.insert(name).second) << "taken twice: " << name;
    EXPECT_EQ(name.find('\\', 6), std::string::npos) << name;
    EXPECT_LE(ToUtf16(name)->size(), 260u) << name;
    Machine m;
    const RunLock lock(m.windows, c.user);
    EXPECT_TRUE(lock.held()) << lock.error();
  }
  EXPECT_EQ(RunLockName(long_name).substr(0, 17), "Local\\Pinwell32 #");
  EXPECT_EQ(RunLockName(long_name), RunLockName(std::string(256, 'u')));
}

// A user name that could not be read names no lock: none is taken, under no
// name, so that no run takes a lock that the user's other runs do not; a
// name that is not set is the same "" for every run.
TEST(RunLockTest, AUserNameThatCouldNotBeReadTakesNoLock) {
  for (const DWord code : {6u, 32u, 53u, 1450u}) {
    SCOPED_TRACE(code);
    Machine m;
    m.windows.FailCall(Op::EnvironmentValue, "USERNAME", code);
    std::string user;
    const DWord read = ReadEnvironmentValue(m.windows, &user, "USERNAME");
    EXPECT_EQ(read, code);
    const RunLock lock(m.windows, user, read);
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(lock.unnamed());
    EXPECT_EQ(lock.error(), code);
    EXPECT_EQ(m.windows.Calls(Op::TakeLock), 0);
  }
  Machine m;
  m.windows.UnsetEnv("USERNAME");
  std::string user;
  const DWord read = ReadEnvironmentValue(m.windows, &user, "USERNAME");
  EXPECT_EQ(read, win::kErrorEnvVarNotFound);
  const RunLock lock(m.windows, user, read);
  EXPECT_TRUE(lock.held());
  EXPECT_FALSE(lock.unnamed());
}

// The read tells a value set to "" from one that could not be read, whatever
// code an earlier call left.
TEST(RunLockTest, AUserNameSetToNothingIsReadAsNothing) {
  Machine m;
  m.windows.SetEnv("USERNAME", "");
  m.windows.SetLastErrorForTest(53);
  std::string user = "untouched";
  EXPECT_EQ(ReadEnvironmentValue(m.windows, &user, "USERNAME"), 0u);
  EXPECT_EQ(user, "untouched");
}

// A run whose lock another run of the user's still held after the wait, or
// whose lock cannot be made or named, does nothing to any file: it says so,
// with a warning event, and its window stays. The lock is named from the
// user the run itself read, so a run whose read of USERNAME failed takes no
// lock of another name and overlaps no run of the user's.
TEST(RunLockTest, ARunWithoutItsLockDoesNothing) {
  const std::string nothing_done = ", nothing done. Error: ";
  const struct {
    const char* name;
    std::function<void(Machine&)> set_up;
    std::string line;
    bool user_read = true;  // the status line shows alice
  } cases[] = {
      {"the wait ran out", [](Machine& m) { m.windows.HoldLockForTest(RunLockName("alice")); },
       "Problem while waiting 300 seconds for another Pinwell32 run to end" + nothing_done + "258"},
      {"the lock cannot be made", [](Machine& m) { m.windows.FailCall(Op::TakeLock, 1, 5); },
       "Problem while taking this user's run lock" + nothing_done + "5"},
      {"USERNAME cannot be read, the user's other run holding the lock",
       [](Machine& m) {
         m.windows.HoldLockForTest(RunLockName("alice"));
         m.windows.FailCall(Op::EnvironmentValue, "USERNAME", 1450);
       },
       "Problem while reading USERNAME to name this user's run lock" + nothing_done + "1450",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.GiveUserFolder({"Old.lnk"});
    c.set_up(m);

    m.RunStartup();

    EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", c.line}));
    EXPECT_EQ(m.view.Status(1), kTitleLine);
    EXPECT_EQ(m.view.Status(3), std::string("UserName=") + (c.user_read ? "alice" : "") +
                                    "       Windows Directory=C:\\WINDOWS   Force Exact "
                                    "Synchro Enabled");
    ExpectNoFileChanges(m.windows, {Op::FindFirst});
    EXPECT_TRUE(m.windows.Exists(InUserFolder("Old.lnk")));
    EXPECT_FALSE(m.view.timer_enabled());
    ASSERT_EQ(m.windows.Events().size(), 1u);
    EXPECT_EQ(m.windows.Events()[0].type, EventType::kWarning);
    EXPECT_EQ(m.windows.Events()[0].strings.at(5), c.line);
    EXPECT_EQ(m.windows.HeldLocks(), 0);
    EXPECT_EQ(m.windows.UnusedFaults(), 0);
  }
}

// Any user name takes its lock and runs, a name a lock's name could not hold
// as it is included; the lock goes when the run ends.
TEST(RunLockTest, ARunOfAnyUserNameTakesItsLockAndWorks) {
  for (const std::string& user : {std::string("..\\..\\.."), std::string(256, 'u')}) {
    SCOPED_TRACE(user);
    Machine m;
    m.windows.SetEnv("USERNAME", user);
    m.GiveUserFolder({"Old.lnk"});

    m.RunStartup();

    EXPECT_EQ(m.windows.Calls(Op::TakeLock), 1);
    EXPECT_EQ(m.windows.HeldLocks(), 0);
    EXPECT_FALSE(m.windows.Exists(InUserFolder("Old.lnk")));
    ASSERT_EQ(m.windows.Events().size(), 1u);
    EXPECT_EQ(m.windows.Events()[0].type, EventType::kInformation);
    EXPECT_EQ(m.windows.Events()[0].strings.at(0), user);
  }
}

// The event of a run that gave up is the one its settings choose, as for a
// run stopped before its listing: the pilot's under the pilot, as the status
// line says, and the user folder the one a policy names.
TEST(RunLockTest, ARunThatGaveUpReportsAsItsSettingsSay) {
  const std::string apps = "C:\\Apps\\alice";
  const struct {
    const char* name;
    const char* pilot;  // PinwellPilot, or none
    const char* force;  // the switch, or none
    bool named;         // a user folder named by policy
    DWord id;
  } cases[] = {
      {"plain", nullptr, nullptr, false, kEventRunWithProblems},
      {"a user folder by policy", nullptr, nullptr, true, kEventRunWithProblems},
      {"under the pilot", "1", nullptr, false, kEventPilotRunWithProblems},
      {"under the pilot, a user folder by policy", "1", nullptr, true, kEventPilotRunWithProblems},
      {"the pilot with the switch off", "1", "0", false, kEventRunWithProblems},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    if (c.pilot) m.windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kPilotValue, c.pilot);
    if (c.force) m.SetUserSwitch(c.force);
    if (c.named)
      m.windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kUserFolderValue, apps);
    m.windows.HoldLockForTest(RunLockName("alice"));

    m.RunStartup();

    ASSERT_EQ(m.windows.Events().size(), 1u);
    const auto& event = m.windows.Events()[0];
    EXPECT_EQ(event.id, c.id);
    EXPECT_EQ(event.type, EventType::kWarning);
    EXPECT_EQ(event.strings.at(2), c.named ? apps : std::string(kUserFolder));
    EXPECT_EQ(event.strings.at(5), m.view.log().back());
    ExpectNoFileChanges(m.windows, {Op::FindFirst});
  }
}

}  // namespace
}  // namespace pinwell::testing
