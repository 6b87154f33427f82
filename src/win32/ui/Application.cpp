#include "win32/ui/Application.h"

#include <stdexcept>

#include "win32/ui/Rules.h"
#include "win32/ui/WindowObject.h"

namespace pinwell::ui {
namespace {

constexpr char kWindowClass[] = "TApplication";
// A caption (for the task-bar button) and a system menu, but no size: the
// window is never seen itself.
constexpr DWORD kWindowStyle = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;

std::string ModulePath() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

TApplication* Application = nullptr;

TApplication::~TApplication() {
  DestroyForms();
  DestroyObjectWindow(handle_);
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  Application = this;
  instance_ = ::GetModuleHandleA(nullptr);
  title_ = ApplicationTitle(ModulePath());
  icon_ = ::LoadIconA(instance_, "MAINICON");

  WNDCLASSEXA window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &TApplication::WindowProc;
  window_class.hInstance = instance_;
  window_class.hIcon = icon_;
  window_class.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  window_class.lpszClassName = kWindowClass;
  ::RegisterClassExA(&window_class);

  handle_ = ::CreateWindowExA(0, kWindowClass, title_.c_str(), kWindowStyle, ::GetSystemMetrics(SM_CXSCREEN) / 2,
                              ::GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr, nullptr, instance_, this);
  if (handle_ == nullptr) throw std::runtime_error("CreateWindowEx failed for the application window");
  if (icon_ != nullptr) {
    ::SendMessageA(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    ::SendMessageA(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  }
}

void TApplication::Run() {
  if (main_form_ != nullptr) {
    // The task-bar button comes with the main form.
    ::ShowWindow(handle_, SW_SHOWNOACTIVATE);
    main_form_->Show();
  }
  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (main_form_ != nullptr && main_form_->HandleDialogKey(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  main_form_ = nullptr;
  DestroyForms();
}

void TApplication::DestroyForms() {
  // Windows first, while every part is still alive; then the objects.
  for (const auto& form : forms_) form->DestroyHandle();
  forms_.clear();
}

void TApplication::Terminate() { ::PostQuitMessage(0); }

void TApplication::ShowException(std::string_view message) {
  const std::string text = ErrorBoxText(message);
  ::MessageBoxA(handle_, text.c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
}

LRESULT CALLBACK TApplication::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* application = WindowObject(window, message, lparam, &TApplication::handle_);
  if (application == nullptr) return ::DefWindowProcA(window, message, wparam, lparam);
  return application->Dispatch(message, wparam, lparam);
}

LRESULT TApplication::Dispatch(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SETFOCUS:
      // Activated through its task-bar button: hand over to the main form.
      if (main_form_ != nullptr && ::IsWindowVisible(main_form_->Handle()) &&
          ::IsWindowEnabled(main_form_->Handle())) {
        ::SetFocus(main_form_->Handle());
        return 0;
      }
      break;
    case WM_CLOSE:
      // Close from the task-bar button's menu: as closing the main form.
      if (main_form_ != nullptr) main_form_->CloseForm();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    default:
      break;
  }
  return ::DefWindowProcA(handle_, message, wparam, lparam);
}

}  // namespace pinwell::ui
