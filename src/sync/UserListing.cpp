/*
 * Reads a folder once into memory and answers questions about its entries from there. Of copies
 * the entries and then has Index build two sorted lists of folded names, long and short, which
 * Named and Aliased search by halves. These lists, the kept marks and the pointers handed out all
 * rest on positions in entries_, so it must not change once indexed. IsUnchanged stands apart and
 * compares two entries by their listed data, never by content.
 */
#include "UserListing.h"

#include <algorithm>
#include <functional>

#include "FileRules.h"
#include "Folder.h"
#include "Unicode.h"

namespace pinwell {
namespace {

// The read-only, hidden and system marks: a copy takes the reference's, so a
// user entry with others is not the reference's copy.
constexpr DWord kMarks = 0x01 | 0x02 | 0x04;

constexpr std::uint64_t kExFatUnit = 100000;  // 10 milliseconds

// An entry whose name does not convert fails here too, so IsUnchanged never takes it for
// unchanged.
bool IsPlainFile(const FindEntry& entry) {
  return entry.name_converts &&
         (entry.attributes & (win::kAttrDirectory | win::kAttrReparsePoint)) == 0;
}

}  // namespace

UserListing UserListing::Of(Platform& platform, const std::string& folder, FindEntry* record) {
  UserListing listing;
  Search search(platform, folder + kAllEntries, record);
  if (!search.started()) {
    // A folder with no first entry to give has nothing listed.
    const DWord error = platform.LastError();
    // An empty folder thus counts as completely listed, while any other code leaves complete()
    // false.
    listing.end_ = IsNoEntries(error) ? win::kErrorNoMoreFiles : error;
    return listing;
  }
  // The search's start has already filled *record with the first entry, so it is stored before
  // Next overwrites it.
  do {
    if (!IsDotEntry(record->name)) listing.entries_.push_back(*record);
  } while (search.Next(record));
  // Read before anything else can change the last error. A listing cut short keeps the entries it
  // got, and end_ alone tells.
  listing.end_ = platform.LastError();
  listing.Index();
  return listing;
}

void UserListing::Index() {
  names_.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const FindEntry& entry = entries_[i];
    // Skips the short name as well, so neither Named nor Aliased can return such an entry.
    if (!entry.name_converts) continue;
    names_.emplace_back(FoldedName(entry.name), i);
    if (!entry.short_name.empty()) short_names_.emplace_back(FoldedName(entry.short_name), i);
  }
  // Pairs sort by name, then by position, so of several entries that fold alike Find returns the
  // one listed first.
  std::sort(names_.begin(), names_.end());
  std::sort(short_names_.begin(), short_names_.end());
}

const FindEntry* UserListing::Find(const std::vector<Key>& keys, std::string_view name) const {
  const std::u16string folded = FoldedName(name);
  const auto found = std::lower_bound(
      keys.begin(), keys.end(), folded,
      [](const Key& key, const std::u16string& wanted) { return key.first < wanted; });
  // The search stops at the first key not below the wanted one, which may be a greater name, hence
  // the comparison.
  return found != keys.end() && found->first == folded ? &entries_[found->second] : nullptr;
}

const FindEntry* UserListing::Named(std::string_view name) const { return Find(names_, name); }

const FindEntry* UserListing::Aliased(std::string_view name) const {
  const FindEntry* entry = Find(short_names_, name);
  // With "LongFileName.txt" bearing the short name "LONGFI~1.TXT", asking for "longfi~1.txt"
  // returns it; an entry whose two names fold alike is not an alias.
  return entry != nullptr && FoldedName(entry->name) != FoldedName(name) ? entry : nullptr;
}

std::optional<std::size_t> UserListing::IndexOf(const FindEntry* entry) const {
  // Compared as std::less orders any two pointers.
  const std::less<const FindEntry*> before;
  if (entries_.empty() || before(entry, entries_.data()) ||
      !before(entry, entries_.data() + entries_.size())) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(entry - entries_.data());
}

void UserListing::KeepAliased(const FindEntry* entry) {
  if (const auto index = IndexOf(entry)) {
    // Sized at the first mark; later calls change nothing, as the entries no longer grow.
    kept_aliased_.resize(entries_.size());
    kept_aliased_[*index] = true;
  }
}

bool UserListing::KeptAliased(const FindEntry& entry) const {
  // Goes by address: entry must be an element of entries() itself, as a copy of one is never found
  // marked.
  const auto index = IndexOf(&entry);
  return index && *index < kept_aliased_.size() && kept_aliased_[*index];
}

std::uint64_t WriteTimeUnit(std::string_view file_system) {
  std::string upper(file_system);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  });
  if (upper == "FAT" || upper == "FAT12" || upper == "FAT16" || upper == "FAT32")
    return kFatWriteTimeUnit;
  if (upper == "EXFAT") return kExFatUnit;
  return 1;
}

bool IsUnchanged(const FindEntry& reference, const FindEntry& user, std::uint64_t unit) {
  if (!IsPlainFile(reference) || !IsPlainFile(user)) return false;
  // The times are unsigned, so the smaller is taken from the larger to keep the difference from
  // wrapping.
  const std::uint64_t apart = reference.last_write > user.last_write
                                  ? reference.last_write - user.last_write
                                  : user.last_write - reference.last_write;
  // With a unit of 20000000, times 19999999 apart still match and times a full 2 seconds apart do
  // not; with a unit of 1 they must be equal.
  return reference.size == user.size &&
         (reference.attributes & kMarks) == (user.attributes & kMarks) && apart < unit;
}

}  // namespace pinwell
