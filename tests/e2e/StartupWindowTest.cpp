// The built Pinwell32.exe, started as a logon script would start it: folders
// and registry values laid out for one case, the process started with its own
// USERNAME and windir, its window found and read from outside, then closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <thread>

#include "E2eSupport.h"
#include "sync/StartupRun.h"
#include "win32/Wide.h"

namespace pinwell::e2e {
namespace {

using std::chrono::seconds;

constexpr char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kMakerKey[] = "Software\\Norvane\\Halvard";
constexpr char kProfileList[] = "Software\\Microsoft\\Windows\\CurrentVersion\\ProfileList\\";
constexpr char kForceSuffix[] = "   Force Exact Synchro Enabled";
// UTF-8, as the window's texts are read.
constexpr char kTypeError[] =
    "Type de donn\xC3\xA9"
    "es incorrect pour 'PinwellForce'";

// Wine starts a process in a few seconds; these bounds are generous on purpose.
constexpr seconds kStartTimeout(60);
constexpr seconds kExitTimeout(15);
// A window that closes itself does so about one second after it is shown; one
// that must stay open is still open well after that.
constexpr seconds kStaysOpenFor(3);
// From the moment the window is found: the tick at one second, then the time
// Wine takes to destroy a shown window (about two seconds under Xvfb).
constexpr seconds kAutoCloseWithin(8);
// A posted key reaches the window's thread in far less.
constexpr seconds kFocusTimeout(10);

constexpr int kLabelIds[] = {1001, 1002, 1003, 1004};
constexpr int kMemoId = 1005;
constexpr int kCloseId = 1006;

// Reference entries, and what the user folder held before the run.
struct Entry {
  std::string name, content;
  DWORD attributes = 0;
};

void Lay(const std::string& folder, const std::vector<Entry>& entries) {
  for (const Entry& entry : entries) {
    WriteFile(folder + "\\" + entry.name, entry.content, entry.attributes);
  }
}

const std::vector<Entry> kReference = {
    {"Internet Explorer.lnk", "shortcut: iexplore v6"},
    {"Show Desktop.scf", "[Shell]\r\nCommand=2\r\n"},
    {"Mail.lnk", "shortcut: mail v2"},
    {"Hidden Tool.lnk", "shortcut: tool", FILE_ATTRIBUTE_HIDDEN},
};

class StartupWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    exe_ = ExecutableUnderTest();
    ASSERT_FALSE(exe_.empty()) << "PINWELL32_EXE must name the executable under test";
    ASSERT_NE(::GetFileAttributesA(exe_.c_str()), INVALID_FILE_ATTRIBUTES)
        << "no executable at " << exe_;
    // A switch left over elsewhere would change every case; put back afterwards.
    user_force_.Remove();
    machine_force_.Remove();
  }

  // Fresh folders for the case, the reference folder holding kReference, and
  // the registry pointed at them.
  Layout Prepare(const std::string& case_name, const std::string& user_name,
                 bool with_reference = true) {
    Layout layout(case_name);
    RemoveTree(layout.base);
    MakeFolders(layout.app_data);
    MakeFolders(with_reference ? layout.reference : layout.windir);
    if (with_reference) Lay(layout.reference, kReference);
    shell_app_data_.SetString(layout.app_data);
    user_name_ = user_name;
    profile_key_.emplace(HKEY_LOCAL_MACHINE, kProfileList + user_name);
    return layout;
  }

  Process Start(const Layout& layout, const std::vector<std::string>& arguments,
                const std::string& exe = "") {
    return Process::Start(exe.empty() ? exe_ : exe, arguments,
                          {{"USERNAME", user_name_}, {"windir", layout.windir}});
  }

  std::string ExpectedLabel3(const Layout& layout, bool force) const {
    return "UserName=" + user_name_ + "       Windows Directory=" + layout.windir +
           (force ? kForceSuffix : "");
  }

  std::string exe_;
  std::string user_name_;
  // Keys the program creates when they are missing go again at the end; the
  // values set here are put back before them.
  KeyCleanup user_maker_key_{HKEY_CURRENT_USER, kMakerKey};
  KeyCleanup machine_maker_key_{HKEY_LOCAL_MACHINE, kMakerKey};
  std::optional<KeyCleanup> profile_key_;
  SavedRegistryValue shell_app_data_{HKEY_CURRENT_USER, kShellFolders, "AppData"};
  SavedRegistryValue user_force_{HKEY_CURRENT_USER, kMakerKey, "PinwellForce"};
  SavedRegistryValue machine_force_{HKEY_LOCAL_MACHINE, kMakerKey, "PinwellForce"};
};

HWND Child(HWND form, int id) { return ::GetDlgItem(form, id); }

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Width of one line of text in the form's font ("MS Sans Serif", 11 pixels),
// drawn as a label draws it: with or without "&" taken as a mnemonic marker.
int LabelTextWidth(const std::string& text, bool prefixes) {
  HDC dc = ::GetDC(nullptr);
  HFONT font = ::CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
  HGDIOBJ old = ::SelectObject(dc, font);
  RECT rect{0, 0, 0, 0};
  const std::wstring wide = win32::WideText(text);
  ::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &rect,
              DT_CALCRECT | DT_SINGLELINE | DT_LEFT | (prefixes ? 0 : DT_NOPREFIX));
  ::SelectObject(dc, old);
  ::DeleteObject(font);
  ::ReleaseDC(nullptr, dc);
  return rect.right - rect.left;
}

// The window's frame, size, place and parts at 96 dpi, as the form keeps them.
void ExpectFormContract(HWND form, const std::string& application_title) {
  EXPECT_EQ(ClassOf(form), "TForm1");
  EXPECT_EQ(TextOf(form), "Pinwell32");

  LONG style = StyleOf(form);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION) << std::hex << style;
  EXPECT_EQ(style & WS_SYSMENU, WS_SYSMENU) << std::hex << style;
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0) << std::hex << style;
  EXPECT_EQ(ExStyleOf(form) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW) << std::hex << ExStyleOf(form);

  HWND owner = ::GetWindow(form, GW_OWNER);
  ASSERT_NE(owner, nullptr) << "the form is owned by the application window";
  EXPECT_EQ(ClassOf(owner), "TApplication");
  EXPECT_EQ(TextOf(owner), application_title);

  HDC screen = ::GetDC(nullptr);
  int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  if (dpi != 96) {
    ADD_FAILURE() << "the layout is checked at 96 dpi; this display has " << dpi;
    return;
  }

  RECT client{};
  ::GetClientRect(form, &client);
  EXPECT_EQ(client.right, 565);
  EXPECT_EQ(client.bottom, 320);

  RECT outer{};
  ::GetWindowRect(form, &outer);
  int width = outer.right - outer.left, height = outer.bottom - outer.top;
  EXPECT_EQ(outer.left, std::max(0, (::GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2))
      << "centred across";
  EXPECT_EQ(outer.top, std::max(0, (::GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2))
      << "centred down";

  for (int index = 0; index < 4; ++index) {
    HWND label = Child(form, kLabelIds[index]);
    SCOPED_TRACE("Label" + std::to_string(index + 1));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(LowerAscii(ClassOf(label)), "static");
    RECT box = RectIn(label, form);
    EXPECT_EQ(box.left, 40);
    EXPECT_EQ(box.top, 16 + 16 * index);
    std::string text = TextOf(label);
    bool prefixes = (StyleOf(label) & SS_NOPREFIX) == 0;
    EXPECT_NEAR(box.right - box.left, LabelTextWidth(text, prefixes), 1)
        << "sized to \"" << text << "\"";
  }

  HWND memo = Child(form, kMemoId);
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(LowerAscii(ClassOf(memo)), "edit");
  RECT memo_box = RectIn(memo, form);
  EXPECT_EQ(memo_box.left, 40);
  EXPECT_EQ(memo_box.top, 88);
  EXPECT_EQ(memo_box.right - memo_box.left, 489);
  EXPECT_EQ(memo_box.bottom - memo_box.top, 185);
  LONG memo_style = StyleOf(memo);
  for (LONG bit : {LONG(ES_MULTILINE), LONG(ES_READONLY), LONG(WS_VSCROLL), LONG(WS_HSCROLL)}) {
    EXPECT_EQ(memo_style & bit, bit) << "memo style " << std::hex << memo_style << " lacks " << bit;
  }

  HWND close = Child(form, kCloseId);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(LowerAscii(ClassOf(close)), "button");
  EXPECT_EQ(TextOf(close), "Close");
  EXPECT_EQ(StyleOf(close) & BS_TYPEMASK, BS_PUSHBUTTON)
      << "a plain push button, not the default one";
  RECT close_box = RectIn(close, form);
  EXPECT_EQ(close_box.left, 456);
  EXPECT_EQ(close_box.top, 288);
  EXPECT_EQ(close_box.right - close_box.left, 75);
  EXPECT_EQ(close_box.bottom - close_box.top, 25);
}

// The process stays for `span` without input, its window visible.
void ExpectStaysOpen(const Process& process, HWND form, seconds span) {
  EXPECT_FALSE(process.WaitForExit(span)) << "the process ended by itself";
  EXPECT_TRUE(::IsWindowVisible(form)) << "the window went away";
}

void ExpectEndsWithCodeZero(const Process& process, seconds within = kExitTimeout) {
  ASSERT_TRUE(process.WaitForExit(within))
      << "the process did not end within " << within.count() << " s";
  EXPECT_EQ(process.ExitCode(), 0u);
}

std::string Log(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// An old copy, one the user may not overwrite, and one the reference lacks.
const std::vector<Entry> kUserBefore = {
    {"Internet Explorer.lnk", "shortcut: iexplore v5"},
    {"Mail.lnk", "shortcut: mail v1", FILE_ATTRIBUTE_READONLY},
    {"Stale Game.lnk", "shortcut: game"},
};

// The lines of a full run over kReference and kUserBefore: the header, one
// "Copying" line per reference entry in the order the folder lists them, and
// the one "Deleting" line for the entry the reference lacks.
std::vector<std::string> FullRunLog(const Layout& layout) {
  std::vector<std::string> lines = {"Reference Quick Launch Folder:", " " + layout.reference,
                                    "User Quick Launch Folder:", " " + layout.user};
  for (const std::string& name : ListFolder(layout.reference)) {
    lines.push_back("Copying " + name + " from Reference folder to User folder");
  }
  lines.push_back("Deleting " + layout.user + "\\Stale Game.lnk");
  return lines;
}

// After a full run the user folder holds the reference entries, nothing else.
void ExpectUserFolderMirrorsReference(const Layout& layout) {
  std::vector<std::string> names = ListFolder(layout.user);
  std::set<std::string> have(names.begin(), names.end()), want;
  for (const Entry& entry : kReference) {
    want.insert(entry.name);
    EXPECT_EQ(ReadFile(layout.user + "\\" + entry.name).value_or("<missing>"), entry.content)
        << entry.name;
  }
  EXPECT_EQ(have, want);
}

TEST_F(StartupWindowTest, WithAnArgumentItStaysOpenShowingTheRunAndCloseEndsIt) {
  Layout layout = Prepare("typical", "e2etypical");
  MakeFolders(layout.user);
  Lay(layout.user, kUserBefore);
  std::string expected_log = Log(FullRunLog(layout));

  Process process = Start(layout, {"/logon"});
  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window shown";

  ExpectFormContract(form, "Pinwell32");
  EXPECT_EQ(TextOf(Child(form, 1001)), "Norvane Quick Launch Bar Utility. v 1.1c");
  EXPECT_EQ(TextOf(Child(form, 1002)), kCopyrightLine);
  EXPECT_EQ(TextOf(Child(form, 1003)), ExpectedLabel3(layout, true));
  EXPECT_EQ(TextOf(Child(form, 1004)), "Application Data Folder is: " + layout.app_data);
  EXPECT_EQ(TextOf(Child(form, kMemoId)), expected_log);
  ExpectUserFolderMirrorsReference(layout);

  ExpectStaysOpen(process, form, kStaysOpenFor);
  Click(Child(form, kCloseId));
  ExpectEndsWithCodeZero(process);
}

TEST_F(StartupWindowTest, WithoutArgumentsItClosesItselfSoonAfterItIsShown) {
  Layout layout = Prepare("autoclose", "e2eautoclose");
  MakeFolders(layout.user);
  Lay(layout.user, kUserBefore);

  Process process = Start(layout, {});
  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window shown before the process ended";
  // No input at all: the process ends by itself.
  ExpectEndsWithCodeZero(process, kAutoCloseWithin);
  ExpectUserFolderMirrorsReference(layout);
}

// The control program: the same shape of windows, ended by a 1000 ms timer.
std::string ControlExecutable() {
  const char* value = std::getenv("PINWELL_CONTROL_EXE");
  return value == nullptr ? std::string() : ToWindowsPath(value);
}

// How long a process lives after its window of the class is first seen visible;
// nullopt when the window never shows or the process does not end.
std::optional<milliseconds> LifeAfterShown(const Process& process, const std::string& class_name) {
  if (WaitForWindow(process, class_name, kStartTimeout) == nullptr) return std::nullopt;
  const auto shown = std::chrono::steady_clock::now();
  if (!process.WaitForExit(kExitTimeout)) return std::nullopt;
  return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - shown);
}

// The window closes itself one interval after it is shown: its life from then
// on is that of the control program, timed the same way in turn with it, to
// within the margin. Each is timed in several rounds and its shortest
// life taken, so that a slow teardown once does not count.
TEST_F(StartupWindowTest, ItClosesItselfAsSoonAsAControlWithAOneSecondTimer) {
  constexpr int kRounds = 2;
  constexpr milliseconds kMargin(700);
  const std::string control = ControlExecutable();
  ASSERT_FALSE(control.empty()) << "PINWELL_CONTROL_EXE must name the control program";
  Layout layout = Prepare("interval", "e2einterval");

  milliseconds program_life = milliseconds::max(), control_life = milliseconds::max();
  for (int round = 0; round < kRounds; ++round) {
    Process control_process = Process::Start(control, {}, {});
    const auto control_time = LifeAfterShown(control_process, "AutoCloseControl");
    ASSERT_TRUE(control_time.has_value()) << "the control program did not show and end";
    ASSERT_EQ(control_process.ExitCode(), 0u);
    control_life = std::min(control_life, *control_time);

    Process process = Start(layout, {});
    const auto program_time = LifeAfterShown(process, "TForm1");
    ASSERT_TRUE(program_time.has_value()) << "the window did not show and close by itself";
    ASSERT_EQ(process.ExitCode(), 0u);
    program_life = std::min(program_life, *program_time);
  }
  const std::string lives = "Pinwell32 lived " + std::to_string(program_life.count()) +
                            " ms after its window showed, the control " +
                            std::to_string(control_life.count()) + " ms";
  EXPECT_LE(program_life, control_life + kMargin) << lives;
  EXPECT_GE(program_life, control_life - kMargin) << lives;
}

TEST_F(StartupWindowTest, WithoutTheReferenceFolderItStaysOpenEvenWithoutArguments) {
  Layout layout = Prepare("noreference", "e2enoreference", /*with_reference=*/false);

  Process process = Start(layout, {});
  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window shown";

  // The initial empty line stays; the user folder was missing, so it was made.
  EXPECT_EQ(TextOf(Child(form, kMemoId)),
            Log({"", "Creating folder " + layout.user, "No folder " + layout.reference}));
  EXPECT_EQ(TextOf(Child(form, 1003)), ExpectedLabel3(layout, true));
  EXPECT_TRUE(IsFolder(layout.user)) << layout.user;
  ExpectStaysOpen(process, form, kStaysOpenFor);

  PostClose(form);
  ExpectEndsWithCodeZero(process);
}

// The keyboard: the focus starts on the log view, Tab and Shift+Tab move it
// between the log view and Close, and neither Esc nor Enter on the log view
// closes the window. A log-off query is agreed to and ends nothing.
TEST_F(StartupWindowTest, TabMovesTheFocusAndEscEnterOrALogOffQueryLeaveItOpen) {
  Layout layout = Prepare("keyboard", "e2ekeyboard");

  Process process = Start(layout, {"x"});
  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window shown";
  HWND memo = Child(form, kMemoId), close = Child(form, kCloseId);
  ASSERT_NE(memo, nullptr);
  ASSERT_NE(close, nullptr);
  ASSERT_EQ(WaitForFocus(form, memo, kFocusTimeout), memo)
      << "the log view has the focus when shown";

  // Keys are posted in order, so each focus move also shows that the keys
  // before it were handled.
  PressKey(memo, VK_ESCAPE);
  PressKey(memo, VK_RETURN);
  PressKey(memo, VK_TAB);
  ASSERT_EQ(WaitForFocus(form, close, kFocusTimeout), close) << "Tab from the log view";
  PressKey(close, VK_ESCAPE);
  PressKey(close, VK_TAB);
  ASSERT_EQ(WaitForFocus(form, memo, kFocusTimeout), memo) << "Tab from Close";
  {
    HeldShift shift(form);
    PressKey(memo, VK_TAB);
    ASSERT_EQ(WaitForFocus(form, close, kFocusTimeout), close) << "Shift+Tab from the log view";
    PressKey(close, VK_TAB);
    ASSERT_EQ(WaitForFocus(form, memo, kFocusTimeout), memo) << "Shift+Tab from Close";
  }

  HWND owner = ::GetWindow(form, GW_OWNER);
  ASSERT_NE(owner, nullptr);
  EXPECT_NE(QueryEndSession(form), 0) << "the window agrees to a log-off";
  EXPECT_NE(QueryEndSession(owner), 0) << "the application agrees to a log-off";
  ExpectStaysOpen(process, form, kStaysOpenFor);

  PostClose(form);
  ExpectEndsWithCodeZero(process);
}

// Every way of closing the open window ends the process with code 0; Close
// also does before the first tick of a window that would close itself.
struct CloseCase {
  const char* name;
  std::vector<std::string> arguments;
  void (*close)(HWND form);
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class CloseTest : public StartupWindowTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, EndsTheProcessWithCodeZero) {
  const CloseCase& c = GetParam();
  Layout layout = Prepare(std::string("close-") + c.name, "e2eclose");

  Process process = Start(layout, c.arguments);
  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window shown";
  c.close(form);
  ExpectEndsWithCodeZero(process);
}

void EnterOnFocusedClose(HWND form) {
  HWND memo = Child(form, kMemoId), close = Child(form, kCloseId);
  ASSERT_EQ(WaitForFocus(form, memo, kFocusTimeout), memo);
  PressKey(memo, VK_TAB);
  ASSERT_EQ(WaitForFocus(form, close, kFocusTimeout), close);
  PressKey(close, VK_RETURN);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CloseTest,
    testing::Values(
        CloseCase{"ClickOnClose", {"x"}, [](HWND form) { Click(Child(form, kCloseId)); }},
        CloseCase{"WindowClose", {"x"}, PostClose},
        CloseCase{"SystemMenuClose", {"x"}, PostSystemClose},
        CloseCase{"EnterOnClose", {"x"}, EnterOnFocusedClose},
        CloseCase{"ClickBeforeTheFirstTick", {}, [](HWND form) { Click(Child(form, kCloseId)); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The switch stored as a number stops the run with the registry accessor's
// error, shown before the window, captioned with the title the executable's
// file name gives.
struct ErrorCase {
  const char* name;
  const char* exe_name;  // nullptr: the built executable itself
  const char* title;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

class SwitchOfWrongTypeTest : public StartupWindowTest,
                              public testing::WithParamInterface<ErrorCase> {};

TEST_P(SwitchOfWrongTypeTest, ErrorBoxComesFirstThenThePartialWindowStays) {
  const ErrorCase& c = GetParam();
  Layout layout = Prepare(std::string("badswitch-") + c.name, "e2ebadswitch");
  std::string exe = exe_;
  if (c.exe_name != nullptr) {
    exe = layout.base + "\\" + c.exe_name;
    ASSERT_TRUE(::CopyFileW(win32::WideText(exe_).c_str(), win32::WideText(exe).c_str(), FALSE))
        << exe;
  }
  user_force_.SetDword(1);

  Process process = Start(layout, {}, exe);
  HWND box = WaitForWindow(process, "#32770", kStartTimeout);
  ASSERT_NE(box, nullptr) << "no error box";
  std::vector<HWND> hidden = WindowsOf(process.id(), "TForm1");
  ASSERT_EQ(hidden.size(), 1u) << "the window is built before the error is shown";
  EXPECT_FALSE(::IsWindowVisible(hidden.front()))
      << "the window is shown before the error box is confirmed";
  EXPECT_EQ(TextOf(box), c.title) << "error box caption";
  EXPECT_EQ(TextOf(::GetDlgItem(box, 0xFFFF)), kTypeError) << "error box text";
  EXPECT_TRUE(HasVisibleIcon(box)) << "the error icon";
  HWND ok = ::GetDlgItem(box, IDOK);
  ASSERT_NE(ok, nullptr) << "the box has an OK button";
  EXPECT_EQ(::GetDlgItem(box, IDCANCEL), nullptr) << "and no other";
  Click(ok);

  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window after the error box";
  ExpectFormContract(form, c.title);
  EXPECT_EQ(TextOf(Child(form, 1003)), ExpectedLabel3(layout, false)) << "no switch suffix";
  EXPECT_EQ(TextOf(Child(form, 1004)), "Label2")
      << "the run stopped before the application-data line";
  EXPECT_EQ(TextOf(Child(form, kMemoId)), "\r\n") << "the log keeps its one empty line";
  EXPECT_FALSE(IsFolder(layout.user)) << "the run stopped before it made the user folder";
  ExpectStaysOpen(process, form, kStaysOpenFor);

  PostClose(form);
  ExpectEndsWithCodeZero(process);
}

INSTANTIATE_TEST_SUITE_P(Executables, SwitchOfWrongTypeTest,
                         testing::Values(ErrorCase{"built", nullptr, "Pinwell32"},
                                         ErrorCase{"sync", "SYNC.EXE", "Sync"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A relative application-data folder whose first part does not exist stops the
// run where it would make the user folder, with the platform's message; it ends
// in a letter, so the error box shows it with a period added.
TEST_F(StartupWindowTest, ErrorEndingInALetterIsShownWithAPeriod) {
  constexpr char kRelativeAppData[] = "NoSuchFolder\\AppData";
  Layout layout = Prepare("relative", "e2erelative");
  ASSERT_FALSE(IsFolder("NoSuchFolder")) << "the test's working folder holds NoSuchFolder";
  shell_app_data_.SetString(kRelativeAppData);
  const std::string user = std::string(kRelativeAppData) + kQuickLaunch;

  Process process = Start(layout, {});
  HWND box = WaitForWindow(process, "#32770", kStartTimeout);
  ASSERT_NE(box, nullptr) << "no error box";
  EXPECT_EQ(TextOf(::GetDlgItem(box, 0xFFFF)),
            "Impossible de cr\xC3\xA9"
            "er le r\xC3\xA9pertoire.");
  EXPECT_EQ(TextOf(box), "Pinwell32") << "error box caption";
  Click(::GetDlgItem(box, IDOK));

  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window after the error box";
  EXPECT_EQ(TextOf(Child(form, 1004)),
            std::string("Application Data Folder is: ") + kRelativeAppData);
  EXPECT_EQ(TextOf(Child(form, kMemoId)), Log({"", "Creating folder " + user}));
  ExpectStaysOpen(process, form, kStaysOpenFor);

  PostClose(form);
  ExpectEndsWithCodeZero(process);
}

// The application window's caption comes from the executable's file name,
// never from the form, whose caption stays "Pinwell32".
struct TitleCase {
  const char* exe_name;  // UTF-8
  const char* title;
  const char* test_name = nullptr;  // for a file name that is not ASCII
};

void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.exe_name; }

class ApplicationTitleTest : public StartupWindowTest,
                             public testing::WithParamInterface<TitleCase> {};

TEST_P(ApplicationTitleTest, TitleFollowsTheFileName) {
  const TitleCase& c = GetParam();
  Layout layout = Prepare("title", "e2etitle");
  std::string exe = layout.base + "\\" + c.exe_name;
  ASSERT_TRUE(::CopyFileW(win32::WideText(exe_).c_str(), win32::WideText(exe).c_str(), FALSE))
      << exe;

  Process process = Start(layout, {"x"}, exe);
  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << c.exe_name << ": no window shown";
  EXPECT_EQ(TextOf(form), "Pinwell32") << c.exe_name;
  HWND owner = ::GetWindow(form, GW_OWNER);
  ASSERT_NE(owner, nullptr) << c.exe_name;
  EXPECT_EQ(TextOf(owner), c.title) << c.exe_name;

  Click(Child(form, kCloseId));
  ExpectEndsWithCodeZero(process);
}

INSTANTIATE_TEST_SUITE_P(FileNames, ApplicationTitleTest,
                         testing::Values(TitleCase{"SYNC.EXE", "Sync"},
                                         TitleCase{"MY.TOOL.EXE", "My"},
                                         TitleCase{"qL.SYNC.exe", "ql"},
                                         // ŁÓDŹ.EXE gives Łódź.
                                         TitleCase{"\xC5\x81\xC3\x93"
                                                   "D\xC5\xB9.EXE",
                                                   "\xC5\x81\xC3\xB3"
                                                   "d\xC5\xBA",
                                                   "Polish_EXE"}),
                         [](const auto& info) {
                           if (info.param.test_name != nullptr)
                             return std::string(info.param.test_name);
                           std::string name = info.param.exe_name;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// A user name with "&" reaches the status line byte for byte.
TEST_F(StartupWindowTest, UserNameWithAmpersandIsShownAsItIs) {
  Layout layout = Prepare("ampersand", "Tom&Jerry");

  Process process = Start(layout, {"x"});
  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window shown";
  HWND label3 = Child(form, 1003);
  EXPECT_EQ(TextOf(label3), ExpectedLabel3(layout, true));
  EXPECT_EQ(StyleOf(label3) & SS_NOPREFIX, SS_NOPREFIX)
      << "the \"&\" is drawn, not taken as a mnemonic";
  HDC screen = ::GetDC(nullptr);
  bool at96 = ::GetDeviceCaps(screen, LOGPIXELSY) == 96;
  ::ReleaseDC(nullptr, screen);
  if (at96) {
    RECT box = RectIn(label3, form);
    EXPECT_NEAR(box.right - box.left, LabelTextWidth(TextOf(label3), false), 1)
        << "sized with the \"&\" drawn";
  }

  Click(Child(form, kCloseId));
  ExpectEndsWithCodeZero(process);
}

// --- Names as they are, paths of any length ----------------------------------------------------

// The run log split into its lines.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// User folders past MAX_PATH are created, synchronised and pruned like short
// ones, and the window closes itself: Wine, which takes such a folder as the
// current folder and writes it over the command line, cannot make the run
// count arguments that were never given.
TEST_F(StartupWindowTest, UserFoldersOfAnyLengthAreSynchronisedExactly) {
  for (const std::size_t length : {259u, 270u, 300u, 352u}) {
    SCOPED_TRACE(length);
    Layout layout = Prepare("long" + std::to_string(length), "e2elong");
    const std::size_t tail = 1 + std::string(kQuickLaunch).size();
    // In names of 255 characters at most, the file system's limit on one.
    layout.app_data = layout.base;
    while (layout.app_data.size() < length - tail + 1) {
      const std::size_t room = length - tail - layout.app_data.size();
      layout.app_data += '\\';
      layout.app_data.append(std::min<std::size_t>(room, 255), 'x');
    }
    layout.user = layout.app_data + kQuickLaunch;
    ASSERT_EQ(layout.user.size(), length);
    shell_app_data_.SetString(layout.app_data);
    MakeFolders(layout.user);
    Lay(layout.user, kUserBefore);

    Process process = Start(layout, {});
    HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
    ASSERT_NE(form, nullptr) << "no window shown";
    EXPECT_EQ(TextOf(Child(form, kMemoId)), Log(FullRunLog(layout)));
    ExpectEndsWithCodeZero(process, kAutoCloseWithin);
    ExpectUserFolderMirrorsReference(layout);
    RemoveTree(layout.base);
  }
}

// Names that the plain form of a path would trim ("Readme.txt." into
// "Readme.txt") reach the user folder by their own names, and replace what
// bears them there.
TEST_F(StartupWindowTest, NamesEndingInADotOrASpaceReachTheUserFolderAsThemselves) {
  Layout layout = Prepare("trimmed", "e2etrimmed");
  const std::string as_itself = "\\\\?\\";
  const std::vector<Entry> reference_extra = {
      {"Readme.txt.", "read me"},
      {"Only.txt ", "only"},
  };
  Lay(as_itself + layout.reference, reference_extra);
  MakeFolders(layout.user);
  Lay(layout.user, kUserBefore);
  WriteFile(as_itself + layout.user + "\\Only.txt ", "outdated");

  Process process = Start(layout, {"/logon"});
  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window shown";

  const std::string log = TextOf(Child(form, kMemoId));
  EXPECT_EQ(log.find("Problem"), std::string::npos) << log;
  for (const Entry& entry : reference_extra) {
    EXPECT_EQ(ReadFile(as_itself + layout.user + "\\" + entry.name).value_or("<missing>"),
              entry.content)
        << "[" << entry.name << "]";
  }
  EXPECT_FALSE(ReadFile(layout.user + "\\Readme.txt").has_value()) << "copied as Readme.txt";
  std::vector<std::string> names = ListFolder(layout.user);
  std::set<std::string> have(names.begin(), names.end()), want;
  for (const Entry& entry : kReference) want.insert(entry.name);
  for (const Entry& entry : reference_extra) want.insert(entry.name);
  EXPECT_EQ(have, want);

  Click(Child(form, kCloseId));
  ExpectEndsWithCodeZero(process);
}

// Names outside code page 1252 reach the user folder, and are pruned, by their
// own names; the fullwidth "．．＼victim.txt" is pruned itself, and victim.txt
// above the user folder stays. The window shows the names as they are.
TEST_F(StartupWindowTest, NamesOutsideTheCodePageAreCopiedAndPrunedAsTheyAre) {
  Layout layout = Prepare("unicode", "e2eunicode");
  const std::vector<Entry> reference_extra = {
      {"\xC5\x81\xC3\xB3\x64\xC5\xBA.lnk", "shortcut: Lodz"},  // Łódź.lnk
      {"\xCE\xA9mega.lnk", "shortcut: Omega"},                 // Ωmega.lnk
  };
  const std::vector<std::string> extras = {
      "\xD0\x93\xD0\xBE\xD1\x81\xD1\x82\xD1\x8C.lnk",  // Гость.lnk
      "\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\xBC"
      "victim.txt",  // ．．＼victim.txt
  };
  Lay(layout.reference, reference_extra);
  MakeFolders(layout.user);
  Lay(layout.user, kUserBefore);
  for (const std::string& name : extras) WriteFile(layout.user + "\\" + name, "extra");
  const std::string victim = layout.app_data + "\\Microsoft\\Internet Explorer\\victim.txt";
  WriteFile(victim, "not the run's");

  Process process = Start(layout, {"/logon"});
  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window shown";

  std::vector<std::string> expected = FullRunLog(layout);
  for (const std::string& name : extras)
    expected.push_back("Deleting " + layout.user + "\\" + name);
  const std::vector<std::string> lines = LinesOf(TextOf(Child(form, kMemoId)));
  EXPECT_EQ(std::multiset<std::string>(lines.begin(), lines.end()),
            std::multiset<std::string>(expected.begin(), expected.end()));
  for (const Entry& entry : reference_extra) {
    EXPECT_EQ(ReadFile(layout.user + "\\" + entry.name).value_or("<missing>"), entry.content)
        << entry.name;
  }
  for (const std::string& name : extras) {
    EXPECT_FALSE(ReadFile(layout.user + "\\" + name).has_value()) << name;
  }
  EXPECT_EQ(ReadFile(victim).value_or("<missing>"), "not the run's");
  EXPECT_EQ(ListFolder(layout.user).size(), kReference.size() + reference_extra.size());

  Click(Child(form, kCloseId));
  ExpectEndsWithCodeZero(process);
}

// A user named with a letter outside code page 1252 gets their own folder,
// and the folder of the name a best-fit spelling gives is left alone.
TEST_F(StartupWindowTest, UserNameAndFolderOutsideTheCodePageAreReadAsTheyAre) {
  const std::string lukasz = "\xC5\x81ukasz";  // Łukasz
  Layout layout = Prepare("users", lukasz);
  layout.app_data = layout.base + "\\users\\" + lukasz + "\\AppData\\Roaming";
  layout.user = layout.app_data + kQuickLaunch;
  shell_app_data_.SetString(layout.app_data);
  MakeFolders(layout.user);
  Lay(layout.user, kUserBefore);
  const std::string other = layout.base + "\\users\\Lukasz\\AppData\\Roaming" + kQuickLaunch;
  MakeFolders(other);
  WriteFile(other + "\\Stale Game.lnk", "another user's");

  Process process = Start(layout, {"/logon"});
  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window shown";
  EXPECT_EQ(TextOf(Child(form, 1003)), ExpectedLabel3(layout, true));
  EXPECT_EQ(TextOf(Child(form, 1004)), "Application Data Folder is: " + layout.app_data);
  EXPECT_EQ(TextOf(Child(form, kMemoId)), Log(FullRunLog(layout)));
  ExpectUserFolderMirrorsReference(layout);
  EXPECT_EQ(ListFolder(other), std::vector<std::string>{"Stale Game.lnk"});
  EXPECT_EQ(ReadFile(other + "\\Stale Game.lnk").value_or("<missing>"), "another user's");

  Click(Child(form, kCloseId));
  ExpectEndsWithCodeZero(process);
}

// The pilot set by the machine's policy: the prune pass says what it would
// delete, and the user's extras stay.
TEST_F(StartupWindowTest, PilotFromTheMachinesPolicySaysWhatWouldGoAndDeletesNothing) {
  constexpr char kPolicyKey[] = "Software\\Policies\\Norvane\\Halvard";
  KeyCleanup policy_key(HKEY_LOCAL_MACHINE, kPolicyKey);
  SavedRegistryValue pilot(HKEY_LOCAL_MACHINE, kPolicyKey, "PinwellPilot");
  pilot.SetString("1");
  Layout layout = Prepare("pilot", "e2epilot");
  MakeFolders(layout.user);
  Lay(layout.user, kUserBefore);

  Process process = Start(layout, {"/logon"});
  HWND form = WaitForWindow(process, "TForm1", kStartTimeout);
  ASSERT_NE(form, nullptr) << "no window shown";
  EXPECT_EQ(TextOf(Child(form, 1003)), ExpectedLabel3(layout, true) + " (pilot)");
  std::vector<std::string> expected = FullRunLog(layout);
  expected.back() = "Would delete " + layout.user + "\\Stale Game.lnk";
  EXPECT_EQ(TextOf(Child(form, kMemoId)), Log(expected));
  EXPECT_EQ(ReadFile(layout.user + "\\Stale Game.lnk").value_or("<missing>"), "shortcut: game");
  EXPECT_EQ(ReadFile(layout.user + "\\Mail.lnk").value_or("<missing>"), "shortcut: mail v2");

  Click(Child(form, kCloseId));
  ExpectEndsWithCodeZero(process);
}

}  // namespace
}  // namespace pinwell::e2e
