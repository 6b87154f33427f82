// The start-up run: the whole job of the program, done once while the main
// window is being built. It resolves the user and the two Quick Launch folders,
// prepares the user folder, copies every reference entry over it, prunes the
// user's extras when Force Exact Synchro is on, writes the status lines and the
// run log, and arms the auto-close timer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileRules.h"
#include "Lookups.h"
#include "Platform.h"
#include "PruneSettings.h"
#include "Registry.h"
#include "RunEvent.h"
#include "View.h"

namespace pinwell {

// The window's first two status lines.
inline constexpr char kTitleLine[] = "Norvane Quick Launch Bar Utility. v 1.1c";
inline constexpr char kCopyrightLine[] = "Copyright (C) 2026 Norvane. All rights reserved.";

// The values the run finds and keeps for the rest of the process.
struct StartupState {
  std::string UserName;
  std::string WinDir;
  std::string ProfilePath;
  std::string AppDataDir;
  bool UserFolderExisted = false;
  bool ForceExactSynchro = true;
  // The prune only says what it would delete (PinwellPilot); set with the switch.
  bool Pilot = false;
  // The reference folder as a policy names it (PinwellReference), expanded;
  // used instead of the one under WinDir when ReferenceByPolicy.
  std::string PolicyReference;
  bool ReferenceByPolicy = false;
  // The user folder as a policy names it (PinwellUserFolder), expanded; used
  // instead of the Quick Launch folder when UserFolderByPolicy.
  std::string PolicyUserFolder;
  bool UserFolderByPolicy = false;
  // Exists only while the registry lookups run (or when one of them stopped the run).
  std::unique_ptr<RegistryAccessor> StartupRegistry;
  // The enumeration record shared by the copy pass and the prune pass.
  FindEntry FolderSearch;
};

// Copies one reference entry over the user's; see CopyWithRetry.
using EntryCopier = std::function<bool(const std::string& source, const std::string& destination)>;

class StartupRun {
 public:
  StartupRun(Platform& platform, View& view);

  // Runs every step once, then reports the run's event. copy is called for
  // each reference entry; by default it is CopyWithRetry over this run's
  // platform and view(). Throws RunError when the platform raises an error; the
  // state and the view then keep what the run had done, and no event is
  // reported (the error box has its own).
  void Run(const EntryCopier& copy = nullptr);
  // Instead of Run, when another run of the user's still held the session's
  // lock after the wait (see RunLock): the status lines and one problem line
  // with error, the run's event, and nothing done to any file.
  void GiveUp(DWord error);
  // The view as the run writes to it: a copier writes its lines here, so that
  // the run's event sees them.
  View& view() { return view_; }

  const StartupState& state() const { return state_; }
  // The two folders, valid once the application-data folder is known; each
  // is the one a policy names, when one does.
  std::string UserFolder() const;
  std::string ReferenceFolder() const;

 private:
  // A Quick Launch folder as the texts show it, and as the file operations
  // reach it: resolved once, so that the current folder's changes cannot move
  // it and the folders compared are the folders acted on.
  struct Folder {
    std::string formed;
    std::string full;  // resolved, as a copy's problem line shows it
    std::string path;  // full in its "\\?\" form, which every file call takes
    std::string FormedEntry(const std::string& name) const { return formed + "\\" + name; }
    std::string FullEntry(const std::string& name) const { return full + "\\" + name; }
    std::string PathEntry(const std::string& name) const { return path + "\\" + name; }
  };

  // What the settings' look-ups left for the phases after them: the command
  // line as the run started, and the codes of the reads that failed.
  struct Settings {
    std::string command_line;
    DWord force_error = 0;
    DWord pilot_error = 0;
    DWord reference_error = 0;
    DWord user_folder_error = 0;
    // The user's shell folders, read only for a user folder named by policy.
    ShellFolders shell_folders;
  };

  // The run's event, from what the view recorded; the pilot's when the pilot
  // stands in for the prune.
  void ReportRun();
  // The phases, in their order, up to the last line and the auto-close
  // decision; a phase that returns false ends the run there.
  void Steps(const EntryCopier& copy);
  // The status lines, the environment and every registry setting.
  void ReadSettings();
  // Forms, resolves and checks both folders (and the quarantine's place)
  // before any file work; false, with a line, when no file work may be done.
  bool CheckFolders(Folder* user, Folder* reference);
  // Removes a file that blocks the user folder and makes the folder when it
  // is missing.
  void MakeUserFolder(const Folder& user);
  // Refuses the quarantine's place when it is, lies in or holds the
  // reference folder or the user folder, by text or by identity, or when
  // the identities that decide cannot be read: quarantine_refusal_ then
  // holds the line, and neither the prune nor the clean-up runs.
  void PlaceQuarantine(const Folder& user, const Folder& reference);
  // Moves the current folder into the user folder, then the reference folder;
  // false, with a line, when the reference folder is not there.
  bool EnterFolders(const Folder& user, const Folder& reference);
  // The run log's header, then the copy pass; false when the reference
  // folder could not be listed to its end.
  bool CopyEntries(const Folder& reference, const Folder& user, const EntryCopier& copy);
  // The prune pass, when the switch asks for it, the listing allows it and
  // its policies could be read; never against a reference named by policy
  // whose listing gave no entry.
  void Prune(const Folder& reference, const Folder& user, bool listed);
  // Removes the quarantine folders past their retention.
  void CleanQuarantine();
  // The last line and the auto-close decision.
  void Finish();
  // Resolves folder's full path; false, with a line, when it cannot be.
  bool Resolve(Folder* folder);
  // False, with a line, when the user folder lies on a share that cannot be
  // reached (a folder redirected to a server, a laptop off the network):
  // routine, so the window then closes as after a full run, unless the
  // command line holds an argument.
  bool UserFolderReachable(const Folder& user);
  // False, with a line, when the user folder is the reference folder, lies
  // inside it or holds it: then no file work may be done.
  bool FoldersApart(const Folder& user, const Folder& reference);
  // The same by what the folders are, which another drive letter, a link or
  // a short name does not hide; false, with a line, also when the reference
  // folder, or the user folder or its nearest existing parent, exists but
  // cannot be told.
  bool FoldersApartByIdentity(const Folder& user, const Folder& reference);
  // The end of a run whose reference folder is missing or cannot be reached:
  // one line; a folder named by policy is routine to miss (a laptop off the
  // network, a server down), so the window then closes as after a full run,
  // unless the command line read at the start holds an argument.
  void MissingReference(const Folder& reference);
  // Makes the reference folder the current folder, or, when its path is too
  // long for one, checks that it is a folder; false when it is not there.
  bool EnterReference(const Folder& reference);
  // False, with a line, when the user folder named by policy is a folder that
  // Windows keeps (a shell folder, the profile, windir, a root) or holds one,
  // by text, or when that cannot be told: the prune would delete what Windows
  // put there. Keeps the folders it compared for the check by identity.
  bool ClearOfWindowsFolders(const Folder& user);
  // The same by identity (another drive letter, a link, a short name), against
  // the folders ClearOfWindowsFolders kept; false, with a line, also when an
  // identity cannot be read.
  bool ClearOfWindowsFoldersByIdentity(const Folder& user);
  // The line that refuses a user folder that Windows keeps as name; false.
  bool RefuseKeptFolder(const Folder& user, const std::string& name);
  // The line of a user folder whose place cannot be told, with its code.
  void UncheckedUserFolder(const Folder& user, DWord error);
  // The line that refuses the two folders; problem tells how they lie.
  void RefuseFolders(const Folder& user, const Folder& reference, const char* problem);
  // Copies every reference entry and keeps the listing in reference_entries_;
  // false when the reference folder could not be listed to its end, which
  // rules out pruning.
  bool CopyPass(const Folder& reference, const Folder& user, const EntryCopier& copy);
  // Judges every user entry against the reference listing, then, unless the
  // plan goes past PinwellMaxDeletions, carries it out.
  void PrunePass(const Folder& user);
  // The user entries that have no counterpart in the reference listing and
  // that the keep list does not name, and those whose name does not convert
  // (kept, with their line), in listing order; the code that ended the user
  // folder's listing.
  DWord PlanPrune(const Folder& user, std::vector<FindEntry>* plan);
  // Deletes, moves to the quarantine or, under the pilot, names each entry
  // of the plan; an entry whose name does not convert gets its line.
  void CarryOut(const Folder& user, const std::vector<FindEntry>& plan);
  // Deletes one user entry of the listing; a deletion that fails, or that is
  // reported done while the entry still stands, puts the entry's attributes
  // back and says so with the code. An entry already gone (2 or 3, and not
  // there) is neither a problem nor a deletion.
  void Delete(const Folder& user, const FindEntry& entry);
  // The end of a deletion that failed with error: the entry's marks put back,
  // and the line that says so.
  void KeepAsItWas(const Folder& user, const FindEntry& entry, DWord error);
  // Where the quarantine folders lie, from LOCALAPPDATA, resolved with the
  // two folders; quarantine_error_ tells why not when it cannot be.
  void ResolveQuarantine();
  // Moves one entry the prune deletes into the run's quarantine folder, made
  // at the first, its marks cleared for the move and set again on the moved
  // entry; a move that leaves the source takes its copy back, and an entry
  // already gone is no problem. False, with a line, when that folder cannot
  // be made, which ends the prune.
  bool Quarantine(const Folder& user, const FindEntry& entry);
  // Whether an entry stands at path, as far as its attributes can be read.
  bool Stands(const std::string& path);

  Platform& platform_;
  RunRecord view_;
  StartupState state_;
  Settings settings_;
  // The prune's policies: what it keeps, and how long it keeps what it deletes.
  KeepList keep_;
  QuarantineSetting quarantine_days_;
  DeletionLimit max_deletions_;
  // The reference folder's entries as the copy pass listed them.
  ListedEntries reference_entries_;
  Folder quarantine_root_;
  DWord quarantine_error_ = 0;
  // The folders Windows keeps that a user folder named by policy must keep
  // clear of, resolved.
  std::vector<KeptFolder> kept_folders_;
  std::string quarantine_refusal_;  // the line that refuses its place, if any
  Folder quarantine_;               // the run's quarantine folder, once made
};

// Copies source over destination; when the first attempt fails, clears the
// destination's attributes and tries once more. A second failure appends one
// line with the system's error code to the view's run log, the paths as
// given. Full paths reach the platform in their "\\?\" form, so that their
// length is no limit. Never throws.
bool CopyWithRetry(Platform& platform, View& view, const std::string& source,
                   const std::string& destination);

// The number of arguments on a raw command line, the program's own path not
// counted.
int ArgumentCount(const std::string& command_line);

}  // namespace pinwell
