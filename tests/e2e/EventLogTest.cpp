// Pinwell32's events in the Application log, under Wine: its ReportEventW
// stores nothing and writes each insertion string to the "eventlog" debug
// channel instead, as err (error events), warn (warnings) or trace (the
// others). The program is started with that channel on; its debug output goes
// where this test program's standard error goes, which scripts/wine-run.sh
// sends to the file PINWELL_WINE_STDERR names. Also the executable's message
// table, which gives the events their texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "sync/Lookups.h"
#include "sync/RunEvent.h"
#include "win32/Wide.h"

namespace pinwell::e2e {
namespace {

using std::chrono::seconds;

constexpr char kQuickLaunch[] = "\\Microsoft\\Internet Explorer\\Quick Launch";
constexpr char kUserName[] = "e2eevents";
constexpr char kEventChannel[] = "err+eventlog,warn+eventlog,trace+eventlog";

constexpr seconds kStartTimeout(60);
// A window that closes itself: its tick at one second, then Wine's teardown.
constexpr seconds kExitTimeout(30);

constexpr int kMemoId = 1005;
constexpr int kCloseId = 1006;

// One insertion string as Wine's debug output shows it.
struct Written {
  std::string level;  // err, warn or trace
  std::wstring text;
  bool cut = false;  // Wine shows about 300 characters of a string, then "..."
  friend bool operator==(const Written&, const Written&) = default;
};

void PrintTo(const Written& written, std::ostream* out) {
  *out << written.level << " \"" << win32::ShownText(written.text) << "\""
       << (written.cut ? "..." : "");
}

// Wine's quoted form of a wide string, L"...": backslash escapes for \, ", CR,
// LF and tab, and \ with four hex digits for any other unit outside printable
// ASCII.
bool Unquote(const std::string& quoted, Written* written) {
  if (quoted.rfind("L\"", 0) != 0) return false;
  std::size_t i = 2;
  for (; i < quoted.size() && quoted[i] != '"'; ++i) {
    if (quoted[i] != '\\') {
      written->text += static_cast<wchar_t>(static_cast<unsigned char>(quoted[i]));
      continue;
    }
    if (++i == quoted.size()) return false;
    switch (quoted[i]) {
      case 'n': written->text += L'\n'; break;
      case 'r': written->text += L'\r'; break;
      case 't': written->text += L'\t'; break;
      case '"':
      case '\\': written->text += static_cast<wchar_t>(quoted[i]); break;
      default:
        if (i + 4 > quoted.size()) return false;
        written->text += static_cast<wchar_t>(std::stoul(quoted.substr(i, 4), nullptr, 16));
        i += 3;
    }
  }
  if (i == quoted.size()) return false;
  written->cut = quoted.compare(i + 1, std::string::npos, "...") == 0;
  return true;
}

// The debug output of the programs this one starts, from the moment it is made.
class DebugOutput {
 public:
  DebugOutput() {
    const char* path = std::getenv("PINWELL_WINE_STDERR");
    if (path != nullptr) path_ = ToWindowsPath(path);
    start_ = ReadFile(path_).value_or("").size();
  }

  bool available() const { return !path_.empty() && ReadFile(path_).has_value(); }

  // The insertion strings written since then, in order.
  std::vector<Written> Strings() const {
    constexpr char kCall[] = ":eventlog:ReportEventW ";
    std::vector<Written> strings;
    for (const std::string& line : NewLines()) {
      // "0024:warn:eventlog:ReportEventW L"..."": the thread, the level, the call.
      const std::size_t call = line.find(kCall);
      const std::size_t level = line.find(':');
      if (call == std::string::npos || level == std::string::npos || level >= call) continue;
      Written written;
      written.level = line.substr(level + 1, call - level - 1);
      if (!Unquote(line.substr(call + sizeof kCall - 1), &written)) {
        ADD_FAILURE() << "cannot read: " << line;
        continue;
      }
      strings.push_back(written);
    }
    return strings;
  }

  // The ids of the events reported since then, in order, from Wine's note of
  // each call: "0024:fixme:advapi:ReportEventW (log,type,category,id,...".
  std::vector<DWORD> EventIds() const {
    constexpr char kNote[] = ":advapi:ReportEventW (";
    std::vector<DWORD> ids;
    for (const std::string& line : NewLines()) {
      std::size_t at = line.find(kNote);
      if (at == std::string::npos) continue;
      at += sizeof kNote - 1;
      for (int comma = 0; comma < 3 && at != std::string::npos; ++comma) {
        at = line.find(',', at);
        if (at != std::string::npos) ++at;
      }
      if (at == std::string::npos) {
        ADD_FAILURE() << "cannot read: " << line;
        continue;
      }
      ids.push_back(static_cast<DWORD>(std::stoul(line.substr(at), nullptr, 16)));
    }
    return ids;
  }

 private:
  // The lines written since this was made.
  std::vector<std::string> NewLines() const {
    const std::string output = ReadFile(path_).value_or("");
    std::istringstream text(output.substr(std::min(start_, output.size())));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  std::string path_;
  std::size_t start_ = 0;
};

std::vector<Written> Strings(const std::string& level, const std::vector<std::string>& texts) {
  std::vector<Written> strings;
  for (const std::string& text : texts) strings.push_back({level, win32::WideText(text)});
  return strings;
}

// The text of another process's window as it is, in UTF-16.
std::wstring WideTextOf(HWND window) {
  wchar_t text[1024] = {};
  DWORD_PTR copied = 0;
  ::SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 5000, &copied);
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The lines of one insertion string, in any order: a folder's listing order
// under Wine is the Linux file system's.
std::multiset<std::wstring> LinesOf(const std::wstring& text) {
  std::multiset<std::wstring> lines;
  if (text.empty()) return lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(L"\r\n", start);
    lines.insert(text.substr(start, end == std::wstring::npos ? end : end - start));
    if (end == std::wstring::npos) return lines;
    start = end + 2;
  }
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

class EventLogTest : public testing::Test {
 protected:
  // The case's folders, made afresh, with short names: Wine shows only the
  // first 300 characters or so of each string.
  EventLogTest()
      : base_("C:\\e2e\\" + OwnName("ev")),
        windir_(base_ + "\\W"),
        app_data_(base_ + "\\A"),
        reference_(windir_ + "\\Application Data" + kQuickLaunch),
        user_(app_data_ + kQuickLaunch) {}

  void SetUp() override {
    exe_ = ExecutableUnderTest();
    ASSERT_FALSE(exe_.empty()) << "PINWELL32_EXE must name the executable under test";
    ASSERT_TRUE(DebugOutput().available())
        << "PINWELL_WINE_STDERR must name the file that takes the standard error "
           "(scripts/wine-run.sh)";
    registry_.user_force.Remove();
    registry_.machine_force.Remove();
    RemoveTree(base_);
    MakeFolders(reference_);
    for (const char* name : {"Browser.lnk", "Mail.lnk", "Show Desktop.scf"}) {
      WriteFile(reference_ + "\\" + name, std::string("shortcut ") + name);
    }
    MakeFolders(user_);
    for (const char* name : {"Old.lnk", "Zed.lnk"}) WriteFile(user_ + "\\" + name, "user's own");
    registry_.shell_app_data.SetString(app_data_);
  }
  void TearDown() override { RemoveTree(base_); }

  Process Start(const std::vector<std::string>& arguments) {
    return Process::Start(
        exe_, arguments,
        {{"USERNAME", kUserName}, {"windir", windir_}, {"WINEDEBUG", kEventChannel}});
  }

  // The strings of a run's event: the user, the two folders, the counts.
  std::vector<std::string> RunStrings(int copied, int deleted) const {
    return {kUserName, reference_, user_, std::to_string(copied), std::to_string(deleted)};
  }

  std::string exe_;
  std::string base_, windir_, app_data_, reference_, user_;
  RunRegistry registry_{kUserName};
};

TEST_F(EventLogTest, CleanRunWritesOneInformationEvent) {
  DebugOutput output;

  Process process = Start({});
  ASSERT_TRUE(process.WaitForExit(kStartTimeout + kExitTimeout)) << "the window did not close";
  EXPECT_EQ(process.ExitCode(), 0u);

  // The two extras deleted, named in the event.
  std::vector<Written> strings = output.Strings();
  ASSERT_EQ(strings.size(), 10u);
  const std::wstring deleted = strings[5].text;
  strings[5].text.clear();
  std::vector<std::string> expected = RunStrings(3, 2);
  expected.insert(expected.end(), {"", "0", "3", "", kRelease});
  EXPECT_EQ(strings, Strings("trace", expected));
  EXPECT_EQ(output.EventIds(), std::vector<DWORD>{kEventCleanRun});
  EXPECT_EQ(LinesOf(deleted),
            (std::multiset<std::wstring>{win32::WideText("Deleting " + user_ + "\\Old.lnk"),
                                         win32::WideText("Deleting " + user_ + "\\Zed.lnk")}));
}

// A reference folder that holds nothing: the empty reference's own event,
// which a collection selects by its id alone, its strings in the places of a
// run with problems, its count of reference entries 0.
TEST_F(EventLogTest, EmptyReferenceFolderHasAnEventOfItsOwn) {
  RemoveTree(reference_);
  MakeFolders(reference_);
  RemoveTree(user_);
  MakeFolders(user_);
  DebugOutput output;

  Process process = Start({});
  ASSERT_TRUE(process.WaitForExit(kStartTimeout + kExitTimeout)) << "the window did not close";
  EXPECT_EQ(process.ExitCode(), 0u);

  EXPECT_EQ(output.EventIds(), std::vector<DWORD>{kEventEmptyReferenceRun});
  std::vector<std::string> expected = RunStrings(0, 0);
  expected.insert(expected.end(), {"", "0", "", "0", "0", "", kRelease});
  EXPECT_EQ(output.Strings(), Strings("warn", expected));
}

// Windows 7 and later keep the taskbar's pins in the hidden folder User Pinned
// of the user folder: with Force Exact Synchro on it keeps its mark and its
// pins, and the event names only the files deleted.
TEST_F(EventLogTest, UserPinnedKeepsItsHiddenMarkAndItsPins) {
  const std::string pinned = user_ + "\\User Pinned";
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
  ASSERT_EQ(strings.size(), 10u);
  EXPECT_EQ(strings[0].level, "trace") << "an information event";
  EXPECT_EQ(LinesOf(strings[5].text),
            (std::multiset<std::wstring>{win32::WideText("Deleting " + user_ + "\\Old.lnk"),
                                         win32::WideText("Deleting " + user_ + "\\Zed.lnk")}));
}

// A read-only extra in a user folder that refuses deletions (Linux mode 555):
// it stays, read-only, with its "Cannot delete" line, and the event is a
// warning that names it.
TEST_F(EventLogTest, ExtraThatCannotBeDeletedStaysAsItWasAndIsAProblem) {
  if (std::getenv("PINWELL_WINE_AS_ROOT") != nullptr) {
    GTEST_SKIP() << "as root Wine deletes whatever the folder's mode";
  }
  for (const char* name : {"Old.lnk", "Zed.lnk"}) {
    ASSERT_TRUE(::DeleteFileW(win32::WideText(user_ + "\\" + name).c_str())) << name;
  }
  // The reference files are there already, so that the copies only replace.
  for (const char* name : {"Browser.lnk", "Mail.lnk", "Show Desktop.scf"}) {
    WriteFile(user_ + "\\" + name, "an older copy");
  }
  const std::string locked = user_ + "\\Locked.lnk";
  WriteFile(locked, "user's own", FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(SetLinuxMode(user_, "555")) << "chmod under Wine";
  struct Writable {
    std::string folder;
    ~Writable() { EXPECT_TRUE(SetLinuxMode(folder, "755")); }
  } writable{user_};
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
  expected.insert(expected.end(), {cannot, "0", "", "0", "3", "", kRelease});
  EXPECT_EQ(output.Strings(), Strings("warn", expected));
}

// A folder in the reference folder cannot be copied: one problem line, which
// the event carries as the run log shows it.
TEST_F(EventLogTest, RunWithProblemsWritesOneWarningWithItsProblemLines) {
  MakeFolders(reference_ + "\\T");
  DebugOutput output;

  Process process = Start({"x"});
  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window shown";
  std::vector<std::string> problems;
  for (const std::string& line : Lines(TextOf(::GetDlgItem(form, kMemoId)))) {
    if (line.rfind("Problem ", 0) == 0) problems.push_back(line);
  }
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems.front().rfind("Problem while copying " + reference_ + "\\T to ", 0), 0u)
      << problems.front();
  Click(::GetDlgItem(form, kCloseId));
  ASSERT_TRUE(process.WaitForExit(kExitTimeout)) << "Close did not end the process";

  std::vector<Written> strings = output.Strings();
  ASSERT_EQ(strings.size(), 12u);
  const std::wstring deleted = strings[7].text;
  strings[7].text.clear();
  std::vector<std::string> expected = RunStrings(3, 2);
  expected.insert(expected.end(), {problems.front(), "0", "", "0", "4", "", kRelease});
  EXPECT_EQ(strings, Strings("warn", expected));
  EXPECT_EQ(LinesOf(deleted),
            (std::multiset<std::wstring>{win32::WideText("Deleting " + user_ + "\\Old.lnk"),
                                         win32::WideText("Deleting " + user_ + "\\Zed.lnk")}));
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

// --- The reference folder named by policy, on a share ----------------------------------

// PinwellReference set by the machine's or the user's policy, naming a share
// that the test prefix serves from its dosdevices\unc (a share of this test
// process alone), which holds two icons.
class PolicyReferenceTest : public EventLogTest {
 protected:
  void SetUp() override {
    EventLogTest::SetUp();
    if (HasFatalFailure()) return;
    share_ = win32test::MakePrefixShare("refsrv", OwnName("ql"));
    ASSERT_TRUE(share_.has_value()) << "no dosdevices\\unc in the test prefix (WINEPREFIX)";
    WriteFile(share_->local + "\\Browser.lnk", "shared browser");
    WriteFile(share_->local + "\\Zed.lnk", "shared zed");
  }
  void TearDown() override {
    if (share_) win32test::RemovePrefixShare(*share_);
    EventLogTest::TearDown();
  }

  // Sets the policy value, put back (or deleted, with the keys made for it)
  // when the test ends.
  void SetPolicy(HKEY root, DWORD type, const std::string& value) {
    const std::wstring wide = win32::WideText(value);
    win32test::WriteValue(root, reg::kPolicyKey, reg::kReferenceValue, type, wide.c_str(),
                          static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
  }

  std::vector<std::string> Names() const { return ListFolder(user_); }

  // Declared first, so that they go last, after the values.
  KeyCleanup machine_keys_{HKEY_LOCAL_MACHINE, reg::kPolicyKey};
  KeyCleanup user_keys_{HKEY_CURRENT_USER, reg::kPolicyKey};
  SavedRegistryValue machine_value_{HKEY_LOCAL_MACHINE, reg::kPolicyKey, reg::kReferenceValue};
  SavedRegistryValue user_value_{HKEY_CURRENT_USER, reg::kPolicyKey, reg::kReferenceValue};
  std::optional<win32test::PrefixShare> share_;
};

TEST_F(PolicyReferenceTest, MachinePolicyOnAShareSynchronisesTheUserFolder) {
  WriteFile(reference_ + "\\Local.lnk", "under the Windows directory");
  SetPolicy(HKEY_LOCAL_MACHINE, REG_SZ, share_->unc);
  DebugOutput output;

  Process process = Start({});
  ASSERT_TRUE(process.WaitForExit(kStartTimeout + kExitTimeout)) << "the window did not close";
  EXPECT_EQ(process.ExitCode(), 0u);

  // Old.lnk pruned, Zed.lnk replaced by the share's, nothing from the Windows directory.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Browser.lnk", "Zed.lnk"}));
  EXPECT_EQ(ReadFile(user_ + "\\Zed.lnk"), "shared zed");
  EXPECT_EQ(output.Strings(),
            Strings("trace", {kUserName, share_->unc, user_, "2", "1",
                              "Deleting " + user_ + "\\Old.lnk", "0", "2", "", kRelease}));
}

TEST_F(PolicyReferenceTest, UserPolicyExpandsADepartmentVariable) {
  MakeFolders(share_->local + "\\sales");
  WriteFile(share_->local + "\\sales\\Sales.lnk", "sales icon");
  const std::string value = share_->unc + "\\%PINWELL_DEPARTMENT%";
  SetPolicy(HKEY_CURRENT_USER, REG_EXPAND_SZ, value);
  DebugOutput output;

  Process process = Process::Start(exe_, {"x"},
                                   {{"USERNAME", kUserName},
                                    {"windir", windir_},
                                    {"WINEDEBUG", kEventChannel},
                                    {"PINWELL_DEPARTMENT", "sales"}});
  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window shown";
  const std::vector<std::string> log = Lines(TextOf(::GetDlgItem(form, kMemoId)));
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[1], " " + share_->unc + "\\sales");
  Click(::GetDlgItem(form, kCloseId));
  ASSERT_TRUE(process.WaitForExit(kExitTimeout)) << "Close did not end the process";

  EXPECT_EQ(Names(), std::vector<std::string>{"Sales.lnk"});
  // The two extras deleted, named in the event in whatever order the folder lists them.
  std::vector<Written> strings = output.Strings();
  ASSERT_EQ(strings.size(), 10u);
  const std::wstring deleted = strings[5].text;
  strings[5].text.clear();
  EXPECT_EQ(strings, Strings("trace", {kUserName, share_->unc + "\\sales", user_, "1", "2", "", "0",
                                       "1", "", kRelease}));
  EXPECT_EQ(LinesOf(deleted),
            (std::multiset<std::wstring>{win32::WideText("Deleting " + user_ + "\\Old.lnk"),
                                         win32::WideText("Deleting " + user_ + "\\Zed.lnk")}));
}

TEST_F(PolicyReferenceTest, ServerThatDoesNotAnswerTouchesNothingAndTheWindowCloses) {
  // A server that the prefix does not serve, and a share on ours that it lacks.
  const std::string down = "\\\\" + OwnName("pinwell-down") + "\\ql";
  for (const std::string& folder : {down, share_->unc + "-gone"}) {
    SCOPED_TRACE(folder);
    SetPolicy(HKEY_LOCAL_MACHINE, REG_SZ, folder);
    RemoveTree(user_);
    WriteFile(user_, "a file where the user folder goes");
    DebugOutput output;

    Process process = Start({});
    ASSERT_TRUE(process.WaitForExit(kStartTimeout + kExitTimeout)) << "the window did not close";
    EXPECT_EQ(process.ExitCode(), 0u);

    EXPECT_EQ(ReadFile(user_), "a file where the user folder goes");
    EXPECT_EQ(output.Strings(),
              Strings("warn", {kUserName, folder, user_, "0", "0", "No folder " + folder, "0", "",
                               "0", "0", "", kRelease}));
    // The reference not listed: a run with problems, not an empty reference.
    EXPECT_EQ(output.EventIds(), std::vector<DWORD>{kEventRunWithProblems});
  }
}

// --- The user folder named by policy -----------------------------------------------

// PinwellUserFolder set by the machine's or the user's policy: a folder of the
// Start menu, or one that Windows keeps.
class PolicyUserFolderTest : public EventLogTest {
 protected:
  // Sets the policy value, put back (or deleted, with the keys made for it)
  // when the test ends.
  void SetPolicy(HKEY root, const std::string& value) {
    const std::wstring wide = win32::WideText(value);
    win32test::WriteValue(root, reg::kPolicyKey, reg::kUserFolderValue, REG_EXPAND_SZ, wide.c_str(),
                          static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
  }

  KeyCleanup machine_keys_{HKEY_LOCAL_MACHINE, reg::kPolicyKey};
  KeyCleanup user_keys_{HKEY_CURRENT_USER, reg::kPolicyKey};
  SavedRegistryValue machine_value_{HKEY_LOCAL_MACHINE, reg::kPolicyKey, reg::kUserFolderValue};
  SavedRegistryValue user_value_{HKEY_CURRENT_USER, reg::kPolicyKey, reg::kUserFolderValue};
};

TEST_F(PolicyUserFolderTest, MachinePolicyNamingAStartMenuFolderIsKeptExactly) {
  const std::string tail = "\\Microsoft\\Windows\\Start Menu\\Programs\\Norvane Apps";
  const std::string apps = app_data_ + tail;
  MakeFolders(apps);
  WriteFile(apps + "\\Mail.lnk", "stale mail");
  WriteFile(apps + "\\Stale.lnk", "stale");
  SetPolicy(HKEY_LOCAL_MACHINE, "%APPDATA%" + tail);
  DebugOutput output;

  Process process = Process::Start(exe_, {},
                                   {{"USERNAME", kUserName},
                                    {"windir", windir_},
                                    {"WINEDEBUG", kEventChannel},
                                    {"APPDATA", app_data_}});
  ASSERT_TRUE(process.WaitForExit(kStartTimeout + kExitTimeout)) << "the window did not close";
  EXPECT_EQ(process.ExitCode(), 0u);

  EXPECT_EQ(ListFolder(apps),
            (std::vector<std::string>{"Browser.lnk", "Mail.lnk", "Show Desktop.scf"}));
  EXPECT_EQ(ReadFile(apps + "\\Mail.lnk"), "shortcut Mail.lnk");
  // The Quick Launch folder is no longer the user folder: left as it was.
  EXPECT_EQ(ListFolder(user_), (std::vector<std::string>{"Old.lnk", "Zed.lnk"}));
  EXPECT_EQ(output.Strings(),
            Strings("trace", {kUserName, reference_, apps, "3", "1",
                              "Deleting " + apps + "\\Stale.lnk", "0", "3", "", kRelease}));
}

TEST_F(PolicyUserFolderTest, UserPolicyNamingTheDesktopIsRefusedWithNothingTouched) {
  // The prefix user's Desktop, which the prefix's shell folders name.
  wchar_t expanded[MAX_PATH] = {};
  ASSERT_GT(::ExpandEnvironmentStringsW(L"%USERPROFILE%\\Desktop", expanded, MAX_PATH), 0u);
  const std::string desktop = win32::ShownText(expanded);
  const std::string notes = desktop + "\\" + OwnName("notes") + ".txt";
  MakeFolders(desktop);
  WriteFile(notes, "the user's notes");
  SetPolicy(HKEY_CURRENT_USER, "%USERPROFILE%\\Desktop");
  DebugOutput output;

  Process process = Start({});
  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window shown";
  const std::vector<std::string> log = Lines(TextOf(::GetDlgItem(form, kMemoId)));
  Click(::GetDlgItem(form, kCloseId));
  ASSERT_TRUE(process.WaitForExit(kExitTimeout)) << "Close did not end the process";
  const std::vector<std::string> names = ListFolder(desktop);
  const auto kept = ReadFile(notes);
  RemoveTree(notes);

  const std::string line = "Problem with User folder " + desktop +
                           ", a folder that Windows keeps (Desktop), nothing done";
  EXPECT_EQ(log, (std::vector<std::string>{"", line}));
  EXPECT_EQ(kept, "the user's notes");
  EXPECT_EQ(std::count(names.begin(), names.end(), "Browser.lnk"), 0) << "copied to the Desktop";
  EXPECT_EQ(ListFolder(user_), (std::vector<std::string>{"Old.lnk", "Zed.lnk"}));
  EXPECT_EQ(output.Strings(), Strings("warn", {kUserName, reference_, desktop, "0", "0", line, "0",
                                               "", "0", "0", "", kRelease}));
}

// A share that lists no entry does not say "delete every user's icons".
TEST_F(PolicyReferenceTest, AnEmptyShareLeavesEveryUserEntry) {
  const std::string empty = share_->unc + "\\empty";
  MakeFolders(share_->local + "\\empty");
  SetPolicy(HKEY_LOCAL_MACHINE, REG_SZ, empty);
  DebugOutput output;

  Process process = Start({});
  ASSERT_TRUE(process.WaitForExit(kStartTimeout + kExitTimeout)) << "the window did not close";
  EXPECT_EQ(process.ExitCode(), 0u);

  EXPECT_EQ(Names(), (std::vector<std::string>{"Old.lnk", "Zed.lnk"}));
  EXPECT_EQ(output.Strings(),
            Strings("warn", {kUserName, empty, user_, "0", "0",
                             "Reference folder " + empty + " is empty, User folder left unpruned",
                             "0", "", "0", "0", "", kRelease}));
}

TEST_F(PolicyReferenceTest, APrunePastPinwellMaxDeletionsDeletesNoneAndNamesThem) {
  WriteFile(user_ + "\\Extra1.lnk", "user's own");
  WriteFile(user_ + "\\Extra2.lnk", "user's own");
  SetPolicy(HKEY_LOCAL_MACHINE, REG_SZ, share_->unc);
  SavedRegistryValue limit(HKEY_LOCAL_MACHINE, reg::kPolicyKey, reg::kMaxDeletionsValue);
  limit.SetDword(2);
  DebugOutput output;

  Process process = Start({});
  ASSERT_TRUE(process.WaitForExit(kStartTimeout + kExitTimeout)) << "the window did not close";
  EXPECT_EQ(process.ExitCode(), 0u);

  EXPECT_EQ(Names(), (std::vector<std::string>{"Browser.lnk", "Extra1.lnk", "Extra2.lnk", "Old.lnk",
                                               "Zed.lnk"}));
  // The three held back, in the order the folder lists them, then the limit;
  // Wine shows the first 300 characters or so of it.
  std::vector<Written> strings = output.Strings();
  ASSERT_EQ(strings.size(), 12u);
  const std::wstring shown = strings[5].text;
  strings[5] = {"warn", L""};
  EXPECT_EQ(strings, Strings("warn", {kUserName, share_->unc, user_, "2", "0", "", "0", "", "0",
                                      "2", "", kRelease}));
  std::string problems;
  for (const std::string& name : ListFolder(user_)) {
    if (name == "Browser.lnk" || name == "Zed.lnk") continue;
    problems += "Would delete " + user_ + "\\" + name + "\r\n";
  }
  problems +=
      "Problem: the prune would delete 3 entries, more than PinwellMaxDeletions (2), User "
      "folder left unpruned";
  EXPECT_GT(shown.size(), 200u);
  EXPECT_EQ(win32::WideText(problems).substr(0, shown.size()), shown);
}

// An application-data folder redirected to a server that does not answer (a
// laptop that logs on offline): nothing done, a warning, and the window closes.
TEST_F(PolicyReferenceTest, AUserFolderOnAServerThatDoesNotAnswerClosesWithAWarning) {
  const std::string app_data = "\\\\" + OwnName("pinwell-down") + "\\home\\A";
  registry_.shell_app_data.SetString(app_data);
  const std::string user = app_data + kQuickLaunch;
  DebugOutput output;

  Process process = Start({});
  ASSERT_TRUE(process.WaitForExit(kStartTimeout + kExitTimeout)) << "the window did not close";
  EXPECT_EQ(process.ExitCode(), 0u);

  EXPECT_EQ(Names(), (std::vector<std::string>{"Old.lnk", "Zed.lnk"}));
  EXPECT_EQ(ListFolder(reference_),
            (std::vector<std::string>{"Browser.lnk", "Mail.lnk", "Show Desktop.scf"}));
  // Wine answers 3 for a server its prefix does not serve (Windows: 53).
  EXPECT_EQ(output.Strings(), Strings("warn", {kUserName, reference_, user, "0", "0",
                                               "Problem while reaching User folder " + user +
                                                   ", nothing done. Error: 3",
                                               "0", "", "0", "0", "", kRelease}));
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
  } cases[] = {{kEventCleanRun, 10},
               {kEventRunWithProblems, 12},
               {kEventErrorBox, 2},
               {kEventCleanPilotRun, 12},
               {kEventPilotRunWithProblems, 14},
               {kEventEmptyReferenceRun, 12},
               {kEventEmptyReferencePilotRun, 14}};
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
