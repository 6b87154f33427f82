// The one error that stops the start-up run: the platform's own message
// (French, code page 1252 bytes), shown by the window in its error box.
#pragma once

#include <stdexcept>
#include <string>

namespace pinwell {

class RunError : public std::runtime_error {
 public:
  explicit RunError(const std::string& message) : std::runtime_error(message) {}
  // The message as code page 1252 bytes.
  std::string message() const { return what(); }
};

// The platform's texts, as code page 1252 bytes.
namespace text {
inline constexpr char kCannotCreateDir[] =
    "Impossible de cr\xE9"
    "er le r\xE9pertoire";
inline constexpr char kInvalidRegType[] =
    "Type de donn\xE9"
    "es incorrect pour '%s'";
inline constexpr char kRegGetDataFailed[] =
    "Echec \xE0 l'obtention des donn\xE9"
    "es pour '%s'";
inline constexpr char kNoTimers[] = "Pas assez de timers disponibles";
}  // namespace text

}  // namespace pinwell
