#include "StartupRun.h"

#include <variant>

#include "Prune.h"
#include "Restore.h"
#include "RunLock.h"

namespace pinwell {

StartupRun::StartupRun(Platform& platform, View& view) : platform_(platform), view_(view) {}

void StartupRun::Run(const EntryCopier& copy) {
  settings_ = ReadSettings();
  {
    // One run at a time for the user in this session, named from the user
    // the run itself read; held while the run works, not while its window
    // shows. A plan and a restore take it too.
    const RunLock lock(platform_, settings_.UserName, settings_.user_name_error);
    if (!lock.held()) return GiveUp(lock);
    if (settings_.Restore()) return RunRestore(platform_, view_, settings_);
    Steps(copy);
  }
  ReportRun();
}

void StartupRun::GiveUp(const RunLock& lock) {
  const std::string code = std::to_string(lock.error());
  std::string line;
  if (lock.unnamed()) {
    line =
        "Problem while reading USERNAME to name this user's run lock, nothing done. Error: " + code;
  } else if (lock.error() == win::kWaitTimeout) {
    line = "Problem while waiting " + std::to_string(kRunLockWaitMs / 1000) +
           " seconds for another Pinwell32 run to end, nothing done. Error: " + code;
  } else {
    line = "Problem while taking this user's run lock, nothing done. Error: " + code;
  }
  if (settings_.Restore()) return GiveUpRestore(platform_, view_, settings_, line);
  view_.AppendLog(line);
  ReportRun();
}

void StartupRun::Steps(const EntryCopier& copy) {
  auto checked = CheckFolders(platform_, settings_);
  if (const auto* refusal = std::get_if<Refusal>(&checked)) return Refuse(*refusal);
  CheckedFolders& folders = std::get<CheckedFolders>(checked);
  if (!MakeUserFolder(folders.user)) return;
  PlaceQuarantine(platform_, &folders);
  if (!EnterFolders(folders.user, folders.reference)) return;
  // The user folder listed once, before the copy: what the copy finds there,
  // and what the prune judges. A plan's user folder that a run would make
  // holds nothing yet.
  UserListing user_entries =
      state_.UserFolderExisted || !settings_.Plan()
          ? UserListing::Of(platform_, folders.user.path, &state_.FolderSearch)
          : UserListing();
  ListedEntries listing;
  const bool listed =
      CopyPass(platform_, view_, settings_, folders, user_entries, state_.FolderSearch)
          .Run(copy ? copy
                    : [this](const std::string& source, const std::string& destination) {
                        return CopyWithRetry(platform_, view_, source, destination);
                      },
               &listing);
  Prune prune(platform_, view_, settings_, folders, listing, user_entries);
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
  // A plan or a restore leaves the registry as it finds it: no key made.
  state_.StartupRegistry->SetReadOnly(settings.mode.kind != RunKind::kRun);
  settings.ReadSwitches(*state_.StartupRegistry);
  if (settings.ForceExactSynchro()) {
    view_.SetStatus(3, view_.Status(3) + "   Force Exact Synchro Enabled" +
                           (settings.Plan()    ? " (plan)"
                            : settings.Pilot() ? " (pilot)"
                                               : ""));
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
  // A plan says what a run would do here, and does none of it.
  const bool plan = settings_.Plan();
  // A file bearing the user folder's name would keep the folder from being
  // made. In the Quick Launch folder's place such a file is junk; where a
  // policy names the folder it may well be the user's own (a "Company" file
  // on the desktop), so it stays, and nothing is done.
  if (IsRegularFile(platform_, user.path)) {
    if (settings_.UserFolderByPolicy()) {
      Refuse({"Problem with User folder " + user.formed + ", a file bears its name, nothing done"});
      return false;
    }
    if (plan) {
      view_.AppendLog("Would delete " + user.formed);
    } else {
      view_.AppendLog("Deleting " + user.formed);
      if (!platform_.RemoveFile(user.path)) view_.AppendLog("Cannot delete " + user.formed);
    }
  }
  if (IsFolder(platform_, user.path)) state_.UserFolderExisted = true;
  if (!state_.UserFolderExisted) {
    view_.AppendLog((plan ? "Would create folder " : "Creating folder ") + user.formed);
    // The current folder has not moved since the folders were resolved, so a
    // relative value checked as formed names the same places; it raises the
    // platform's error when its first part is missing.
    if (IsRelativePath(user.formed)) CheckFolderCreation(platform_, user.formed);
    if (!plan) ForceDirectories(platform_, user.path);
  }
  return true;
}

bool StartupRun::EnterFolders(const Folder& user, const Folder& reference) {
  if (FitsCurrentFolder(user.full) && !settings_.Plan()) platform_.ChangeDirectory(user.path);
  if (!EnterReference(reference)) {
    Refuse(MissingReference(reference, settings_.ReferenceByPolicy()));
    return false;
  }
  return true;
}

bool StartupRun::EnterReference(const Folder& reference) {
  // Too long to be a current folder: judged by its attributes, and worked on
  // all the same, since every file call names it in full. A plan moves no
  // current folder either.
  if (!FitsCurrentFolder(reference.full) || settings_.Plan()) {
    return IsFolder(platform_, reference.path);
  }
  return platform_.ChangeDirectory(reference.path);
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
  // A plan's too, which a help desk reads as the pilot's list, whatever the
  // switch.
  Report(platform_,
         view_.RunEvent(settings_.UserName, settings_.ReferenceFolder(), settings_.UserFolder(),
                        settings_.PilotStandsIn() || settings_.Plan()));
}

}  // namespace pinwell
