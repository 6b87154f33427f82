// The user folder as one listing gave it, before the copy: every entry whole
// and in the listing's order, for the copy (is the user's entry of a
// reference name unchanged, is a reference name another entry's short name)
// and for the prune's plan (every user entry, and whether the listing went to
// its end). The copy writes only entries that the reference holds, which are
// never the prune's candidates, so one listing serves both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform.h"

namespace pinwell {

class UserListing {
 public:
  // Lists folder (its "\\?\" path) once, each step through *record.
  static UserListing Of(Platform& platform, const std::string& folder, FindEntry* record);

  // The entries, "." and ".." left out, in the listing's order.
  const std::vector<FindEntry>& entries() const { return entries_; }
  // kErrorNoMoreFiles when the listing went to its end, a folder that gives
  // no first entry (2 or 18) included; otherwise the code that failed it or
  // cut it short.
  DWord end() const { return end_; }
  bool complete() const { return end_ == win::kErrorNoMoreFiles; }

  // The entry whose long name is name by the file system's case rule; null
  // when the listing gave none (an entry whose name does not convert is found
  // by no name).
  const FindEntry* Named(std::string_view name) const;
  // The entry that bears name as its short name and not as its long name: the
  // one that a call on folder\name reaches under another name; null when the
  // listing gave none.
  const FindEntry* Aliased(std::string_view name) const;

  // Marks an entry of the listing that a reference name reaches under its
  // short name: the copy left it as it is, and the prune keeps it too (it is
  // where the reference's entry would be). An entry from elsewhere is not
  // marked.
  void KeepAliased(const FindEntry* entry);
  bool KeptAliased(const FindEntry& entry) const;

 private:
  // A name folded by the case rule, with its entry's place in entries_.
  using Key = std::pair<std::u16string, std::size_t>;
  void Index();
  // The place in entries_ of an entry of theirs; nullopt for any other.
  std::optional<std::size_t> IndexOf(const FindEntry* entry) const;
  const FindEntry* Find(const std::vector<Key>& keys, std::string_view name) const;

  std::vector<FindEntry> entries_;
  DWord end_ = win::kErrorNoMoreFiles;
  std::vector<Key> names_;
  std::vector<Key> short_names_;
  std::vector<bool> kept_aliased_;
};

// The coarsest last-write unit of any volume: FAT's 2 seconds.
inline constexpr std::uint64_t kFatWriteTimeUnit = 20000000;

// The last-write time's unit that a volume of file_system keeps, in FILETIME
// units (100 ns): 2 seconds on FAT ("FAT", "FAT12", "FAT16", "FAT32"), 10 ms
// on exFAT, 100 ns on any other (NTFS, ReFS, a share) and for "" (not known).
std::uint64_t WriteTimeUnit(std::string_view file_system);

// True when user, the user folder's entry of reference's name, is reference
// unchanged, as the two listings tell it: both regular files (no folder, no
// link), of the same size, with the same read-only, hidden and system marks,
// and last-write times less than unit apart (the coarser volume's unit).
bool IsUnchanged(const FindEntry& reference, const FindEntry& user, std::uint64_t unit);

}  // namespace pinwell
