#include "FolderIdentity.h"

#include "FileRules.h"

namespace pinwell {
namespace {

// The identity of a full path, asked for on its "\\?\" form, so that its
// length is no limit.
bool IdentityOf(Platform& platform, const std::string& path, Platform::FileId* id) {
  return platform.FileIdentity(ExtendedPath(path), id);
}

// Whether one of folders has the identity id; one that cannot be opened is
// passed over.
bool AnyHasIdentity(Platform& platform, const std::vector<std::string>& folders,
                    const Platform::FileId& id) {
  for (const std::string& folder : folders) {
    Platform::FileId found;
    if (IdentityOf(platform, folder, &found) && found == id) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> ParentFolders(const std::string& path) {
  std::vector<std::string> parents;
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '\\') folder.pop_back();
  for (auto cut = folder.find_last_of('\\'); cut != std::string::npos && cut > 0;
       cut = folder.find_last_of('\\')) {
    folder.resize(cut);
    // A drive's root keeps its backslash: "C:" alone is a current folder.
    if (folder.back() == ':') {
      parents.push_back(folder + "\\");
      break;
    }
    // A network path's server ("\\server") is no folder.
    if (folder.find_last_of('\\') <= 1) break;
    parents.push_back(folder);
  }
  return parents;
}

FolderRelation RelateByIdentity(Platform& platform, const std::string& user,
                                const std::string& reference, DWord* error) {
  Platform::FileId reference_id;
  if (!IdentityOf(platform, reference, &reference_id)) {
    *error = platform.LastError();
    // A reference folder that is not there holds nothing to protect (the run
    // stops at it later); one that is there but cannot be opened leaves
    // nothing to be said of the user folder.
    return IsFolder(platform, ExtendedPath(reference)) ? FolderRelation::kReferenceUnknown
                                                       : FolderRelation::kApart;
  }
  Platform::FileId user_id;
  const bool user_known = IdentityOf(platform, user, &user_id);
  if ((user_known && user_id == reference_id) ||
      AnyHasIdentity(platform, ParentFolders(user), reference_id)) {
    return FolderRelation::kUserInReference;
  }
  if (user_known && AnyHasIdentity(platform, ParentFolders(reference), user_id)) {
    return FolderRelation::kReferenceInUser;
  }
  return FolderRelation::kApart;
}

}  // namespace pinwell
