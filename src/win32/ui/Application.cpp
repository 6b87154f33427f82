#include "win32/ui/Application.h"

#include <exception>

#include "win32/ui/Rules.h"

namespace pinwell::ui {
namespace {

// A caption (for the task-bar button) and a system menu, but no size: the
// window is never seen itself.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;

std::string ModulePath() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

TApplication::TApplication()
    : title_(ApplicationTitle(ModulePath())),
      icon_(::LoadIconA(::GetModuleHandleA(nullptr), "MAINICON")) {
  WNDCLASSEXA window_class{};
  window_class.hIcon = icon_;
  window_class.lpszClassName = "TApplication";
  Create(window_class, 0, kStyle, title_.c_str(),
         Box{::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0},
         nullptr);
  if (icon_ != nullptr) {
    ::SendMessageA(handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    ::SendMessageA(handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  }
}

void TApplication::CreateForm(Form& form) {
  form.Create(handle());
  try {
    form.OnCreate();
  } catch (const std::exception& error) {
    ShowException(error.what());
  }
  main_form_ = &form;
}

void TApplication::Run() {
  if (main_form_ == nullptr) return;
  // The task-bar button comes with the main form.
  ::ShowWindow(handle(), SW_SHOWNOACTIVATE);
  main_form_->Show();
  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (main_form_->HandleDialogKey(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  main_form_->Destroy();
  main_form_ = nullptr;
}

void TApplication::ShowException(std::string_view message) const {
  const std::string text = ErrorBoxText(message);
  ::MessageBoxA(handle(), text.c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
}

LRESULT TApplication::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SETFOCUS:
      // Activated through its task-bar button: hand over to the main form.
      if (main_form_ != nullptr && ::IsWindowVisible(main_form_->handle()) &&
          ::IsWindowEnabled(main_form_->handle())) {
        ::SetFocus(main_form_->handle());
        return 0;
      }
      break;
    case WM_CLOSE:  // Close from the task-bar button's menu: as closing the main form
      if (main_form_ != nullptr) Terminate();
      return 0;
    default: break;
  }
  return Default(message, wparam, lparam);
}

}  // namespace pinwell::ui
