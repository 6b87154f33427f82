// The argument count that decides whether the window closes itself.
#include <gtest/gtest.h>

#include "sync/StartupRun.h"

namespace pinwell {
namespace {

// Feeds raw command lines to ArgumentCount and compares the number of arguments after the program
// path. The rows fix the splitting rules: blanks and control codes separate outside quotes, a
// quote pair where an argument would start is skipped, and bytes from 0x7F up are argument text.
// One loop runs all the rows, so a new rule needs only a new row.
struct CountCase {
  const char* name;
  // A hex escape takes in every hex digit after it, so the U+00A0 row splits its literal before
  // "b"; joined, "\xA0b" would be read as one escape.
  const char* line;
  // Leaves out the program path: "C:\Pinwell32.exe a b   c" gives 3, and an empty line gives 0.
  int expected;
};

// clang-format off
const CountCase kCountCases[] = {
    {"program only", "C:\\Pinwell32.exe", 0},
    {"empty line", "", 0},
    {"blanks only", "  \t ", 0},
    {"one switch", "C:\\Pinwell32.exe /x", 1},
    {"three, runs of blanks", "C:\\Pinwell32.exe a b   c", 3},
    {"trailing blanks", "C:\\Pinwell32.exe x   ", 1},
    {"leading blanks before program", " \t C:\\Pinwell32.exe  x", 1},
    {"quoted program path with spaces", "\"C:\\Program Files\\Pinwell32.exe\"", 0},
    {"quoted program path, one argument", "\"C:\\Program Files\\Pinwell32.exe\" /silent", 1},
    {"unquoted program path with a space", "C:\\Program Files\\Pinwell32.exe", 1},
    {"closing quote does not end the argument", "\"C:\\Program Files\\Pinwell32.exe\"x y", 1},
    {"tabs separate", "C:\\Pinwell32.exe\t/x\t/y", 2},
    {"control codes separate", "C:\\Pinwell32.exe\x01x\x1Fy", 2},
    {"quoted blanks stay in one argument", "C:\\Pinwell32.exe \"a b\" c", 2},
    {"quotes inside an argument", "C:\\Pinwell32.exe a\"b c\"d", 1},
    {"quoted single blank is an argument", "C:\\Pinwell32.exe \" \"", 1},
    {"quote pair alone is skipped", "C:\\Pinwell32.exe \"\"", 0},
    {"quote pair skipped like a separator", "C:\\Pinwell32.exe \"\" x", 1},
    {"two quote pairs skipped", "C:\\Pinwell32.exe \"\"\"\" x", 1},
    {"quote pair glued before an argument", "C:\\Pinwell32.exe \"\"x y", 2},
    {"quote pair inside an argument", "C:\\Pinwell32.exe x\"\"y", 1},
    {"quote pair before the program path", "\"\"C:\\Pinwell32.exe x", 1},
    {"lone trailing quote is an empty argument", "C:\\Pinwell32.exe x \"", 1},
    {"lone quote only", "C:\\Pinwell32.exe \"", 0},
    {"unterminated quote runs to the end", "C:\\Pinwell32.exe \"a b c", 1},
    {"UTF-8 letters are argument text", "C:\\Pinwell32.exe \xC3\xA9t\xC3\xA9", 1},
    {"no-break space U+00A0 does not separate", "C:\\Pinwell32.exe a\xC2\xA0" "b", 1},
    {"a letter outside the BMP is argument text", "C:\\Pinwell32.exe \xF0\x9F\x98\x80", 1},
    {"U+0080 inside an argument does not separate", "C:\\Pinwell32.exe x\xC2\x80y", 1},
    {"DEL is argument text", "C:\\Pinwell32.exe \x7F", 1},
};
// clang-format on

TEST(ArgumentCount, FollowsTheCommandLineRules) {
  for (const auto& c : kCountCases) {
    SCOPED_TRACE(c.name);
    // The brackets make leading and trailing blanks visible in a failure message.
    EXPECT_EQ(ArgumentCount(c.line), c.expected) << "command line: [" << c.line << "]";
  }
}

}  // namespace
}  // namespace pinwell
