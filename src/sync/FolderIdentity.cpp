#include "FolderIdentity.h"

#include <optional>

#include "FileRules.h"

namespace pinwell {
namespace {

// What a folder is, as far as could be read: its identity and its final path.
struct Told {
  Platform::FileId id;
  std::optional<std::string> final_path;  // plain; none when it could not be read
  DWord final_error = 0;                  // why not
  // Index 0 is what some network file systems give every folder: no identity.
  bool Known() const { return id.file_index != 0; }
};

// The identity of a full path, asked for on its "\\?\" form, so that its
// length is no limit.
bool IdentityOf(Platform& platform, const std::string& path, Platform::FileId* id) {
  return platform.FileIdentity(ExtendedPath(path), id);
}

// Both; false, with the code for LastError(), when the identity cannot be
// read. A final path that cannot be read (Wine gives none past MAX_PATH)
// leaves the identity and the text to decide.
bool Tell(Platform& platform, const std::string& path, Told* told) {
  if (!IdentityOf(platform, path, &told->id)) return false;
  std::string final_path;
  told->final_path.reset();
  if (platform.FinalPathName(ExtendedPath(path), &final_path)) {
    told->final_path = PlainFinalPath(final_path);
  } else {
    told->final_error = platform.LastError();
  }
  return true;
}

// Whether path or one of its folders exists as a link or junction: then the
// path as written is not where it leads, and only its final path tells.
bool LinkOnTheWay(Platform& platform, const std::string& path,
                  const std::vector<std::string>& parents) {
  const auto is_link = [&](const std::string& folder) {
    const DWord attributes = platform.GetAttributes(ExtendedPath(folder));
    return attributes != win::kInvalidFileAttributes && (attributes & win::kAttrReparsePoint) != 0;
  };
  if (is_link(path)) return true;
  for (const std::string& parent : parents) {
    if (is_link(parent)) return true;
  }
  return false;
}

// Whether the final path of inner is that of outer or lies inside it; false
// when either is not known.
bool FinalPathInside(const Told& inner, const Told& outer) {
  return inner.final_path && outer.final_path &&
         IsSameOrInside(*inner.final_path, *outer.final_path);
}

// Whether one of folders has the identity id; one that cannot be opened is
// passed over.
bool AnyHasIdentity(Platform& platform, const std::vector<std::string>& folders, const Told& told) {
  if (!told.Known()) return false;
  for (const std::string& folder : folders) {
    Platform::FileId found;
    if (IdentityOf(platform, folder, &found) && found == told.id) return true;
  }
  return false;
}

// A path whose identity could not be read is there unless the platform says
// it is missing: an unreadable one that exists must not pass for missing.
bool Exists(Platform& platform, const std::string& path) {
  if (platform.GetAttributes(ExtendedPath(path)) != win::kInvalidFileAttributes) return true;
  const DWord error = platform.LastError();
  return error != win::kErrorFileNotFound && error != win::kErrorPathNotFound;
}

// For a folder not made yet (its own identity could not be read, *error
// its code): tells its nearest existing parent into *told, *known whether
// one was found. False when the folder, or a parent on the way, exists and
// cannot be told, *error then its code.
bool TellNearest(Platform& platform, const std::string& path,
                 const std::vector<std::string>& parents, Told* told, bool* known, DWord* error) {
  *error = platform.LastError();
  if (Exists(platform, path)) return false;
  for (const std::string& parent : parents) {
    if (Tell(platform, parent, told)) {
      *known = true;
      return true;
    }
    *error = platform.LastError();
    if (Exists(platform, parent)) return false;
  }
  return true;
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

std::string PlainFinalPath(const std::string& final_path) {
  if (final_path.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + final_path.substr(8);
  if (final_path.rfind("\\\\?\\", 0) == 0) return final_path.substr(4);
  return final_path;
}

FolderRelation RelateByIdentity(Platform& platform, const std::string& first,
                                const std::string& second, DWord* error) {
  Told second_told;
  if (!Tell(platform, second, &second_told)) {
    *error = platform.LastError();
    // A second folder that is not there holds nothing to protect (the run
    // stops at it later); one that is there but cannot be opened leaves
    // nothing to be said of the first.
    return IsFolder(platform, ExtendedPath(second)) ? FolderRelation::kSecondUnknown
                                                    : FolderRelation::kApart;
  }
  // The first folder, or, not made yet, the nearest parent that exists:
  // where the folder is, or will be made, whatever names led there.
  const std::vector<std::string> parents = ParentFolders(first);
  Told first_told;
  const bool first_known = Tell(platform, first, &first_told);
  bool nearest_known = first_known;
  if (!first_known && !TellNearest(platform, first, parents, &first_told, &nearest_known, error)) {
    return FolderRelation::kFirstUnknown;
  }
  if ((first_known && first_told.Known() && second_told.Known() &&
       first_told.id == second_told.id) ||
      (nearest_known && FinalPathInside(first_told, second_told)) ||
      AnyHasIdentity(platform, parents, second_told)) {
    return FolderRelation::kFirstInSecond;
  }
  if (first_known && (FinalPathInside(second_told, first_told) ||
                      AnyHasIdentity(platform, ParentFolders(second), first_told))) {
    return FolderRelation::kSecondInFirst;
  }
  // Past a link only the final path tells where the folder is: one that
  // cannot be read leaves the folder untold, unless the identities did.
  // Without a link the path as written is the real one (Wine gives no final
  // path past MAX_PATH). Both final paths: the link's target is compared
  // with the second's.
  if (nearest_known && (!first_told.final_path || !second_told.final_path) &&
      LinkOnTheWay(platform, first, parents)) {
    if (!second_told.final_path) {
      *error = second_told.final_error;
      return FolderRelation::kSecondUnknown;
    }
    *error = first_told.final_error;
    return FolderRelation::kFirstUnknown;
  }
  return FolderRelation::kApart;
}

}  // namespace pinwell
