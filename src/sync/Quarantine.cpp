/*
 * Keeps the age of a quarantine folder in its name alone: QuarantineName writes the local time and
 * a number into it, and ReadQuarantineStamp takes back only that spelling. MakeQuarantineFolder
 * claims a fresh name under the root for one run. RemoveExpiredQuarantines later lists the same
 * root, reads each folder's time from its name, and hands those past their retention to
 * RemoveTree. Writer and reader must therefore change together, or old folders are no longer
 * recognised and stay for good.
 */
#include "Quarantine.h"

#include <cstdio>

#include "FileRules.h"

namespace pinwell {
namespace {

// The most folders one second can have: the suffixes stop at "(99)".
constexpr int kMaxNumber = 99;

constexpr std::size_t kNameLength = 17;  // "2026-12-20 183012"

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Needs a month from 1 to 12, since it indexes the table unchecked.
int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long DaysFromCivil(int year, int month, int day) {
  // Years are counted from March, so that a leap day falls at the end of its year: January 1970
  // belongs to 1969.
  year -= month <= 2 ? 1 : 0;
  // Division truncates towards zero, so a negative year is shifted first: -1 gives era -1, not 0.
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long year_of_era = year - era * 400;
  const long long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // For 1970-01-01 the era is 4, the year of era 369, the day of year 306 and the day of era
  // 135080; 4 * 146097 + 135080 - 719468 is 0.
  return era * 146097 + day_of_era - 719468;
}

long long Seconds(const Platform::DateTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400LL + t.hour * 3600LL + t.minute * 60LL +
         t.second;
}

// The number written by digits [at, at + count) of text; -1 when one is not a digit.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

// The zero padding gives the fixed positions ReadQuarantineStamp relies on; number 1 adds no
// suffix.
std::string QuarantineName(const Platform::DateTime& time, int number) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d%02d%02d", time.year, time.month, time.day,
                time.hour, time.minute, time.second);
  std::string name = text;
  if (number > 1) name += " (" + std::to_string(number) + ")";
  return name;
}

bool QuarantineStamp::Before(const QuarantineStamp& other) const {
  const long long mine = Seconds(time);
  const long long theirs = Seconds(other.time);
  // Within one second the number decides, compared as a number: " (10)" comes after " (9)", which
  // a comparison of the names as text would reverse.
  return mine != theirs ? mine < theirs : number < other.number;
}

std::optional<Platform::DateTime> ReadQuarantineName(std::string_view name) {
  const auto stamp = ReadQuarantineStamp(name);
  if (!stamp) return std::nullopt;
  return stamp->time;
}

std::optional<QuarantineStamp> ReadQuarantineStamp(std::string_view name) {
  if (name.size() < kNameLength || name[4] != '-' || name[7] != '-' || name[10] != ' ') {
    return std::nullopt;
  }
  const Platform::DateTime time{Digits(name, 0, 4),  Digits(name, 5, 2),  Digits(name, 8, 2),
                                Digits(name, 11, 2), Digits(name, 13, 2), Digits(name, 15, 2)};
  // A field with a non-digit arrives as -1 and fails its range here. The month is tested before
  // the day because DaysInMonth must not see one outside 1 to 12.
  if (time.year < 1601 || time.month < 1 || time.month > 12 || time.day < 1 ||
      time.day > DaysInMonth(time.year, time.month) || time.hour < 0 || time.hour > 23 ||
      time.minute < 0 || time.minute > 59 || time.second < 0 || time.second > 59) {
    return std::nullopt;
  }
  // Nothing after it, or exactly the suffix QuarantineName gives.
  const std::string_view rest = name.substr(kNameLength);
  if (rest.empty()) return QuarantineStamp{time, 1};
  // " (2)" has 4 characters and so 1 digit, " (12)" has 2; the test for under 4 keeps the unsigned
  // subtraction from wrapping round.
  const std::size_t digits = rest.size() < 4 ? 0 : rest.size() - 3;
  if (digits < 1 || digits > 2 || rest.substr(0, 2) != " (" || rest.back() != ')') {
    return std::nullopt;
  }
  const int number = Digits(rest, 2, digits);
  // " (1)" and " (02)" are refused, so each stamp has just one spelling.
  if (number < 2 || number > kMaxNumber || rest[2] == '0') return std::nullopt;
  return QuarantineStamp{time, number};
}

bool QuarantineExpired(const Platform::DateTime& named, const Platform::DateTime& now, DWord days) {
  // Strictly more: with 7 days, a folder 604800 seconds old stays and one of 604801 goes. A name
  // later than now gives a negative age and stays. The cast comes first so that a large number of
  // days cannot overflow 32 bits.
  return Seconds(now) - Seconds(named) > static_cast<long long>(days) * 86400LL;
}

bool MakeQuarantineFolder(Platform& platform, const std::string& root,
                          const Platform::DateTime& now, std::string* name, DWord* error) {
  // A parent that could not be made is why the folder cannot be: its code,
  // not the folder's own creation's, is the one to give. (One made meanwhile
  // by another run is no failure.)
  DWord parent_error = 0;
  ForceDirectories(platform, root, &parent_error);
  for (int number = 1; number <= kMaxNumber; ++number) {
    const std::string candidate = QuarantineName(now, number);
    // The creation is itself the test for a free name, so two runs in the same second cannot both
    // take one folder; the later gets " (2)". Any error but "already exists" ends the attempts, as
    // another number would not help.
    if (platform.MakeDirectory(root + "\\" + candidate)) {
      *name = candidate;
      return true;
    }
    *error = platform.LastError();
    if (*error != win::kErrorAlreadyExists) break;
  }
  if (parent_error != 0) *error = parent_error;
  return false;
}

// Deletes depth first and stops at the first failure, returning its code; what was removed by then
// stays removed, and the folder keeps its name, so a later clean-up can try it again.
DWord RemoveTree(Platform& platform, const std::string& path) {
  {
    FindEntry entry;
    // The enclosing block ends this search before the folder itself is removed: on Windows an open
    // search handle can keep a directory from going.
    Search search(platform, path + kAllEntries, &entry);
    DWord error = win::kErrorNoMoreFiles;
    if (!search.started()) {
      error = platform.LastError();
    } else {
      do {
        if (IsDotEntry(entry.name)) continue;
        if (!entry.name_converts) return win::kErrorNoUnicodeTranslation;
        const std::string inner = path + "\\" + entry.name;
        const bool folder = (entry.attributes & win::kAttrDirectory) != 0;
        const bool link = (entry.attributes & win::kAttrReparsePoint) != 0;
        // A folder that is a link is not entered: only the link is removed, and what it points to
        // keeps its contents.
        if (folder && !link) {
          if (const DWord inner_error = RemoveTree(platform, inner)) return inner_error;
        } else if (folder) {
          if (!platform.RemoveFolder(inner)) return platform.LastError();
        } else {
          // Windows refuses to delete a read-only file, and quarantined files carry the attributes
          // they had in the user folder.
          platform.SetAttributes(inner, 0);
          if (!platform.RemoveFile(inner)) return platform.LastError();
        }
      } while (search.Next(&entry));
      error = platform.LastError();
    }
    if (error != win::kErrorNoMoreFiles && error != win::kErrorFileNotFound) return error;
  }
  return platform.RemoveFolder(path) ? 0 : platform.LastError();
}

void RemoveExpiredQuarantines(Platform& platform, View& view, const std::string& path,
                              const std::string& formed, const Platform::DateTime& now,
                              DWord days) {
  FindEntry entry;
  Search search(platform, path + kAllEntries, &entry);
  DWord error = win::kErrorNoMoreFiles;
  if (!search.started()) {
    error = platform.LastError();
    // No quarantine folder yet: nothing to remove.
    if (error == win::kErrorFileNotFound || error == win::kErrorPathNotFound) return;
  } else {
    do {
      // Only plain folders whose names this program made.
      const bool folder = (entry.attributes & win::kAttrDirectory) != 0 &&
                          (entry.attributes & win::kAttrReparsePoint) == 0;
      // In a do-while, continue still evaluates the condition, so the search moves on to the next
      // entry.
      if (!folder || !entry.name_converts) continue;
      const auto named = ReadQuarantineName(entry.name);
      if (!named || !QuarantineExpired(*named, now, days)) continue;
      // A folder that cannot be removed gets its line and the loop goes on, so one failure does
      // not hold up the others.
      if (const DWord failed = RemoveTree(platform, path + "\\" + entry.name)) {
        view.AppendLog("Problem while removing quarantine folder " + formed + "\\" + entry.name +
                       ". Error: " + std::to_string(failed));
      }
    } while (search.Next(&entry));
    error = platform.LastError();
  }
  if (error != win::kErrorNoMoreFiles) {
    view.AppendLog("Problem while listing quarantine folders " + formed +
                   ". Error: " + std::to_string(error));
  }
}

}  // namespace pinwell
