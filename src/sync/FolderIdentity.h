// Two folders compared by what they are, their identity
// (volume and file index) and the final path the file system gives them,
// rather than by how they are spelt: another drive letter, a link or
// junction, or a short name cannot make one folder two.
#pragma once

#include <string>
#include <vector>

#include "Platform.h"

namespace pinwell {

// How the first folder given lies to the second, as far as identities tell.
enum class FolderRelation {
  kApart,
  kFirstInSecond,  // the first folder is the second or lies inside it
  kSecondInFirst,  // the first folder holds the second
  kSecondUnknown,  // the second folder exists but its identity cannot be read
  // The first folder exists, or, not made yet, its nearest existing parent
  // does, and its identity cannot be read.
  kFirstUnknown,
};

// Relates two full paths: first, a folder that may not be made yet (its
// nearest existing parent then stands for it), and second, one that holds
// nothing when it is missing. The first lies in the second when the
// second's identity is that of the first or of any of its existing parent
// folders, up to the root, or when the final path of the first (of its
// nearest existing parent when it is not made yet) is the second's or lies
// inside it; and the other way round. A file index of 0 (some network file
// systems give it to every folder) tells nothing; the final path and the
// text still do, and a final path that cannot be read leaves the identity
// and the text to decide, unless the first or one of its existing folders is
// a link or junction (the reparse-point mark): then the final paths of both
// must be read, and kSecondUnknown or kFirstUnknown gives the code. The
// identities that decide must be read: the second's when it exists, the
// first's when it exists, its nearest existing parent's when not; for
// kSecondUnknown and kFirstUnknown *error gets the code. Other parents that
// cannot be opened are passed over. It costs a few calls per folder on the
// two paths, never one per entry.
FolderRelation RelateByIdentity(Platform& platform, const std::string& first,
                                const std::string& second, DWord* error);

// The folders that hold the full path, nearest first, up to its root ("C:\"),
// as text: "C:\a\b" gives "C:\a" and "C:\".
std::vector<std::string> ParentFolders(const std::string& path);

// A final path as GetFinalPathNameByHandleW gives it, in its plain form:
// "\\?\C:\a" as "C:\a", "\\?\UNC\server\share\a" as "\\server\share\a".
std::string PlainFinalPath(const std::string& final_path);

}  // namespace pinwell
