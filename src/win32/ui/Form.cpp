#include "win32/ui/Form.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "win32/ui/Application.h"
#include "win32/ui/WindowObject.h"

namespace pinwell::ui {
namespace {

constexpr DWORD kFormStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;  // thin fixed border
constexpr DWORD kFormExStyle = WS_EX_TOOLWINDOW;

// The screen's pixel density and the text height of a font on it.
int ScreenDpi() {
  HDC dc = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
  ::ReleaseDC(nullptr, dc);
  return dpi;
}

int TextHeight(HFONT font) {
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ previous = ::SelectObject(dc, font);
  SIZE size{0, 0};
  ::GetTextExtentPoint32A(dc, "0", 1, &size);
  ::SelectObject(dc, previous);
  ::ReleaseDC(nullptr, dc);
  return size.cy;
}

}  // namespace

TForm::TForm(const FormDescription& description) : description_(description) {}

TForm::~TForm() { DestroyHandle(); }

void TForm::DestroyHandle() {
  DestroyObjectWindow(handle_);
  handle_ = nullptr;
}

void TForm::RegisterWindowClass(HINSTANCE instance) const {
  WNDCLASSEXA window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_DBLCLKS;
  window_class.lpfnWndProc = &TForm::WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  window_class.lpszClassName = description_.class_name;
  ::RegisterClassExA(&window_class);  // a second form of the class finds it registered
}

void TForm::Create(TApplication& application) {
  application_ = &application;
  HINSTANCE instance = application.Instance();
  RegisterWindowClass(instance);

  // The font brought to the screen's density; when its text then measures
  // other than at 96 dpi, the whole layout follows in proportion.
  const int dpi = ScreenDpi();
  font_ = MakeFont(description_.font.face, FontHeightAt(description_.font.height, dpi));
  const Scaling scaling = FormScaling(dpi, TextHeight(font_.get()));

  RECT outer{0, 0, scaling(description_.client_width), scaling(description_.client_height)};
  ::AdjustWindowRectEx(&outer, kFormStyle, FALSE, kFormExStyle);
  handle_ = ::CreateWindowExA(kFormExStyle, description_.class_name, description_.caption, kFormStyle,
                              description_.left, description_.top, outer.right - outer.left,
                              outer.bottom - outer.top, application.Handle(), nullptr, instance, this);
  if (handle_ == nullptr) throw std::runtime_error("CreateWindowEx failed for the form");

  BuildParts(BuildContext{instance, handle_, font_.get(), scaling});

  if (description_.on_create != nullptr) Raise(MethodAddress(description_.on_create), this);
}

void TForm::BuildParts(const BuildContext& context) {
  for (const PartDescription& part : description_.parts) {
    TComponent* component = Find(part.name, part.kind);
    component->Load(part, context);
    if (part.event == nullptr) continue;
    TNotifyEvent handler = MethodAddress(part.event);
    if (!handler) throw std::logic_error(std::string("no handler ") + part.event);
    if (auto* button = dynamic_cast<TButton*>(component)) button->OnClick = std::move(handler);
    if (auto* timer = dynamic_cast<TTimer*>(component)) timer->OnTimer = std::move(handler);
  }
}

TComponent* TForm::Find(std::string_view name, PartKind kind) const {
  for (TComponent* component : components_) {
    if (component->Name() == name && component->Kind() == kind) return component;
  }
  throw std::logic_error("the form has no part " + std::string(name) + " of the described kind");
}

TWinControl* TForm::ControlById(int id) const {
  for (TComponent* component : components_) {
    auto* control = dynamic_cast<TWinControl*>(component);
    if (control != nullptr && control->Id() == id) return control;
  }
  return nullptr;
}

void TForm::Raise(const TNotifyEvent& event, TObject* sender) {
  if (!event) return;
  try {
    event(sender);
  } catch (const std::exception& error) {
    application_->ShowException(error.what());
  }
}

void TForm::Show() {
  if (!shown_) {
    shown_ = true;
    for (TComponent* component : components_) component->BeforeFirstShow();
    RECT outer{};
    ::GetWindowRect(handle_, &outer);
    const int left = CentredOrigin(::GetSystemMetrics(SM_CXVIRTUALSCREEN), outer.right - outer.left);
    const int top = CentredOrigin(::GetSystemMetrics(SM_CYVIRTUALSCREEN), outer.bottom - outer.top);
    ::SetWindowPos(handle_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::ShowWindow(handle_, SW_SHOWNORMAL);
  ::SetForegroundWindow(handle_);
  FocusFirst();
}

void TForm::CloseForm() {
  if (application_ != nullptr && application_->MainForm() == this) application_->Terminate();
}

std::vector<TWinControl*> TForm::TabStops() const {
  std::vector<TWinControl*> stops;
  for (TComponent* component : components_) {
    auto* control = dynamic_cast<TWinControl*>(component);
    if (control != nullptr && control->IsTabStop() && control->Handle() != nullptr) stops.push_back(control);
  }
  std::stable_sort(stops.begin(), stops.end(),
                   [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
  return stops;
}

void TForm::FocusFirst() {
  const auto stops = TabStops();
  ::SetFocus(stops.empty() ? handle_ : stops.front()->Handle());
}

void TForm::SelectNext(bool backwards) {
  const auto stops = TabStops();
  if (stops.empty()) return;
  HWND focus = ::GetFocus();
  const auto current = std::find_if(stops.begin(), stops.end(),
                                    [focus](const TWinControl* control) { return control->Handle() == focus; });
  const auto count = static_cast<std::ptrdiff_t>(stops.size());
  std::ptrdiff_t next = 0;
  if (current != stops.end()) {
    const std::ptrdiff_t index = current - stops.begin();
    next = (index + (backwards ? count - 1 : 1)) % count;
  } else if (backwards) {
    next = count - 1;
  }
  ::SetFocus(stops[static_cast<std::size_t>(next)]->Handle());
}

bool TForm::HandleDialogKey(const MSG& message) {
  if (message.message != WM_KEYDOWN) return false;
  if (message.hwnd != handle_ && !::IsChild(handle_, message.hwnd)) return false;
  if (message.wParam == VK_TAB && ::GetKeyState(VK_CONTROL) >= 0) {
    SelectNext(::GetKeyState(VK_SHIFT) < 0);
    return true;
  }
  if (message.wParam == VK_RETURN) {
    // A focused button takes Enter; the form has no default button.
    for (TComponent* component : components_) {
      auto* button = dynamic_cast<TButton*>(component);
      if (button != nullptr && button->Handle() == message.hwnd) {
        Raise(button->OnClick, button);
        return true;
      }
    }
  }
  return false;
}

LRESULT CALLBACK TForm::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* form = WindowObject(window, message, lparam, &TForm::handle_);
  if (form == nullptr) return ::DefWindowProcA(window, message, wparam, lparam);
  return form->Dispatch(message, wparam, lparam);
}

LRESULT TForm::Dispatch(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED) {
        if (auto* button = dynamic_cast<TButton*>(ControlById(LOWORD(wparam)))) Raise(button->OnClick, button);
        return 0;
      }
      break;
    case WM_TIMER:
      for (TComponent* component : components_) {
        auto* timer = dynamic_cast<TTimer*>(component);
        if (timer != nullptr && static_cast<WPARAM>(timer->Id()) == wparam) Raise(timer->OnTimer, timer);
      }
      return 0;
    case WM_CTLCOLORSTATIC: {
      // Labels and the read-only memo: opaque, on the button face.
      HDC dc = reinterpret_cast<HDC>(wparam);
      ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
      ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_ACTIVATE:
      // Keep the focused part across deactivation, as a dialog does.
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(handle_, focus)) saved_focus_ = focus;
      } else if (saved_focus_ != nullptr && ::IsWindow(saved_focus_)) {
        ::SetFocus(saved_focus_);
      } else {
        FocusFirst();
      }
      return 0;
    case WM_CLOSE:
      CloseForm();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    default:
      break;
  }
  return ::DefWindowProcA(handle_, message, wparam, lparam);
}

}  // namespace pinwell::ui
