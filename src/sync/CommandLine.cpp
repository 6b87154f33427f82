#include "CommandLine.h"

#include <string>

namespace pinwell {
namespace {

// Characters 1 to 32 separate arguments; the terminating zero ends the line.
bool IsSeparator(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code != 0 && code <= ' ';
}
bool IsArgumentChar(char c) { return static_cast<unsigned char>(c) > ' '; }

// Reads the argument that starts at line[at] (after separators and leading
// "" pairs) and returns its length; at moves past it.
std::size_t NextArgument(const std::string& line, std::size_t& at) {
  auto char_at = [&](std::size_t i) { return i < line.size() ? line[i] : '\0'; };
  for (;;) {
    while (IsSeparator(char_at(at))) ++at;
    if (char_at(at) == '"' && char_at(at + 1) == '"') {
      at += 2;
    } else {
      break;
    }
  }
  std::size_t length = 0;
  while (IsArgumentChar(char_at(at))) {
    if (char_at(at) == '"') {
      ++at;
      while (char_at(at) != '\0' && char_at(at) != '"') {
        ++length;
        ++at;
      }
      if (char_at(at) != '\0') ++at;
    } else {
      ++length;
      ++at;
    }
  }
  return length;
}

}  // namespace

int ArgumentCount(const std::string& command_line) {
  // The line ends at its first zero, as the platform's string does.
  const std::string line = command_line.substr(0, command_line.find('\0'));
  std::size_t at = 0;
  NextArgument(line, at);  // the program's own path
  int count = 0;
  while (NextArgument(line, at) != 0) ++count;
  return count;
}

}  // namespace pinwell
