// Pinwell32's window seen from inside its own process. Wine answers WM_GETICON
// and WM_GETFONT only there, so this program is built from Pinwell32's own
// objects and resources, runs its entry function once, and reads the windows
// from a thread timer while the message loop runs, the window shown. Run in a
// prefix of 96 dpi and in one of 120 dpi (PINWELL_TEST_DPI names the density
// the run must have), where the whole window must be scaled. The window's own
// operations are then driven directly with texts outside code page 1252.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "E2eSupport.h"
#include "PinwellGUI.h"
#include "win32/Wide.h"
#include "win32/ui/Application.h"

namespace pinwell::e2e {
namespace {

constexpr char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kMakerKey[] = "Software\\Norvane\\Halvard";
constexpr char kProfileKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\ProfileList\\e2einside";
// The run's folders, this program's own.
std::string Base() { return "C:\\e2e\\" + OwnName("inside"); }
std::string Reference() {
  return Base() + "\\WINDOWS\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch";
}
// The title that this program's file name, WINDOW.TESTS.exe, gives.
constexpr char kTitle[] = "Window";
constexpr int kFirstPartId = 1001;  // Label1 to Label4, Memo1, Close
constexpr int kPartCount = 6;
constexpr int kMemo = 4;
constexpr int kClose = 5;

struct PartSeen {
  RECT box{};        // in the form's client area
  std::string text;  // UTF-8
  HFONT font = nullptr;
  LOGFONTW logfont{};
  int text_width = 0;  // of the text, drawn in the part's font
  int text_height = 0;
};

// What the window showed while it was open.
struct Seen {
  bool form_visible = false;
  std::string owner_class;
  bool owner_visible = false;
  std::string owner_title;
  RECT owner_rect{};
  HICON big_icon = nullptr;
  HICON small_icon = nullptr;
  RECT client{};
  RECT outer{};
  int dpi = 0;
  PartSeen parts[kPartCount];
};

Seen* g_seen = nullptr;
bool g_done = false;

std::wstring WideWindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::string WindowText(HWND window) { return win32::ShownText(WideWindowText(window)); }

HWND OwnWindow(const char* class_name) {
  HWND found = nullptr;
  struct Query {
    const char* class_name;
    HWND* found;
  } query{class_name, &found};
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND window, LPARAM param) WINAPI -> BOOL {
        auto* q = reinterpret_cast<Query*>(param);
        if (ClassOf(window) != q->class_name) return TRUE;
        *q->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&query));
  return found;
}

PartSeen SeePart(HWND form, HWND part) {
  PartSeen seen;
  seen.box = RectIn(part, form);
  const std::wstring text = WideWindowText(part);
  seen.text = win32::ShownText(text);
  seen.font = reinterpret_cast<HFONT>(::SendMessageW(part, WM_GETFONT, 0, 0));
  if (seen.font == nullptr) return seen;
  ::GetObjectW(seen.font, sizeof seen.logfont, &seen.logfont);
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ previous = ::SelectObject(dc, seen.font);
  RECT bounds{0, 0, 0, 0};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(dc, previous);
  ::ReleaseDC(nullptr, dc);
  seen.text_width = bounds.right - bounds.left;
  seen.text_height = bounds.bottom - bounds.top;
  return seen;
}

// Thread timer: once the form is visible, reads it and closes it.
void CALLBACK Observe(HWND /*window*/, UINT /*message*/, UINT_PTR timer, DWORD /*time*/) {
  HWND form = OwnWindow("TForm1");
  if (form == nullptr || !::IsWindowVisible(form)) return;
  ::KillTimer(nullptr, timer);
  Seen& seen = *g_seen;
  seen.form_visible = true;
  HWND owner = ::GetWindow(form, GW_OWNER);
  if (owner != nullptr) {
    seen.owner_class = ClassOf(owner);
    seen.owner_visible = ::IsWindowVisible(owner) != FALSE;
    seen.owner_title = WindowText(owner);
    ::GetWindowRect(owner, &seen.owner_rect);
    seen.big_icon = reinterpret_cast<HICON>(::SendMessageW(owner, WM_GETICON, ICON_BIG, 0));
    seen.small_icon = reinterpret_cast<HICON>(::SendMessageW(owner, WM_GETICON, ICON_SMALL, 0));
  }
  ::GetClientRect(form, &seen.client);
  ::GetWindowRect(form, &seen.outer);
  HDC screen = ::GetDC(nullptr);
  seen.dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  for (int index = 0; index < kPartCount; ++index) {
    HWND part = ::GetDlgItem(form, kFirstPartId + index);
    if (part != nullptr) seen.parts[index] = SeePart(form, part);
  }
  ::PostMessageW(form, WM_CLOSE, 0, 0);
}

// A layout value at 96 dpi brought to the screen: the scale is the text height
// of the window's font on the screen over its 13 pixels at 96 dpi.
struct Scale {
  int numerator = 13;
  int denominator = 13;
  int operator()(int value) const { return ::MulDiv(value, numerator, denominator); }
};

int FontHeightAt(int dpi) { return -::MulDiv(11, dpi, 96); }

Scale ScaleAt(int dpi) {
  if (dpi == 96) return {};
  HFONT font = ::CreateFontA(FontHeightAt(dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH, "MS Sans Serif");
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ previous = ::SelectObject(dc, font);
  TEXTMETRICA metrics{};
  ::GetTextMetricsA(dc, &metrics);
  ::SelectObject(dc, previous);
  ::ReleaseDC(nullptr, dc);
  ::DeleteObject(font);
  return {static_cast<int>(metrics.tmHeight), 13};
}

class WindowInsideTest : public testing::Test {
 protected:
  // Lays out a typical machine, runs the program's entry function once, and
  // keeps what the window showed for every case.
  static void SetUpTestSuite() {
    RemoveTree(Base());
    MakeFolders(Reference());
    MakeFolders(Base() + "\\AppData");
    WriteFile(Reference() + "\\Mail.lnk", "shortcut: mail");
    KeyCleanup user_maker_key(HKEY_CURRENT_USER, kMakerKey);
    KeyCleanup machine_maker_key(HKEY_LOCAL_MACHINE, kMakerKey);
    KeyCleanup profile_key(HKEY_LOCAL_MACHINE, kProfileKey);
    SavedRegistryValue app_data(HKEY_CURRENT_USER, kShellFolders, "AppData");
    SavedRegistryValue user_force(HKEY_CURRENT_USER, kMakerKey, "PinwellForce");
    SavedRegistryValue machine_force(HKEY_LOCAL_MACHINE, kMakerKey, "PinwellForce");
    app_data.SetString(Base() + "\\AppData");
    user_force.Remove();
    machine_force.Remove();
    ::SetEnvironmentVariableW(L"USERNAME", L"e2einside");
    ::SetEnvironmentVariableW(L"windir", win32::WideText(Base() + "\\WINDOWS").c_str());

    static Seen seen;
    g_seen = &seen;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &Observe);
    ASSERT_NE(timer, 0u);
    exit_code_ =
        ::WinMain(::GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
    ::KillTimer(nullptr, timer);
    g_done = true;
  }

  void SetUp() override {
    ASSERT_TRUE(g_done);
    ASSERT_TRUE(g_seen->form_visible) << "the window was never shown";
  }

  static const Seen& seen() { return *g_seen; }
  static inline int exit_code_ = -1;
};

TEST_F(WindowInsideTest, ApplicationWindowCarriesTheTitleTheIconAndTheTaskBarButton) {
  EXPECT_EQ(exit_code_, 0);
  EXPECT_EQ(seen().owner_class, "TApplication") << "the form is owned by the application window";
  EXPECT_TRUE(seen().owner_visible) << "the application window is visible while the form is";
  EXPECT_EQ(seen().owner_title, kTitle);
  const RECT& rect = seen().owner_rect;
  EXPECT_EQ(rect.right - rect.left, 0) << "the application window has no size";
  EXPECT_EQ(rect.bottom - rect.top, 0) << "the application window has no size";
  HICON main_icon = ::LoadIconA(::GetModuleHandleA(nullptr), "MAINICON");
  ASSERT_NE(main_icon, nullptr) << "no MAINICON in this program's resources";
  EXPECT_EQ(seen().big_icon, main_icon) << "WM_GETICON ICON_BIG";
  EXPECT_EQ(seen().small_icon, main_icon) << "WM_GETICON ICON_SMALL";
}

TEST_F(WindowInsideTest, LabelsAndCloseUseTheWindowsFontAndTheLogViewItsOwn) {
  const int dpi = seen().dpi;
  const Scale scale = ScaleAt(dpi);
  struct Case {
    int part;
    const char* name;
    int height;  // LOGFONT height
  };
  const Case cases[] = {
      {0, "Label1", FontHeightAt(dpi)}, {1, "Label2", FontHeightAt(dpi)},
      {2, "Label3", FontHeightAt(dpi)}, {3, "Label4", FontHeightAt(dpi)},
      {kMemo, "Memo1", scale(-8)},      {kClose, "Close", FontHeightAt(dpi)},
  };
  for (const Case& c : cases) {
    const PartSeen& part = seen().parts[c.part];
    ASSERT_NE(part.font, nullptr) << c.name << " has no font of its own";
    EXPECT_EQ(win32::ShownText(part.logfont.lfFaceName), "MS Sans Serif") << c.name;
    EXPECT_EQ(part.logfont.lfHeight, c.height) << c.name << " at " << dpi << " dpi";
    EXPECT_EQ(part.logfont.lfWeight, FW_NORMAL) << c.name;
    EXPECT_FALSE(part.logfont.lfItalic || part.logfont.lfUnderline || part.logfont.lfStrikeOut)
        << c.name;
    EXPECT_EQ(part.logfont.lfCharSet, DEFAULT_CHARSET) << c.name;
  }
  EXPECT_EQ(seen().parts[0].font, seen().parts[kClose].font) << "the labels and Close share one";
  EXPECT_NE(seen().parts[0].font, seen().parts[kMemo].font) << "the log view has its own";
}

// The layout of 96 dpi brought to the screen's density: the client area, every
// part's edges, the labels sized to their text in the scaled font.
TEST_F(WindowInsideTest, WholeWindowIsScaledToTheScreensDensity) {
  const char* wanted = std::getenv("PINWELL_TEST_DPI");
  const int dpi = seen().dpi;
  ASSERT_EQ(dpi, wanted == nullptr ? 96 : std::atoi(wanted)) << "the prefix's density";
  const Scale scale = ScaleAt(dpi);
  if (dpi != 96) {
    ASSERT_NE(scale.numerator, scale.denominator) << "no scaling to see at " << dpi << " dpi";
  }

  EXPECT_EQ(seen().client.right, scale(565)) << "client width";
  EXPECT_EQ(seen().client.bottom, scale(320)) << "client height";
  const RECT& outer = seen().outer;
  const int outer_width = outer.right - outer.left, outer_height = outer.bottom - outer.top;
  EXPECT_EQ(outer.left, std::max(0, (::GetSystemMetrics(SM_CXVIRTUALSCREEN) - outer_width) / 2));
  EXPECT_EQ(outer.top, std::max(0, (::GetSystemMetrics(SM_CYVIRTUALSCREEN) - outer_height) / 2));

  for (int index = 0; index < 4; ++index) {
    const PartSeen& label = seen().parts[index];
    SCOPED_TRACE("Label" + std::to_string(index + 1));
    EXPECT_EQ(label.box.left, scale(40));
    EXPECT_EQ(label.box.top, scale(16 + 16 * index));
    EXPECT_NEAR(label.box.right - label.box.left, label.text_width, 1) << label.text;
    EXPECT_EQ(label.box.bottom - label.box.top, label.text_height) << label.text;
  }
  struct Case {
    int part;
    const char* name;
    int left, top, width, height;  // at 96 dpi
  };
  for (const Case& c :
       {Case{kMemo, "Memo1", 40, 88, 489, 185}, Case{kClose, "Close", 456, 288, 75, 25}}) {
    const RECT& box = seen().parts[c.part].box;
    EXPECT_EQ(box.left, scale(c.left)) << c.name;
    EXPECT_EQ(box.top, scale(c.top)) << c.name;
    EXPECT_EQ(box.right, scale(c.left + c.width)) << c.name;
    EXPECT_EQ(box.bottom, scale(c.top + c.height)) << c.name;
  }
}

// Texts outside code page 1252, in UTF-8 as the run writes them: Łukasz,
// Łódź.lnk, Ωmega.lnk and an emoji outside the Basic Multilingual Plane.
constexpr char kUserLine[] = "UserName=\xC5\x81ukasz       Windows Directory=C:\\WINDOWS";
constexpr char kPolishLine[] =
    "Copying \xC5\x81\xC3\xB3"
    "d\xC5\xBA.lnk ...";
constexpr char kGreekLine[] = "Deleting C:\\q\\\xCE\xA9mega.lnk";
constexpr char kEmojiLine[] = "Copying \xF0\x9F\x98\x80.lnk ...";
// A stray byte: no UTF-8.
constexpr char kNotUtf8Line[] = "Copying \xFF.lnk ...";

// The main window's parts given such texts through its view operations, read
// back with the wide calls: the status line as set, sized to the text as
// drawn, and read by the run as it wrote it; the run log kept before the
// window is shown and appended after. A line that is not UTF-8 is left out
// alone, its line break kept.
TEST(WindowTextsTest, StatusLinesAndRunLogShowEveryCharacter) {
  TForm1 form;
  form.Create(nullptr);
  form.SetStatus(3, kUserLine);
  form.ClearLog();
  form.AppendLog(kPolishLine);
  form.AppendLog(kNotUtf8Line);
  form.Show();
  form.AppendLog(kGreekLine);
  form.AppendLog(kEmojiLine);

  EXPECT_EQ(form.Status(3), kUserLine) << "Label3 read back as the run extends it";
  const PartSeen label = SeePart(form.handle(), ::GetDlgItem(form.handle(), 1003));
  EXPECT_EQ(label.text, kUserLine);
  EXPECT_NEAR(label.box.right - label.box.left, label.text_width, 1) << "sized to its text";
  EXPECT_EQ(WindowText(::GetDlgItem(form.handle(), 1005)),
            std::string(kPolishLine) + "\r\n\r\n" + kGreekLine + "\r\n" + kEmojiLine + "\r\n");
  form.Destroy();
}

// What the error box showed, read by a thread timer while it is up.
struct BoxSeen {
  std::string caption;
  std::string text;
};
BoxSeen* g_box = nullptr;

void CALLBACK ObserveBox(HWND /*window*/, UINT /*message*/, UINT_PTR timer, DWORD /*time*/) {
  HWND box = OwnWindow("#32770");
  if (box == nullptr || !::IsWindowVisible(box)) return;
  ::KillTimer(nullptr, timer);
  g_box->caption = WindowText(box);
  g_box->text = WindowText(::GetDlgItem(box, 0xFFFF));
  ::PostMessageW(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
}

// The error box takes its UTF-8 message, with the period rule, and the title.
TEST(WindowTextsTest, ErrorBoxShowsTheMessageAsItIs) {
  constexpr char kMessage[] =
      "Impossible de cr\xC3\xA9"
      "er le r\xC3\xA9pertoire C:\\users\\\xC5\x81ukasz";
  pinwell::ui::TApplication application;
  BoxSeen seen;
  g_box = &seen;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &ObserveBox);
  ASSERT_NE(timer, 0u);
  application.ShowException(kMessage);
  ::KillTimer(nullptr, timer);
  g_box = nullptr;
  EXPECT_EQ(seen.text, std::string(kMessage) + ".");
  EXPECT_EQ(seen.caption, kTitle);
}

}  // namespace
}  // namespace pinwell::e2e
