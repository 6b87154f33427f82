// The boundary between the program's UTF-8 and the wide calls' UTF-16: every
// name and text that goes to or comes from Windows passes through here, and
// only here, strictly (see sync/Unicode.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sync/Unicode.h"

namespace pinwell::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");

// UTF-8 as a wide string; nullopt when it is not UTF-8.
inline std::optional<std::wstring> Wide(std::string_view utf8) {
  if (IsAscii(utf8)) return std::wstring(utf8.begin(), utf8.end());
  const auto utf16 = ToUtf16(utf8);
  if (!utf16) return std::nullopt;
  return std::wstring(reinterpret_cast<const wchar_t*>(utf16->data()), utf16->size());
}

// A wide string for text known to be UTF-8 (the program's own texts, or ones it
// converted): what does not convert is left out rather than guessed at.
inline std::wstring WideText(std::string_view utf8) { return Wide(utf8).value_or(std::wstring()); }

inline std::u16string_view Units(std::wstring_view wide) {
  return {reinterpret_cast<const char16_t*>(wide.data()), wide.size()};
}

// A wide string as UTF-8; nullopt when it holds a lone surrogate.
inline std::optional<std::string> Narrow(std::wstring_view wide) { return ToUtf8(Units(wide)); }

// What can be shown of a wide string that may not convert (sync/Unicode.h's Shown).
inline std::string ShownText(std::wstring_view wide) { return Shown(Units(wide)); }

}  // namespace pinwell::win32
