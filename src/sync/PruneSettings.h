// What the administrator's policies say about the prune beyond the switch:
// the names it must keep (PinwellKeep) and how long what it deletes is kept
// in quarantine (PinwellQuarantineDays). Only the Policies branch holds them,
// where users cannot change them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Platform.h"
#include "Registry.h"

namespace pinwell {

// True when name matches pattern whole: "*" stands for any run of
// characters, "?" for one character, anything else for itself; names
// compared as the file system compares them (each UTF-16 unit upper-cased).
bool MatchesNamePattern(std::string_view pattern, std::string_view name);

// The keep list: every value of the machine's PinwellKeep key (64-bit view)
// and of the user's, each a name pattern.
struct KeepList {
  // The patterns as stored, in the order read.
  std::vector<std::string> patterns;
  // Not 0 when the list could not be read whole: the code of the open or
  // the read that failed, 13 for a value that is not a string.
  DWord error = 0;

  void Add(std::string pattern);
  // True when name matches one of the patterns.
  bool Keeps(std::string_view name) const;

 private:
  // Each pattern folded once for all the names it is matched against, with
  // how many characters it needs at least, whether it takes more, and how
  // many characters after its last "*" must end the name.
  struct Folded {
    std::u32string characters;
    std::size_t least = 0;
    bool star = false;
    std::size_t tail = 0;
  };
  std::vector<Folded> folded_;
};

// Reads both keys, for reading only and never created; an absent key is an
// empty list. Leaves no key open.
KeepList LookUpKeepList(RegistryAccessor& registry);

// The longest retention, ten years; a larger number is taken as this.
inline constexpr DWord kMaxQuarantineDays = 3650;

// What the look-up of PinwellQuarantineDays found.
struct QuarantineSetting {
  DWord days = 0;  // 0: pruned entries are deleted, not kept
  // Not 0 when the value could not be read: the code, 13 for another type.
  DWord error = 0;
};

// PinwellQuarantineDays from the machine's policy key (64-bit view), then the
// user's; the first that holds it decides. Leaves no key open.
QuarantineSetting LookUpQuarantineDays(RegistryAccessor& registry);

// What the look-up of PinwellMaxDeletions found: the most entries one run's
// prune may delete (or move to the quarantine); a plan of more deletes none.
struct DeletionLimit {
  DWord most = 0;  // 0: no limit
  // Not 0 when the value could not be read: the code, 13 for another type.
  DWord error = 0;
  // True when a plan of count deletions goes past the limit.
  bool Exceeded(std::size_t count) const { return most != 0 && count > most; }
};

// PinwellMaxDeletions, read as PinwellQuarantineDays is.
DeletionLimit LookUpMaxDeletions(RegistryAccessor& registry);

}  // namespace pinwell
