// The window layer's rules that do not need Windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/ui/Rules.h"

namespace pinwell::ui {
namespace {

struct TextCase {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(ApplicationTitleTest, FromTheExecutablePath) {
  // clang-format off
  const TextCase cases[] = {
      {"usual name", "C:\\Apps\\Pinwell32.exe", "Pinwell32"},
      {"capitals after the first lowered", "C:\\SYNC.EXE", "Sync"},
      {"cut before the first dot", "D:\\x\\MY.TOOL.EXE", "My"},
      {"no folder", "Pinwell32.exe", "Pinwell32"},
      {"dots in the folder do not count", "C:\\Dir.With.Dots\\APP.EXE", "App"},
      {"no extension", "C:\\a\\NOEXT", "Noext"},
      {"name starting with a dot", "C:\\a\\.hidden.exe", ""},
      {"first character kept lower case", "C:\\a\\pINWELL.exe", "pinwell"},
      {"first character not a letter", "C:\\a\\_ABC.exe", "_abc"},
      {"forward slash separates too", "C:/tools/SYNC.EXE", "Sync"},
      {"accented capitals", "C:\\a\\\xC9T\xC9.EXE", "\xC9t\xE9"},
      {"code page 1252 capitals", "C:\\a\\X\x8A\x8C\x8E\x9F\xC0\xDE.EXE", "X\x9A\x9C\x9E\xFF\xE0\xFE"},
      {"multiplication sign is no letter", "C:\\a\\A\xD7" "B.EXE", "A\xD7" "b"},
      {"lower case and digits unchanged", "C:\\a\\Ab9\xE9\xFF.exe", "Ab9\xE9\xFF"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(ApplicationTitle(c.input), c.expected) << c.name;
}

TEST(ErrorBoxTextTest, PeriodAfterALastCharacterAboveTheDot) {
  // clang-format off
  const TextCase cases[] = {
      {"empty message", "", ""},
      {"ends in a letter", "Pas assez de timers disponibles", "Pas assez de timers disponibles."},
      {"ends in a digit", "code 5", "code 5."},
      {"ends in a quote", "Type de donn\xE9" "es incorrect pour 'PinwellForce'",
       "Type de donn\xE9" "es incorrect pour 'PinwellForce'"},
      {"ends in a period", "Done.", "Done."},
      {"ends in a parenthesis", "(x)", "(x)"},
      {"ends in a space", "x ", "x "},
      {"ends in a hyphen, 0x2D", "x-", "x-"},
      {"ends in a slash, 0x2F", "x/", "x/."},
      {"ends in an accented letter", "cr\xE9\xE9", "cr\xE9\xE9."},
      {"ends in a byte above 0x7F", "x\x80", "x\x80."},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.input), c.expected) << c.name;
}

TEST(CentredOriginTest, HalfTheFreeRoomTruncatedNeverNegative) {
  struct Case {
    const char* name;
    int screen;
    int outer;
    int expected;
  };
  const Case cases[] = {
      {"form on 1024 wide", 1024, 571, 226},
      {"form on 768 high", 768, 342, 213},
      {"odd room truncated", 1025, 570, 227},
      {"exact fit", 571, 571, 0},
      {"one pixel short gives 0", 570, 571, 0},
      {"larger than the screen gives 0", 500, 571, 0},
      {"two monitors side by side", 2048, 571, 738},
  };
  for (const auto& c : cases) EXPECT_EQ(CentredOrigin(c.screen, c.outer), c.expected) << c.name;
}

TEST(MulDivTest, RoundsHalvesAwayFromZero) {
  struct Case {
    const char* name;
    int number, numerator, denominator, expected;
  };
  const Case cases[] = {
      {"exact", 13, 96, 96, 13},
      {"rounds down", 13, 120, 96, 16},
      {"rounds up", 11, 120, 96, 14},
      {"negative rounds away from zero", -11, 120, 96, -14},
      {"half up", 5, 1, 2, 3},
      {"half of a negative number", -5, 1, 2, -3},
      {"half with a negative numerator", 5, -1, 2, -3},
      {"negative denominator", 7, 3, -2, -11},
      {"both negative", -7, 3, -2, 11},
      {"zero denominator", 5, 1, 0, -1},
      {"result too large", 0x7FFFFFFF, 2, 1, -1},
      {"large product fits after division", 0x7FFFFFFF, 2, 2, 0x7FFFFFFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected) << c.name;
  }
}

TEST(FormScalingTest, ByTheFontsTextHeightOnlyOffTheReferenceDensity) {
  struct Case {
    const char* name;
    int dpi, text_height;
    Scaling expected;
  };
  const Case cases[] = {
      {"96 dpi, reference height", 96, 13, {1, 1}},
      {"96 dpi, font measuring otherwise", 96, 16, {1, 1}},
      {"120 dpi", 120, 16, {16, 13}},
      {"144 dpi", 144, 20, {20, 13}},
      {"other density, same height", 120, 13, {13, 13}},
      {"no measurement", 120, 0, {1, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(FormScaling(c.dpi, c.text_height), c.expected) << c.name;
}

TEST(FormScalingTest, FontHeightFollowsTheDensity) {
  struct Case {
    int dpi, expected;
  };
  const Case cases[] = {{96, -11}, {120, -14}, {144, -17}, {192, -22}, {72, -8}};
  for (const auto& c : cases) EXPECT_EQ(FontHeightAt(-11, c.dpi), c.expected) << c.dpi << " dpi";
}

TEST(ScalingTest, BoxesScaleByTheirEdges) {
  EXPECT_EQ((Scaling{1, 1}(Box{40, 88, 489, 185})), (Box{40, 88, 489, 185})) << "identity";
  // 16/13: left 49.2, top 108.3, right 651.1, bottom 336.
  EXPECT_EQ((Scaling{16, 13}(Box{40, 88, 489, 185})), (Box{49, 108, 602, 228}))
      << "memo at 120 dpi";
  for (const Scaling scaling : {Scaling{16, 13}, Scaling{20, 13}, Scaling{3, 2}, Scaling{17, 13}}) {
    for (int left = 0; left < 40; ++left) {
      const Box a = scaling(Box{left, 3, 7, 5});
      const Box b = scaling(Box{left + 7, 8, 9, 4});
      EXPECT_EQ(a.left + a.width, b.left)
          << scaling.numerator << "/" << scaling.denominator << " at " << left;
      EXPECT_EQ(a.top + a.height, b.top)
          << scaling.numerator << "/" << scaling.denominator << " at " << left;
    }
  }
}

TEST(MemoTextTest, EveryLineFollowedByCrLf) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string text;
  };
  const Case cases[] = {
      {"no lines", {}, ""},
      {"one empty line", {""}, "\r\n"},
      {"two lines", {"a", "b"}, "a\r\nb\r\n"},
      {"empty line first", {"", "Copying x"}, "\r\nCopying x\r\n"},
      {"empty line last", {"a", ""}, "a\r\n\r\n"},
      {"lone CR and LF stay inside a line", {"a\rb\nc"}, "a\rb\nc\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinLines(c.lines), c.text) << c.name;
}

}  // namespace
}  // namespace pinwell::ui
