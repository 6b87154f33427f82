// The pilot of Force Exact Synchro (PinwellPilot): the prune pass lists and
// checks every user entry as it would, and says what it would delete instead
// of deleting it.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TypicalMachine.h"
#include "sync/RunEvent.h"

namespace pinwell::testing {
namespace {

const std::string kForceLabel = "   Force Exact Synchro Enabled";

std::string Label3(bool force, bool pilot) {
  return std::string("UserName=alice       Windows Directory=") + kWinDir +
         (force ? kForceLabel + (pilot ? " (pilot)" : "") : "");
}

// The user's extras: a plain one, a read-only and hidden one, and a file where
// the reference has a folder (no counterpart either).
void GiveExtras(Machine& m) {
  m.GiveUserFolder({"Old.lnk"});
  m.windows.AddFile(InUserFolder("Marked.lnk"), "marked", win::kAttrReadOnly | win::kAttrHidden);
  m.windows.AddFolder(InReference("Tools"));
  m.windows.AddFile(InUserFolder("Tools"), "a file");
}
const std::vector<std::string> kExtras = {"Marked.lnk", "Old.lnk", "Tools"};

TEST(PilotTest, PilotFromEachOfTheFourKeysInTheirOrder) {
  using V = std::optional<std::string>;
  // clang-format off
  const struct {
    const char* name;
    V machine_policy, user_policy, user, machine;
    bool pilot;
  } cases[] = {
      {"none anywhere: off", {}, {}, {}, {}, false},
      {"machine policy", "1", {}, {}, {}, true},
      {"user policy", {}, "1", {}, {}, true},
      {"user's key", {}, {}, "1", {}, true},
      {"machine's key", {}, {}, {}, "1", true},
      {"machine policy 0 over all the rest", "0", "1", "1", "1", false},
      {"user policy 0 over the preferences", {}, "0", "1", "1", false},
      {"user's 0 over the machine's", {}, {}, "0", "1", false},
      {"any other text is off", {}, "yes", {}, {}, false},
      {"1 with a blank is off", {}, {}, "1 ", {}, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    GiveExtras(m);
    const auto set = [&](RegKey root, const char* key, const V& value) {
      if (value) m.windows.SetString(root, key, reg::kPilotValue, *value);
    };
    set(kHkeyLocalMachine, reg::kPolicyKey, c.machine_policy);
    set(kHkeyCurrentUser, reg::kPolicyKey, c.user_policy);
    set(kHkeyCurrentUser, reg::kMakerKey, c.user);
    set(kHkeyLocalMachine, reg::kMakerKey, c.machine);

    m.RunStartup();

    EXPECT_EQ(m.settings().Pilot(), c.pilot);
    EXPECT_EQ(m.view.Status(3), Label3(true, c.pilot));
    std::vector<std::string> expected = Header();
    for (const auto& name : kReferenceIcons) expected.push_back(Copying(name));
    expected.push_back(Copying("Tools"));
    expected.push_back(CopyProblem(InReference("Tools"), InUserFolder("Tools"), 5));
    for (const auto& name : kExtras) {
      expected.push_back((c.pilot ? "Would delete " : "Deleting ") + InUserFolder(name));
    }
    EXPECT_EQ(m.view.log(), expected);
    EXPECT_EQ(m.windows.Exists(InUserFolder("Old.lnk")), c.pilot);
  }
}

// Under the pilot the user folder is left exactly as it was: no entry gone,
// no mark reset; the copies are made as ever.
TEST(PilotTest, PilotDeletesNothingAndResetsNoMark) {
  Machine m;
  GiveExtras(m);
  m.windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kPilotValue, "1");

  m.RunStartup();

  EXPECT_EQ(m.windows.Calls(Op::RemoveFile), 0);
  EXPECT_EQ(m.windows.AttributesOf(InUserFolder("Marked.lnk")),
            win::kAttrReadOnly | win::kAttrHidden);
  EXPECT_EQ(m.windows.Content(InUserFolder("Marked.lnk")), "marked");
  EXPECT_EQ(m.windows.Content(InUserFolder("Tools")), "a file");
  EXPECT_EQ(m.windows.Content(InUserFolder("Mail.lnk")), IconContent("Mail.lnk"));
  EXPECT_TRUE(m.view.timer_enabled());
}

// The pilot matters only when the prune would run: with Force Exact Synchro
// off it says nothing and the label has no suffix.
TEST(PilotTest, ForceOffWithThePilotOnSaysNothing) {
  Machine m;
  GiveExtras(m);
  m.SetUserSwitch("0");
  m.windows.SetString(kHkeyCurrentUser, reg::kPolicyKey, reg::kPilotValue, "1");

  m.RunStartup();

  EXPECT_EQ(m.view.Status(3), Label3(false, true));
  for (const auto& line : m.view.log()) {
    EXPECT_EQ(line.rfind("Would delete ", 0), std::string::npos) << line;
    EXPECT_EQ(line.rfind("Deleting ", 0), std::string::npos) << line;
  }
  EXPECT_TRUE(m.windows.Exists(InUserFolder("Old.lnk")));
}

// A pilot that cannot be read counts as on, with one line; one of the wrong
// type stops the run with the box that names it.
TEST(PilotTest, UnreadablePilotIsOnAndWrongTypeStopsTheRun) {
  const std::string pilot_value =
      std::string("HKEY_CURRENT_USER\\") + reg::kMakerKey + "\\" + reg::kPilotValue;
  for (const DWord code : {DWord{5}, DWord{1450}}) {
    SCOPED_TRACE(code);
    Machine m;
    GiveExtras(m);
    m.windows.FailCall(Op::RegQuery, pilot_value, code);

    m.RunStartup();

    EXPECT_EQ(m.windows.UnusedFaults(), 0);
    EXPECT_TRUE(m.settings().Pilot());
    EXPECT_EQ(m.view.Status(3), Label3(true, true));
    EXPECT_TRUE(m.windows.Exists(InUserFolder("Old.lnk")));
    EXPECT_EQ(
        m.view.log().back(),
        "Problem while reading PinwellPilot, pilot taken as on. Error: " + std::to_string(code));
  }
  Machine m;
  GiveExtras(m);
  m.windows.SetDword(kHkeyLocalMachine, reg::kPolicyKey, reg::kPilotValue, 1);
  EXPECT_EQ(m.RunExpectingError(),
            "Type de donn\xC3\xA9"
            "es incorrect pour 'PinwellPilot'");
  EXPECT_EQ(m.view.Status(3), Label3(false, false));
  EXPECT_TRUE(m.windows.Exists(InUserFolder("Old.lnk")));
  EXPECT_FALSE(m.view.timer_enabled());
}

// The run's event answers the pilot's question for the fleet: what the prune
// would have deleted, listed as problem lines are, beside them.
TEST(PilotTest, EventListsWhatWouldBeDeleted) {
  const std::string would = [] {
    std::string lines;
    for (const auto& name : kExtras) {
      lines += (lines.empty() ? "" : "\r\n") + ("Would delete " + InUserFolder(name));
    }
    return lines;
  }();
  const std::string copy_problem = CopyProblem(InReference("Tools"), InUserFolder("Tools"), 5);
  {
    Machine m;
    GiveExtras(m);
    m.windows.SetString(kHkeyCurrentUser, reg::kPolicyKey, reg::kPilotValue, "1");
    m.RunStartup();
    ASSERT_EQ(m.windows.Events().size(), 1u);
    const auto& event = m.windows.Events().front();
    EXPECT_EQ(event.type, EventType::kWarning);
    EXPECT_EQ(event.id, kEventPilotRunWithProblems);
    EXPECT_EQ(event.strings,
              (std::vector<std::string>{"alice", kReferenceFolder, kUserFolder, "3", "0",
                                        copy_problem, "0", would, "0", "", "0", "4", ""}));
  }
  {
    // No problem, nothing that would go: the clean pilot event, its list empty.
    Machine m;
    m.GiveUserFolder();
    m.windows.SetString(kHkeyCurrentUser, reg::kMakerKey, reg::kPilotValue, "1");
    m.RunStartup();
    ASSERT_EQ(m.windows.Events().size(), 1u);
    const auto& event = m.windows.Events().front();
    EXPECT_EQ(event.type, EventType::kInformation);
    EXPECT_EQ(event.id, kEventCleanPilotRun);
    EXPECT_EQ(event.strings, (std::vector<std::string>{"alice", kReferenceFolder, kUserFolder, "3",
                                                       "0", "", "0", "", "0", "3", ""}));
  }
  {
    // With Force off the pilot stands in for nothing: the plain run event.
    Machine m;
    GiveExtras(m);
    m.SetUserSwitch("0");
    m.windows.SetString(kHkeyCurrentUser, reg::kPolicyKey, reg::kPilotValue, "1");
    m.RunStartup();
    ASSERT_EQ(m.windows.Events().size(), 1u);
    EXPECT_EQ(m.windows.Events().front().id, kEventRunWithProblems);
    EXPECT_EQ(m.windows.Events().front().strings.size(), 11u);
  }
  {
    // An empty reference: the pilot's own warning of it, with no problem
    // line, what would go, and no entry in the reference folder, its strings
    // in the places of the pilot's run with problems.
    Machine m;
    const std::string bare = std::string("C:\\WINNT\\Application Data") + kQuickLaunch;
    m.windows.SetEnv("windir", "C:\\WINNT");
    m.windows.AddFolder(bare);
    m.GiveUserFolder({"Old.lnk"});
    m.windows.SetString(kHkeyCurrentUser, reg::kMakerKey, reg::kPilotValue, "1");
    m.RunStartup();
    ASSERT_EQ(m.windows.Events().size(), 1u);
    const auto& event = m.windows.Events().front();
    EXPECT_EQ(event.type, EventType::kWarning);
    EXPECT_EQ(event.id, kEventEmptyReferencePilotRun);
    EXPECT_EQ(event.strings,
              (std::vector<std::string>{"alice", bare, kUserFolder, "0", "0", "", "0",
                                        "Would delete " + InUserFolder("Old.lnk"), "0", "", "0",
                                        "0", ""}));
  }
}

}  // namespace
}  // namespace pinwell::testing
