#include "win32/ui/Window.h"

#include <stdexcept>
#include <string>

namespace pinwell::ui {

void Window::Create(WNDCLASSEXA window_class, DWORD ex_style, DWORD style, const char* text,
                    const Box& box, HWND owner) {
  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &Window::Procedure;
  window_class.hInstance = instance;
  window_class.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  ::RegisterClassExA(&window_class);  // fails harmlessly once the class is registered
  if (::CreateWindowExA(ex_style, window_class.lpszClassName, text, style, box.left, box.top,
                        box.width, box.height, owner, nullptr, instance, this) == nullptr) {
    handle_ = nullptr;
    throw std::runtime_error(std::string("the system refused the window ") +
                             window_class.lpszClassName);
  }
}

void Window::Destroy() {
  if (handle_ == nullptr) return;
  ::SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
  if (::IsWindow(handle_)) ::DestroyWindow(handle_);
  handle_ = nullptr;
}

LRESULT CALLBACK Window::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* object =
        static_cast<Window*>(reinterpret_cast<const CREATESTRUCTA*>(lparam)->lpCreateParams);
    object->handle_ = window;
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
  }
  auto* object = reinterpret_cast<Window*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (object == nullptr) return ::DefWindowProcA(window, message, wparam, lparam);
  return object->HandleMessage(message, wparam, lparam);
}

}  // namespace pinwell::ui
