#include "win32/ui/Rules.h"

#include <cstdint>
#include <optional>

#include "sync/Unicode.h"

namespace pinwell::ui {

std::string ApplicationTitle(std::string_view module_path) {
  const auto slash = module_path.find_last_of("\\/");
  std::string_view name =
      slash == std::string_view::npos ? module_path : module_path.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  std::optional<std::u16string> units = ToUtf16(name);
  if (!units) return std::string(name);
  // From the second unit on: surrogates are their own lower case, so a first
  // character of two units stays whole.
  for (std::size_t i = 1; i < units->size(); ++i) (*units)[i] = LowercaseUnit((*units)[i]);
  return ToUtf8(*units).value_or(std::string(name));
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  // In UTF-8 the last byte of a character above 0x7F is itself above 0x7F, so
  // the last byte tells as the last character's code does.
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

}  // namespace pinwell::ui
