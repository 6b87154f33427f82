// The start-up run: the whole job of the program, done once while the main
// window is being built. It reads its settings, checks the user and the
// reference folder, prepares the user folder, copies every reference entry
// over it, prunes the user's extras when Force Exact Synchro is on, writes the
// status lines and the run log, and arms the auto-close timer. Its heavy parts
// live in rooms of their own: RunSettings, FolderChecks and Prune.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "CommandLine.h"
#include "CopyPass.h"
#include "CopyWithRetry.h"
#include "FileRules.h"
#include "Folder.h"
#include "FolderChecks.h"
#include "Platform.h"
#include "Registry.h"
#include "RunEvent.h"
#include "RunLock.h"
#include "RunSettings.h"
#include "View.h"

namespace pinwell {

// The window's first two status lines.
inline constexpr char kTitleLine[] = "Norvane Quick Launch Bar Utility. v 1.1c";
inline constexpr char kCopyrightLine[] = "Copyright (C) 2026 Norvane. All rights reserved.";

// What the run keeps besides its settings, for the rest of the process.
struct StartupState {
  bool UserFolderExisted = false;
  // Exists only while the registry look-ups run (or when one of them stopped the run).
  std::unique_ptr<RegistryAccessor> StartupRegistry;
  // The enumeration record shared by the listings of the two folders.
  FindEntry FolderSearch;
};

class StartupRun {
 public:
  StartupRun(Platform& platform, View& view);

  // Reads the settings, takes the user's run lock (see RunLock), runs every
  // step once, then reports the run's event; a plan (/plan) says what the
  // steps would do and changes nothing, and a restore (/restore) runs instead
  // of the steps (see Restore.h). copy is called for each reference entry; by
  // default it is CopyWithRetry over this run's platform and view(). Throws
  // RunError when the platform raises an error; the state and the view then
  // keep what the run had done, and no event is reported (the error box has
  // its own). A lock that another run still held after the wait, or that
  // could not be made or named, gives its line and the run's event (a
  // restore's, for a restore), and nothing is done to any file.
  void Run(const EntryCopier& copy = nullptr);
  // The view as the run writes to it: a copier writes its lines here, so that
  // the run's event sees them.
  View& view() { return view_; }

  const StartupState& state() const { return state_; }
  // The settings the first phase read (the defaults until it has read them all).
  const RunSettings& settings() const { return settings_; }

 private:
  // The phases after the settings, in their order, up to the last line and
  // the auto-close decision; a phase that fails ends the run there.
  void Steps(const EntryCopier& copy);
  // Instead of the steps, when the lock is not held: its one line.
  void GiveUp(const RunLock& lock);
  // The status lines, the environment and every registry setting, each line
  // written once what it shows is read.
  RunSettings ReadSettings();
  // The refusal's line; a routine one closes the window as after a full run,
  // unless the command line holds an argument.
  void Refuse(const Refusal& refusal);
  // Removes a file that blocks the Quick Launch folder and makes the user
  // folder when it is missing, a plan saying so instead; false, with a line,
  // when a file bears the name of a user folder named by policy, which is
  // never deleted.
  bool MakeUserFolder(const Folder& user);
  // Moves the current folder into the user folder, then the reference folder;
  // false, with a line, when the reference folder is not there.
  bool EnterFolders(const Folder& user, const Folder& reference);
  // Makes the reference folder the current folder, or, when its path is too
  // long for one, checks that it is a folder; false when it is not there.
  bool EnterReference(const Folder& reference);
  // The last line and the auto-close decision.
  void Finish();
  // The run's event, from what the view recorded; the pilot's when the pilot
  // stands in for the prune.
  void ReportRun();

  Platform& platform_;
  RunRecord view_;
  StartupState state_;
  RunSettings settings_;
};

}  // namespace pinwell
