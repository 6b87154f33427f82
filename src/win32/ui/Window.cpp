/*
 * Binds one object to one native window for the span between WM_NCCREATE and Destroy. Create
 * starts the binding through Procedure, which runs inside CreateWindowExW, and Destroy cuts it
 * before the window goes. Both sides share handle_ and the window's user data.
 */
#include "win32/ui/Window.h"

#include <stdexcept>
#include <string>

#include "win32/Wide.h"

namespace pinwell::ui {

void Window::Create(WNDCLASSEXW window_class, DWORD ex_style, DWORD style, std::string_view text,
                    const Box& box, HWND owner) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &Window::Procedure;
  window_class.hInstance = instance;
  window_class.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  ::RegisterClassExW(&window_class);  // fails harmlessly once the class is registered
  if (::CreateWindowExW(ex_style, window_class.lpszClassName, win32::WideText(text).c_str(), style,
                        box.left, box.top, box.width, box.height, owner, nullptr, instance,
                        this) == nullptr) {
    // WM_NCCREATE may already have stored a handle before creation failed.
    handle_ = nullptr;
    throw std::runtime_error("the system refused the window " +
                             win32::ShownText(window_class.lpszClassName));
  }
}

void Window::Destroy() {
  if (handle_ == nullptr) return;
  ::SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
  // With user data cleared, teardown messages no longer reach the virtual HandleMessage. The
  // window may already be gone, for instance with its owner.
  if (::IsWindow(handle_)) ::DestroyWindow(handle_);
  handle_ = nullptr;
}

LRESULT CALLBACK Window::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* object =
        static_cast<Window*>(reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
    // Set here because HandleMessage and Default need it before CreateWindowExW returns.
    object->handle_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
  }
  auto* object = reinterpret_cast<Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  // Null for messages sent ahead of WM_NCCREATE, such as WM_GETMINMAXINFO, and after Destroy.
  if (object == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  return object->HandleMessage(message, wparam, lparam);
}

}  // namespace pinwell::ui
