// The prune's quarantine: while PinwellQuarantineDays is on, what the prune
// would delete is moved into one folder for the run under the user's
// %LOCALAPPDATA%\Norvane\Halvard\Pruned\, named by the run's local date and
// time so that the names sort and can be read back; folders older than the
// retention are removed whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform.h"
#include "View.h"

namespace pinwell {

// Where the quarantine folders lie, below LOCALAPPDATA.
inline constexpr char kQuarantineTail[] = "\\Norvane\\Halvard\\Pruned";

// A quarantine folder's name: "2026-12-20 183012" for the first of that
// second, then "2026-12-20 183012 (2)", "(3)" and on for the next ones.
std::string QuarantineName(const Platform::DateTime& time, int number = 1);

// What a name that QuarantineName made says: the date and time, and the
// number (1 for the plain name).
struct QuarantineStamp {
  Platform::DateTime time;
  int number = 1;
  // True when this folder was made before other: by time, then by number.
  bool Before(const QuarantineStamp& other) const;
};

// The stamp of a name that QuarantineName made; nullopt for any other name
// (another form, a date or time that does not exist, a number it never gives).
std::optional<QuarantineStamp> ReadQuarantineStamp(std::string_view name);

// The date and time in a name that QuarantineName made; nullopt for any
// other name.
std::optional<Platform::DateTime> ReadQuarantineName(std::string_view name);

// True when the folder of that name is older than days: more than days
// times 24 hours lie between its time and now. A name from the future is not.
bool QuarantineExpired(const Platform::DateTime& named, const Platform::DateTime& now, DWord days);

// Makes the run's quarantine folder below root (a full path in its "\\?\"
// form, made with its parents when missing), named by now, the first name
// not taken. Its name in *name; false when it could not be made, with the
// code of the first folder that could not be (a parent's, when one was
// missing and could not be made) in *error.
bool MakeQuarantineFolder(Platform& platform, const std::string& root,
                          const Platform::DateTime& now, std::string* name, DWord* error);

// Removes the folder path with everything in it, links removed themselves
// and never followed; 0 or the code of the first call that failed (what was
// removed before stays removed).
DWord RemoveTree(Platform& platform, const std::string& path);

// Removes every quarantine folder below root (path: its "\\?\" form; formed:
// as the log shows it) that is older than days; other entries are left
// alone. Each folder that cannot be removed, and a listing that fails, is one
// problem line; nothing stops the run.
void RemoveExpiredQuarantines(Platform& platform, View& view, const std::string& path,
                              const std::string& formed, const Platform::DateTime& now, DWord days);

}  // namespace pinwell
