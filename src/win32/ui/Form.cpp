/*
 * Builds a form's window and its controls from table_, then routes their input to OnClick and
 * OnTimer. The entries of parts_ run parallel to table_.parts, and the same index, added to
 * kFirstPartId, serves as control and timer ID. Create makes everything hidden; Show fills the
 * memos, centres the window and sets the focus. The shown_ flag decides whether memo lines are
 * kept or written to the control, and whether a close request counts. Keys pass through
 * HandleDialogKey before dispatch, other events through HandleMessage.
 */
#include "win32/ui/Form.h"

#include <algorithm>

#include "win32/Wide.h"

namespace pinwell::ui {
namespace {

using win32::WideText;

constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;  // thin fixed border
// A tool window gets no task-bar button.
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW;
// Timers have no entry here, so Create must skip them before it indexes this array.
constexpr const wchar_t* kControlClass[] = {L"STATIC", L"EDIT", L"BUTTON"};  // by PartKind

// A font of the face and LOGFONT height: regular, default character set.
UniqueFont MakeFont(const char* face, int height) {
  // The converted face name is a temporary that lives until CreateFontW returns, which is long
  // enough because GDI copies the name.
  return UniqueFont(::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  DEFAULT_PITCH, WideText(face).c_str()));
}

int ScreenDpi() {
  HDC dc = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
  ::ReleaseDC(nullptr, dc);
  return dpi;
}

// The extent of text drawn in font: its width and its height.
SIZE TextExtent(HFONT font, const std::wstring& text, UINT format) {
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ previous = ::SelectObject(dc, font);
  RECT bounds{0, 0, 0, 0};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds, DT_CALCRECT | format);
  ::SelectObject(dc, previous);
  ::ReleaseDC(nullptr, dc);
  return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

}  // namespace

void Form::Create(HWND owner) {
  // The font brought to the screen's density; when its text then measures
  // other than at 96 dpi, the whole layout follows in proportion.
  const int dpi = ScreenDpi();
  font_ = MakeFont(table_.font_face, FontHeightAt(table_.font_height, dpi));
  // The height of "0" in the new font is the measure the layout scale is derived from, so the font
  // has to be made first.
  const Scaling scaling = FormScaling(dpi, TextExtent(font_.get(), L"0", DT_SINGLELINE).cy);

  // Starts as the client area and grows by the frame, so left and top may turn negative. A result
  // of {-3, -25, 303, 203} means a window 306 wide and 228 high, which is why the size is taken as
  // differences.
  RECT outer{0, 0, scaling(table_.client_width), scaling(table_.client_height)};
  ::AdjustWindowRectEx(&outer, kStyle, FALSE, kExStyle);
  // Kept in a local because window_class only points at the characters while the class is
  // registered.
  const std::wstring class_name = WideText(table_.class_name);
  WNDCLASSEXW window_class{};
  window_class.style = CS_DBLCLKS;
  // A system colour used as a class brush is passed as its index plus one.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  window_class.lpszClassName = class_name.c_str();
  Window::Create(window_class, kExStyle, kStyle, table_.caption,
                 Box{0, 0, outer.right - outer.left, outer.bottom - outer.top}, owner);

  for (std::size_t part = 0; part < parts_.size(); ++part) {
    const Part& row = table_.parts[part];
    Built& built = parts_[part];
    if (row.kind == PartKind::Timer) continue;  // no window; SetEnabled starts it
    // A font height of 0 means the form's own font. This comes before FontOf is asked for the
    // part's font below.
    if (row.font_height != 0) built.font = MakeFont(table_.font_face, scaling(row.font_height));
    const Box box = scaling(Box{row.left, row.top, row.width, row.height});
    const DWORD style = WS_CHILD | WS_VISIBLE | row.style | (row.tab_order >= 0 ? WS_TABSTOP : 0);
    // The child's ID goes in the menu argument. A memo starts empty because its text waits in
    // built.lines until Show.
    built.handle = ::CreateWindowExW(
        row.ex_style, kControlClass[static_cast<std::size_t>(row.kind)],
        row.kind == PartKind::Memo ? L"" : WideText(row.text).c_str(), style, box.left, box.top,
        box.width, box.height, handle(), reinterpret_cast<HMENU>(kFirstPartId + part),
        ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(built.handle, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(part)), FALSE);
    // Sets the text again in order to size the label to it, which needs the handle and the font to
    // be in place.
    if (row.kind == PartKind::Label) SetText(part, row.text);
    if (row.kind == PartKind::Memo) {
      ::SendMessageW(built.handle, EM_SETLIMITTEXT, 0, 0);  // the largest the control allows
      built.lines = {WideText(row.text)};
    }
  }
}

HFONT Form::FontOf(std::size_t part) const {
  const Built& built = parts_[part];
  return built.font ? built.font.get() : font_.get();
}

void Form::SetText(std::size_t part, const std::string& text) {
  // SWP_NOMOVE below keeps the top left corner, so a longer text grows to the right and downwards.
  HWND label = PartWindow(part);
  const std::wstring wide = WideText(text);
  ::SetWindowTextW(label, wide.c_str());
  // An empty label keeps the height of one line.
  const SIZE size = TextExtent(FontOf(part), wide.empty() ? std::wstring(L" ") : wide,
                               DT_LEFT | DT_EXPANDTABS | DT_NOPREFIX);
  ::SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string Form::Text(std::size_t part) const {
  HWND window = PartWindow(part);
  // One extra character makes room for the terminator. For "abc" the buffer holds 4, the call
  // reports 3 copied, and the string is cut to 3.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return win32::ShownText(text);
}

void Form::AddLine(std::size_t part, const std::string& line) {
  Built& memo = parts_[part];
  // Each line converted alone, so that one that is not UTF-8 loses only itself.
  if (!shown_) {
    memo.lines.push_back(WideText(line));
    return;
  }
  const std::wstring text = WideText(line) + L"\r\n";
  // Both ends of the selection are set to the text length, so the replacement inserts after the
  // last line and overwrites nothing.
  const auto end = static_cast<WPARAM>(::GetWindowTextLengthW(memo.handle));
  ::SendMessageW(memo.handle, EM_SETSEL, end, static_cast<LPARAM>(end));
  ::SendMessageW(memo.handle, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void Form::ClearLines(std::size_t part) {
  Built& memo = parts_[part];
  if (!shown_) {
    memo.lines.clear();
    return;
  }
  ::SetWindowTextW(memo.handle, L"");
}

bool Form::SetEnabled(std::size_t part, bool enabled) {
  Built& timer = parts_[part];
  if (enabled == timer.enabled) return true;
  const UINT_PTR id = kFirstPartId + part;
  // A failed start returns before timer.enabled changes, so the flag keeps matching the system and
  // a later call tries again.
  if (enabled && ::SetTimer(handle(), id, table_.parts[part].interval, nullptr) == 0) {
    return false;
  }
  if (!enabled) ::KillTimer(handle(), id);
  timer.enabled = enabled;
  return true;
}

void Form::Show() {
  // Set before the lines are written, so that AddLine and ClearLines work on the controls from now
  // on and WM_CLOSE takes effect.
  shown_ = true;
  for (Built& built : parts_) {
    if (built.lines.empty()) continue;
    ::SetWindowTextW(built.handle, JoinLines(built.lines).c_str());
    // Emptied so that a further Show does not write the old lines over what the memo has gained
    // since.
    built.lines = {};
  }
  RECT outer{};
  ::GetWindowRect(handle(), &outer);
  // Create left the window at 0, 0; it is moved while still hidden, so it does not jump on the
  // screen.
  const int left = CentredOrigin(::GetSystemMetrics(SM_CXVIRTUALSCREEN), outer.right - outer.left);
  const int top = CentredOrigin(::GetSystemMetrics(SM_CYVIRTUALSCREEN), outer.bottom - outer.top);
  ::SetWindowPos(handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::ShowWindow(handle(), SW_SHOWNORMAL);
  ::SetForegroundWindow(handle());
  FocusFirst();
}

// Returns parts_.size() when no part matches. A null window must never match, because timer parts
// have a null handle themselves.
std::size_t Form::PartAt(HWND window) const {
  std::size_t part = 0;
  while (part < parts_.size() && (window == nullptr || parts_[part].handle != window)) ++part;
  return part;
}

std::vector<HWND> Form::TabStops() const {
  std::vector<HWND> stops;
  // Tab orders have to run from 0 without a gap: with 0, 1 and 3 the search for 2 fails and only
  // two stops are returned. Of two parts with the same order, the first in the table is taken.
  for (int order = 0;; ++order) {
    const auto row = std::find_if(table_.parts.begin(), table_.parts.end(),
                                  [order](const Part& part) { return part.tab_order == order; });
    if (row == table_.parts.end()) return stops;
    stops.push_back(parts_[static_cast<std::size_t>(row - table_.parts.begin())].handle);
  }
}

void Form::FocusFirst() {
  const std::vector<HWND> stops = TabStops();
  ::SetFocus(stops.empty() ? handle() : stops.front());
}

void Form::MoveFocus(bool backwards) {
  const std::vector<HWND> stops = TabStops();
  if (stops.empty()) return;
  const auto count = static_cast<std::ptrdiff_t>(stops.size());
  const std::ptrdiff_t at = std::find(stops.begin(), stops.end(), ::GetFocus()) - stops.begin();
  // Going back adds count - 1 rather than subtracting 1, so the value stays non-negative. With
  // three stops, back from 0 gives (0 + 2) % 3 = 2 and forward from 2 gives 0. If no stop has the
  // focus, it enters at the last or first one.
  const std::ptrdiff_t next =
      at == count ? (backwards ? count - 1 : 0) : (at + (backwards ? count - 1 : 1)) % count;
  ::SetFocus(stops[static_cast<std::size_t>(next)]);
}

// True means the key is used up, and the message loop then neither translates nor dispatches it.
bool Form::HandleDialogKey(const MSG& message) {
  if (message.message != WM_KEYDOWN) return false;
  if (message.hwnd != handle() && !::IsChild(handle(), message.hwnd)) return false;
  // GetKeyState is negative while a key is down, so Tab with Ctrl held is left to the control.
  if (message.wParam == VK_TAB && ::GetKeyState(VK_CONTROL) >= 0) {
    MoveFocus(::GetKeyState(VK_SHIFT) < 0);
    return true;
  }
  // The form has no default button: Enter clicks only a button that has the focus.
  const std::size_t part = PartAt(message.hwnd);
  if (message.wParam == VK_RETURN && part < parts_.size() &&
      table_.parts[part].kind == PartKind::Button) {
    OnClick(part);
    return true;
  }
  return false;
}

LRESULT Form::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND: {
      const std::size_t part = PartAt(reinterpret_cast<HWND>(lparam));
      // BN_CLICKED is 0, the same high word a menu command carries. Such a command has no control
      // handle, so PartAt returns parts_.size() and it goes to the default handling.
      if (HIWORD(wparam) != BN_CLICKED || part == parts_.size()) break;
      OnClick(part);
      return 0;
    }
    case WM_TIMER: {
      const std::size_t part = wparam - kFirstPartId;  // an ID below the first wraps round
      if (part < parts_.size()) OnTimer(part);
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      // Labels and the read-only memo: opaque, on the button face.
      HDC dc = reinterpret_cast<HDC>(wparam);
      ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
      ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
      // This brush belongs to the system, so nobody has to delete it.
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_ACTIVATE:
      // Keep the focused part across deactivation, as a dialog does.
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        // IsChild is false for the form itself, so the part remembered earlier stays when the form
        // holds the focus.
        if (focus != nullptr && ::IsChild(handle(), focus)) saved_focus_ = focus;
      } else if (saved_focus_ != nullptr && ::IsWindow(saved_focus_)) {
        ::SetFocus(saved_focus_);
      } else {
        FocusFirst();
      }
      return 0;
    case WM_CLOSE:  // the close box, Alt+F4, the system menu: the form is the application's one
      // Never passed to Default, which would destroy the window at once; TApplication::Run
      // destroys it after the loop ends.
      if (shown_) Terminate();
      return 0;
    default: break;
  }
  return Default(message, wparam, lparam);
}

}  // namespace pinwell::ui
