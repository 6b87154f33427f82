// A folder the run works on, as the texts show it and as the file calls reach
// it, and the small rules that every room of the run shares about its entries.
#pragma once

#include <string>

#include "Platform.h"

namespace pinwell {

// A folder resolved once, so that the current folder's changes cannot move
// it and the folders compared are the folders acted on.
struct Folder {
  std::string formed;  // as the run formed it, and as its lines show it
  std::string full;    // resolved, as a copy's problem line shows it
  std::string path;    // full in its "\\?\" form, which every file call takes

  std::string FormedEntry(const std::string& name) const { return formed + "\\" + name; }
  std::string FullEntry(const std::string& name) const { return full + "\\" + name; }
  std::string PathEntry(const std::string& name) const { return path + "\\" + name; }
  // The folder name inside this one.
  Folder Inside(const std::string& name) const {
    return {FormedEntry(name), FullEntry(name), PathEntry(name)};
  }
};

// Resolves formed into *folder (its full path, whatever its length, and that
// path's "\\?\" form); false with the platform's code in *error when it
// cannot be resolved, and with 206 when that form is longer than any Windows
// path.
bool ResolveFolder(Platform& platform, const std::string& formed, Folder* folder, DWord* error);

// The line for an entry whose name has no UTF-8 form, shown_path naming what
// can be shown of it. Such an entry is never acted on: a path made of that
// would name another entry, or none.
std::string UnconvertibleName(const std::string& shown_path, const char* outcome);

// A listing that yields no first entry because there is none, as opposed to one
// that could not be read.
inline bool IsNoEntries(DWord error) {
  return error == win::kErrorFileNotFound || error == win::kErrorNoMoreFiles;
}

// The code of a call on an entry, or on its folder, that is not there (any longer).
inline bool IsGone(DWord error) {
  return error == win::kErrorFileNotFound || error == win::kErrorPathNotFound;
}

// Whether an entry stands at path, as far as its attributes can be read.
inline bool Stands(Platform& platform, const std::string& path) {
  return platform.GetAttributes(path) != win::kInvalidFileAttributes;
}

// How a move of an entry from one folder to another ended.
enum class MoveEnd {
  kDone,            // the entry is at its destination only
  kDoneSourceLeft,  // reported done, the source still standing (another volume)
  kGone,            // the source was taken before the move
  kRefused,         // not moved; *error tells why
};

// Moves the entry at from to to, its marks cleared first: to another volume a
// move is a copy and a deletion, which a read-only mark refuses once the copy
// is made. The caller sets the marks again wherever the entry ends. A move
// answered as failed that was done all the same (a share's reply lost on its
// way back: the source known gone, the destination standing) is kDone. *error
// is the move's code, 0 when it was reported done.
MoveEnd MoveClearingMarks(Platform& platform, const std::string& from, const std::string& to,
                          DWord* error);

}  // namespace pinwell
