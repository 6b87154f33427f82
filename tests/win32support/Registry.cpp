#include <cstdint>
#include <vector>

#include "win32/Handles.h"
#include "win32support/Win32Support.h"

namespace pinwell::win32test {

bool KeyExists(HKEY root, const std::string& path) {
  win32::UniqueRegKey key;
  return ::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

void WriteValue(HKEY root, const std::string& key, const std::string& name, DWORD type,
                const void* data, DWORD size) {
  win32::UniqueRegKey opened;
  if (::RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, opened.put(), nullptr) != ERROR_SUCCESS) {
    Fail("RegCreateKeyExA", key);
  }
  // For a string whose last byte is not zero, RegSetValueExA adds one when
  // the byte after the data is zero (a forgotten terminator, it assumes): a
  // non-zero byte there keeps exactly the bytes given.
  const auto* first = static_cast<const std::uint8_t*>(data);
  std::vector<std::uint8_t> bytes(first, first + size);
  bytes.push_back(0xFF);
  if (::RegSetValueExA(opened.get(), name.c_str(), 0, type, bytes.data(), size) != ERROR_SUCCESS) {
    Fail("RegSetValueExA", key + "\\" + name);
  }
}

void RemoveKeyTree(HKEY root, const std::string& path) {
  {
    win32::UniqueRegKey key;
    if (::RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS) {
      return;
    }
    char name[256];
    // Always the first child: each is gone before the next look.
    for (;;) {
      DWORD length = sizeof name;
      if (::RegEnumKeyExA(key.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS) {
        break;
      }
      RemoveKeyTree(key.get(), name);
    }
  }
  ::RegDeleteKeyA(root, path.c_str());
}

}  // namespace pinwell::win32test
