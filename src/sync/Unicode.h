// Text as the program carries it, UTF-8, and as Windows' wide calls take it,
// UTF-16: the strict conversions between them (no best fit, no replacement
// character, so that no name is ever taken for another) and the file system's
// case rule for comparing names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pinwell {

// True when every byte of text is ASCII (below 0x80): its UTF-16 form is
// then unit for byte.
bool IsAscii(std::string_view text);

// The UTF-16 form of well-formed UTF-8; nullopt for anything else (a stray
// or truncated sequence, an overlong form, an encoded surrogate, a code
// point above U+10FFFF).
std::optional<std::u16string> ToUtf16(std::string_view utf8);

// The UTF-8 form of well-formed UTF-16; nullopt when it holds a lone
// surrogate, which a file name may hold but no UTF-8 text can.
std::optional<std::string> ToUtf8(std::u16string_view utf16);

// What can be shown of UTF-16 that may not convert: every well-formed part
// as UTF-8, each lone surrogate as "<U+D800>" (its code in four hex digits).
std::string Shown(std::u16string_view utf16);

// The code points of UTF-16, a surrogate pair as one; a lone surrogate is
// kept as itself, so that text that does not convert still compares.
std::u32string CodePoints(std::u16string_view utf16);

// The upper case of one UTF-16 unit as the file system compares names: the
// simple upper-case mapping of the Basic Multilingual Plane, unit by unit;
// surrogates and units without one are their own.
char16_t UpcaseUnit(char16_t unit);

// A UTF-8 name or path folded for comparison: each UTF-16 unit upper-cased.
// Text that is not UTF-8 folds to its bytes as units, so it still compares
// equal to itself alone.
std::u16string FoldedName(std::string_view utf8);

}  // namespace pinwell

namespace pinwell {

// The lower case of one UTF-16 unit: the simple lower-case mapping of the
// Basic Multilingual Plane, unit by unit as Windows' CharLowerW goes;
// surrogates and units without one are their own.
char16_t LowercaseUnit(char16_t unit);

}  // namespace pinwell
