#include "CommandLine.h"

#include <string>
#include <string_view>

namespace pinwell {
namespace {

// Characters 1 to 32 separate arguments; the terminating zero ends the line.
bool IsSeparator(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code != 0 && code <= ' ';
}
bool IsArgumentChar(char c) { return static_cast<unsigned char>(c) > ' '; }

// Reads the argument that starts at line[at] (after separators and leading
// "" pairs) into *text, quotes dropped; at moves past it.
void NextArgument(const std::string& line, std::size_t& at, std::string* text) {
  auto char_at = [&](std::size_t i) { return i < line.size() ? line[i] : '\0'; };
  for (;;) {
    while (IsSeparator(char_at(at))) ++at;
    if (char_at(at) == '"' && char_at(at + 1) == '"') {
      at += 2;
    } else {
      break;
    }
  }
  text->clear();
  while (IsArgumentChar(char_at(at))) {
    if (char_at(at) == '"') {
      ++at;
      while (char_at(at) != '\0' && char_at(at) != '"') text->push_back(line[at++]);
      if (char_at(at) != '\0') ++at;
    } else {
      text->push_back(line[at++]);
    }
  }
}

// True when text is word, ASCII letters compared without regard to case.
bool SameSwitch(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(text[i]) != lower(word[i])) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> CommandArguments(const std::string& command_line) {
  // The line ends at its first zero, as the platform's string does.
  const std::string line = command_line.substr(0, command_line.find('\0'));
  std::size_t at = 0;
  std::string text;
  NextArgument(line, at, &text);  // the program's own path
  std::vector<std::string> arguments;
  for (NextArgument(line, at, &text); !text.empty(); NextArgument(line, at, &text)) {
    arguments.push_back(text);
  }
  return arguments;
}

int ArgumentCount(const std::string& command_line) {
  return static_cast<int>(CommandArguments(command_line).size());
}

RunMode ReadRunMode(const std::string& command_line) {
  const std::vector<std::string> arguments = CommandArguments(command_line);
  if (arguments.empty()) return {};
  const std::string& argument = arguments.front();
  constexpr std::string_view kRestore = "/restore";
  // A name typed without its quotes ("/restore:2026-12-20 183012") is one
  // name all the same, never a run that prunes: the arguments after it are
  // its words, one space between them.
  if (argument.size() > kRestore.size() && argument[kRestore.size()] == ':' &&
      SameSwitch(std::string_view(argument).substr(0, kRestore.size()), kRestore)) {
    std::string name = argument.substr(kRestore.size() + 1);
    for (std::size_t i = 1; i < arguments.size(); ++i) name += " " + arguments[i];
    return {RunKind::kRestore, true, name};
  }
  // The first argument decides: what follows a plan or a restore (a space
  // typed for the colon, a stray switch) never turns it into a run that
  // prunes. After /restore, the words are the folder's name.
  if (SameSwitch(argument, "/plan")) return {RunKind::kPlan, false, {}};
  if (!SameSwitch(argument, kRestore)) return {};
  if (arguments.size() == 1) return {RunKind::kRestore, false, {}};
  std::string name = arguments[1];
  for (std::size_t i = 2; i < arguments.size(); ++i) name += " " + arguments[i];
  return {RunKind::kRestore, true, name};
}

}  // namespace pinwell
