#include "FolderChecks.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "FileRules.h"
#include "FolderIdentity.h"
#include "Lookups.h"
#include "Quarantine.h"
#include "ShareReach.h"

namespace pinwell {
namespace {

// How the user folder lies to the reference folder when no file work may be done.
constexpr char kInsideReference[] = ", same as or inside Reference folder ";
constexpr char kHoldsReference[] = ", it holds Reference folder ";

// Whether two resolved paths name one folder, by text.
bool SameFolder(const std::string& a, const std::string& b) {
  return IsSameOrInside(a, b) && IsSameOrInside(b, a);
}

// One check after the other, each false with its refusal.
class FolderChecker {
 public:
  FolderChecker(Platform& platform, const RunSettings& settings)
      : platform_(platform), settings_(settings) {}

  std::variant<CheckedFolders, Refusal> Check();

 private:
  // False, with a refusal, when a folder named by policy cannot be used or
  // a folder is not a full path.
  bool FoldersUsable();
  // Resolves folder's full path; false, with a refusal, when it cannot be.
  bool Resolve(const std::string& formed, Folder* folder);
  // False when the user folder is the reference folder, lies inside it or
  // holds it: working on the reference would clear the marks of its own
  // files or create folders that every other user then receives.
  bool FoldersApart(const Folder& user, const Folder& reference);
  // The same by what the folders are, which another drive letter, a link or
  // a short name does not hide; false also when the reference folder, or
  // the user folder or its nearest existing parent, exists but cannot be told.
  bool FoldersApartByIdentity(const Folder& user, const Folder& reference);
  // False when the user folder lies on a share that cannot be reached (a
  // folder redirected to a server, a laptop off the network), as its root
  // answers: routine.
  bool UserFolderReachable(const Folder& user);
  // The root of the share the user folder lies on ("\\?\UNC\server\share",
  // or a mapped drive letter's "\\?\X:\"); "" when it lies on none.
  std::string ShareRoot(const Folder& user) const;
  // The refusal of a user folder out of reach, with its code: routine.
  bool Unreachable(const Folder& user, DWord error);
  // The refusal of a user folder whose identity or final path cannot be
  // read: out of reach when the code says so (OutOfReach), otherwise a
  // folder whose place cannot be told.
  bool UntoldUserFolder(const Folder& user, DWord error);
  // False when the user folder named by policy is a folder that Windows
  // keeps (a shell folder of the user's or the machine's, the profile, the
  // program-data, public and program-files folders, windir, a root) or holds one, by
  // text, or when that cannot be told: the prune would delete what Windows
  // put there. Keeps the folders it compared for the check by identity.
  bool ClearOfWindowsFolders(const Folder& user);
  // The folders Windows keeps, resolved as the user folder is, each place
  // once, by its first name; false when one cannot be resolved.
  bool ResolveKeptFolders(const Folder& user, std::vector<KeptFolder>* kept);
  // The same by identity (another drive letter, a link, a short name),
  // against the folders ClearOfWindowsFolders kept; false also when an
  // identity cannot be read.
  bool ClearOfWindowsFoldersByIdentity(const Folder& user);
  // Where the quarantine folders lie, from LOCALAPPDATA, resolved with the
  // two folders; its error tells why not when it cannot be.
  QuarantinePlace ResolveQuarantine();

  bool Refuse(std::string line, bool routine = false) {
    refusal_ = {std::move(line), routine};
    return false;
  }
  // The refusal of a user folder that Windows keeps as name.
  bool RefuseKeptFolder(const Folder& user, const std::string& name) {
    return Refuse("Problem with User folder " + user.formed + ", a folder that Windows keeps (" +
                  name + "), nothing done");
  }
  // The refusal of a user folder whose place cannot be told, with its code.
  bool UncheckedUserFolder(const Folder& user, DWord error) {
    return Refuse("Problem while checking User folder " + user.formed +
                  ". Error: " + std::to_string(error));
  }
  // The refusal of the two folders; problem tells how they lie.
  bool RefuseFolders(const Folder& user, const Folder& reference, const char* problem) {
    return Refuse("Problem with User folder " + user.formed + problem + reference.formed +
                  ", nothing done");
  }

  Platform& platform_;
  const RunSettings& settings_;
  // The folders Windows keeps that a user folder named by policy must keep
  // clear of, resolved.
  std::vector<KeptFolder> kept_folders_;
  Refusal refusal_;
};

std::variant<CheckedFolders, Refusal> FolderChecker::Check() {
  if (!FoldersUsable()) return refusal_;
  CheckedFolders folders;
  // The checks by text first, which make no file call; then, once the user
  // folder's share answers, those by identity.
  if (!Resolve(settings_.UserFolder(), &folders.user) ||
      !Resolve(settings_.ReferenceFolder(), &folders.reference) ||
      !ClearOfWindowsFolders(folders.user) || !FoldersApart(folders.user, folders.reference) ||
      !UserFolderReachable(folders.user) || !ClearOfWindowsFoldersByIdentity(folders.user) ||
      !FoldersApartByIdentity(folders.user, folders.reference)) {
    return refusal_;
  }
  if (settings_.QuarantineOn() || settings_.Restore()) folders.quarantine = ResolveQuarantine();
  // A share that cannot be reached leaves the user folder as it is: not even
  // a blocking file is deleted or a missing folder made.
  if (settings_.ReferenceByPolicy() && !settings_.Restore() &&
      !IsFolder(platform_, folders.reference.path)) {
    return MissingReference(folders.reference, true);
  }
  return folders;
}

bool FolderChecker::FoldersUsable() {
  // A reference folder named by policy that cannot be used rules out every
  // file work: no copy from the wrong place, no prune against it; so does a
  // user folder named by policy: the wrong folder would be pruned.
  for (const auto& [value, named] : {std::pair{"PinwellReference", &settings_.reference},
                                     std::pair{"PinwellUserFolder", &settings_.user_folder}}) {
    if (named->error != 0) {
      return Refuse(std::string("Problem while reading ") + value +
                    ", nothing done. Error: " + std::to_string(named->error));
    }
  }
  // Rooted on the current drive, or relative to a drive's current folder: a
  // place that depends on where the process started, shared by whoever
  // starts there.
  if (NeedsCurrentDrive(settings_.UserFolder())) {
    return Refuse("Problem with User folder " + settings_.UserFolder() +
                  ", not a full path, nothing done");
  }
  // Without a full windir the reference would be such a folder too, one that
  // any user may make there: nothing is copied from it or pruned against it.
  if (NeedsCurrentDrive(settings_.ReferenceFolder())) {
    return Refuse("Problem with Reference folder " + settings_.ReferenceFolder() +
                  ", not a full path, nothing done");
  }
  return true;
}

bool FolderChecker::Resolve(const std::string& formed, Folder* folder) {
  DWord error = 0;
  if (ResolveFolder(platform_, formed, folder, &error)) return true;
  return Refuse("Problem while resolving " + formed + ". Error: " + std::to_string(error));
}

bool FolderChecker::FoldersApart(const Folder& user, const Folder& reference) {
  if (IsSameOrInside(user.full, reference.full)) {
    return RefuseFolders(user, reference, kInsideReference);
  }
  if (IsSameOrInside(reference.full, user.full)) {
    return RefuseFolders(user, reference, kHoldsReference);
  }
  return true;
}

bool FolderChecker::FoldersApartByIdentity(const Folder& user, const Folder& reference) {
  DWord error = 0;
  switch (RelateByIdentity(platform_, user.full, reference.full, &error)) {
    case FolderRelation::kApart: return true;
    case FolderRelation::kFirstInSecond: return RefuseFolders(user, reference, kInsideReference);
    case FolderRelation::kSecondInFirst: return RefuseFolders(user, reference, kHoldsReference);
    case FolderRelation::kSecondUnknown:
      return Refuse("Problem while checking Reference folder " + reference.formed +
                    ". Error: " + std::to_string(error));
    case FolderRelation::kFirstUnknown: return UntoldUserFolder(user, error);
  }
  return false;
}

std::string FolderChecker::ShareRoot(const Folder& user) const {
  // "\\?\UNC\server\share", or the root of a drive letter mapped to a share.
  const std::string& path = user.path;
  constexpr std::string_view kUnc = "\\\\?\\UNC\\";
  if (path.rfind(kUnc, 0) == 0) {
    const std::size_t server_end = path.find('\\', kUnc.size());
    const std::size_t share_end =
        server_end == std::string::npos ? server_end : path.find('\\', server_end + 1);
    return path.substr(0, share_end);
  }
  if (!settings_.user_drive_share.empty() && path.size() >= 7 && path[5] == ':') {
    return path.substr(0, 7);
  }
  return {};
}

bool FolderChecker::UserFolderReachable(const Folder& user) {
  const std::string root = ShareRoot(user);
  if (root.empty() || platform_.GetAttributes(root) != win::kInvalidFileAttributes) return true;
  const DWord error = platform_.LastError();
  // A share that refuses the user answers; the checks after tell the rest.
  if (IsRefusal(error)) return true;
  return Unreachable(user, error);
}

bool FolderChecker::Unreachable(const Folder& user, DWord error) {
  return Refuse("Problem while reaching User folder " + user.formed +
                    ", nothing done. Error: " + std::to_string(error),
                true);
}

bool FolderChecker::UntoldUserFolder(const Folder& user, DWord error) {
  if (OutOfReach(error, !ShareRoot(user).empty())) return Unreachable(user, error);
  return UncheckedUserFolder(user, error);
}

bool FolderChecker::ClearOfWindowsFolders(const Folder& user) {
  if (!settings_.UserFolderByPolicy()) return true;
  std::vector<KeptFolder> kept;
  if (!ResolveKeptFolders(user, &kept)) return false;
  // Compared without a trailing backslash, which names the same folder.
  std::string folder_itself = user.full;
  while (folder_itself.size() > 3 && folder_itself.back() == '\\') folder_itself.pop_back();
  // The folder itself by its own name before any that it holds.
  for (const KeptFolder& folder : kept) {
    if (SameFolder(folder_itself, folder.path)) return RefuseKeptFolder(user, folder.name);
  }
  if (ParentFolders(folder_itself).empty()) return RefuseKeptFolder(user, "root");
  // Of those it holds, the outermost: the profile rather than its Desktop.
  const KeptFolder* held = nullptr;
  for (const KeptFolder& folder : kept) {
    if (IsSameOrInside(folder.path, folder_itself) &&
        (held == nullptr || folder.path.size() < held->path.size())) {
      held = &folder;
    }
  }
  if (held != nullptr) return RefuseKeptFolder(user, held->name);
  kept_folders_ = std::move(kept);
  return true;
}

bool FolderChecker::ResolveKeptFolders(const Folder& user, std::vector<KeptFolder>* kept) {
  for (const ShellFolders* folders : {&settings_.shell_folders, &settings_.machine_folders}) {
    if (folders->error != 0) return UncheckedUserFolder(user, folders->error);
  }
  std::vector<KeptFolder> named = settings_.shell_folders.folders;
  // The machine's, which hold what every user of it sees.
  named.insert(named.end(), settings_.machine_folders.folders.begin(),
               settings_.machine_folders.folders.end());
  // The profile as the profile list gives it, and as the process has it
  // (Windows keys its profile list by the user's SID, not the name).
  named.push_back({"profile", settings_.ProfilePath});
  named.push_back({"profile", {}});
  ReadEnvironmentValue(platform_, &named.back().path, "USERPROFILE");
  named.push_back({"windir", settings_.WinDir});
  for (const KeptFolder& folder : named) {
    // A value that names no place (Shell Folders' own notice) holds nothing.
    if (!IsFullPath(folder.path)) continue;
    KeptFolder resolved{folder.name, {}};
    DWord error = 0;
    if (!ResolveFullPath(platform_, folder.path, &resolved.path, &error)) {
      return UncheckedUserFolder(user, error);
    }
    if (std::none_of(kept->begin(), kept->end(), [&](const KeptFolder& other) {
          return SameFolder(other.path, resolved.path);
        })) {
      kept->push_back(std::move(resolved));
    }
  }
  return true;
}

bool FolderChecker::ClearOfWindowsFoldersByIdentity(const Folder& user) {
  // Another drive letter, a link or a short name for one of them; the folder
  // itself by its own name before any that it holds, as by text.
  const KeptFolder* held = nullptr;
  for (const KeptFolder& folder : kept_folders_) {
    DWord error = 0;
    switch (RelateByIdentity(platform_, folder.path, user.full, &error)) {
      case FolderRelation::kApart:
      case FolderRelation::kSecondInFirst: break;
      case FolderRelation::kFirstInSecond:
        if (RelateByIdentity(platform_, user.full, folder.path, &error) ==
            FolderRelation::kFirstInSecond) {
          return RefuseKeptFolder(user, folder.name);
        }
        if (held == nullptr) held = &folder;
        break;
      case FolderRelation::kSecondUnknown: return UntoldUserFolder(user, error);
      case FolderRelation::kFirstUnknown:
        // A folder of Windows' out of reach (a redirected desktop on a server
        // that does not answer) is not the user folder, which the run
        // reaches: it holds nothing the run could touch.
        if (IsNetworkFailure(error)) break;
        return UncheckedUserFolder(user, error);
    }
  }
  return held == nullptr || RefuseKeptFolder(user, held->name);
}

QuarantinePlace FolderChecker::ResolveQuarantine() {
  QuarantinePlace place;
  std::string local;
  ReadEnvironmentValue(platform_, &local, "LOCALAPPDATA");
  place.root.formed = (local.empty() ? "%LOCALAPPDATA%" : local) + kQuarantineTail;
  if (local.empty()) {
    place.error = win::kErrorEnvVarNotFound;
  } else if (IsRelativePath(local)) {
    // Taken against the current folder, it would land wherever that is.
    place.error = win::kErrorBadPathname;
  } else {
    ResolveFolder(platform_, place.root.formed, &place.root, &place.error);
  }
  return place;
}

}  // namespace

std::variant<CheckedFolders, Refusal> CheckFolders(Platform& platform,
                                                   const RunSettings& settings) {
  return FolderChecker(platform, settings).Check();
}

Refusal MissingReference(const Folder& reference, bool by_policy) {
  return {"No folder " + reference.formed, by_policy};
}

std::string QuarantinePlace::RefusalLine(const std::string& outcome) const {
  return refusal + ", " + outcome +
         (refusal_error ? ". Error: " + std::to_string(*refusal_error) : "");
}

void PlaceQuarantine(Platform& platform, CheckedFolders* folders) {
  QuarantinePlace& place = folders->quarantine;
  place.refusal.clear();
  place.refusal_error.reset();
  if (place.root.path.empty()) return;
  // What the prune moves must land where neither folder sees it: not in the
  // reference, which every user receives, nor in the user folder, whose
  // toolbar would show it; the same rules as the two folders', both ways.
  const std::string& formed = place.root.formed;
  const std::string& full = place.root.full;
  for (const auto& [folder, name] :
       {std::pair{&folders->reference, "Reference"}, std::pair{&folders->user, "User"}}) {
    DWord error = 0;
    FolderRelation relation = FolderRelation::kApart;
    if (IsSameOrInside(full, folder->full)) {
      relation = FolderRelation::kFirstInSecond;
    } else if (IsSameOrInside(folder->full, full)) {
      relation = FolderRelation::kSecondInFirst;
    } else {
      relation = RelateByIdentity(platform, full, folder->full, &error);
    }
    switch (relation) {
      case FolderRelation::kApart: continue;
      case FolderRelation::kFirstInSecond:
        place.refusal =
            "Problem with quarantine folder " + formed + ", inside the " + name + " folder";
        break;
      case FolderRelation::kSecondInFirst:
        place.refusal =
            "Problem with quarantine folder " + formed + ", it holds the " + name + " folder";
        break;
      case FolderRelation::kSecondUnknown:
      case FolderRelation::kFirstUnknown:
        place.refusal = "Problem while checking quarantine folder " + formed;
        place.refusal_error = error;
        break;
    }
    return;
  }
  // A file of that name is no quarantine, and not the run's to delete.
  if (IsRegularFile(platform, place.root.path)) {
    place.refusal = "Problem with quarantine folder " + formed + ", a file bears its name";
  }
}

}  // namespace pinwell
