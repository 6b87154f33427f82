// The two Quick Launch folders compared by what they are, their identity
// (volume and file index), rather than by how they are spelt: another drive
// letter, a link or junction, or a short name cannot make one folder two.
#pragma once

#include <string>
#include <vector>

#include "Platform.h"

namespace pinwell {

// How the user folder lies to the reference folder, as far as identities
// tell.
enum class FolderRelation {
  kApart,
  kUserInReference,   // the user folder is the reference folder or lies inside it
  kReferenceInUser,   // the user folder holds the reference folder
  kReferenceUnknown,  // the reference folder exists but its identity cannot be read
};

// Relates two full paths: the user folder lies in the reference folder when
// the reference's identity is that of the user folder or of any of its
// existing parent folders, up to the root, and the other way round. A user
// folder not made yet is judged by its existing parents; a folder whose
// identity cannot be read counts as apart (the text has judged it). For
// kReferenceUnknown *error gets the code. It costs one call per folder on the
// two paths, never one per entry.
FolderRelation RelateByIdentity(Platform& platform, const std::string& user,
                                const std::string& reference, DWord* error);

// The folders that hold the full path, nearest first, up to its root ("C:\"),
// as text: "C:\a\b" gives "C:\a" and "C:\".
std::vector<std::string> ParentFolders(const std::string& path);

}  // namespace pinwell
