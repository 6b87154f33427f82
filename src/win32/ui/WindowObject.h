// Finding the C++ object behind a window: the object passes itself as the
// creation parameter, and is kept in the window's user data from WM_NCCREATE.
#pragma once

#include "win32/WindowsApi.h"

namespace pinwell::ui {

// The object of window, attached on its WM_NCCREATE (when handle, its member
// for the window, is filled in too); null before that or once detached.
template <typename Object>
Object* WindowObject(HWND window, UINT message, LPARAM lparam, HWND Object::*handle) {
  if (message == WM_NCCREATE) {
    auto* object = static_cast<Object*>(reinterpret_cast<const CREATESTRUCTA*>(lparam)->lpCreateParams);
    object->*handle = window;
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
  }
  return reinterpret_cast<Object*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
}

// Detaches the object and destroys its window.
inline void DestroyObjectWindow(HWND window) {
  if (window == nullptr || !::IsWindow(window)) return;
  ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
  ::DestroyWindow(window);
}

}  // namespace pinwell::ui
