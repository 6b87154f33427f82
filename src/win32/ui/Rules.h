// The window layer's rules that need no Windows: the application title, the
// error box text, placement, scaling and the memo's text. Kept apart from the
// Win32 code so that they are tested natively.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pinwell::ui {

// The application title from the executable's path, both UTF-8: the file name
// without its folder, cut before its first ".", every character after the first
// lower-cased (LowercaseUnit, for every letter of the Basic Multilingual Plane),
// the first unchanged. "C:\\X\\SYNC.EXE" gives "Sync", "C:\\ŁÓDŹ.EXE" "Łódź".
// A name that is not UTF-8 is kept as it is.
std::string ApplicationTitle(std::string_view module_path);

// The error box text, UTF-8: the message, with a "." appended when it is not
// empty and its last character's code is above that of ".".
std::string ErrorBoxText(std::string_view message);

// One coordinate of a window centred on the virtual screen: (screen - outer) / 2
// truncated toward zero, a negative result becoming 0.
int CentredOrigin(int screen_extent, int outer_extent);

// Win32's MulDiv: number * numerator / denominator in 64 bits, rounded to the
// nearest integer, halves away from zero; -1 when denominator is 0.
int MulDiv(int number, int numerator, int denominator);

// A position and size in pixels.
struct Box {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

// The factor by which a form laid out at 96 dpi is scaled: the text height of
// its font at the screen's density over that at 96 dpi. Identity at 96 dpi.
struct Scaling {
  int numerator = 1;
  int denominator = 1;

  int operator()(int value) const { return MulDiv(value, numerator, denominator); }
  // Scales the edges, so that boxes that touch at 96 dpi still touch.
  Box operator()(const Box& box) const;
  friend bool operator==(const Scaling&, const Scaling&) = default;
};

// The form's layout was made at this density, where its font is this tall.
inline constexpr int kReferenceDpi = 96;
inline constexpr int kReferenceTextHeight = 13;

// The scaling of a form on a screen of dpi pixels per inch, on which its font
// (already brought to that density by FontHeightAt) measures text_height.
Scaling FormScaling(int dpi, int text_height);

// A font height given in pixels at 96 dpi, for a screen of dpi.
int FontHeightAt(int height_at_reference, int dpi);

// A multi-line edit control's text: every line followed by CR LF. For UTF-8
// lines, or for wide ones as the control takes them.
template <typename Text>
Text JoinLines(const std::vector<Text>& lines) {
  std::size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  Text text;
  text.reserve(size);
  for (const auto& line : lines) {
    text += line;
    text += static_cast<typename Text::value_type>('\r');
    text += static_cast<typename Text::value_type>('\n');
  }
  return text;
}

}  // namespace pinwell::ui
