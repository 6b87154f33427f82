// The file-system rules the run builds on the platform's calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform.h"

namespace pinwell {

// One enumeration, ended however its user leaves it.
class Search {
 public:
  // Starts the search; entry receives the first match.
  Search(Platform& platform, const std::string& pattern, FindEntry* entry)
      : platform_(platform), handle_(platform.FindFirst(pattern, entry)) {}
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;
  ~Search() {
    if (handle_ != kNoSearch) platform_.FindEnd(handle_);
  }

  // False when the first match could not be had (LastError() tells why).
  bool started() const { return handle_ != kNoSearch; }
  // The next match; false at the end or on failure (LastError() tells which).
  bool Next(FindEntry* entry) { return platform_.FindNext(handle_, entry); }

 private:
  Platform& platform_;
  SearchHandle handle_;
};

// The pattern that lists every entry of a folder, appended to its path.
inline constexpr char kAllEntries[] = "\\*.*";

// True for the "." and ".." that a listing gives besides the entries.
inline bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

// True for a file that Windows keeps in a folder for the folder's own use,
// not one of its entries as a user sees them: desktop.ini and Thumbs.db (by
// the file system's case rule), and any file both hidden and system.
bool IsFolderOwnFile(const FindEntry& entry);

// True for a file of the folder as a user sees it: no folder, and not one
// that IsFolderOwnFile names.
inline bool CountsAsFile(const FindEntry& entry) {
  return (entry.attributes & win::kAttrDirectory) == 0 && !IsFolderOwnFile(entry);
}

// What a look-up of one exact path found.
enum class EntryKind { kFile, kFolder, kMissing, kUnreadable };

// Looks path up with one search, closed at once. kMissing only when the
// platform says the entry does not exist (2); any other failure is
// kUnreadable, with the code in *error when given.
EntryKind LookUpEntry(Platform& platform, const std::string& path, DWord* error = nullptr);

// A folder's entries as one listing of it gave them, which answer for a name
// what LookUpEntry of folder\name finds there, without a search per name: the
// entry of that name or short name by the file system's case rule. Held as
// each name and short name folded, in UTF-8, with whether it is a folder, not
// as whole entries: the names in blocks of a fixed size that are never moved
// or copied, their places in a deque, so that the listing never takes much
// more memory than its names' own size.
class ListedEntries {
 public:
  ListedEntries() = default;
  ListedEntries(ListedEntries&&) = default;
  ListedEntries& operator=(ListedEntries&&) = default;

  // Takes one entry of the listing ("." and ".." are no entries). An entry
  // whose name does not convert is counted and found by no name: a search of
  // a name with a UTF-8 form would not find it either.
  void Add(const FindEntry& entry);
  // Once the listing has ended: makes the entries ready for Find.
  void Seal();
  // kFile, kFolder or kMissing; only after Seal.
  EntryKind Find(std::string_view name) const;
  // The entries taken, whatever their names.
  std::size_t count() const { return count_; }
  // Those of them that CountsAsFile.
  std::size_t files() const { return files_; }

 private:
  // A folded name's place: its block, where it starts there, and its size.
  struct Span {
    std::uint32_t block : 31;
    std::uint32_t folder : 1;
    std::uint16_t start;
    std::uint16_t size;
  };
  // A block holds any file name whole (at most 255 UTF-16 units, three UTF-8
  // bytes each); a longer name, which no file system gives, is held apart.
  static constexpr std::size_t kBlockSize = 0x10000;
  static constexpr std::size_t kLongestInBlock = 0xFFFF;
  void AddName(std::string_view name, bool folder);
  std::string_view Name(const Span& span) const {
    return {blocks_[span.block].get() + span.start, span.size};
  }

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = kBlockSize;  // of the last block; none yet
  std::deque<Span> spans_;
  std::vector<std::pair<std::string, bool>> long_names_;
  std::size_t count_ = 0;
  std::size_t files_ = 0;
};

// True only when a search finds path and it is not a folder.
bool IsRegularFile(Platform& platform, const std::string& path);

// True only when the attributes of path can be read and carry the folder bit.
bool IsFolder(Platform& platform, const std::string& path);

// Creates path and every missing parent. Throws RunError with the platform's
// "Impossible de créer le répertoire" for an empty path and for a relative one
// whose first part is missing. A refused creation gives false, nothing else:
// its code goes to *error when given (that of the first folder that could not
// be made).
bool ForceDirectories(Platform& platform, const std::string& path, DWord* error = nullptr);

// Throws RunError where ForceDirectories would for path (an empty path, or a
// relative one whose first part is not an existing folder), creating nothing.
void CheckFolderCreation(Platform& platform, const std::string& path);

// The text up to and including the last "\" or ":" of path ("" when none).
std::string ExtractFilePath(const std::string& path);

// True unless path starts with a drive and a backslash, or with two
// backslashes: a relative path depends on the current folder.
bool IsRelativePath(const std::string& path);

// True for a path that names its place whatever the current folder: a drive
// and a backslash ("C:\..."), or "\\server\share" and what follows.
bool IsFullPath(const std::string& path);

// True for a path that names a place only together with the current drive or
// a drive's current folder: rooted without a drive ("\a", "/a") or a drive
// without its root ("C:a", "C:"). A path without any root ("a\b") is not one.
bool NeedsCurrentDrive(const std::string& path);

// True when the full path is short enough to be made the current folder: at
// most MAX_PATH - 2 UTF-16 units without a trailing backslash.
bool FitsCurrentFolder(const std::string& full);

// The full path of path (GetFullPathNameW), whatever its length. false when
// the platform cannot resolve it, with its code in *error.
bool ResolveFullPath(Platform& platform, const std::string& path, std::string* full, DWord* error);

// True when the full path inner names the folder outer or lies inside it,
// names compared as the file system compares them (each UTF-16 unit
// upper-cased).
bool IsSameOrInside(const std::string& inner, const std::string& outer);

// True for a full path as GetFullPathNameW gives it: a drive and a backslash,
// or "\\server\share", then names without "/", empty names, "." or "..",
// and none ending in a dot or a space.
bool IsResolvedPath(const std::string& path);

// A full path in its "\\?\" form, which file calls take whatever its length
// and without reinterpreting it: "C:\x" as "\\?\C:\x", "\\server\share\x" as
// "\\?\UNC\server\share\x"; a path already in that form as it is.
std::string ExtendedPath(const std::string& full);

}  // namespace pinwell
