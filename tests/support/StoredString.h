// A text as Windows stores a string value: its UTF-16LE units, nothing added.
// For test set-up on the model and on the real registry alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sync/Unicode.h"

namespace pinwell {

inline std::vector<std::uint8_t> Utf16LeBytes(const std::string& utf8) {
  std::vector<std::uint8_t> bytes;
  const std::u16string units = ToUtf16(utf8).value();
  for (const char16_t unit : units) {
    bytes.push_back(static_cast<std::uint8_t>(unit));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

}  // namespace pinwell
