// The paths a run may be given, and how it reaches them: a user folder that
// is no full path of its own, the command line read before the current folder
// moves, folders too long to be a current folder, names that the plain form
// would trim, and event strings longer than an event takes.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TypicalMachine.h"
#include "sync/RunEvent.h"

namespace pinwell::testing {
namespace {

TEST(PathFormsTest, FolderOfLengthIsThatLong) {
  for (const std::size_t length : {217u, 258u, 259u, 300u, 31800u, 32767u}) {
    const std::string path = FolderOfLength(length);
    EXPECT_EQ(path.size(), length);
    EXPECT_EQ(path.find("\\\\"), std::string::npos) << length;
    EXPECT_NE(path.back(), '\\') << length;
  }
}

void SetAppData(Machine& m, const std::string& value) {
  m.windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, value);
}

// A user folder on the current drive's root or on a drive's current folder
// would be a folder of whoever starts the run there: nothing is done to it.
TEST(PathFormsTest, UserFolderThatIsNotAFullPathOfItsOwnIsRefused) {
  const struct {
    const char* name;
    std::string app_data;
  } cases[] = {
      {"rooted on the current drive", "\\Application Data"},
      {"rooted with a slash", "/Profiles/alice/Application Data"},
      {"drive-relative", "C:Application Data"},
      {"another drive's current folder", "D:alice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    SetAppData(m, c.app_data);
    const std::string u = c.app_data + kQuickLaunch;

    m.RunStartup();

    const std::string line = "Problem with User folder " + u + ", not a full path, nothing done";
    EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", line}));
    ExpectNoFileChanges(m.windows, {Op::FindFirst, Op::GetAttributes, Op::FileIdentity});
    EXPECT_FALSE(m.windows.Exists("C:\\Application Data"));
    EXPECT_FALSE(m.windows.Exists("C:\\Profiles"));
    EXPECT_FALSE(m.view.timer_enabled());
    ASSERT_EQ(m.windows.Events().size(), 1u);
    EXPECT_EQ(m.windows.Events()[0].type, EventType::kWarning);
    EXPECT_EQ(m.windows.Events()[0].strings.at(5), line);
  }
}

// The same for a reference formed from a windir that is missing or not a full
// path: a Quick Launch folder that another user planted on the drive's root
// is neither copied from nor pruned against.
TEST(PathFormsTest, ReferenceFolderThatIsNotAFullPathOfItsOwnIsRefused) {
  const struct {
    const char* name;
    std::optional<std::string> windir;
  } cases[] = {
      {"no windir", std::nullopt},
      {"an empty windir", ""},
      {"rooted on the current drive", "\\WINDOWS"},
      {"drive-relative", "C:WINDOWS"},
  };
  const std::string planted = std::string("C:\\Application Data") + kQuickLaunch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    if (c.windir) {
      m.windows.SetEnv("windir", *c.windir);
    } else {
      m.windows.UnsetEnv("windir");
    }
    m.windows.AddFile(planted + "\\Planted.lnk", "another user's");
    m.GiveUserFolder({"Old.lnk"});
    const std::vector<std::string> user_before = Tree(m.windows, kUserFolder);
    const std::string r = c.windir.value_or("") + "\\Application Data" + kQuickLaunch;

    m.RunStartup();

    const std::string line =
        "Problem with Reference folder " + r + ", not a full path, nothing done";
    EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", line}));
    ExpectNoFileChanges(m.windows, {Op::FindFirst, Op::GetAttributes, Op::FileIdentity});
    EXPECT_EQ(Tree(m.windows, kUserFolder), user_before);
    EXPECT_FALSE(m.view.timer_enabled());
    ASSERT_EQ(m.windows.Events().size(), 1u);
    EXPECT_EQ(m.windows.Events()[0].type, EventType::kWarning);
    EXPECT_EQ(m.windows.Events()[0].strings.at(5), line);
  }
}

// A relative value without any root keeps the platform's error box.
TEST(PathFormsTest, RelativeUserFolderStillRaisesTheFolderCreationsError) {
  Machine m;
  SetAppData(m, "Application Data");

  EXPECT_EQ(m.RunExpectingError(), text::kCannotCreateDir);
  EXPECT_EQ(m.view.log(), (std::vector<std::string>{
                              "", "Creating folder Application Data" + std::string(kQuickLaunch)}));
}

// Wine writes a current folder over the process's command line: after the
// run has moved its current folder, the line holds arguments never given.
class CommandLineOverwritingModel final : public WindowsModel {
 public:
  bool ChangeDirectory(const std::string& path) override {
    const bool changed = WindowsModel::ChangeDirectory(path);
    if (changed) SetCommandLine("C:\\Pinwell32.exe " + path);
    return changed;
  }
};

TEST(PathFormsTest, ArgumentsAreReadBeforeTheCurrentFolderMoves) {
  CommandLineOverwritingModel windows;
  FurnishTypicalMachine(windows);
  RecordingView view;
  StartupRun run(windows, view);

  run.Run();

  EXPECT_EQ(view.log().size(), Header().size() + kReferenceIcons.size());
  EXPECT_GT(ArgumentCount(windows.CommandLine()), 0) << "the model did not write over the line";
  EXPECT_TRUE(view.timer_enabled());
  EXPECT_EQ(windows.Calls(Op::CommandLine), 2);  // the run's one reading, and the test's
}

// A folder longer than MAX_PATH - 2 cannot be the current folder: the run
// does not try it for the user folder, and judges the reference folder by its
// attributes, working on it when it is there.
TEST(PathFormsTest, FoldersTooLongForACurrentFolderAreWorkedOnInFull) {
  const std::size_t user_tail = std::string(kQuickLaunch).size();
  const std::size_t reference_tail = std::string("\\Application Data").size() + user_tail;
  const std::string long_windir = FolderOfLength(300 - reference_tail);
  const struct {
    const char* name;
    std::string windir;
    std::string app_data;
    bool reference_there;
    int changes;          // of the current folder
    std::string current;  // the current folder afterwards
  } cases[] = {
      {"reference of 300 characters", long_windir, kAppData, true, 1, kUserFolder},
      {"missing reference of 300 characters", long_windir, kAppData, false, 1, kUserFolder},
      {"user folder of 299 characters", kWinDir, FolderOfLength(258), true, 1, kReferenceFolder},
      {"user folder of 300 characters", kWinDir, FolderOfLength(300 - user_tail), true, 1,
       kReferenceFolder},
      {"user folder of 352 characters", kWinDir, FolderOfLength(352 - user_tail), true, 1,
       kReferenceFolder},
      {"user folder of 258 characters, the most that fits", kWinDir,
       FolderOfLength(258 - user_tail), true, 2, kReferenceFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.windows.SetEnv("windir", c.windir);
    SetAppData(m, c.app_data);
    const std::string r = c.windir + "\\Application Data" + kQuickLaunch;
    const std::string u = c.app_data + kQuickLaunch;
    if (c.reference_there && !m.windows.Exists(r)) {
      for (const auto& name : kReferenceIcons)
        m.windows.AddFile(r + "\\" + name, IconContent(name));
    }
    m.windows.AddFolder(u);
    m.windows.AddFile(u + "\\Old.lnk", "stale");

    m.RunStartup();

    EXPECT_EQ(m.windows.Calls(Op::ChangeDirectory), c.changes);
    EXPECT_EQ(m.windows.CurrentDirectory(), c.current);
    if (!c.reference_there) {
      EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", "No folder " + r}));
      EXPECT_FALSE(m.view.timer_enabled());
      continue;
    }
    std::vector<std::string> lines = Header(r, u);
    for (const auto& name : kReferenceIcons) lines.push_back(Copying(name));
    lines.push_back("Deleting " + u + "\\Old.lnk");
    EXPECT_EQ(m.view.log(), lines);
    EXPECT_EQ(m.windows.List(u), kReferenceIcons);
    EXPECT_TRUE(m.view.timer_enabled());
  }
}

// Names that the plain form would trim ("Readme.txt." into "Readme.txt") are
// copied, tested and pruned as themselves.
TEST(PathFormsTest, NamesEndingInADotOrASpaceAreWorkedOnAsThemselves) {
  Machine m;
  const std::string long_form = "\\\\?\\";
  m.windows.AddFile(long_form + InReference("Readme.txt."), "read me");
  m.windows.AddFile(long_form + InReference("Only.txt "), "only");
  m.GiveUserFolder();
  m.windows.AddFile(InUserFolder("Readme.txt"), "a name of its own");
  m.windows.AddFile(long_form + InUserFolder("Stale.lnk."), "stale");
  m.windows.AddFile(long_form + InUserFolder("Stale.lnk "), "stale");
  m.windows.AddFile(long_form + InUserFolder("Only.txt "), "outdated", win::kAttrReadOnly);

  m.RunStartup();

  std::vector<std::string> lines = Header();
  for (const auto& name : m.windows.List(kReferenceFolder)) lines.push_back(Copying(name));
  for (const char* name : {"Readme.txt", "Stale.lnk ", "Stale.lnk."}) {
    lines.push_back("Deleting " + InUserFolder(name));
  }
  EXPECT_EQ(m.view.log(), lines);
  std::vector<std::string> expected = m.windows.List(kReferenceFolder);
  EXPECT_EQ(m.windows.List(kUserFolder), expected);
  EXPECT_EQ(m.windows.Content(long_form + InUserFolder("Readme.txt.")), "read me");
  EXPECT_EQ(m.windows.Content(long_form + InUserFolder("Only.txt ")), "only");
  EXPECT_EQ(m.windows.Content(long_form + InReference("Only.txt ")), "only");
  EXPECT_TRUE(m.view.timer_enabled());
  ASSERT_EQ(m.windows.Events().size(), 1u);
  EXPECT_EQ(m.windows.Events()[0].type, EventType::kInformation);
}

// An application-data value as long as a path can be: the event is still
// taken, the folder's text cut with a mark.
TEST(PathFormsTest, EventOfAnOverlongUserFolderIsTakenWithTheCutMarked) {
  for (const std::size_t length : {31800u, 32767u}) {
    SCOPED_TRACE(length);
    Machine m;
    SetAppData(m, FolderOfLength(length));
    const std::string u = FolderOfLength(length) + kQuickLaunch;

    m.RunStartup();

    ASSERT_EQ(m.windows.Events().size(), 1u);
    const auto& strings = m.windows.Events()[0].strings;
    EXPECT_EQ(strings.at(0), "alice");
    EXPECT_EQ(strings.at(1), kReferenceFolder);
    const std::string& folder = strings.at(2);
    EXPECT_TRUE(folder ==
                u.substr(0, kMaxInsertionUnits - std::string(kCutMark).size()) + kCutMark);
    for (const std::string& text : strings) EXPECT_LE(Utf16Units(text), kMaxInsertionUnits);
  }
}

// The same for the run's quarantine folder, below a LOCALAPPDATA that long.
TEST(PathFormsTest, EventOfAnOverlongQuarantineFolderIsTakenWithTheCutMarked) {
  Machine m;
  const std::string local = FolderOfLength(31800);
  m.windows.SetEnv("LOCALAPPDATA", local);
  m.windows.SetDword(kHkeyLocalMachine, reg::kPolicyKey, reg::kQuarantineDaysValue, 30);
  m.GiveUserFolder({"Old.lnk"});

  m.RunStartup();

  const std::string quarantine = local + "\\Norvane\\Halvard\\Pruned\\2026-12-20 183012";
  ASSERT_EQ(m.windows.Content(quarantine + "\\Old.lnk"), "user's own Old.lnk");
  ASSERT_EQ(m.windows.Events().size(), 1u);
  const auto& strings = m.windows.Events()[0].strings;
  EXPECT_TRUE(QuarantineString(m.windows.Events()[0]) ==
              quarantine.substr(0, kMaxInsertionUnits - std::string(kCutMark).size()) + kCutMark);
  for (const std::string& text : strings) EXPECT_LE(Utf16Units(text), kMaxInsertionUnits);
}

TEST(PathFormsTest, LimitedCutsAtAWholeCharacterAndMarksIt) {
  const std::string smiley = "\xF0\x9F\x98\x80";  // two units
  const std::size_t room = kMaxInsertionUnits - std::string(kCutMark).size();
  std::string odd_units;  // a character of two units would end one past the room
  for (std::size_t i = 0; i + 1 < room; ++i) odd_units += 'x';
  odd_units += smiley;
  const struct {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"short", "alice", "alice"},
      {"at the limit", std::string(kMaxInsertionUnits, 'a'), std::string(kMaxInsertionUnits, 'a')},
      {"one over", std::string(kMaxInsertionUnits + 1, 'a'), std::string(room, 'a') + kCutMark},
      {"a character of two units at the cut", odd_units + std::string(20, 't'),
       std::string(room - 1, 'x') + kCutMark},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Limited(c.text) == c.expected) << c.name;
    EXPECT_LE(Utf16Units(Limited(c.text)), kMaxInsertionUnits) << c.name;
  }
}

}  // namespace
}  // namespace pinwell::testing
