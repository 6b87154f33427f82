// The window layer's rules that do not need Windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/ui/Rules.h"

namespace pinwell::ui {
namespace {

// Table-driven checks of the window layer's pure rules: a title taken from an executable path, the
// closing period of an error text, centring, scaling arithmetic and the joining of memo lines.
// Each test builds its own rows, passes them to one function and compares the result with a value
// worked out beforehand. The tests share no state and can run in any order. Expectations are
// non-fatal, so one bad row does not hide those after it.
struct TextCase {
  // Streamed into the failure message, since every row of a table fails at the same source line.
  const char* name;
  // A hex escape takes in every hex digit that follows it, so a literal is split where the next
  // letter is one of A to F: "\x97" "B" is two characters, while "\x97B" would be a single escape
  // out of range.
  std::string input;
  // Compared byte for byte, so accented letters must be in the same composed form as the function
  // returns.
  std::string expected;
};

// Texts are UTF-8; a character outside ASCII is spelt as its UTF-8 bytes.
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
      // ÉTÉ gives Été.
      {"accented capitals", "C:\\a\\\xC3\x89T\xC3\x89.EXE", "\xC3\x89t\xC3\xA9"},
      // XŠŒŽŸÀÞ gives Xšœžÿàþ: the capitals of code page 1252 above 0x7F.
      {"code page 1252 capitals", "C:\\a\\X\xC5\xA0\xC5\x92\xC5\xBD\xC5\xB8\xC3\x80\xC3\x9E.EXE",
       "X\xC5\xA1\xC5\x93\xC5\xBE\xC3\xBF\xC3\xA0\xC3\xBE"},
      {"multiplication sign is no letter", "C:\\a\\A\xC3\x97" "B.EXE", "A\xC3\x97" "b"},
      {"lower case and digits unchanged", "C:\\a\\Ab9\xC3\xA9\xC3\xBF.exe", "Ab9\xC3\xA9\xC3\xBF"},
      // ŁÓDŹ gives Łódź.
      {"Polish", "C:\\a\\\xC5\x81\xC3\x93" "D\xC5\xB9.EXE", "\xC5\x81\xC3\xB3" "d\xC5\xBA"},
      // ΩΜΕΓΑ gives Ωμεγα.
      {"Greek", "C:\\a\\\xCE\xA9\xCE\x9C\xCE\x95\xCE\x93\xCE\x91.EXE",
       "\xCE\xA9\xCE\xBC\xCE\xB5\xCE\xB3\xCE\xB1"},
      // ΟΔΟΣ gives Οδοσ: the simple mapping has no final sigma.
      {"Greek sigma", "C:\\a\\\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3.EXE", "\xCE\x9F\xCE\xB4\xCE\xBF\xCF\x83"},
      // МОСКВА gives Москва.
      {"Cyrillic", "C:\\a\\\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90.EXE",
       "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},
      // Iİ gives Ii: the one capital whose full lower case is two characters takes its simple one.
      {"capital I with dot above", "C:\\a\\I\xC4\xB0.EXE", "Ii"},
      {"folder outside code page 1252", "C:\\\xC5\x81\xC3\xB3" "d\xC5\xBA\\SYNC.EXE", "Sync"},
      // 😀ABC gives 😀abc: a first character of two units (a surrogate pair) stays whole.
      {"first character outside the plane", "C:\\a\\\xF0\x9F\x98\x80" "ABC.EXE", "\xF0\x9F\x98\x80" "abc"},
      // A𐐀 stays: lowered unit by unit, as Windows lowers, a capital outside the plane is kept.
      {"capital outside the plane", "C:\\a\\A\xF0\x90\x90\x80.EXE", "A\xF0\x90\x90\x80"},
      {"not UTF-8: kept as it is", "C:\\a\\AB\xC9.EXE", "AB\xC9"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(ApplicationTitle(c.input), c.expected) << c.name;
}

// The last character decides: above 0x2E a period is added, at or below it the text stays. Thus
// "x/" (0x2F) gains one and "x-" (0x2D) does not. The accented rows guard against comparing a
// signed char, where a last byte such as 0xA9 would be negative and the period would be lost.
TEST(ErrorBoxTextTest, PeriodAfterALastCharacterAboveTheDot) {
  // clang-format off
  const TextCase cases[] = {
      {"empty message", "", ""},
      {"ends in a letter", "Pas assez de timers disponibles", "Pas assez de timers disponibles."},
      {"ends in a digit", "code 5", "code 5."},
      {"ends in a quote", "Type de donn\xC3\xA9" "es incorrect pour 'PinwellForce'",
       "Type de donn\xC3\xA9" "es incorrect pour 'PinwellForce'"},
      {"ends in a period", "Done.", "Done."},
      {"ends in a parenthesis", "(x)", "(x)"},
      {"ends in a space", "x ", "x "},
      {"ends in a hyphen, 0x2D", "x-", "x-"},
      {"ends in a slash, 0x2F", "x/", "x/."},
      {"ends in an accented letter", "cr\xC3\xA9\xC3\xA9", "cr\xC3\xA9\xC3\xA9."},
      // x€: the euro sign, 0x80 in code page 1252.
      {"ends in a character above 0x7F", "x\xE2\x82\xAC", "x\xE2\x82\xAC."},
      {"ends in a letter outside code page 1252", "\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xC5\x81\xC3\xB3" "d\xC5\xBA."},
      {"ends in a character outside the plane", "x\xF0\x9F\x98\x80", "x\xF0\x9F\x98\x80."},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.input), c.expected) << c.name;
}

// The free room is halved towards zero: 1024 - 571 = 453 gives 226. A window larger than the
// screen would start at (500 - 571) / 2 = -35, so the result is held at 0 to keep its top left
// corner in view.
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

// The product needs more than 32 bits before the division: 0x7FFFFFFF * 2 / 2 must come back
// whole. Halves move away from zero on both sides, so 7 * 3 / -2 = -10.5 gives -11. A zero
// denominator or a result that does not fit gives -1, which a caller cannot tell from a true -1.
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

// At 96 dpi the measured height is ignored, so 16 still gives 1/1. At other densities the ratio is
// the measured height over 13, whatever the dpi: 20 at 144 dpi gives 20/13. A height of 0 falls
// back to 1/1, as 0/13 would shrink the form to nothing.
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
  // The row for an unchanged height expects 13/13, not a reduced 1/1.
  for (const auto& c : cases) EXPECT_EQ(FormScaling(c.dpi, c.text_height), c.expected) << c.name;
}

// The height stays negative, and halves go away from zero: -11 * 144 / 96 = -16.5 gives -17, while
// -11 * 72 / 96 = -8.25 gives -8.
TEST(FormScalingTest, FontHeightFollowsTheDensity) {
  struct Case {
    int dpi, expected;
  };
  const Case cases[] = {{96, -11}, {120, -14}, {144, -17}, {192, -22}, {72, -8}};
  for (const auto& c : cases) EXPECT_EQ(FontHeightAt(-11, c.dpi), c.expected) << c.dpi << " dpi";
}

// A scaled width is the scaled right edge less the scaled left one: 40 + 489 = 529 becomes 651,
// and 651 - 49 = 602.
TEST(ScalingTest, BoxesScaleByTheirEdges) {
  EXPECT_EQ((Scaling{1, 1}(Box{40, 88, 489, 185})), (Box{40, 88, 489, 185})) << "identity";
  // 16/13: left 49.2, top 108.3, right 651.1, bottom 336.
  EXPECT_EQ((Scaling{16, 13}(Box{40, 88, 489, 185})), (Box{49, 108, 602, 228}))
      << "memo at 120 dpi";
  for (const Scaling scaling : {Scaling{16, 13}, Scaling{20, 13}, Scaling{3, 2}, Scaling{17, 13}}) {
    // Forty starting points vary the fraction that rounding drops, since an error may show at some
    // positions only.
    for (int left = 0; left < 40; ++left) {
      // The two boxes touch at a corner: this one ends at left + 7 and 3 + 5 = 8, where the next
      // begins. Were widths rounded to nearest on their own, left 3 at 16/13 would give 4 + 9 = 13
      // while the neighbour at 10 landed on 12, an overlap of one pixel.
      const Box a = scaling(Box{left, 3, 7, 5});
      const Box b = scaling(Box{left + 7, 8, 9, 4});
      EXPECT_EQ(a.left + a.width, b.left)
          << scaling.numerator << "/" << scaling.denominator << " at " << left;
      EXPECT_EQ(a.top + a.height, b.top)
          << scaling.numerator << "/" << scaling.denominator << " at " << left;
    }
  }
}

// CR LF ends a line rather than separating two, so the text holds one pair per line, and no lines
// can be told from one empty line.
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

TEST(MemoTextTest, WideLinesAsTheControlTakesThem) {
  // The vector type is spelt out so that the call takes wide strings; the same terminator rule
  // must hold for them.
  EXPECT_EQ(JoinLines(std::vector<std::wstring>{L"", L"Copying \u0141\u00F3d\u017A.lnk"}),
            L"\r\nCopying \u0141\u00F3d\u017A.lnk\r\n");
}

}  // namespace
}  // namespace pinwell::ui
