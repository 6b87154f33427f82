// RegisterEventSourceW, ReportEventW and DeregisterEventSource, as the one
// operation WriteEvent. Wine stores no event (it writes the strings to its
// debug output) and real Windows keeps them where no test reads them back, so
// the suite holds the answers; the end-to-end tests read Wine's output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contract/Contract.h"

namespace pinwell::contract {
namespace {

// ReportEventW's limit on one insertion string, in UTF-16 units.
constexpr std::size_t kMaxInsertionUnits = 31839;

std::string Repeated(const std::string& unit, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += unit;
  return text;
}

// Every type the program writes, with no string, plain and UTF-8 ones, an
// empty one, and ones at the limit: "é" is one UTF-16 unit in two bytes.
TEST_P(Contract, WriteEventTakesEveryTypeAndStringsUpToTheLimit) {
  const struct {
    const char* name;
    std::vector<std::string> strings;
  } cases[] = {
      {"no string", {}},
      {"plain strings", {"alice", "C:\\WINDOWS\\Application Data", "3", "0"}},
      {"UTF-8 and an empty string",
       {"Type de donn\xC3\xA9"
        "es incorrect pour 'PinwellForce'",
        ""}},
      {"lines with CR LF", {"Problem while a\r\nNo folder b"}},
      {"at the limit", {std::string(kMaxInsertionUnits, 'x')}},
      {"at the limit in two-byte characters", {Repeated("\xC3\xA9", kMaxInsertionUnits)}},
  };
  for (const EventType type : {EventType::kInformation, EventType::kWarning, EventType::kError}) {
    for (const auto& c : cases) {
      EXPECT_TRUE(P().WriteEvent(type, 1, c.strings))
          << c.name << ", type " << static_cast<int>(type) << ", error " << P().LastError();
    }
  }
}

// The code is inferred: ReportEventW's documentation states the limit, not the
// error that a longer string gets.
TEST_P(Contract, WriteEventRefusesAStringOverTheLimit) {
  PINWELL_SKIP_ON_WINE("Wine's ReportEventW takes a string of any length");
  const std::vector<std::string> strings = {"alice", std::string(kMaxInsertionUnits + 1, 'x')};
  EXPECT_FALSE(P().WriteEvent(EventType::kWarning, 2, strings));
  EXPECT_EQ(P().LastError(), win::kErrorInvalidParameter);
}

}  // namespace
}  // namespace pinwell::contract
