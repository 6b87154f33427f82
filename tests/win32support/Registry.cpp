/*
 * Checks, writes and deletes registry keys for tests, with key and value names converted from
 * UTF-8 by W. Every function takes a root and a path below it, and the root may be any open key:
 * RemoveKeyTree relies on this to call itself on subkeys.
 */
#include <stdexcept>

#include "win32/Handles.h"
#include "win32/Wide.h"
#include "win32support/Win32Support.h"

namespace pinwell::win32test {
namespace {

std::wstring W(const std::string& text) {
  const auto wide = win32::Wide(text);
  if (!wide) throw std::runtime_error("not UTF-8: " + text);
  return *wide;
}

}  // namespace

bool KeyExists(HKEY root, const std::string& path) {
  win32::UniqueRegKey key;
  // A key that exists but cannot be opened for reading also counts as missing.
  return ::RegOpenKeyExW(root, W(path).c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

void WriteValue(HKEY root, const std::string& key, const std::string& name, DWORD type,
                const void* data, DWORD size) {
  win32::UniqueRegKey opened;
  if (::RegCreateKeyExW(root, W(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, opened.put(), nullptr) != ERROR_SUCCESS) {
    Fail("RegCreateKeyExW", key);
  }
  // The wide call stores exactly the bytes given (strings as UTF-16LE).
  if (::RegSetValueExW(opened.get(), W(name).c_str(), 0, type, static_cast<const BYTE*>(data),
                       size) != ERROR_SUCCESS) {
    Fail("RegSetValueExW", key + "\\" + name);
  }
}

void RemoveKeyTree(HKEY root, const std::string& path) {
  {
    // The block ends before RegDeleteKeyW, which deletes only a key without subkeys, so the
    // children are removed first.
    win32::UniqueRegKey key;
    if (::RegOpenKeyExW(root, W(path).c_str(), 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS) {
      return;
    }
    // Room for the longest key name, 255 characters, and its terminating zero.
    wchar_t name[256];
    // Always the first child: each is gone before the next look.
    for (;;) {
      // Reset on each round, because RegEnumKeyExW overwrites it with the length of the name
      // found.
      DWORD length = sizeof name / sizeof name[0];
      if (::RegEnumKeyExW(key.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS) {
        break;
      }
      RemoveKeyTree(key.get(), win32::ShownText(name));
    }
  }
  ::RegDeleteKeyW(root, W(path).c_str());
}

}  // namespace pinwell::win32test
