// Pinwell32's events as Wine shows them: its ReportEventW stores nothing and
// writes each insertion string to the "eventlog" debug channel instead, as err
// (error events), warn (warnings) or trace (the others), and notes each call's
// event id. The debug output of the programs a test program starts goes where
// its standard error goes, which scripts/wine-run.sh sends to the file
// PINWELL_WINE_STDERR names.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "win32/WindowsApi.h"

namespace pinwell::e2e {

// The debug channels that show the events, for WINEDEBUG.
inline constexpr char kEventChannel[] = "err+eventlog,warn+eventlog,trace+eventlog";

// One insertion string as Wine's debug output shows it.
struct Written {
  std::string level;  // err, warn or trace
  std::wstring text;
  bool cut = false;  // Wine shows about 300 characters of a string, then "..."
  friend bool operator==(const Written&, const Written&) = default;
};

void PrintTo(const Written& written, std::ostream* out);

// The debug output of the programs this one starts, from the moment it is made.
class DebugOutput {
 public:
  DebugOutput();

  bool available() const;

  // The insertion strings written since then, in order.
  std::vector<Written> Strings() const;

  // The ids of the events reported since then, in order, from Wine's note of
  // each call: "0024:fixme:advapi:ReportEventW (log,type,category,id,...".
  std::vector<DWORD> EventIds() const;

 private:
  // The lines written since this was made.
  std::vector<std::string> NewLines() const;

  std::string path_;
  std::size_t start_ = 0;
};

// The texts as the strings of one event written at level.
std::vector<Written> Strings(const std::string& level, const std::vector<std::string>& texts);

}  // namespace pinwell::e2e
