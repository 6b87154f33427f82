#include "StartupRun.h"

#include <variant>

#include "Prune.h"

namespace pinwell {

StartupRun::StartupRun(Platform& platform, View& view) : platform_(platform), view_(view) {}

void StartupRun::Run(const EntryCopier& copy) {
  settings_ = ReadSettings();
  {
    // One run at a time for the user in this session, named from the user
    // the run itself read; held while the run works, not while its window
    // shows.
    const RunLock lock(platform_, settings_.UserName, settings_.user_name_error);
    if (lock.held()) {
      Steps(copy);
    } else {
      GiveUp(lock);
    }
  }
  ReportRun();
}

void StartupRun::GiveUp(const RunLock& lock) {
  const std::string code = std::to_string(lock.error());
  if (lock.unnamed()) {
    view_.AppendLog(
        "Problem while reading USERNAME to name this user's run lock, nothing done. Error: " +
        code);
  } else if (lock.error() == win::kWaitTimeout) {
    view_.AppendLog("Problem while waiting " + std::to_string(kRunLockWaitMs / 1000) +
                    " seconds for another Pinwell32 run to end, nothing done. Error: " + code);
  } else {
    view_.AppendLog("Problem while taking this user's run lock, nothing done. Error: " + code);
  }
}

void StartupRun::Steps(const EntryCopier& copy) {
  auto checked = CheckFolders(platform_, settings_);
  if (const auto* refusal = std::get_if<Refusal>(&checked)) return Refuse(*refusal);
  CheckedFolders& folders = std::get<CheckedFolders>(checked);
  if (!MakeUserFolder(folders.user)) return;
  PlaceQuarantine(platform_, &folders);
  if (!EnterFolders(folders.user, folders.reference)) return;
  ListedEntries listing;
  const bool listed = CopyEntries(
      folders,
      copy ? copy
           : [this](
                 const std::string& source,
                 const std::string&
                     destination) { return CopyWithRetry(platform_, view_, source, destination); },
      &listing);
  Prune prune(platform_, view_, settings_, folders, listing, state_.FolderSearch);
  prune.Run(listed);
  prune.CleanQuarantine();
  Finish();
}

RunSettings StartupRun::ReadSettings() {
  RunSettings settings;
  settings.ReadEnvironment(platform_);
  view_.SetStatus(1, kTitleLine);
  view_.SetStatus(2, kCopyrightLine);
  state_.UserFolderExisted = false;
  view_.SetStatus(
      3, "UserName=" + settings.UserName + "       " + "Windows Directory=" + settings.WinDir);

  state_.StartupRegistry = std::make_unique<RegistryAccessor>(platform_);
  settings.ReadSwitches(*state_.StartupRegistry);
  if (settings.ForceExactSynchro()) {
    view_.SetStatus(3, view_.Status(3) + "   Force Exact Synchro Enabled" +
                           (settings.Pilot() ? " (pilot)" : ""));
  }
  settings.ReadPolicies(*state_.StartupRegistry, platform_);
  state_.StartupRegistry.reset();

  view_.SetStatus(4, "Application Data Folder is: " + settings.AppDataDir);
  return settings;
}

void StartupRun::Refuse(const Refusal& refusal) {
  view_.AppendLog(refusal.line);
  if (refusal.routine) view_.SetAutoClose(settings_.ClosesByItself());
}

bool StartupRun::MakeUserFolder(const Folder& user) {
  // A file bearing the user folder's name would keep the folder from being
  // made. In the Quick Launch folder's place such a file is junk; where a
  // policy names the folder it may well be the user's own (a "Company" file
  // on the desktop), so it stays, and nothing is done.
  if (IsRegularFile(platform_, user.path)) {
    if (settings_.UserFolderByPolicy()) {
      Refuse({"Problem with User folder " + user.formed + ", a file bears its name, nothing done"});
      return false;
    }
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
  return true;
}

bool StartupRun::EnterFolders(const Folder& user, const Folder& reference) {
  if (FitsCurrentFolder(user.full)) platform_.ChangeDirectory(user.path);
  if (!EnterReference(reference)) {
    Refuse(MissingReference(reference, settings_.ReferenceByPolicy()));
    return false;
  }
  return true;
}

bool StartupRun::EnterReference(const Folder& reference) {
  // Too long to be a current folder: judged by its attributes, and worked on
  // all the same, since every file call names it in full.
  if (!FitsCurrentFolder(reference.full)) return IsFolder(platform_, reference.path);
  return platform_.ChangeDirectory(reference.path);
}

bool StartupRun::CopyEntries(const CheckedFolders& folders, const EntryCopier& copy,
                             ListedEntries* listing) {
  view_.ClearLog();
  view_.AppendLog("Reference Quick Launch Folder:");
  view_.AppendLog(" " + folders.reference.formed);
  view_.AppendLog("User Quick Launch Folder:");
  view_.AppendLog(" " + folders.user.formed);
  return CopyPass(folders.reference, folders.user, copy, listing);
}

bool StartupRun::CopyPass(const Folder& reference, const Folder& user, const EntryCopier& copy,
                          ListedEntries* listing) {
  FindEntry& entry = state_.FolderSearch;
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
      view_.CountReferenceEntry(entry);
      // Held only for a prune to judge by.
      if (settings_.ForceExactSynchro()) listing->Add(entry);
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
      listing->Seal();
      return true;
    }
  }
  // The reference folder could not be read to its end: what is missing from
  // the listing may well exist, so no user entry may be judged against it.
  view_.AppendLog(std::string("Problem while listing Reference folder") +
                  (settings_.ForceExactSynchro() ? ", User folder left unpruned" : "") +
                  ". Error: " + std::to_string(error));
  return false;
}

void StartupRun::Finish() {
  if (settings_.pilot.error != 0) {
    view_.AppendLog("Problem while reading PinwellPilot, pilot taken as on. Error: " +
                    std::to_string(settings_.pilot.error));
  }
  view_.SetAutoClose(settings_.ClosesByItself());
}

void StartupRun::ReportRun() {
  // The pilot's events whenever it stands in for a prune pass, as the status
  // line says, whether or not the run got that far.
  Report(platform_, view_.RunEvent(settings_.UserName, settings_.ReferenceFolder(),
                                   settings_.UserFolder(), settings_.PilotStandsIn()));
}

}  // namespace pinwell
