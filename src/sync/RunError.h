// The one error that stops the start-up run: the platform's own message
// (French, UTF-8), shown by the window in its error box.
#pragma once

#include <stdexcept>
#include <string>

namespace pinwell {

class RunError : public std::runtime_error {
 public:
  explicit RunError(const std::string& message) : std::runtime_error(message) {}
  // The message, UTF-8.
  std::string message() const { return what(); }
};

// The platform's texts, in UTF-8 (spelt by their bytes, whatever the
// encoding of this file).
namespace text {
inline constexpr char kCannotCreateDir[] =
    "Impossible de cr\xC3\xA9"
    "er le r\xC3\xA9pertoire";
inline constexpr char kInvalidRegType[] =
    "Type de donn\xC3\xA9"
    "es incorrect pour '%s'";
inline constexpr char kRegGetDataFailed[] =
    "Echec \xC3\xA0 l'obtention des donn\xC3\xA9"
    "es pour '%s'";
inline constexpr char kNoTimers[] = "Pas assez de timers disponibles";
}  // namespace text

}  // namespace pinwell
