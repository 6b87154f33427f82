// The control for the auto-close test: a program of Pinwell32's shape (a shown
// zero-size owner window, and a tool window it owns) that a 1000 ms timer
// ends. Wine's teardown of its shown windows costs it what it costs
// Pinwell32, so the difference of their lives is the difference of their
// timers.
#include "win32/WindowsApi.h"

namespace {

constexpr char kOwnerClass[] = "AutoCloseOwner";
constexpr char kToolClass[] = "AutoCloseControl";
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kIntervalMs = 1000;

LRESULT CALLBACK ToolProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcA(window, message, wparam, lparam);
}

void Register(HINSTANCE instance, const char* name, WNDPROC procedure) {
  WNDCLASSEXA window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  window_class.lpszClassName = name;
  ::RegisterClassExA(&window_class);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*command_line*/,
                   int /*show*/) {
  Register(instance, kOwnerClass, &::DefWindowProcA);
  Register(instance, kToolClass, &ToolProcedure);
  HWND owner = ::CreateWindowExA(0, kOwnerClass, "Control", WS_POPUP | WS_CAPTION | WS_SYSMENU, 640,
                                 512, 0, 0, nullptr, nullptr, instance, nullptr);
  HWND tool = ::CreateWindowExA(WS_EX_TOOLWINDOW, kToolClass, "Control", WS_CAPTION | WS_SYSMENU,
                                354, 341, 571, 342, owner, nullptr, instance, nullptr);
  if (owner == nullptr || tool == nullptr) return 1;
  ::ShowWindow(owner, SW_SHOWNOACTIVATE);
  ::ShowWindow(tool, SW_SHOWNORMAL);
  if (::SetTimer(tool, kTimerId, kIntervalMs, nullptr) == 0) return 1;
  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) ::DispatchMessageA(&message);
  ::DestroyWindow(tool);
  ::DestroyWindow(owner);
  return 0;
}
