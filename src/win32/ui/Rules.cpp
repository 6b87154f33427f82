#include "win32/ui/Rules.h"

#include <cstdint>

namespace pinwell::ui {
namespace {

// Code page 1252 lower case of one character; other characters unchanged.
char LowerCp1252(char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code >= 'A' && code <= 'Z') return static_cast<char>(code + 0x20);
  // Accented capitals, the multiplication sign excepted.
  if (code >= 0xC0 && code <= 0xDE && code != 0xD7) return static_cast<char>(code + 0x20);
  switch (code) {
    case 0x8A: return '\x9A';  // S caron
    case 0x8C: return '\x9C';  // OE ligature
    case 0x8E: return '\x9E';  // Z caron
    case 0x9F: return '\xFF';  // Y diaeresis
    default: return c;
  }
}

}  // namespace

std::string ApplicationTitle(std::string_view module_path) {
  const auto slash = module_path.find_last_of("\\/");
  std::string_view name =
      slash == std::string_view::npos ? module_path : module_path.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  std::string title(name);
  for (std::size_t i = 1; i < title.size(); ++i) title[i] = LowerCp1252(title[i]);
  return title;
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

int CentredOrigin(int screen_extent, int outer_extent) {
  const int origin = (screen_extent - outer_extent) / 2;
  return origin < 0 ? 0 : origin;
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  const auto magnitude = static_cast<std::uint64_t>(product < 0 ? -product : product);
  const std::int64_t wide_denominator = denominator;
  const auto divisor =
      static_cast<std::uint64_t>(wide_denominator < 0 ? -wide_denominator : wide_denominator);
  const std::uint64_t rounded = (magnitude + divisor / 2) / divisor;
  if (rounded > 0x7FFFFFFFu) return -1;  // out of range either way, as Win32 answers
  const auto value = static_cast<std::int64_t>(rounded);
  return static_cast<int>(negative ? -value : value);
}

Box Scaling::operator()(const Box& box) const {
  const int left = (*this)(box.left);
  const int top = (*this)(box.top);
  return {left, top, (*this)(box.left + box.width) - left, (*this)(box.top + box.height) - top};
}

Scaling FormScaling(int dpi, int text_height) {
  if (dpi == kReferenceDpi || text_height <= 0) return {};
  return {text_height, kReferenceTextHeight};
}

int FontHeightAt(int height_at_reference, int dpi) {
  return MulDiv(height_at_reference, dpi, kReferenceDpi);
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const auto& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace pinwell::ui
