/*
 * Converts text between UTF-8 and UTF-16 without ever substituting a character, and maps single
 * units to upper or lower case through tables of runs. One walk over UTF-16 serves ToUtf8, Shown
 * and CodePoints, which differ in what they do with a lone surrogate: fail, spell it out or keep
 * it. ToUtf16 decodes for itself and gives up at the first malformed sequence. FoldedName joins
 * both halves, converting a name and then upper-casing it unit by unit. No state is kept between
 * calls.
 */
#include "sync/Unicode.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace pinwell {
namespace {

// Every stride-th unit from first to last maps to itself plus delta. A run {0x0101, 0x012F, -1, 2}
// would send 0x0103 to 0x0102 and leave 0x0104 alone.
struct UpcaseRun {
  char16_t first;
  char16_t last;
  int delta;
  int stride;
};

// The runs must stand in ascending order of first and must not overlap: MapUnit searches by halves
// and looks at one run only.
constexpr UpcaseRun kUpcaseRuns[] = {
#include "sync/UpcaseTable.inc"
};

// The lower-case table has the upper-case table's shape of runs.
constexpr UpcaseRun kLowercaseRuns[] = {
#include "sync/LowercaseTable.inc"
};

// A unit mapped by a table of runs; a unit no run covers is its own.
template <std::size_t N>
char16_t MapUnit(const UpcaseRun (&runs)[N], char16_t unit) {
  // Finds the first run that starts after unit, so the run just before it is the only one that can
  // cover unit.
  const auto* run = std::upper_bound(
      std::begin(runs), std::end(runs), unit,
      [](char16_t value, const UpcaseRun& candidate) { return value < candidate.first; });
  // The unit lies below the first run, and stepping back would leave the array.
  if (run == std::begin(runs)) return unit;
  --run;
  // Inside the run's range, a unit that falls between two strides has no mapping either.
  if (unit > run->last || (unit - run->first) % run->stride != 0) return unit;
  return static_cast<char16_t>(unit + run->delta);
}

// Both tests take a char32_t so that they serve UTF-16 units here and decoded code points in
// ToUtf16.
bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Checks nothing: the caller must pass a code point up to U+10FFFF that is no surrogate. U+20AC
// takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(char32_t code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Walks UTF-16: calls on_code for each code point and on_lone for each lone
// surrogate.
template <typename OnCode, typename OnLone>
void WalkUtf16(std::u16string_view text, OnCode on_code, OnLone on_lone) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = text[i];
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      on_code(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      // A high half with no low half after it, the end of the text included, or a low half with no
      // high half before it.
      on_lone(static_cast<char16_t>(unit));
    } else {
      on_code(unit);
    }
  }
}

}  // namespace

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::optional<std::u16string> ToUtf16(std::string_view utf8) {
  // ASCII, most names and texts, is its own UTF-16, unit for byte.
  if (IsAscii(utf8)) return std::u16string(utf8.begin(), utf8.end());
  std::u16string out;
  // Enough for any input, since no sequence gives more units than it has bytes (four bytes give
  // two).
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = 0;
    char32_t code = 0;
    // The smallest code point that needs this length; a smaller result is an overlong form, as C0
    // 80, which decodes to 0.
    char32_t least = 0;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
      least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
      least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
      least = 0x10000;
    } else {
      // A continuation byte where a lead should stand, or a byte from F8 up.
      return std::nullopt;
    }
    // Must come before the loop below, which reads the continuation bytes without a bounds check.
    if (i + length > utf8.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || IsHighSurrogate(code) || IsLowSurrogate(code)) {
      return std::nullopt;
    }
    if (code >= 0x10000) {
      // The reverse of WalkUtf16's sum: U+1F600 less 0x10000 is 0xF600, which splits into D83D and
      // DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
  return out;
}

std::optional<std::string> ToUtf8(std::u16string_view utf16) {
  if (std::all_of(utf16.begin(), utf16.end(), [](char16_t unit) { return unit < 0x80; })) {
    std::string out(utf16.size(), '\0');
    std::transform(utf16.begin(), utf16.end(), out.begin(),
                   [](char16_t unit) { return static_cast<char>(unit); });
    return out;
  }
  std::string out;
  out.reserve(utf16.size());
  bool lone = false;
  WalkUtf16(
      utf16, [&](char32_t code) { AppendUtf8(code, &out); }, [&](char16_t) { lone = true; });
  // The walk does not stop at a lone surrogate, so what was gathered around it is dropped here.
  if (lone) return std::nullopt;
  return out;
}

// For display only: a text that spells out "<U+D800>" itself looks the same as one holding that
// surrogate.
std::string Shown(std::u16string_view utf16) {
  std::string out;
  WalkUtf16(
      utf16, [&](char32_t code) { AppendUtf8(code, &out); },
      [&](char16_t unit) {
        constexpr char kHex[] = "0123456789ABCDEF";
        out += "<U+";
        for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(unit >> shift) & 0xF]);
        out += ">";
      });
  return out;
}

std::u32string CodePoints(std::u16string_view utf16) {
  std::u32string codes;
  const auto add = [&](char32_t code) { codes.push_back(code); };
  // One handler for both cases; a kept surrogate cannot be mistaken for a pair, whose code point
  // is at least 0x10000.
  WalkUtf16(utf16, add, add);
  return codes;
}

char16_t UpcaseUnit(char16_t unit) {
  // ASCII, most of every name, without the table: only a to z change.
  if (unit < 0x80) return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit;
  return MapUnit(kUpcaseRuns, unit);
}

std::u16string FoldedName(std::string_view utf8) {
  // A name that is all ASCII is its own UTF-16, unit for byte: folded in one
  // pass, as every name of a run is folded several times.
  std::u16string folded(utf8.size(), u'\0');
  std::size_t ascii = 0;
  while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) {
    folded[ascii] = UpcaseUnit(static_cast<unsigned char>(utf8[ascii]));
    ++ascii;
  }
  if (ascii == utf8.size()) return folded;

  // A byte outside ASCII was met, so the whole name is converted afresh and the part folded so far
  // is replaced.
  if (auto utf16 = ToUtf16(utf8)) {
    folded = std::move(*utf16);
  } else {
    folded.clear();
    // Through unsigned char, so that byte E9 becomes unit 0x00E9 even where char is signed.
    for (char c : utf8) folded.push_back(static_cast<unsigned char>(c));
  }
  for (char16_t& unit : folded) unit = UpcaseUnit(unit);
  return folded;
}

char16_t LowercaseUnit(char16_t unit) { return MapUnit(kLowercaseRuns, unit); }

}  // namespace pinwell
