// The run's one event in the Application log, on a model machine: which event
// each way of ending gives, what its insertion strings carry, the size limit
// of the listed problem lines, and a report that fails.
#include <functional>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TypicalMachine.h"
#include "sync/RunEvent.h"

namespace pinwell {

void PrintTo(const Event& event, std::ostream* out) {
  *out << "{type " << static_cast<int>(event.type) << ", id " << event.id;
  for (const std::string& text : event.strings) *out << ", \"" << text << "\"";
  *out << "}";
}

namespace testing {
namespace {

// A reference entry that counts as a file.
FindEntry ReferenceFile() {
  FindEntry entry;
  entry.name = "a.lnk";
  return entry;
}
const FindEntry kReferenceFile = ReferenceFile();

std::vector<Event> Written(const WindowsModel& windows) {
  std::vector<Event> events;
  for (const auto& written : windows.Events()) {
    events.push_back({written.type, written.id, written.strings});
  }
  return events;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += (joined.empty() ? "" : "\r\n") + line;
  return joined;
}

// The run's tail: the lines of the entries deleted (by name), none left out,
// the reference entries listed, no quarantine folder, the release and no entry
// up to date.
void AppendTail(const std::vector<std::string>& deleted, int reference_entries,
                std::vector<std::string>* strings) {
  std::vector<std::string> lines;
  for (const std::string& name : deleted) lines.push_back("Deleting " + InUserFolder(name));
  strings->push_back(Joined(lines));
  strings->push_back("0");
  strings->push_back(std::to_string(reference_entries));
  strings->push_back("");
  strings->push_back(kRelease);
  strings->push_back("0");
}

Event Clean(const std::string& reference, int copied, const std::vector<std::string>& deleted,
            int reference_entries = 3) {
  Event event{
      EventType::kInformation,
      kEventCleanRun,
      {"alice", reference, kUserFolder, std::to_string(copied), std::to_string(deleted.size())}};
  AppendTail(deleted, reference_entries, &event.strings);
  return event;
}

Event WithProblems(const std::string& reference, int copied,
                   const std::vector<std::string>& deleted,
                   const std::vector<std::string>& problems, int reference_entries = 3) {
  Event event{EventType::kWarning,
              kEventRunWithProblems,
              {"alice", reference, kUserFolder, std::to_string(copied),
               std::to_string(deleted.size()), Joined(problems), "0"}};
  AppendTail(deleted, reference_entries, &event.strings);
  return event;
}

// A run whose reference listing gave no entry: the empty reference's own
// event, its strings in the places of a run with problems.
Event EmptyReference(const std::string& reference, int copied,
                     const std::vector<std::string>& deleted,
                     const std::vector<std::string>& problems) {
  Event event = WithProblems(reference, copied, deleted, problems, 0);
  event.id = kEventEmptyReferenceRun;
  return event;
}

// A Windows directory without the reference folder, and one with an empty one.
constexpr char kNoReferenceWinDir[] = "C:\\WINNT4";
const std::string kNoReference =
    std::string(kNoReferenceWinDir) + "\\Application Data" + kQuickLaunch;
constexpr char kBareWinDir[] = "C:\\WINNT";
const std::string kBare = std::string(kBareWinDir) + "\\Application Data" + kQuickLaunch;

TEST(RunEventTest, EachWayOfEndingGivesItsEvent) {
  const std::string user = kUserFolder;
  const std::string user_switch =
      std::string("HKEY_CURRENT_USER\\") + reg::kMakerKey + "\\" + reg::kForceValue;
  // clang-format off
  const struct {
    const char* name;
    std::function<void(Machine&)> set_up;
    Event event;
  } cases[] = {
      {"clean, copies and deletions counted and listed",
       [](Machine& m) { m.GiveUserFolder({"Old.lnk", "Zed.lnk"}); },
       Clean(kReferenceFolder, 3, {"Old.lnk", "Zed.lnk"})},
      {"first run", [](Machine&) {}, Clean(kReferenceFolder, 3, {})},
      {"switch off, extras kept",
       [](Machine& m) { m.GiveUserFolder({"Old.lnk"}); m.SetUserSwitch("0"); },
       Clean(kReferenceFolder, 3, {})},
      {"a folder in the user folder is no candidate",
       [](Machine& m) { m.windows.AddFile(InUserFolder("Sub\\inner.lnk"), "inner"); },
       Clean(kReferenceFolder, 3, {})},
      // Its "Deleting" line is no deleted entry; its "Cannot delete" line is a problem.
      {"a deletion that failed",
       [](Machine& m) {
         m.GiveUserFolder({"Old.lnk", "Zed.lnk"});
         m.windows.FailCall(Op::RemoveFile, InUserFolder("Old.lnk"), win::kErrorSharingViolation);
       },
       WithProblems(kReferenceFolder, 3, {"Zed.lnk"},
                    {"Cannot delete " + InUserFolder("Old.lnk") + ". Error: 32"})},
      {"a copy that failed",
       [](Machine& m) {
         m.GiveUserFolder({"Old.lnk"});
         m.windows.HoldOpen(InReference("Mail.lnk"), false, false);
       },
       WithProblems(kReferenceFolder, 2, {"Old.lnk"},
                    {CopyProblem(InReference("Mail.lnk"), InUserFolder("Mail.lnk"),
                                 win::kErrorSharingViolation)})},
      // An empty reference prunes everything: its own warning whatever the
      // switch, with no problem line of its own. A run that did not get to
      // list the reference is a run with problems: an offline logon is no
      // empty reference.
      {"empty reference folder, switch on",
       [](Machine& m) { m.windows.SetEnv("windir", kBareWinDir); m.windows.AddFolder(kBare);
                        m.GiveUserFolder({"Old.lnk"}); },
       EmptyReference(kBare, 0, {"Old.lnk"}, {})},
      {"empty reference folder, switch off",
       [](Machine& m) { m.windows.SetEnv("windir", kBareWinDir); m.windows.AddFolder(kBare);
                        m.GiveUserFolder({"Old.lnk"}); m.SetUserSwitch("0"); },
       EmptyReference(kBare, 0, {}, {})},
      {"reference listing without a first entry",
       [](Machine& m) {
         m.GiveUserFolder({"Old.lnk"});
         m.windows.FailCall(Op::FindFirst, InReference("*.*"), win::kErrorNoMoreFiles);
       },
       EmptyReference(kReferenceFolder, 0, {"Old.lnk"}, {})},
      {"reference folder missing",
       [](Machine& m) { m.windows.SetEnv("windir", kNoReferenceWinDir); },
       WithProblems(kNoReference, 0, {}, {"No folder " + kNoReference}, 0)},
      {"undeletable blocking file, reference folder missing",
       [](Machine& m) {
         m.windows.SetEnv("windir", kNoReferenceWinDir);
         m.windows.AddFile(kUserFolder, "in the way", win::kAttrReadOnly);
       },
       WithProblems(kNoReference, 0, {}, {"Cannot delete " + user, "No folder " + kNoReference},
                    0)},
      // Its "Cannot delete" line went with the clearing of the log.
      {"undeletable blocking file, reference folder found",
       [](Machine& m) { m.windows.AddFile(kUserFolder, "in the way", win::kAttrReadOnly); },
       WithProblems(kReferenceFolder, 0, {},
                    {CopyProblem(InReference("Browser.lnk"), InUserFolder("Browser.lnk"), 3),
                     CopyProblem(InReference("Mail.lnk"), InUserFolder("Mail.lnk"), 3),
                     CopyProblem(InReference("Show Desktop.scf"),
                                 InUserFolder("Show Desktop.scf"), 3),
                     "Problem while listing User folder. Error: 267"})},
      {"unreadable switch",
       [&](Machine& m) {
         m.GiveUserFolder({"Old.lnk"});
         m.windows.FailCall(Op::RegQuery, user_switch, 5);
       },
       WithProblems(kReferenceFolder, 3, {},
                    {"Problem while reading PinwellForce, User folder left unpruned. Error: 5"})},
      {"user folder unresolvable",
       [](Machine& m) { m.windows.FailCall(Op::FullPathName, kUserFolder, 5); },
       WithProblems(kReferenceFolder, 0, {}, {"Problem while resolving " + user + ". Error: 5"},
                    0)},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    c.set_up(m);

    m.RunStartup();

    EXPECT_EQ(Written(m.windows), std::vector<Event>{c.event});
  }
}

TEST(RunEventTest, FoldersInsideEachOtherAreAProblem) {
  Machine m;
  const std::string app_data = "C:\\WINDOWS\\Application Data";
  m.windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, app_data);
  const std::string u = app_data + kQuickLaunch;

  m.RunStartup();

  ASSERT_EQ(m.windows.Events().size(), 1u);
  const auto& event = m.windows.Events().front();
  EXPECT_EQ(event.type, EventType::kWarning);
  // Stopped before listing the reference: a run with problems, not an empty reference.
  EXPECT_EQ(event.id, kEventRunWithProblems);
  EXPECT_EQ(event.strings, (std::vector<std::string>{"alice", kReferenceFolder, u, "0", "0",
                                                     "Problem with User folder " + u +
                                                         ", same as or inside Reference folder " +
                                                         kReferenceFolder + ", nothing done",
                                                     "0", "", "0", "0", "", kRelease, "0"}));
}

// An error stops the run before its end: the window's error box has the event.
TEST(RunEventTest, RunStoppedByAnErrorReportsNothing) {
  for (const bool timer : {false, true}) {
    SCOPED_TRACE(timer ? "no timer left" : "switch of the wrong type");
    Machine m;
    if (timer) {
      m.view.SetNoTimerLeft();
    } else {
      m.windows.SetDword(kHkeyCurrentUser, reg::kMakerKey, reg::kForceValue, 1);
    }

    m.RunExpectingError();

    EXPECT_TRUE(m.windows.Events().empty());
  }
}

// Every event names the release that ran: a run's right after its quarantine
// folder, whichever way the run ended, and the error box's after its text.
TEST(RunEventTest, EveryEventCarriesTheRelease) {
  EXPECT_TRUE(std::regex_match(kRelease, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << kRelease;
  const struct {
    const char* name;
    bool pilot;
    bool problem;
    int reference_entries;
    DWord id;
    std::size_t strings;
  } cases[] = {
      {"clean", false, false, 2, kEventCleanRun, 11},
      {"with problems", false, true, 2, kEventRunWithProblems, 13},
      {"clean, pilot", true, false, 2, kEventCleanPilotRun, 13},
      {"with problems, pilot", true, true, 2, kEventPilotRunWithProblems, 15},
      {"empty reference", false, false, 0, kEventEmptyReferenceRun, 13},
      {"empty reference, pilot", true, false, 0, kEventEmptyReferencePilotRun, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingView view;
    RunRecord record(view);
    if (c.problem) record.AppendLog("Problem: the test's");
    for (int i = 0; i < c.reference_entries; ++i) record.CountReferenceEntry(kReferenceFile);
    record.ReferenceListed();
    record.SetQuarantineFolder("C:\\Q\\run");

    const Event event = record.RunEvent("alice", "C:\\R", "C:\\U", c.pilot);

    EXPECT_EQ(event.id, c.id);
    ASSERT_EQ(event.strings.size(), c.strings);
    EXPECT_EQ(QuarantineString(event), "C:\\Q\\run");
    EXPECT_EQ(ReleaseString(event), kRelease);
  }
  EXPECT_EQ(ErrorBoxEvent("Box text."),
            (Event{EventType::kError, kEventErrorBox, {"Box text.", kRelease}}));
}

// The entries up to date are counted apart from those copied, in the last
// string, whichever event the run ends with.
TEST(RunEventTest, EntriesUpToDateAreTheLastString) {
  for (const bool pilot : {false, true}) {
    for (const bool problem : {false, true}) {
      RecordingView view;
      RunRecord record(view);
      record.ReferenceListed();
      for (int i = 0; i < 3; ++i) record.CountReferenceEntry(kReferenceFile);
      record.CountCopy();
      record.CountUpToDate();
      record.CountUpToDate();
      if (problem) record.AppendLog("Problem while copying a to b Error: 5");
      const Event event = record.RunEvent("alice", kReferenceFolder, kUserFolder, pilot);
      SCOPED_TRACE(event.id);
      EXPECT_EQ(event.type, problem ? EventType::kWarning : EventType::kInformation);
      EXPECT_EQ(event.strings.at(3), "1") << "copied";
      EXPECT_EQ(event.strings.back(), "2") << "up to date";
      EXPECT_EQ(event.strings.at(event.strings.size() - 2), kRelease);
      EXPECT_EQ(event.strings.at(event.strings.size() - 4), "3") << "listed";
    }
  }
}

// The window's copier writes its lines through the run's view, as
// TForm1::VVCopyFile does, and tells whether the copy was made.
TEST(RunEventTest, CopierWritingThroughTheRunsViewHasItsLinesListed) {
  Machine m;
  m.windows.HoldOpen(InReference("Mail.lnk"), false, false);
  m.run = std::make_unique<StartupRun>(m.windows, m.view);

  m.run->Run([&](const std::string& source, const std::string& destination) {
    return CopyWithRetry(m.windows, m.run->view(), source, destination);
  });

  const std::string problem =
      CopyProblem(InReference("Mail.lnk"), InUserFolder("Mail.lnk"), win::kErrorSharingViolation);
  EXPECT_EQ(m.view.log().back(), Copying("Show Desktop.scf"));
  EXPECT_EQ(Written(m.windows),
            std::vector<Event>{WithProblems(kReferenceFolder, 2, {}, {problem})});
}

// The run log's lines that begin with prefix, as the event must list them
// at strings[at], with the count of those left out at strings[at + 1]: whole
// lines up to what one insertion string holds, the next one not fitting.
void ExpectListedUpToTheLimit(const std::vector<std::string>& log, const std::string& prefix,
                              const std::vector<std::string>& strings, std::size_t at) {
  std::vector<std::string> lines;
  for (const std::string& line : log) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  ASSERT_LT(at + 1, strings.size());
  const std::string& listed = strings[at];
  const std::size_t left_out = std::stoul(strings[at + 1]);
  ASSERT_GT(left_out, 0u);
  ASSERT_LT(left_out, lines.size());
  const std::size_t count = lines.size() - left_out;
  EXPECT_EQ(listed, Joined(std::vector<std::string>(lines.begin(), lines.begin() + count)));
  EXPECT_LE(listed.size(), kMaxInsertionUnits);
  EXPECT_GT(listed.size() + 2 + lines[count].size(), kMaxInsertionUnits)
      << "the next line would have fitted";
}

// Hundreds of copies that fail: the event lists whole lines up to what one
// insertion string holds and counts the rest.
TEST(RunEventTest, ProblemLinesBeyondTheLimitAreCounted) {
  Machine m;
  m.windows.AddFile(kUserFolder, "in the way", win::kAttrReadOnly);
  for (int i = 0; i < 400; ++i) {
    m.windows.AddFile(InReference("Shortcut number " + std::to_string(1000 + i) + ".lnk"), "x");
  }

  m.RunStartup();

  std::size_t problems = 0;
  for (const std::string& line : m.view.log()) problems += line.rfind("Problem while ", 0) == 0;
  ASSERT_EQ(problems, 3u + 400u + 1u);  // every copy, then the user listing
  ASSERT_EQ(m.windows.Events().size(), 1u);
  const auto& event = m.windows.Events().front();
  ASSERT_EQ(event.strings.size(), 13u);
  ExpectListedUpToTheLimit(m.view.log(), "Problem while ", event.strings, 5);
}

// Hundreds of extras deleted: the clean run's event lists them as it lists
// problem lines, the count of the rest after them.
TEST(RunEventTest, DeletedEntriesBeyondTheLimitAreCounted) {
  Machine m;
  m.GiveUserFolder();
  for (int i = 0; i < 400; ++i) {
    m.windows.AddFile(InUserFolder("Extra number " + std::to_string(1000 + i) + ".lnk"), "x");
  }

  m.RunStartup();

  ASSERT_EQ(m.windows.Events().size(), 1u);
  const auto& event = m.windows.Events().front();
  EXPECT_EQ(event.id, kEventCleanRun);
  ASSERT_EQ(event.strings.size(), 11u);
  EXPECT_EQ(event.strings[4], "400");
  ExpectListedUpToTheLimit(m.view.log(), "Deleting ", event.strings, 5);
  EXPECT_EQ(event.strings[7], "3");
}

// A prune that PinwellMaxDeletions held back has an event of its own, which
// a query selects by id; its problem lines lead with the limit's line, so
// that a plan of hundreds of entries cannot cut it off; the pilot's own
// under the pilot.
TEST(RunEventTest, APruneHeldBackByItsLimitHasItsOwnEventLedByTheLimitsLine) {
  const std::string limit =
      "Problem: the prune would delete 400 entries, more than PinwellMaxDeletions (10), User "
      "folder left unpruned";
  for (const bool pilot : {false, true}) {
    SCOPED_TRACE(pilot ? "pilot" : "no pilot");
    Machine m;
    m.GiveUserFolder();
    for (int i = 0; i < 400; ++i) {
      m.windows.AddFile(InUserFolder("Extra number " + std::to_string(1000 + i) + ".lnk"), "x");
    }
    m.windows.SetDword(kHkeyLocalMachine, reg::kPolicyKey, reg::kMaxDeletionsValue, 10);
    if (pilot) m.windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kPilotValue, "1");

    m.RunStartup();

    ASSERT_EQ(m.view.log().back(), limit);
    ASSERT_EQ(m.windows.Events().size(), 1u);
    const auto& event = m.windows.Events().front();
    EXPECT_EQ(event.type, EventType::kWarning);
    EXPECT_EQ(event.id, pilot ? kEventPruneHeldBackPilotRun : kEventPruneHeldBackRun);
    ASSERT_EQ(event.strings.size(), pilot ? 15u : 13u);
    // Under the pilot the lines held back are the pilot's own list; outside
    // it they follow the limit's line, up to what the string holds.
    if (pilot) {
      EXPECT_EQ(event.strings[5], limit);
      EXPECT_NE(event.strings[8], "0");
    } else {
      EXPECT_EQ(event.strings[5].substr(0, limit.size() + 2), limit + "\r\n");
      EXPECT_NE(event.strings[6], "0");
      EXPECT_EQ(event.strings[5].find("Would delete " + InUserFolder("Extra number 1000.lnk")),
                limit.size() + 2);
    }
  }
}

TEST(RunEventTest, ReportThatFailsChangesNothing) {
  Machine plain;
  plain.GiveUserFolder({"Old.lnk"});
  plain.RunStartup();
  Machine failing;
  failing.GiveUserFolder({"Old.lnk"});
  failing.windows.FailCall(Op::WriteEvent, 1, win::kErrorAccessDenied);

  failing.RunStartup();

  EXPECT_EQ(failing.windows.Calls(Op::WriteEvent), 1);
  EXPECT_TRUE(failing.windows.Events().empty());
  EXPECT_EQ(failing.view.log(), plain.view.log());
  for (int line = 1; line <= 4; ++line) {
    EXPECT_EQ(failing.view.Status(line), plain.view.Status(line)) << "Label" << line;
  }
  EXPECT_TRUE(failing.view.timer_enabled());
  EXPECT_EQ(failing.windows.List(kUserFolder), plain.windows.List(kUserFolder));
}

// --- The parts ----------------------------------------------------------------------------

TEST(RunEventTest, ListedLinesAreKnownByTheirBeginning) {
  constexpr std::optional<Listed> kProblem = Listed::kProblem;
  const struct {
    const char* line;
    std::optional<Listed> kind;
  } cases[] = {
      {"Problem while copying C:\\R\\a to C:\\U\\a Error: 5", kProblem},
      {"Problem with User folder C:\\U, it holds Reference folder C:\\U\\R, nothing done",
       kProblem},
      {"Cannot delete C:\\U", kProblem},
      {"Cannot delete C:\\U\\a.lnk. Error: 5", kProblem},
      {"No folder C:\\R", kProblem},
      {"Would delete C:\\U\\a.lnk", Listed::kWouldDelete},
      {"Deleting C:\\U\\a.lnk", Listed::kDeleted},
      {"No Reference Quick Launch Icons", std::nullopt},
      {"Copying Problem while x.lnk from Reference folder to User folder", std::nullopt},
      {"Deleting C:\\U\\No folder x", Listed::kDeleted},
      {"deleting C:\\U\\a.lnk", std::nullopt},
      {"Creating folder C:\\U", std::nullopt},
      {"problem while copying, in lower case", std::nullopt},
      {"Problem while", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ListedKind(c.line), c.kind) << c.line;
}

// The limit counts UTF-16 units: "é" is two bytes and one unit, "😀" four bytes
// and two units; each CR LF between lines counts two.
TEST(RunEventTest, ListedLinesStopAtTheFirstThatDoesNotFit) {
  const std::string e_acute = "\xC3\xA9";
  const std::string smiley = "\xF0\x9F\x98\x80";
  auto line = [](std::size_t units, const std::string& unit = "x") {
    std::string text;
    for (std::size_t i = 0; i < units; ++i) text += unit;
    return text;
  };
  const std::size_t half = (kMaxInsertionUnits - 2) / 2;  // two lines fill it exactly
  // clang-format off
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::size_t listed;
  } cases[] = {
      {"none", {}, 0},
      {"one line at the limit", {line(kMaxInsertionUnits)}, 1},
      {"one line over it", {line(kMaxInsertionUnits + 1), "short"}, 0},
      {"two lines and their line break at the limit",
       {line(half), line(kMaxInsertionUnits - 2 - half)}, 2},
      {"one unit more", {line(half), line(kMaxInsertionUnits - 1 - half)}, 1},
      {"a shorter line after one that does not fit", {"a", line(kMaxInsertionUnits), "b"}, 1},
      {"two-byte characters, one unit each", {line(kMaxInsertionUnits, e_acute)}, 1},
      {"four-byte characters, two units each", {line(kMaxInsertionUnits / 2 + 1, smiley)}, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LineList list = ListLines(c.lines);
    std::string expected;
    for (std::size_t i = 0; i < c.listed; ++i) expected += (i == 0 ? "" : "\r\n") + c.lines[i];
    EXPECT_EQ(list.text, expected);
    EXPECT_EQ(list.left_out, c.lines.size() - c.listed);
  }
}

}  // namespace
}  // namespace testing
}  // namespace pinwell
