// Owning wrappers for Win32 handles: one template, one traits struct per
// handle kind telling its empty value and how to close it, and a one-line
// alias per kind. Move-only; the handle is closed when the owner goes.
#pragma once

#include <utility>

#include "win32/WindowsApi.h"

namespace pinwell::win32 {

template <typename Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  UniqueHandle() noexcept = default;
  explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  Handle get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != Traits::Empty(); }

  // Closes what is held and returns the slot, for calls that hand a handle
  // out through a pointer (RegCreateKeyExW and the like).
  Handle* put() noexcept {
    reset();
    return &handle_;
  }
  // Gives up ownership without closing.
  Handle release() noexcept { return std::exchange(handle_, Traits::Empty()); }
  void reset(Handle handle = Traits::Empty()) noexcept {
    Handle old = std::exchange(handle_, handle);
    if (old != Traits::Empty()) Traits::Close(old);
  }

 private:
  Handle handle_ = Traits::Empty();
};

struct FindTraits {
  using Handle = HANDLE;
  static Handle Empty() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Handle handle) noexcept { ::FindClose(handle); }
};

struct RegKeyTraits {
  using Handle = HKEY;
  static Handle Empty() noexcept { return nullptr; }
  static void Close(Handle handle) noexcept { ::RegCloseKey(handle); }
};

// CreateFileW's handles, whose failure value is INVALID_HANDLE_VALUE.
struct FileTraits {
  using Handle = HANDLE;
  static Handle Empty() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Handle handle) noexcept { ::CloseHandle(handle); }
};

// RegisterEventSourceW's handles, closed by DeregisterEventSource.
struct EventSourceTraits {
  using Handle = HANDLE;
  static Handle Empty() noexcept { return nullptr; }
  static void Close(Handle handle) noexcept { ::DeregisterEventSource(handle); }
};

using UniqueFind = UniqueHandle<FindTraits>;
using UniqueRegKey = UniqueHandle<RegKeyTraits>;
using UniqueFile = UniqueHandle<FileTraits>;
using UniqueEventSource = UniqueHandle<EventSourceTraits>;

}  // namespace pinwell::win32
