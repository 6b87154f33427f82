// One run at a time for one user in one session: the lock a run holds while
// it works, and what a run that could not get it does.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TypicalMachine.h"
#include "sync/RunLock.h"

namespace pinwell::testing {
namespace {

TEST(RunLockTest, TheUsersLockIsHeldForTheLocksLifetime) {
  Machine m;
  {
    const RunLock lock(m.windows);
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
  const RunLock lock(m.windows);
  EXPECT_TRUE(lock.held());
}

// A second run whose wait ran out does nothing to any file: it says so, with
// a warning event, and its window stays.
TEST(RunLockTest, ARunThatGaveUpWaitingDoesNothing) {
  Machine m;
  m.GiveUserFolder({"Old.lnk"});
  m.windows.HoldLockForTest(RunLockName("alice"));
  const RunLock lock(m.windows, 1000);
  ASSERT_FALSE(lock.held());
  EXPECT_EQ(lock.error(), win::kWaitTimeout);
  m.run = std::make_unique<StartupRun>(m.windows, m.view);
  m.run->GiveUp(lock.error());

  EXPECT_EQ(m.view.log(), (std::vector<std::string>{
                              "",
                              "Problem while waiting 300 seconds for another Pinwell32 run to "
                              "end, nothing done. Error: 258"}));
  EXPECT_EQ(m.view.Status(1), kTitleLine);
  EXPECT_EQ(m.view.Status(3),
            "UserName=alice       Windows Directory=C:\\WINDOWS   Force Exact "
            "Synchro Enabled");
  ExpectNoFileChanges(m.windows, {Op::FindFirst});
  EXPECT_TRUE(m.windows.Exists(InUserFolder("Old.lnk")));
  EXPECT_FALSE(m.view.timer_enabled());
  ASSERT_EQ(m.windows.Events().size(), 1u);
  EXPECT_EQ(m.windows.Events()[0].type, EventType::kWarning);
  EXPECT_EQ(m.windows.HeldLocks(), 0);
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
    const RunLock lock(m.windows, 1000);
    m.run = std::make_unique<StartupRun>(m.windows, m.view);
    m.run->GiveUp(lock.error());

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
