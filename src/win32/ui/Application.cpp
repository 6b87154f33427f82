#include "win32/ui/Application.h"

#include <exception>

#include "win32/Wide.h"
#include "win32/ui/Rules.h"

namespace pinwell::ui {
namespace {

// A caption (for the task-bar button) and a system menu, but no size: the
// window is never seen itself.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;

// The executable's whole path, of any length, as UTF-8 (what cannot convert
// shown as Shown does): a cut path fills the buffer, which then grows.
std::string ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return win32::ShownText(path);
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

TApplication::TApplication()
    : title_(ApplicationTitle(ModulePath())),
      icon_(::LoadIconW(::GetModuleHandleW(nullptr), L"MAINICON")) {
  WNDCLASSEXW window_class{};
  window_class.hIcon = icon_;
  window_class.lpszClassName = L"TApplication";
  Create(window_class, 0, kStyle, title_,
         Box{::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0},
         nullptr);
  if (icon_ != nullptr) {
    ::SendMessageW(handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    ::SendMessageW(handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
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
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (main_form_->HandleDialogKey(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  main_form_->Destroy();
  main_form_ = nullptr;
}

void TApplication::ShowException(std::string_view message) const {
  ::MessageBoxW(handle(), win32::WideText(ErrorBoxText(message)).c_str(),
                win32::WideText(title_).c_str(), MB_OK | MB_ICONERROR);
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
