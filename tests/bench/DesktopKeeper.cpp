// Keeps Wine's desktop up while the benchmark runs: Wine ends its desktop
// process a few seconds after the last program with a window has ended, and
// the next program with a window then pays for starting it again (about
// 0.1 s here), whichever program it is. With this one holding a window that
// is never shown, every measured program finds the desktop ready. It runs
// until it is killed.
//
//   desktop_keeper.exe
#include "win32/WindowsApi.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*command_line*/,
                   int /*show*/) {
  ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
  return 0;
}
