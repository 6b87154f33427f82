// The one window base of the layer, in the shape of the classic Win32 samples:
// the object passes itself to CreateWindowExW, the static window procedure
// finds it on WM_NCCREATE and keeps it in the window's user data, and from
// then on hands every message to the object's HandleMessage switch.
// The layer speaks only the wide calls; its texts are UTF-8 (win32/Wide.h).
#pragma once

#include <string_view>

#include "win32/WindowsApi.h"
#include "win32/ui/Rules.h"

namespace pinwell::ui {

class Window {
 public:
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND handle() const { return handle_; }
  // Detaches the object and destroys its window with the window's children.
  void Destroy();

 protected:
  Window() = default;
  virtual ~Window() { Destroy(); }

  // Registers the class on its first use (lpszClassName, style, hIcon and
  // hbrBackground come from the caller) and creates this object's window with
  // the UTF-8 text. Throws std::runtime_error when the system refuses the
  // window.
  void Create(WNDCLASSEXW window_class, DWORD ex_style, DWORD style, std::string_view text,
              const Box& box, HWND owner);

  // The object's message switch; what it leaves goes to DefWindowProcW, which
  // also agrees to a log-off or a shutdown (WM_QUERYENDSESSION).
  virtual LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) = 0;
  LRESULT Default(UINT message, WPARAM wparam, LPARAM lparam) {
    return ::DefWindowProcW(handle_, message, wparam, lparam);
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  HWND handle_ = nullptr;
};

// Ends the application: the quit request, exit code 0, posted to the thread's
// queue; the message loop stops when it fetches it.
inline void Terminate() { ::PostQuitMessage(0); }

}  // namespace pinwell::ui
