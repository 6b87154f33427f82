#include "StartupRun.h"

#include "FileRules.h"
#include "Lookups.h"

namespace pinwell {
namespace {

constexpr char kUserFolderTail[] = "\\Microsoft\\Internet Explorer\\Quick Launch";
constexpr char kReferenceFolderTail[] =
    "\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch";
constexpr char kAllEntries[] = "\\*.*";

bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

// A listing that yields no first entry because there is none, as opposed to one
// that could not be read.
bool IsNoEntries(DWord error) {
  return error == win::kErrorFileNotFound || error == win::kErrorNoMoreFiles;
}

}  // namespace

StartupRun::StartupRun(Platform& platform, View& view) : platform_(platform), view_(view) {}

std::string StartupRun::UserFolder() const { return state_.AppDataDir + kUserFolderTail; }

std::string StartupRun::ReferenceFolder() const { return state_.WinDir + kReferenceFolderTail; }

void StartupRun::Run(const EntryCopier& copy) {
  view_.SetStatus(1, kTitleLine);
  view_.SetStatus(2, kCopyrightLine);

  state_.UserFolderExisted = false;
  state_.ForceExactSynchro = true;

  state_.UserName.clear();
  ReadEnvironmentValue(platform_, &state_.UserName, "USERNAME");
  state_.WinDir.clear();
  ReadEnvironmentValue(platform_, &state_.WinDir, "windir");
  view_.SetStatus(3, "UserName=" + state_.UserName + "       " + "Windows Directory=" +
                         state_.WinDir);

  state_.StartupRegistry = std::make_unique<RegistryAccessor>(platform_);
  state_.ProfilePath = LookUpProfilePath(*state_.StartupRegistry, state_.UserName);
  if (const auto stored = LookUpForceSwitch(*state_.StartupRegistry)) {
    state_.ForceExactSynchro = *stored;
  }
  if (state_.ForceExactSynchro) {
    view_.SetStatus(3, view_.Status(3) + "   Force Exact Synchro Enabled");
  }
  state_.AppDataDir = LookUpAppDataDir(*state_.StartupRegistry);
  state_.StartupRegistry.reset();

  if (state_.AppDataDir.empty()) state_.AppDataDir = state_.ProfilePath + "\\Application Data";
  view_.SetStatus(4, "Application Data Folder is: " + state_.AppDataDir);

  const std::string user = UserFolder();
  const std::string reference = ReferenceFolder();

  // A file bearing the user folder's name would keep the folder from being made.
  if (IsRegularFile(platform_, user)) {
    view_.AppendLog("Deleting " + user);
    if (!platform_.RemoveFile(user)) view_.AppendLog("Cannot delete " + user);
  }
  if (IsFolder(platform_, user)) state_.UserFolderExisted = true;
  if (!state_.UserFolderExisted) {
    view_.AppendLog("Creating folder " + user);
    ForceDirectories(platform_, user);
  }

  platform_.ChangeDirectory(user);
  if (!platform_.ChangeDirectory(reference)) {
    view_.AppendLog("No folder " + reference);
    return;
  }

  view_.ClearLog();
  view_.AppendLog("Reference Quick Launch Folder:");
  view_.AppendLog(" " + reference);
  view_.AppendLog("User Quick Launch Folder:");
  view_.AppendLog(" " + user);

  const bool listed = CopyPass(reference, user,
                               copy ? copy : [this](const std::string& source,
                                                    const std::string& destination) {
                                 return CopyWithRetry(platform_, view_, source, destination);
                               });
  if (state_.ForceExactSynchro && listed) PrunePass(reference, user);

  view_.SetAutoClose(ArgumentCount(platform_.CommandLine()) == 0);
}

bool StartupRun::CopyPass(const std::string& reference, const std::string& user,
                          const EntryCopier& copy) {
  FindEntry& entry = state_.FolderSearch;
  Search search(platform_, reference + kAllEntries, &entry);
  DWord error = win::kErrorNoMoreFiles;
  if (!search.started()) {
    error = platform_.LastError();
    if (IsNoEntries(error)) {
      view_.AppendLog("No Reference Quick Launch Icons");
      return true;
    }
  } else {
    do {
      if (IsDotEntry(entry.name)) continue;
      view_.AppendLog("Copying " + entry.name + " from Reference folder to User folder");
      copy(reference + "\\" + entry.name, user + "\\" + entry.name);
    } while (search.Next(&entry));
    error = platform_.LastError();
    if (error == win::kErrorNoMoreFiles) return true;
  }
  // The reference folder could not be read to its end: what is missing from
  // the listing may well exist, so no user entry may be judged against it.
  view_.AppendLog(std::string("Problem while listing Reference folder") +
                  (state_.ForceExactSynchro ? ", User folder left unpruned" : "") +
                  ". Error: " + std::to_string(error));
  return false;
}

void StartupRun::PrunePass(const std::string& reference, const std::string& user) {
  FindEntry& entry = state_.FolderSearch;
  Search search(platform_, user + kAllEntries, &entry);
  if (!search.started()) return;
  do {
    if (IsDotEntry(entry.name)) continue;
    const std::string counterpart = reference + "\\" + entry.name;
    const std::string extra = user + "\\" + entry.name;
    DWord error = 0;
    switch (LookUpEntry(platform_, counterpart, &error)) {
      case EntryKind::kFile:
        break;
      case EntryKind::kUnreadable:
        // Never delete a user's entry because its counterpart could not be read.
        view_.AppendLog("Problem while checking " + counterpart + ", kept " + extra +
                        " Error: " + std::to_string(error));
        break;
      case EntryKind::kFolder:
      case EntryKind::kMissing:
        view_.AppendLog("Deleting " + extra);
        platform_.SetAttributes(extra, 0);
        platform_.RemoveFile(extra);
        break;
    }
  } while (search.Next(&entry));
}

}  // namespace pinwell
