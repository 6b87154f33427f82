// What the command line asks for: a run, its plan, or a restore; the
// arguments as the count cuts them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sync/CommandLine.h"

namespace pinwell {
namespace {

TEST(CommandArguments, CutAsTheCountCutsThem) {
  const struct {
    const char* line;
    std::vector<std::string> arguments;
  } cases[] = {
      {"C:\\Pinwell32.exe", {}},
      {"\"C:\\Program Files\\Pinwell32.exe\" /plan", {"/plan"}},
      {"C:\\Pinwell32.exe  a\tb", {"a", "b"}},
      {"C:\\Pinwell32.exe \"/restore:2026-12-20 183012\"", {"/restore:2026-12-20 183012"}},
      {"C:\\Pinwell32.exe /restore:\"2026-12-20 183012 (2)\"", {"/restore:2026-12-20 183012 (2)"}},
      {"C:\\Pinwell32.exe \"\" /plan", {"/plan"}},
      {"C:\\Pinwell32.exe \" \"", {" "}},
      {"C:\\Pinwell32.exe x \" y", {"x", " y"}},
      {"C:\\Pinwell32.exe x \" ", {"x", " "}},
      {"C:\\Pinwell32.exe x \"", {"x"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommandArguments(c.line), c.arguments) << c.line;
    EXPECT_EQ(ArgumentCount(c.line), static_cast<int>(c.arguments.size())) << c.line;
  }
}

TEST(RunMode, OneArgumentAsksForThePlanOrARestore) {
  const struct {
    const char* line;
    RunKind kind;
    bool named;
    const char* folder;
  } cases[] = {
      {"C:\\Pinwell32.exe /plan", RunKind::kPlan, false, ""},
      {"C:\\Pinwell32.exe /PLAN", RunKind::kPlan, false, ""},
      {"C:\\Pinwell32.exe \"/Plan\"", RunKind::kPlan, false, ""},
      {"C:\\Pinwell32.exe /restore", RunKind::kRestore, false, ""},
      {"C:\\Pinwell32.exe /ReStOrE", RunKind::kRestore, false, ""},
      {"C:\\Pinwell32.exe  /restore  ", RunKind::kRestore, false, ""},
      {"C:\\Pinwell32.exe \"/restore:2026-12-20 183012\"", RunKind::kRestore, true,
       "2026-12-20 183012"},
      {"C:\\Pinwell32.exe /RESTORE:2026-12-20_183012", RunKind::kRestore, true,
       "2026-12-20_183012"},
      // A name is the restore's to judge: an empty or foreign one is refused
      // there, never taken for a run that prunes.
      {"C:\\Pinwell32.exe /restore:", RunKind::kRestore, true, ""},
      {"C:\\Pinwell32.exe /restore:..\\..\\x", RunKind::kRestore, true, "..\\..\\x"},
      // Typed without its quotes, a name is still one name, not a run.
      {"C:\\Pinwell32.exe /restore:2026-12-20 183012", RunKind::kRestore, true,
       "2026-12-20 183012"},
      {"C:\\Pinwell32.exe /restore:2026-12-20  183012   (2)", RunKind::kRestore, true,
       "2026-12-20 183012 (2)"},
      {"C:\\Pinwell32.exe /restore: 2026-12-20", RunKind::kRestore, true, " 2026-12-20"},
      // The first argument decides: a space typed for the colon is still the
      // restore of that folder, and a plan followed by anything a plan.
      {"C:\\Pinwell32.exe /restore 2026-12-19 080000", RunKind::kRestore, true,
       "2026-12-19 080000"},
      {"C:\\Pinwell32.exe /Restore x", RunKind::kRestore, true, "x"},
      {"C:\\Pinwell32.exe /plan /restore", RunKind::kPlan, false, ""},
      {"C:\\Pinwell32.exe /PLAN /x", RunKind::kPlan, false, ""},
  };
  for (const auto& c : cases) {
    const RunMode mode = ReadRunMode(c.line);
    EXPECT_EQ(mode.kind, c.kind) << c.line;
    EXPECT_EQ(mode.named, c.named) << c.line;
    EXPECT_EQ(mode.folder, c.folder) << c.line;
  }
}

TEST(RunMode, AnyOtherCommandLineIsARun) {
  for (const char* line : {"C:\\Pinwell32.exe", "C:\\Pinwell32.exe /show", "C:\\Pinwell32.exe plan",
                           "C:\\Pinwell32.exe -plan", "C:\\Pinwell32.exe /plans",
                           "C:\\Pinwell32.exe /restored", "C:\\Pinwell32.exe /restore-x",
                           "C:\\Pinwell32.exe /show /plan", "C:\\Pinwell32.exe x /restore",
                           "C:\\Pinwell32.exe \"/plan \"", "C:\\Pinwell32.exe /pl\xC3\xA0n",
                           // Only ASCII letters fold: a long s (U+017F, which
                           // upper-cases to S) is no letter of the switch, nor
                           // is a zero-width space after it.
                           "C:\\Pinwell32.exe /re\xC5\xBFtore",
                           "C:\\Pinwell32.exe /plan\xE2\x80\x8B", "C:\\Pinwell32.exe \"\""}) {
    const RunMode mode = ReadRunMode(line);
    EXPECT_EQ(mode.kind, RunKind::kRun) << line;
    EXPECT_FALSE(mode.named) << line;
  }
}

}  // namespace
}  // namespace pinwell
