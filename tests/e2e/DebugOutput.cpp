/*
 * Reads back the event reports that Wine's debug log gained since a DebugOutput was made. The
 * constructor notes the log's length, and NewLines rereads the file on each call and returns what
 * lies beyond that mark, so the object must exist before the run it observes. Strings and EventIds
 * each pick their own kind of line from it, the first decoding quoted text through Unquote.
 */
#include "DebugOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "E2eSupport.h"
#include "win32/Wide.h"

namespace pinwell::e2e {
namespace {

// Wine's quoted form of a wide string, L"...": backslash escapes for \, ", CR,
// LF and tab, and \ with four hex digits for any other unit outside printable
// ASCII.
bool Unquote(const std::string& quoted, Written* written) {
  if (quoted.rfind("L\"", 0) != 0) return false;
  std::size_t i = 2;
  for (; i < quoted.size() && quoted[i] != '"'; ++i) {
    if (quoted[i] != '\\') {
      // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a
      // different wide character.
      written->text += static_cast<wchar_t>(static_cast<unsigned char>(quoted[i]));
      continue;
    }
    if (++i == quoted.size()) return false;
    switch (quoted[i]) {
      case 'n': written->text += L'\n'; break;
      case 'r': written->text += L'\r'; break;
      case 't': written->text += L'\t'; break;
      case '"':
      case '\\': written->text += static_cast<wchar_t>(quoted[i]); break;
      default:
        // i stands on the first of four hex digits: `\0142` gives U+0142. Adding 3 leaves the last
        // digit to the loop's own step.
        if (i + 4 > quoted.size()) return false;
        written->text += static_cast<wchar_t>(std::stoul(quoted.substr(i, 4), nullptr, 16));
        i += 3;
    }
  }
  // The text ran out before a closing quote.
  if (i == quoted.size()) return false;
  // Dots right after the closing quote mark a string that was shortened.
  written->cut = quoted.compare(i + 1, std::string::npos, "...") == 0;
  return true;
}

}  // namespace

void PrintTo(const Written& written, std::ostream* out) {
  *out << written.level << " \"" << win32::ShownText(written.text) << "\""
       << (written.cut ? "..." : "");
}

// Without the variable path_ stays empty, and available() then answers false.
DebugOutput::DebugOutput() {
  const char* path = std::getenv("PINWELL_WINE_STDERR");
  if (path != nullptr) path_ = ToWindowsPath(path);
  start_ = ReadFile(path_).value_or("").size();
}

bool DebugOutput::available() const { return !path_.empty() && ReadFile(path_).has_value(); }

std::vector<Written> DebugOutput::Strings() const {
  constexpr char kCall[] = ":eventlog:ReportEventW ";
  std::vector<Written> strings;
  for (const std::string& line : NewLines()) {
    // "0024:warn:eventlog:ReportEventW L"..."": the thread, the level, the call.
    const std::size_t call = line.find(kCall);
    // In the sample above the first colon is at 4 and the call at 9, so the level is the 4
    // characters "warn". A line with no thread before the call has level equal to call and is
    // passed over.
    const std::size_t level = line.find(':');
    if (call == std::string::npos || level == std::string::npos || level >= call) continue;
    Written written;
    written.level = line.substr(level + 1, call - level - 1);
    if (!Unquote(line.substr(call + sizeof kCall - 1), &written)) {
      ADD_FAILURE() << "cannot read: " << line;
      continue;
    }
    strings.push_back(written);
  }
  return strings;
}

// The event id is ReportEventW's fourth argument, so three commas are skipped. It is read as hex,
// and the number ends at the next comma.
std::vector<DWORD> DebugOutput::EventIds() const {
  constexpr char kNote[] = ":advapi:ReportEventW (";
  std::vector<DWORD> ids;
  for (const std::string& line : NewLines()) {
    std::size_t at = line.find(kNote);
    if (at == std::string::npos) continue;
    at += sizeof kNote - 1;
    for (int comma = 0; comma < 3 && at != std::string::npos; ++comma) {
      at = line.find(',', at);
      if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) {
      ADD_FAILURE() << "cannot read: " << line;
      continue;
    }
    ids.push_back(static_cast<DWORD>(std::stoul(line.substr(at), nullptr, 16)));
  }
  return ids;
}

std::vector<std::string> DebugOutput::NewLines() const {
  const std::string output = ReadFile(path_).value_or("");
  // The min keeps substr from throwing when the log is now shorter than at the start.
  std::istringstream text(output.substr(std::min(start_, output.size())));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// Builds expected values in the form DebugOutput::Strings returns, all of one level and with cut
// left at its default.
std::vector<Written> Strings(const std::string& level, const std::vector<std::string>& texts) {
  std::vector<Written> strings;
  for (const std::string& text : texts) strings.push_back({level, win32::WideText(text)});
  return strings;
}

}  // namespace pinwell::e2e
