// The plan (/plan): a run that says what it would do and changes nothing.
// Against machines of every kind the prune tells apart, it writes the lines
// that the pilot's run writes (its copies said, not made), names what a real
// run deletes, reports the pilot's event, and leaves every file, folder,
// current folder and registry key as it found them.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TypicalMachine.h"

namespace pinwell::testing {
namespace {

constexpr char kLocal[] = "C:\\Documents and Settings\\alice\\Local Settings\\Application Data";
const std::string kPruned = std::string(kLocal) + "\\Norvane\\Halvard\\Pruned";
constexpr char kPlanLine[] = "C:\\Pinwell32.exe /plan";

void PolicyNumber(Machine& m, const char* name, DWord value) {
  m.windows.SetDword(kHkeyLocalMachine, reg::kPolicyKey, name, value);
}
void Keep(Machine& m, const std::string& pattern) {
  m.windows.SetString(kHkeyLocalMachine, reg::kKeepKey, pattern, pattern);
}

// A returning user's folder: an outdated reference icon, extras of every
// mark, one the keep list names, a folder of Windows' own; the quarantine on
// for 30 days, with an old folder of the quarantine's past its retention.
void FurnishReturningUser(Machine& m) {
  m.GiveUserFolder({"Old.lnk", "Team Site.lnk"});
  m.windows.AddFile(InUserFolder("Mail.lnk"), "outdated mail");
  m.windows.AddFile(InUserFolder("Hidden.lnk"), "hidden", win::kAttrHidden | win::kAttrArchive);
  m.windows.AddFile(InUserFolder("ReadOnly.lnk"), "read-only", win::kAttrReadOnly);
  m.windows.AddFolder(InUserFolder("User Pinned\\TaskBar"));
  Keep(m, "Team *");
  m.windows.SetEnv("LOCALAPPDATA", kLocal);
  PolicyNumber(m, reg::kQuarantineDaysValue, 30);
  m.windows.AddFile(kPruned + "\\2026-10-01 080000\\Older.lnk", "pruned long ago");
}

// Every file and folder of drive C:, with its write time.
std::vector<std::string> Drive(const WindowsModel& windows) {
  std::vector<std::string> drive;
  for (const std::string& line : Tree(windows, "C:")) drive.push_back(line);
  std::function<void(const std::string&)> times = [&](const std::string& folder) {
    for (const auto& name : windows.List(folder)) {
      const std::string path = folder + "\\" + name;
      drive.push_back(path + " @" + std::to_string(windows.WriteTime(path)));
      if (windows.IsFolder(path)) times(path);
    }
  };
  times("C:");
  return drive;
}

// The machines the plan must read as a run: set-ups of the prune's rules.
struct PlanCase {
  const char* name;
  std::function<void(Machine&)> furnish;
};
const PlanCase kPlanCases[] = {
    {"a returning user, the quarantine on", FurnishReturningUser},
    {"the limit goes past",
     [](Machine& m) {
       FurnishReturningUser(m);
       PolicyNumber(m, reg::kMaxDeletionsValue, 2);
     }},
    {"the limit holds",
     [](Machine& m) {
       FurnishReturningUser(m);
       PolicyNumber(m, reg::kMaxDeletionsValue, 3);
     }},
    {"deleted for good",
     [](Machine& m) {
       m.GiveUserFolder({"Old.lnk", "Stale.url"});
     }},
    {"the switch off",
     [](Machine& m) {
       FurnishReturningUser(m);
       m.SetUserSwitch("0");
     }},
    {"the keep list unreadable",
     [](Machine& m) {
       FurnishReturningUser(m);
       m.windows.SetDword(kHkeyLocalMachine, reg::kKeepKey, "Bad", 1);
     }},
    {"the quarantine inside the user folder",
     [](Machine& m) {
       FurnishReturningUser(m);
       m.windows.SetEnv("LOCALAPPDATA", kUserFolder);
     }},
    {"no user folder yet", [](Machine&) {}},
    {"a file where the user folder goes",
     [](Machine& m) { m.windows.AddFile(kUserFolder, "a file in the way"); }},
    {"an empty reference",
     [](Machine& m) {
       FurnishReturningUser(m);
       // Another Windows folder, whose reference folder holds nothing.
       m.windows.SetEnv("windir", "C:\\WIN2");
       m.windows.AddFolder(std::string("C:\\WIN2\\Application Data") + kQuickLaunch);
     }},
    {"the user folder refused",
     [](Machine& m) {
       m.windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kUserFolderValue,
                           kReferenceFolder);
     }},
};

// The run log as the pilot's run would write it, its copies said instead.
std::vector<std::string> AsPlanned(const std::vector<std::string>& log) {
  std::vector<std::string> planned;
  constexpr std::string_view kCopying = "Copying ";
  constexpr std::string_view kTail = " from Reference folder to User folder";
  for (const std::string& line : log) {
    if (line.rfind(kCopying, 0) == 0 && line.size() > kCopying.size() + kTail.size()) {
      planned.push_back("Would copy " +
                        line.substr(kCopying.size(), line.size() - kCopying.size() - kTail.size()));
    } else {
      planned.push_back(line);
    }
  }
  return planned;
}

TEST(PlanTest, ChangesNothingAndWritesWhatThePilotsRunWrites) {
  for (const PlanCase& c : kPlanCases) {
    SCOPED_TRACE(c.name);
    Machine pilot;
    c.furnish(pilot);
    pilot.windows.SetString(kHkeyCurrentUser, reg::kPolicyKey, reg::kPilotValue, "1");
    pilot.windows.SetCommandLine("C:\\Pinwell32.exe /show");
    pilot.RunStartup();

    Machine plan;
    c.furnish(plan);
    plan.windows.SetCommandLine(kPlanLine);
    const auto drive = Drive(plan.windows);
    plan.RunStartup();

    EXPECT_EQ(Drive(plan.windows), drive);
    ExpectNoFileChanges(plan.windows, {Op::RegCreate, Op::RegFlush});
    EXPECT_EQ(plan.windows.OpenKeys(), 0);
    EXPECT_EQ(plan.windows.OpenSearches(), 0);
    EXPECT_EQ(plan.view.log(), AsPlanned(pilot.view.log()));
    EXPECT_FALSE(plan.view.timer_enabled()) << "a plan has its argument";
    // The pilot's event, its lists the pilot run's, nothing copied.
    ASSERT_EQ(plan.windows.Events().size(), 1u);
    const auto& event = plan.windows.Events().back();
    const auto& piloted = pilot.windows.Events().back();
    EXPECT_EQ(event.type, piloted.type);
    if (pilot.settings().ForceExactSynchro()) {
      EXPECT_EQ(event.id, piloted.id);
      EXPECT_EQ(std::vector<std::string>(event.strings.begin() + 5, event.strings.end()),
                std::vector<std::string>(piloted.strings.begin() + 5, piloted.strings.end()));
    } else {
      // The switch off: the pilot's event all the same, with nothing in its list.
      EXPECT_TRUE(event.id == kEventCleanPilotRun || event.id == kEventPilotRunWithProblems)
          << event.id;
    }
    EXPECT_EQ(event.strings.at(3), "0");
    EXPECT_EQ(event.strings.at(4), "0");
  }
}

// What a real run deletes, or moves, the plan names: no more, no less.
TEST(PlanTest, NamesWhatARealRunDeletes) {
  for (const PlanCase& c : kPlanCases) {
    SCOPED_TRACE(c.name);
    Machine run;
    c.furnish(run);
    run.RunStartup();
    std::vector<std::string> deleted;
    for (const std::string& line : run.view.log()) {
      if (line.rfind("Deleting " + std::string(kUserFolder) + "\\", 0) != 0) continue;
      deleted.push_back("Would delete " + line.substr(9, line.find(", moving it to ") - 9));
    }
    Machine plan;
    c.furnish(plan);
    plan.windows.SetCommandLine(kPlanLine);
    plan.RunStartup();
    std::vector<std::string> would;
    for (const std::string& line : plan.view.log()) {
      if (line.rfind("Would delete ", 0) == 0) would.push_back(line);
    }
    const bool held_back =
        std::any_of(plan.view.log().begin(), plan.view.log().end(), [](const std::string& line) {
          return line.rfind("Problem: the prune would delete", 0) == 0;
        });
    if (held_back) {
      EXPECT_TRUE(deleted.empty()) << "the limit holds a real run back too";
    } else {
      EXPECT_EQ(would, deleted);
    }
  }
}

TEST(PlanTest, ItsLinesForAReturningUser) {
  Machine m;
  FurnishReturningUser(m);
  m.windows.SetCommandLine("C:\\Pinwell32.exe /PLAN");
  m.RunStartup();
  std::vector<std::string> lines = Header();
  for (const auto& icon : kReferenceIcons) lines.push_back("Would copy " + icon);
  for (const char* name : {"Hidden.lnk", "Old.lnk", "ReadOnly.lnk"}) {
    lines.push_back("Would delete " + InUserFolder(name));
  }
  EXPECT_EQ(m.view.log(), lines);
  EXPECT_EQ(
      m.view.Status(3),
      "UserName=alice       Windows Directory=C:\\WINDOWS   Force Exact Synchro Enabled (plan)");
  const auto& event = m.windows.Events().back();
  EXPECT_EQ(event.id, kEventCleanPilotRun);
  EXPECT_EQ(event.strings.at(5), "Would delete " + InUserFolder("Hidden.lnk") +
                                     "\r\nWould delete " + InUserFolder("Old.lnk") +
                                     "\r\nWould delete " + InUserFolder("ReadOnly.lnk"));
  // The keys a run makes are not made.
  EXPECT_FALSE(m.windows.KeyExists(kHkeyCurrentUser, reg::kMakerKey));
  EXPECT_FALSE(m.windows.KeyExists(kHkeyLocalMachine, reg::kMakerKey));
}

// A plan that gave up waiting for another run reports the pilot's event, as
// a run under the pilot does.
TEST(PlanTest, GivesUpWaitingWithThePilotsEvent) {
  Machine m;
  FurnishReturningUser(m);
  m.windows.SetCommandLine(kPlanLine);
  m.windows.HoldLockForTest(RunLockName("alice"));
  m.run = std::make_unique<StartupRun>(m.windows, m.view);
  m.run->Run();
  ExpectNoFileChanges(m.windows, {Op::RegCreate, Op::RegFlush});
  ASSERT_EQ(m.windows.Events().size(), 1u);
  EXPECT_EQ(m.windows.Events().back().id, kEventPilotRunWithProblems);
  EXPECT_FALSE(m.view.timer_enabled());
}

}  // namespace
}  // namespace pinwell::testing
