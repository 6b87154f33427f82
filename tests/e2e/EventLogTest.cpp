// Pinwell32's events in the Application log, under Wine (DebugOutput.h), and
// the executable's message table, which gives the events their texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "EventLogTest.h"
#include "sync/RunEvent.h"
#include "win32/Wide.h"

namespace pinwell::e2e {
namespace {

using std::chrono::seconds;

// The text of another process's window as it is, in UTF-16.
std::wstring WideTextOf(HWND window) {
  wchar_t text[1024] = {};
  DWORD_PTR copied = 0;
  ::SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 5000, &copied);
  return text;
}

// Under Wine, as an unprivileged user: sets the Linux mode of a folder with
// chmod, which Wine starts as it would a Windows program, with no handle to
// wait on; a marker beside the folder says when it is done. A folder of mode
// 555 refuses deletions in it, as a deny-delete entry does on Windows, while
// its files' attributes can still be set.
bool SetLinuxMode(const std::string& folder, const char* mode) {
  const std::optional<std::string> unix_folder = win32test::LinuxName(folder);
  if (!unix_folder) return false;
  const std::string marker = folder + ".mode-set";
  const std::string script = std::string("chmod ") + mode + " '" + *unix_folder + "' && : > '" +
                             *unix_folder + ".mode-set'";
  std::wstring command = L"sh -c \"" + win32::WideText(script) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &started)) {
    return false;
  }
  if (started.hThread != nullptr) ::CloseHandle(started.hThread);
  if (started.hProcess != nullptr) ::CloseHandle(started.hProcess);
  const auto deadline = std::chrono::steady_clock::now() + seconds(30);
  while (::GetFileAttributesW(win32::WideText(marker).c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ::Sleep(50);
  }
  return ::DeleteFileW(win32::WideText(marker).c_str()) != 0;
}

DWORD AttributesOf(const std::string& path) {
  return ::GetFileAttributesW(win32::WideText(path).c_str());
}

TEST_F(EventLogTest, CleanRunWritesOneInformationEvent) {
  DebugOutput output;

  Process process = Start({});
  ASSERT_TRUE(process.WaitForExit(kStartTimeout + kExitTimeout)) << "the window did not close";
  EXPECT_EQ(process.ExitCode(), 0u);

  // The two extras deleted, named in the event.
  std::vector<Written> strings = output.Strings();
  ASSERT_EQ(strings.size(), 11u);
  const std::wstring deleted = strings[5].text;
  strings[5].text.clear();
  std::vector<std::string> expected = RunStrings(3, 2);
  expected.insert(expected.end(), {"", "0", "3", "", kRelease, "0"});
  EXPECT_EQ(strings, Strings("trace", expected));
  EXPECT_EQ(output.EventIds(), std::vector<DWORD>{kEventCleanRun});
  EXPECT_EQ(LinesOf(deleted), (std::multiset<std::wstring>{
                                  win32::WideText("Deleting " + layout_.user + "\\Old.lnk"),
                                  win32::WideText("Deleting " + layout_.user + "\\Zed.lnk")}));
}

// A reference folder that holds nothing: the empty reference's own event,
// which a collection selects by its id alone, its strings in the places of a
// run with problems, its count of reference entries 0.
TEST_F(EventLogTest, EmptyReferenceFolderHasAnEventOfItsOwn) {
  RemoveTree(layout_.reference);
  MakeFolders(layout_.reference);
  RemoveTree(layout_.user);
  MakeFolders(layout_.user);
  DebugOutput output;

  Process process = Start({});
  ASSERT_TRUE(process.WaitForExit(kStartTimeout + kExitTimeout)) << "the window did not close";
  EXPECT_EQ(process.ExitCode(), 0u);

  EXPECT_EQ(output.EventIds(), std::vector<DWORD>{kEventEmptyReferenceRun});
  std::vector<std::string> expected = RunStrings(0, 0);
  expected.insert(expected.end(), {"", "0", "", "0", "0", "", kRelease, "0"});
  EXPECT_EQ(output.Strings(), Strings("warn", expected));
}

// Windows 7 and later keep the taskbar's pins in the hidden folder User Pinned
// of the user folder: with Force Exact Synchro on it keeps its mark and its
// pins, and the event names only the files deleted.
TEST_F(EventLogTest, UserPinnedKeepsItsHiddenMarkAndItsPins) {
  const std::string pinned = layout_.user + "\\User Pinned";
  MakeFolders(pinned + "\\StartMenu");
  MakeFolders(pinned + "\\ImplicitAppShortcuts");
  MakeFolders(pinned + "\\TaskBar");
  WriteFile(pinned + "\\TaskBar\\File Explorer.lnk", "pin: explorer");
  WriteFile(pinned + "\\TaskBar\\Mail.lnk", "pin: mail", FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(::SetFileAttributesW(win32::WideText(pinned).c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_NE(AttributesOf(pinned) & FILE_ATTRIBUTE_HIDDEN, 0u) << "Wine keeps no hidden mark here";
  DebugOutput output;

  Process process = Start({});
  ASSERT_TRUE(process.WaitForExit(kStartTimeout + kExitTimeout)) << "the window did not close";

  EXPECT_EQ(AttributesOf(pinned),
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(ReadFile(pinned + "\\TaskBar\\File Explorer.lnk").value_or("<missing>"),
            "pin: explorer");
  EXPECT_EQ(ReadFile(pinned + "\\TaskBar\\Mail.lnk").value_or("<missing>"), "pin: mail");
  EXPECT_NE(AttributesOf(pinned + "\\TaskBar\\Mail.lnk") & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_TRUE(IsFolder(pinned + "\\StartMenu"));
  EXPECT_TRUE(IsFolder(pinned + "\\ImplicitAppShortcuts"));
  const std::vector<Written> strings = output.Strings();
  ASSERT_EQ(strings.size(), 11u);
  EXPECT_EQ(strings[0].level, "trace") << "an information event";
  EXPECT_EQ(
      LinesOf(strings[5].text),
      (std::multiset<std::wstring>{win32::WideText("Deleting " + layout_.user + "\\Old.lnk"),
                                   win32::WideText("Deleting " + layout_.user + "\\Zed.lnk")}));
}

// A read-only extra in a user folder that refuses deletions (Linux mode 555):
// it stays, read-only, with its "Cannot delete" line, and the event is a
// warning that names it.
TEST_F(EventLogTest, ExtraThatCannotBeDeletedStaysAsItWasAndIsAProblem) {
  if (std::getenv("PINWELL_WINE_AS_ROOT") != nullptr) {
    GTEST_SKIP() << "as root Wine deletes whatever the folder's mode";
  }
  for (const char* name : {"Old.lnk", "Zed.lnk"}) {
    ASSERT_TRUE(::DeleteFileW(win32::WideText(layout_.user + "\\" + name).c_str())) << name;
  }
  // The reference files are there already, so that the copies only replace.
  for (const char* name : {"Browser.lnk", "Mail.lnk", "Show Desktop.scf"}) {
    WriteFile(layout_.user + "\\" + name, "an older copy");
  }
  const std::string locked = layout_.user + "\\Locked.lnk";
  WriteFile(locked, "user's own", FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(SetLinuxMode(layout_.user, "555")) << "chmod under Wine";
  struct Writable {
    std::string folder;
    ~Writable() { EXPECT_TRUE(SetLinuxMode(folder, "755")); }
  } writable{layout_.user};
  DebugOutput output;

  Process process = Start({"x"});
  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window shown";
  const std::vector<std::string> log = Lines(TextOf(::GetDlgItem(form, kMemoId)));
  Click(::GetDlgItem(form, kCloseId));
  ASSERT_TRUE(process.WaitForExit(kExitTimeout)) << "Close did not end the process";

  const std::string cannot = "Cannot delete " + locked + ". Error: 5";
  const std::vector<std::string> tail(log.end() - std::min<std::size_t>(2, log.size()), log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Deleting " + locked, cannot}));
  EXPECT_EQ(ReadFile(locked).value_or("<missing>"), "user's own");
  EXPECT_EQ(AttributesOf(locked) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY),
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  std::vector<std::string> expected = RunStrings(3, 0);
  expected.insert(expected.end(), {cannot, "0", "", "0", "3", "", kRelease, "0"});
  EXPECT_EQ(output.Strings(), Strings("warn", expected));
}

// A folder in the reference folder cannot be copied: one problem line, which
// the event carries as the run log shows it.
TEST_F(EventLogTest, RunWithProblemsWritesOneWarningWithItsProblemLines) {
  MakeFolders(layout_.reference + "\\T");
  DebugOutput output;

  Process process = Start({"x"});
  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window shown";
  std::vector<std::string> problems;
  for (const std::string& line : Lines(TextOf(::GetDlgItem(form, kMemoId)))) {
    if (line.rfind("Problem ", 0) == 0) problems.push_back(line);
  }
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems.front().rfind("Problem while copying " + layout_.reference + "\\T to ", 0), 0u)
      << problems.front();
  Click(::GetDlgItem(form, kCloseId));
  ASSERT_TRUE(process.WaitForExit(kExitTimeout)) << "Close did not end the process";

  std::vector<Written> strings = output.Strings();
  ASSERT_EQ(strings.size(), 13u);
  const std::wstring deleted = strings[7].text;
  strings[7].text.clear();
  std::vector<std::string> expected = RunStrings(3, 2);
  expected.insert(expected.end(), {problems.front(), "0", "", "0", "4", "", kRelease, "0"});
  EXPECT_EQ(strings, Strings("warn", expected));
  EXPECT_EQ(LinesOf(deleted), (std::multiset<std::wstring>{
                                  win32::WideText("Deleting " + layout_.user + "\\Old.lnk"),
                                  win32::WideText("Deleting " + layout_.user + "\\Zed.lnk")}));
}

// The switch stored as a number: the error event carries the error box's
// text, and is written before the box is shown; the run writes no event of
// its own.
TEST_F(EventLogTest, ErrorBoxWritesOneErrorEventBeforeTheBoxShows) {
  registry_.user_force.SetDword(1);
  DebugOutput output;

  Process process = Start({});
  HWND box = WaitForWindow(process, "#32770", kStartTimeout);
  ASSERT_NE(box, nullptr) << "no error box";
  const std::wstring box_text = WideTextOf(::GetDlgItem(box, 0xFFFF));
  EXPECT_EQ(box_text, L"Type de donn\u00e9es incorrect pour 'PinwellForce'");
  const std::vector<Written> expected = {{"err", box_text}, {"err", win32::WideText(kRelease)}};
  EXPECT_EQ(output.Strings(), expected) << "while the box is shown";

  Click(::GetDlgItem(box, IDOK));
  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window after the error box";
  PostClose(form);
  ASSERT_TRUE(process.WaitForExit(kExitTimeout)) << "closing the window did not end the process";
  EXPECT_EQ(process.ExitCode(), 0u);
  EXPECT_EQ(output.Strings(), expected) << "once the process has ended";
}

// The executable's English message for each event takes every insertion
// string that the event carries.
TEST(MessageTableTest, EachEventsMessageTakesItsStrings) {
  const std::string exe = ExecutableUnderTest();
  ASSERT_FALSE(exe.empty()) << "PINWELL32_EXE must name the executable under test";
  HMODULE module =
      ::LoadLibraryExW(win32::WideText(exe).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr) << exe;
  const struct {
    DWORD id;
    int strings;
  } cases[] = {{kEventCleanRun, 11},
               {kEventRunWithProblems, 13},
               {kEventErrorBox, 2},
               {kEventCleanPilotRun, 13},
               {kEventPilotRunWithProblems, 15},
               {kEventEmptyReferenceRun, 13},
               {kEventEmptyReferencePilotRun, 15},
               {kEventPruneHeldBackRun, 13},
               {kEventPruneHeldBackPilotRun, 15},
               {kEventCleanRestore, 12},
               {kEventRestoreWithProblems, 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE("event " + std::to_string(c.id));
    std::vector<std::wstring> texts;
    for (int i = 1; i <= c.strings; ++i) texts.push_back(L"<" + std::to_wstring(i) + L">");
    std::vector<DWORD_PTR> arguments;
    for (const std::wstring& text : texts)
      arguments.push_back(reinterpret_cast<DWORD_PTR>(text.c_str()));
    wchar_t* message = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER |
            FORMAT_MESSAGE_ARGUMENT_ARRAY,
        module, c.id, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
        reinterpret_cast<wchar_t*>(&message), 0, reinterpret_cast<va_list*>(arguments.data()));
    ASSERT_NE(length, 0u) << "no message, error " << ::GetLastError();
    const std::wstring text(message, length);
    ::LocalFree(message);
    std::size_t at = 0;
    for (const std::wstring& inserted : texts) {
      const std::size_t found = text.find(inserted, at);
      EXPECT_NE(found, std::wstring::npos)
          << win32::ShownText(inserted) << " in order in " << win32::ShownText(text);
      if (found != std::wstring::npos) at = found + inserted.size();
    }
    EXPECT_EQ(text.find(L'%'), std::wstring::npos) << win32::ShownText(text);
    EXPECT_NE(text.back(), L'\n') << "no line break of its own at the end";
  }
  ::FreeLibrary(module);
}

}  // namespace
}  // namespace pinwell::e2e
