#include "StartupRun.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "FileRules.h"
#include "FolderIdentity.h"
#include "Lookups.h"
#include "Quarantine.h"
#include "RunLock.h"

namespace pinwell {
namespace {

constexpr char kUserFolderTail[] = "\\Microsoft\\Internet Explorer\\Quick Launch";
constexpr char kReferenceFolderTail[] =
    "\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch";
// How the user folder lies to the reference folder when no file work may be done.
constexpr char kInsideReference[] = ", same as or inside Reference folder ";
constexpr char kHoldsReference[] = ", it holds Reference folder ";

// The line for an entry whose name has no UTF-8 form, shown_path naming what
// can be shown of it. Such an entry is never acted on: a path made of that
// would name another entry, or none.
std::string UnconvertibleName(const std::string& shown_path, const char* outcome) {
  return "Problem while reading the name of " + shown_path + ", " + outcome +
         ". Error: " + std::to_string(win::kErrorNoUnicodeTranslation);
}

// A listing that yields no first entry because there is none, as opposed to one
// that could not be read.
bool IsNoEntries(DWord error) {
  return error == win::kErrorFileNotFound || error == win::kErrorNoMoreFiles;
}

// The code of a call on an entry, or on its folder, that is not there (any longer).
bool IsGone(DWord error) {
  return error == win::kErrorFileNotFound || error == win::kErrorPathNotFound;
}

// The codes of a share's root that mean the share cannot be reached: its
// server does not answer or lacks it, the network is gone, or, under Wine,
// the share is not served (2, 3).
bool IsUnreachableShare(DWord error) {
  switch (error) {
    case win::kErrorFileNotFound:
    case win::kErrorPathNotFound:
    case win::kErrorRemNotList:
    case win::kErrorBadNetPath:
    case win::kErrorNetNameDeleted:
    case win::kErrorBadNetName:
    case win::kErrorNoNetwork:
    case win::kErrorNetworkUnreachable:
    case win::kErrorHostUnreachable: return true;
    default: return false;
  }
}

}  // namespace

StartupRun::StartupRun(Platform& platform, View& view) : platform_(platform), view_(view) {}

std::string StartupRun::UserFolder() const {
  return state_.UserFolderByPolicy ? state_.PolicyUserFolder : state_.AppDataDir + kUserFolderTail;
}

std::string StartupRun::ReferenceFolder() const {
  return state_.ReferenceByPolicy ? state_.PolicyReference : state_.WinDir + kReferenceFolderTail;
}

void StartupRun::Run(const EntryCopier& copy) {
  Steps(copy);
  ReportRun();
}

void StartupRun::GiveUp(DWord error) {
  ReadSettings();
  view_.AppendLog(
      "Problem while waiting " + std::to_string(kRunLockWaitMs / 1000) +
      " seconds for another Pinwell32 run to end, nothing done. Error: " + std::to_string(error));
  ReportRun();
}

void StartupRun::ReportRun() {
  // The pilot's events whenever it stands in for a prune pass, as the status
  // line says, whether or not the run got that far.
  Report(platform_, view_.RunEvent(state_.UserName, ReferenceFolder(), UserFolder(),
                                   state_.Pilot && state_.ForceExactSynchro));
}

void StartupRun::Steps(const EntryCopier& copy) {
  ReadSettings();
  Folder user;
  Folder reference;
  if (!CheckFolders(&user, &reference)) return;
  MakeUserFolder(user);
  PlaceQuarantine(user, reference);
  if (!EnterFolders(user, reference)) return;
  const bool listed = CopyEntries(
      reference, user,
      copy ? copy : [this](const std::string& source, const std::string& destination) {
        return CopyWithRetry(platform_, view_, source, destination);
      });
  Prune(reference, user, listed);
  CleanQuarantine();
  Finish();
}

void StartupRun::ReadSettings() {
  // Read before any change of the current folder, which may write over it
  // (Wine's does, with a folder longer than MAX_PATH).
  settings_ = {};
  settings_.command_line = platform_.CommandLine();
  view_.SetStatus(1, kTitleLine);
  view_.SetStatus(2, kCopyrightLine);

  state_.UserFolderExisted = false;
  state_.ForceExactSynchro = true;
  state_.Pilot = false;
  state_.PolicyReference.clear();
  state_.ReferenceByPolicy = false;
  state_.PolicyUserFolder.clear();
  state_.UserFolderByPolicy = false;

  state_.UserName.clear();
  ReadEnvironmentValue(platform_, &state_.UserName, "USERNAME");
  state_.WinDir.clear();
  ReadEnvironmentValue(platform_, &state_.WinDir, "windir");
  view_.SetStatus(3,
                  "UserName=" + state_.UserName + "       " + "Windows Directory=" + state_.WinDir);

  state_.StartupRegistry = std::make_unique<RegistryAccessor>(platform_);
  state_.ProfilePath = LookUpProfilePath(*state_.StartupRegistry, state_.UserName);
  const StoredSwitch force_switch = LookUpForceSwitch(*state_.StartupRegistry);
  if (force_switch.stored) state_.ForceExactSynchro = *force_switch.stored;
  // A switch that could not be read may well be a stored "0": no pruning.
  settings_.force_error = static_cast<DWord>(force_switch.error);
  if (settings_.force_error != 0) state_.ForceExactSynchro = false;
  // A pilot that could not be read may well be meant: it never turns into
  // deletions.
  const StoredSwitch pilot_switch = LookUpSwitch(*state_.StartupRegistry, reg::kPilotValue);
  settings_.pilot_error = static_cast<DWord>(pilot_switch.error);
  state_.Pilot = pilot_switch.stored.value_or(false) || settings_.pilot_error != 0;
  if (state_.ForceExactSynchro) {
    view_.SetStatus(
        3, view_.Status(3) + "   Force Exact Synchro Enabled" + (state_.Pilot ? " (pilot)" : ""));
  }
  const PolicyFolder policy_reference =
      LookUpPolicyFolder(*state_.StartupRegistry, platform_, reg::kReferenceValue);
  state_.ReferenceByPolicy = policy_reference.named;
  state_.PolicyReference = policy_reference.folder;
  settings_.reference_error = policy_reference.error;
  keep_ = LookUpKeepList(*state_.StartupRegistry);
  quarantine_days_ = LookUpQuarantineDays(*state_.StartupRegistry);
  const PolicyFolder policy_user_folder =
      LookUpPolicyFolder(*state_.StartupRegistry, platform_, reg::kUserFolderValue);
  state_.UserFolderByPolicy = policy_user_folder.named;
  state_.PolicyUserFolder = policy_user_folder.folder;
  settings_.user_folder_error = policy_user_folder.error;
  max_deletions_ = LookUpMaxDeletions(*state_.StartupRegistry);
  state_.AppDataDir = LookUpAppDataDir(*state_.StartupRegistry);
  // The folders a user folder named by policy must keep clear of.
  if (state_.UserFolderByPolicy && settings_.user_folder_error == 0) {
    settings_.shell_folders = LookUpShellFolders(*state_.StartupRegistry, platform_);
  }
  state_.StartupRegistry.reset();

  if (state_.AppDataDir.empty()) state_.AppDataDir = state_.ProfilePath + "\\Application Data";
  view_.SetStatus(4, "Application Data Folder is: " + state_.AppDataDir);
}

bool StartupRun::CheckFolders(Folder* user, Folder* reference) {
  // A reference folder named by policy that cannot be used rules out every
  // file work: no copy from the wrong place, no prune against it.
  if (settings_.reference_error != 0) {
    view_.AppendLog("Problem while reading PinwellReference, nothing done. Error: " +
                    std::to_string(settings_.reference_error));
    return false;
  }
  // So is a user folder named by policy: the wrong folder would be pruned.
  if (settings_.user_folder_error != 0) {
    view_.AppendLog("Problem while reading PinwellUserFolder, nothing done. Error: " +
                    std::to_string(settings_.user_folder_error));
    return false;
  }
  // Rooted on the current drive, or relative to a drive's current folder: a
  // place that depends on where the process started, shared by whoever
  // starts there.
  if (NeedsCurrentDrive(UserFolder())) {
    view_.AppendLog("Problem with User folder " + UserFolder() + ", not a full path, nothing done");
    return false;
  }
  // Without a full windir the reference would be such a folder too, one that
  // any user may make there: nothing is copied from it or pruned against it.
  if (NeedsCurrentDrive(ReferenceFolder())) {
    view_.AppendLog("Problem with Reference folder " + ReferenceFolder() +
                    ", not a full path, nothing done");
    return false;
  }
  *user = {UserFolder(), {}, {}};
  *reference = {ReferenceFolder(), {}, {}};
  // The checks by text first, which make no file call; then, once the user
  // folder's share answers, those by identity.
  if (!Resolve(user) || !Resolve(reference) || !ClearOfWindowsFolders(*user) ||
      !FoldersApart(*user, *reference) || !UserFolderReachable(*user) ||
      !ClearOfWindowsFoldersByIdentity(*user) || !FoldersApartByIdentity(*user, *reference)) {
    return false;
  }
  if (quarantine_days_.days > 0) ResolveQuarantine();

  // A share that cannot be reached leaves the user folder as it is: not even
  // a blocking file is deleted or a missing folder made.
  if (state_.ReferenceByPolicy && !IsFolder(platform_, reference->path)) {
    MissingReference(*reference);
    return false;
  }
  return true;
}

void StartupRun::MakeUserFolder(const Folder& user) {
  // A file bearing the user folder's name would keep the folder from being made.
  if (IsRegularFile(platform_, user.path)) {
    view_.AppendLog("Deleting " + user.formed);
    if (!platform_.RemoveFile(user.path)) view_.AppendLog("Cannot delete " + user.formed);
  }
  if (IsFolder(platform_, user.path)) state_.UserFolderExisted = true;
  if (!state_.UserFolderExisted) {
    view_.AppendLog("Creating folder " + user.formed);
    // The current folder has not moved since the folders were resolved, so a
    // relative value checked as formed names the same places; it raises the
    // platform's error when its first part is missing.
    if (IsRelativePath(user.formed)) CheckFolderCreation(platform_, user.formed);
    ForceDirectories(platform_, user.path);
  }
}

bool StartupRun::EnterFolders(const Folder& user, const Folder& reference) {
  if (FitsCurrentFolder(user.full)) platform_.ChangeDirectory(user.path);
  if (!EnterReference(reference)) {
    MissingReference(reference);
    return false;
  }
  return true;
}

bool StartupRun::CopyEntries(const Folder& reference, const Folder& user, const EntryCopier& copy) {
  view_.ClearLog();
  view_.AppendLog("Reference Quick Launch Folder:");
  view_.AppendLog(" " + reference.formed);
  view_.AppendLog("User Quick Launch Folder:");
  view_.AppendLog(" " + user.formed);
  return CopyPass(reference, user, copy);
}

void StartupRun::Prune(const Folder& reference, const Folder& user, bool listed) {
  if (settings_.force_error != 0) {
    view_.AppendLog("Problem while reading PinwellForce, User folder left unpruned. Error: " +
                    std::to_string(settings_.force_error));
    return;
  }
  if (!state_.ForceExactSynchro || !listed) return;
  // One folder decides for the whole fleet: a share that shows no entry (a
  // mirror of the wrong source, a replica still being seeded, entries hidden
  // from this user) does not say "delete every user's icons".
  if (state_.ReferenceByPolicy && reference_entries_.count() == 0) {
    view_.AppendLog("Reference folder " + reference.formed +
                    " is empty, User folder left unpruned");
    return;
  }
  // A prune that cannot keep what it must, keep for a while what it
  // deletes, or hold itself to its limit, does not run.
  bool readable = true;
  for (const auto& [value, error] : {std::pair{"PinwellKeep", keep_.error},
                                     std::pair{"PinwellQuarantineDays", quarantine_days_.error},
                                     std::pair{"PinwellMaxDeletions", max_deletions_.error}}) {
    if (error == 0) continue;
    readable = false;
    view_.AppendLog(
        std::string("Problem while reading ") + value +
        ", User folder left unpruned. Error: " + std::to_string(static_cast<DWord>(error)));
  }
  if (quarantine_days_.days > 0 && !quarantine_refusal_.empty()) {
    view_.AppendLog(quarantine_refusal_);
    return;
  }
  if (readable) PrunePass(user);
}

void StartupRun::CleanQuarantine() {
  // The pilot, standing in for a prune, removes nothing, old quarantine
  // folders included; with the switch off it stands in for nothing.
  if (quarantine_days_.days > 0 && quarantine_error_ == 0 && quarantine_refusal_.empty() &&
      !(state_.Pilot && state_.ForceExactSynchro)) {
    RemoveExpiredQuarantines(platform_, view_, quarantine_root_.path, quarantine_root_.formed,
                             platform_.LocalTimeNow(), quarantine_days_.days);
  }
}

void StartupRun::Finish() {
  if (settings_.pilot_error != 0) {
    view_.AppendLog("Problem while reading PinwellPilot, pilot taken as on. Error: " +
                    std::to_string(settings_.pilot_error));
  }
  view_.SetAutoClose(ArgumentCount(settings_.command_line) == 0);
}

bool StartupRun::EnterReference(const Folder& reference) {
  // Too long to be a current folder: judged by its attributes, and worked on
  // all the same, since every file call names it in full.
  if (!FitsCurrentFolder(reference.full)) return IsFolder(platform_, reference.path);
  return platform_.ChangeDirectory(reference.path);
}

void StartupRun::MissingReference(const Folder& reference) {
  view_.AppendLog("No folder " + reference.formed);
  if (state_.ReferenceByPolicy) view_.SetAutoClose(ArgumentCount(settings_.command_line) == 0);
}

bool StartupRun::Resolve(Folder* folder) {
  DWord error = 0;
  if (ResolveFullPath(platform_, folder->formed, &folder->full, &error)) {
    // Every file call takes the "\\?\" form: no length limit.
    folder->path = ExtendedPath(folder->full);
    return true;
  }
  view_.AppendLog("Problem while resolving " + folder->formed +
                  ". Error: " + std::to_string(error));
  return false;
}

bool StartupRun::FoldersApart(const Folder& user, const Folder& reference) {
  // Working on the reference folder itself would clear the marks of its own
  // files or create folders inside it that every other user then receives.
  const char* problem = nullptr;
  if (IsSameOrInside(user.full, reference.full)) {
    problem = kInsideReference;
  } else if (IsSameOrInside(reference.full, user.full)) {
    problem = kHoldsReference;
  } else {
    return true;
  }
  RefuseFolders(user, reference, problem);
  return false;
}

bool StartupRun::UserFolderReachable(const Folder& user) {
  // The share's root: "\\?\UNC\server\share".
  const std::string path = ExtendedPath(user.full);
  constexpr std::string_view kUnc = "\\\\?\\UNC\\";
  if (path.rfind(kUnc, 0) != 0) return true;
  const std::size_t server_end = path.find('\\', kUnc.size());
  const std::size_t share_end =
      server_end == std::string::npos ? server_end : path.find('\\', server_end + 1);
  if (platform_.GetAttributes(path.substr(0, share_end)) != win::kInvalidFileAttributes) {
    return true;
  }
  const DWord error = platform_.LastError();
  if (!IsUnreachableShare(error)) return true;
  view_.AppendLog("Problem while reaching User folder " + user.formed +
                  ", nothing done. Error: " + std::to_string(error));
  view_.SetAutoClose(ArgumentCount(settings_.command_line) == 0);
  return false;
}

bool StartupRun::FoldersApartByIdentity(const Folder& user, const Folder& reference) {
  DWord error = 0;
  switch (RelateByIdentity(platform_, user.full, reference.full, &error)) {
    case FolderRelation::kApart: return true;
    case FolderRelation::kUserInReference: RefuseFolders(user, reference, kInsideReference); break;
    case FolderRelation::kReferenceInUser: RefuseFolders(user, reference, kHoldsReference); break;
    case FolderRelation::kReferenceUnknown:
      view_.AppendLog("Problem while checking Reference folder " + reference.formed +
                      ". Error: " + std::to_string(error));
      break;
    case FolderRelation::kUserUnknown: UncheckedUserFolder(user, error); break;
  }
  return false;
}

bool StartupRun::ClearOfWindowsFolders(const Folder& user) {
  if (!state_.UserFolderByPolicy) return true;
  if (settings_.shell_folders.error != 0) {
    UncheckedUserFolder(user, settings_.shell_folders.error);
    return false;
  }
  // Compared without a trailing backslash, which names the same folder.
  std::string folder_itself = user.full;
  while (folder_itself.size() > 3 && folder_itself.back() == '\\') folder_itself.pop_back();
  std::vector<KeptFolder> named = settings_.shell_folders.folders;
  // The profile as the profile list gives it, and as the process has it
  // (Windows keys its profile list by the user's SID, not the name).
  named.push_back({"profile", state_.ProfilePath});
  named.push_back({"profile", {}});
  ReadEnvironmentValue(platform_, &named.back().path, "USERPROFILE");
  named.push_back({"windir", state_.WinDir});
  // Resolved as the user folder is, each place once, by its first name.
  std::vector<KeptFolder> kept;
  for (const KeptFolder& folder : named) {
    // A value that names no place (Shell Folders' own notice) holds nothing.
    if (!IsFullPath(folder.path)) continue;
    KeptFolder resolved{folder.name, {}};
    DWord error = 0;
    if (!ResolveFullPath(platform_, folder.path, &resolved.path, &error)) {
      UncheckedUserFolder(user, error);
      return false;
    }
    if (std::none_of(kept.begin(), kept.end(), [&](const KeptFolder& other) {
          return IsSameOrInside(other.path, resolved.path) &&
                 IsSameOrInside(resolved.path, other.path);
        })) {
      kept.push_back(std::move(resolved));
    }
  }
  const auto refuse = [&](const std::string& name) { return RefuseKeptFolder(user, name); };
  // The folder itself by its own name before any that it holds.
  for (const KeptFolder& folder : kept) {
    if (IsSameOrInside(folder_itself, folder.path) && IsSameOrInside(folder.path, folder_itself)) {
      return refuse(folder.name);
    }
  }
  if (ParentFolders(folder_itself).empty()) return refuse("root");
  // Of those it holds, the outermost: the profile rather than its Desktop.
  const KeptFolder* held = nullptr;
  for (const KeptFolder& folder : kept) {
    if (IsSameOrInside(folder.path, folder_itself) &&
        (held == nullptr || folder.path.size() < held->path.size())) {
      held = &folder;
    }
  }
  if (held != nullptr) return refuse(held->name);
  kept_folders_ = std::move(kept);
  return true;
}

bool StartupRun::ClearOfWindowsFoldersByIdentity(const Folder& user) {
  // Another drive letter, a link or a short name for one of them.
  for (const KeptFolder& folder : kept_folders_) {
    DWord error = 0;
    switch (RelateByIdentity(platform_, folder.path, user.full, &error)) {
      case FolderRelation::kApart:
      case FolderRelation::kReferenceInUser: break;
      case FolderRelation::kUserInReference: return RefuseKeptFolder(user, folder.name);
      case FolderRelation::kReferenceUnknown:
      case FolderRelation::kUserUnknown: UncheckedUserFolder(user, error); return false;
    }
  }
  return true;
}

bool StartupRun::RefuseKeptFolder(const Folder& user, const std::string& name) {
  view_.AppendLog("Problem with User folder " + user.formed + ", a folder that Windows keeps (" +
                  name + "), nothing done");
  return false;
}

void StartupRun::UncheckedUserFolder(const Folder& user, DWord error) {
  view_.AppendLog("Problem while checking User folder " + user.formed +
                  ". Error: " + std::to_string(error));
}

void StartupRun::RefuseFolders(const Folder& user, const Folder& reference, const char* problem) {
  view_.AppendLog("Problem with User folder " + user.formed + problem + reference.formed +
                  ", nothing done");
}

bool StartupRun::CopyPass(const Folder& reference, const Folder& user, const EntryCopier& copy) {
  FindEntry& entry = state_.FolderSearch;
  reference_entries_ = {};
  Search search(platform_, reference.path + kAllEntries, &entry);
  DWord error = win::kErrorNoMoreFiles;
  if (!search.started()) {
    error = platform_.LastError();
    if (IsNoEntries(error)) {
      view_.AppendLog("No Reference Quick Launch Icons");
      view_.ReferenceListed();
      return true;
    }
  } else {
    do {
      if (IsDotEntry(entry.name)) continue;
      view_.CountReferenceEntry();
      // Held only for a prune to judge by.
      if (state_.ForceExactSynchro) reference_entries_.Add(entry);
      if (!entry.name_converts) {
        view_.AppendLog(UnconvertibleName(reference.FormedEntry(entry.name), "not copied"));
        continue;
      }
      view_.AppendLog("Copying " + entry.name + " from Reference folder to User folder");
      if (copy(reference.FullEntry(entry.name), user.FullEntry(entry.name))) view_.CountCopy();
    } while (search.Next(&entry));
    error = platform_.LastError();
    if (error == win::kErrorNoMoreFiles) {
      view_.ReferenceListed();
      reference_entries_.Seal();
      return true;
    }
  }
  // The reference folder could not be read to its end: what is missing from
  // the listing may well exist, so no user entry may be judged against it.
  view_.AppendLog(std::string("Problem while listing Reference folder") +
                  (state_.ForceExactSynchro ? ", User folder left unpruned" : "") +
                  ". Error: " + std::to_string(error));
  return false;
}

void StartupRun::PrunePass(const Folder& user) {
  // The whole plan first, so that a plan past its limit deletes nothing.
  std::vector<FindEntry> plan;
  const DWord error = PlanPrune(user, &plan);
  const auto deletions = static_cast<std::size_t>(std::count_if(
      plan.begin(), plan.end(), [](const FindEntry& entry) { return entry.name_converts; }));
  if (max_deletions_.Exceeded(deletions)) {
    for (const FindEntry& entry : plan) {
      view_.AppendLog(entry.name_converts
                          ? "Would delete " + user.FormedEntry(entry.name)
                          : UnconvertibleName(user.FormedEntry(entry.name), "kept"));
    }
    view_.AppendLog("Problem: the prune would delete " + std::to_string(deletions) +
                    " entries, more than PinwellMaxDeletions (" +
                    std::to_string(max_deletions_.most) + "), User folder left unpruned");
  } else {
    CarryOut(user, plan);
  }
  // Entries past a listing cut short were not examined; say so.
  if (error != win::kErrorNoMoreFiles) {
    view_.AppendLog("Problem while listing User folder. Error: " + std::to_string(error));
  }
}

DWord StartupRun::PlanPrune(const Folder& user, std::vector<FindEntry>* plan) {
  FindEntry& entry = state_.FolderSearch;
  Search search(platform_, user.path + kAllEntries, &entry);
  if (!search.started()) {
    // A folder with no first entry to give has nothing to prune.
    const DWord error = platform_.LastError();
    return IsNoEntries(error) ? win::kErrorNoMoreFiles : error;
  }
  do {
    if (IsDotEntry(entry.name)) continue;
    // A folder is never a prune candidate: it cannot be deleted as a file,
    // and Windows keeps the taskbar's pins in one (User Pinned), hidden.
    if ((entry.attributes & win::kAttrDirectory) != 0) continue;
    // An entry whose name does not convert is planned for its line alone.
    // The counterpart is a reference file of the same name, as a search of
    // R\NAME finds it; the listing in hand answers without one. What the
    // keep list names is never deleted, and never mentioned.
    if (!entry.name_converts ||
        (reference_entries_.Find(entry.name) != EntryKind::kFile && !keep_.Keeps(entry.name))) {
      plan->push_back(entry);
    }
  } while (search.Next(&entry));
  return platform_.LastError();
}

void StartupRun::CarryOut(const Folder& user, const std::vector<FindEntry>& plan) {
  for (const FindEntry& entry : plan) {
    if (!entry.name_converts) {
      view_.AppendLog(UnconvertibleName(user.FormedEntry(entry.name), "kept"));
    } else if (state_.Pilot) {
      // The pilot says what the prune would delete, and deletes nothing.
      view_.AppendLog("Would delete " + user.FormedEntry(entry.name));
    } else if (quarantine_days_.days > 0) {
      if (!Quarantine(user, entry)) return;
    } else {
      Delete(user, entry);
    }
  }
}

void StartupRun::Delete(const Folder& user, const FindEntry& entry) {
  const std::string path = user.PathEntry(entry.name);
  view_.AppendLog("Deleting " + user.FormedEntry(entry.name));
  platform_.SetAttributes(path, 0);
  DWord error = win::kErrorAccessDenied;
  if (!platform_.RemoveFile(path)) {
    error = platform_.LastError();
    // Taken since it was listed (another run of the user's, the user): no
    // deletion of this run's, and no problem either.
    if (IsGone(error) && !Stands(path)) return;
  } else if (platform_.GetAttributes(path) == win::kInvalidFileAttributes) {
    // Gone, or going once another process lets go of it.
    view_.CountDeletion();
    return;
  }
  // A deletion reported done whose entry still stands (Wine's answer in a
  // folder that refuses deletions) was refused, as Windows says it: 5.
  KeepAsItWas(user, entry, error);
}

void StartupRun::KeepAsItWas(const Folder& user, const FindEntry& entry, DWord error) {
  // An entry is either gone or exactly as it was: its marks go back as the
  // listing gave them (a failure there has no line of its own).
  platform_.SetAttributes(user.PathEntry(entry.name), entry.attributes);
  view_.AppendLog("Cannot delete " + user.FormedEntry(entry.name) +
                  ". Error: " + std::to_string(error));
}

void StartupRun::ResolveQuarantine() {
  std::string local;
  ReadEnvironmentValue(platform_, &local, "LOCALAPPDATA");
  quarantine_root_.formed = (local.empty() ? "%LOCALAPPDATA%" : local) + kQuarantineTail;
  if (local.empty()) {
    quarantine_error_ = win::kErrorEnvVarNotFound;
  } else if (IsRelativePath(local)) {
    // Taken against the current folder, it would land wherever that is.
    quarantine_error_ = win::kErrorBadPathname;
  } else if (ResolveFullPath(platform_, quarantine_root_.formed, &quarantine_root_.full,
                             &quarantine_error_)) {
    quarantine_root_.path = ExtendedPath(quarantine_root_.full);
    quarantine_error_ = 0;
  }
}

void StartupRun::PlaceQuarantine(const Folder& user, const Folder& reference) {
  quarantine_refusal_.clear();
  if (quarantine_days_.days == 0 || quarantine_error_ != 0) return;
  // What the prune moves must land where neither folder sees it: not in the
  // reference, which every user receives, nor in the user folder, whose
  // toolbar would show it; the same rules as the two folders', both ways.
  const std::string& formed = quarantine_root_.formed;
  const std::string& full = quarantine_root_.full;
  for (const auto& [folder, name] :
       {std::pair{&reference, "Reference"}, std::pair{&user, "User"}}) {
    DWord error = 0;
    FolderRelation relation = FolderRelation::kApart;
    if (IsSameOrInside(full, folder->full)) {
      relation = FolderRelation::kUserInReference;
    } else if (IsSameOrInside(folder->full, full)) {
      relation = FolderRelation::kReferenceInUser;
    } else {
      relation = RelateByIdentity(platform_, full, folder->full, &error);
    }
    switch (relation) {
      case FolderRelation::kApart: continue;
      case FolderRelation::kUserInReference:
        quarantine_refusal_ = "Problem with quarantine folder " + formed + ", inside the " + name +
                              " folder, User folder left unpruned";
        break;
      case FolderRelation::kReferenceInUser:
        quarantine_refusal_ = "Problem with quarantine folder " + formed + ", it holds the " +
                              name + " folder, User folder left unpruned";
        break;
      case FolderRelation::kReferenceUnknown:
      case FolderRelation::kUserUnknown:
        quarantine_refusal_ = "Problem while checking quarantine folder " + formed +
                              ", User folder left unpruned. Error: " + std::to_string(error);
        break;
    }
    return;
  }
}

bool StartupRun::Quarantine(const Folder& user, const FindEntry& entry) {
  if (quarantine_.path.empty()) {
    DWord error = quarantine_error_;
    std::string name;
    if (error != 0 || !MakeQuarantineFolder(platform_, quarantine_root_.path,
                                            platform_.LocalTimeNow(), &name, &error)) {
      // Never for good what was meant to be undone: no prune at all.
      view_.AppendLog("Problem while making quarantine folder " + quarantine_root_.formed +
                      ", User folder left unpruned. Error: " + std::to_string(error));
      return false;
    }
    quarantine_ = {quarantine_root_.formed + "\\" + name, quarantine_root_.full + "\\" + name,
                   quarantine_root_.path + "\\" + name};
    view_.SetQuarantineFolder(quarantine_.formed);
  }
  const std::string from = user.PathEntry(entry.name);
  const std::string to = quarantine_.PathEntry(entry.name);
  view_.AppendLog("Deleting " + user.FormedEntry(entry.name) + ", moving it to " +
                  quarantine_.FormedEntry(entry.name));
  // Marks cleared first: to another volume a move is a copy and a deletion,
  // which a read-only mark refuses once the copy is made. They are set again
  // on the entry wherever it ends.
  platform_.SetAttributes(from, 0);
  const bool moved = platform_.MoveEntry(from, to);
  DWord error = moved ? 0 : platform_.LastError();
  // Taken since it was listed: no deletion of this run's, and no problem.
  if (!moved && IsGone(error) && !Stands(from)) return true;
  if (moved && !Stands(from)) {
    platform_.SetAttributes(to, entry.attributes);
    view_.CountDeletion();
    return true;
  }
  // The source stays: a move to another volume that could not delete it,
  // reported done (as Windows documents it) or failed after the copy (as
  // Wine answers). Its copy goes, so that nothing is in the quarantine that
  // is still in the user folder; the refusal is the deletion's, 5.
  if (moved) error = win::kErrorAccessDenied;
  if (Stands(to)) {
    platform_.SetAttributes(to, 0);
    platform_.RemoveFile(to);
  }
  KeepAsItWas(user, entry, error);
  return true;
}

bool StartupRun::Stands(const std::string& path) {
  return platform_.GetAttributes(path) != win::kInvalidFileAttributes;
}

}  // namespace pinwell
