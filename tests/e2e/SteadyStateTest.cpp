// The copy that leaves unchanged entries as they are (PinwellSkipUnchanged),
// on the real program under Wine: a second run over an exact folder writes
// only "up to date" lines, changes no file (not even its change time, where
// Wine shows a rewrite of the same bytes and time), and its event says so; a
// shortcut the user edited is copied again. And a reference entry named as
// the short name Wine gives a user's own entry is never copied through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "EventLogTest.h"
#include "sync/Lookups.h"
#include "sync/RunEvent.h"
#include "win32/Wide.h"

namespace pinwell::e2e {
namespace {

const std::vector<std::string> kIcons = {"Browser.lnk", "Mail.lnk", "Show Desktop.scf"};

// A file's last-write and change times, as the file system keeps them.
struct Times {
  LONGLONG written = 0;
  LONGLONG changed = 0;
  friend bool operator==(const Times&, const Times&) = default;
};

Times TimesOf(const std::string& path) {
  const win32::UniqueFile file(::CreateFileW(win32::WideText(path).c_str(), FILE_READ_ATTRIBUTES,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, 0, nullptr));
  FILE_BASIC_INFO info{};
  if (!file || !::GetFileInformationByHandleEx(file.get(), FileBasicInfo, &info, sizeof info)) {
    ADD_FAILURE() << "cannot read the times of " << path;
    return {};
  }
  return {info.LastWriteTime.QuadPart, info.ChangeTime.QuadPart};
}

class SteadyStateTest : public EventLogTest {
 protected:
  void SetUp() override {
    EventLogTest::SetUp();
    skip_.SetDword(1);
  }

  // One run to its end, its window closing by itself.
  void RunToEnd() {
    Process process = Start({});
    ASSERT_TRUE(process.WaitForExit(kStartTimeout + kExitTimeout)) << "the window did not close";
    EXPECT_EQ(process.ExitCode(), 0u);
  }
  // One run whose window stays open: its run log, then Close.
  std::vector<std::string> RunLog() {
    Process process = Start({"x"});
    HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
    EXPECT_NE(form, nullptr) << "no window shown";
    if (form == nullptr) return {};
    const std::vector<std::string> log = Lines(TextOf(::GetDlgItem(form, kMemoId)));
    Click(::GetDlgItem(form, kCloseId));
    EXPECT_TRUE(process.WaitForExit(kExitTimeout)) << "Close did not end the process";
    return log;
  }
  std::map<std::string, Times> UserTimes() const {
    std::map<std::string, Times> times;
    for (const std::string& name : ListFolder(layout_.user)) {
      times[name] = TimesOf(layout_.user + "\\" + name);
    }
    return times;
  }
  // The run log's lines after its four header lines, in order.
  static std::vector<std::string> Body(const std::vector<std::string>& log) {
    return log.size() < 4 ? log : std::vector<std::string>(log.begin() + 4, log.end());
  }

  KeyCleanup user_keys_{HKEY_CURRENT_USER, reg::kPolicyKey};
  SavedRegistryValue skip_{HKEY_CURRENT_USER, reg::kPolicyKey, reg::kSkipUnchangedValue};
};

TEST_F(SteadyStateTest, ASecondRunOverAnExactFolderChangesNothing) {
  RunToEnd();
  ASSERT_EQ(ListFolder(layout_.user), kIcons) << "the first run made the folder exact";
  const std::map<std::string, Times> before = UserTimes();
  ::Sleep(1100);  // a rewrite now would show in the times
  DebugOutput output;

  const std::vector<std::string> log = RunLog();

  std::vector<std::string> lines = Body(log);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"Browser.lnk is up to date in User folder",
                                             "Mail.lnk is up to date in User folder",
                                             "Show Desktop.scf is up to date in User folder"}));
  EXPECT_EQ(UserTimes(), before) << "a file was written again";
  EXPECT_EQ(output.EventIds(), std::vector<DWORD>{kEventCleanRun});
  std::vector<std::string> expected = RunStrings(0, 0);
  expected.insert(expected.end(), {"", "0", "3", "", kRelease, "3"});
  EXPECT_EQ(output.Strings(), Strings("trace", expected));
}

TEST_F(SteadyStateTest, AShortcutTheUserEditedIsCopiedAgain) {
  RunToEnd();
  WriteFile(layout_.user + "\\Mail.lnk", "edited by the user");
  DebugOutput output;

  const std::vector<std::string> log = RunLog();

  std::vector<std::string> lines = Body(log);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines,
            (std::vector<std::string>{"Browser.lnk is up to date in User folder",
                                      "Copying Mail.lnk from Reference folder to User folder",
                                      "Show Desktop.scf is up to date in User folder"}));
  EXPECT_EQ(ReadFile(layout_.user + "\\Mail.lnk").value_or("<missing>"), "shortcut Mail.lnk");
  EXPECT_EQ(TimesOf(layout_.user + "\\Mail.lnk").written,
            TimesOf(layout_.reference + "\\Mail.lnk").written);
  std::vector<std::string> expected = RunStrings(1, 0);
  expected.insert(expected.end(), {"", "0", "3", "", kRelease, "2"});
  EXPECT_EQ(output.Strings(), Strings("trace", expected));
}

// Wine lists a short name of its own for every long name: a reference entry
// named as the short name of the user's own entry is refused with a line,
// and the user's entry is kept whole, by the prune too.
TEST_F(SteadyStateTest, NoCopyThroughTheShortNameOfAUsersEntry) {
  skip_.Remove();
  const std::string own = layout_.user + "\\Long User Name.lnk";
  WriteFile(own, "the user's own bytes");
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(win32::WideText(own).c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  ::FindClose(search);
  const std::string alias = win32::ShownText(found.cAlternateFileName);
  if (alias.empty()) GTEST_SKIP() << "no short name listed";
  WriteFile(layout_.reference + "\\" + alias, "the reference's");
  DebugOutput output;

  const std::vector<std::string> log = RunLog();

  const std::string problem =
      "Problem with " + alias + ", the short name of " + own + ", not copied";
  EXPECT_EQ(std::count(log.begin(), log.end(), problem), 1) << problem;
  EXPECT_EQ(ReadFile(own).value_or("<missing>"), "the user's own bytes");
  const std::vector<std::string> names = ListFolder(layout_.user);
  EXPECT_TRUE(std::find(names.begin(), names.end(), "Long User Name.lnk") != names.end());
  EXPECT_EQ(output.EventIds(), std::vector<DWORD>{kEventRunWithProblems});
  const std::vector<Written> strings = output.Strings();
  ASSERT_GE(strings.size(), 7u);
  EXPECT_EQ(strings[5].text, win32::WideText(problem));
}

}  // namespace
}  // namespace pinwell::e2e
