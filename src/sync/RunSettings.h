// The run's settings: everything it reads from the environment and the
// registry before any file work, each look-up's result whole, with what the
// run derives from them. Read once, by the run's first phase.
#pragma once

#include <string>

#include "CommandLine.h"
#include "Lookups.h"
#include "Platform.h"
#include "PruneSettings.h"
#include "Registry.h"

namespace pinwell {

struct RunSettings {
  // The command line as the run started: read before any change of the
  // current folder, which may write over it (Wine's does, with a folder
  // longer than MAX_PATH).
  std::string command_line;
  // What the command line asks for: a run, its plan, or a restore.
  RunMode mode;
  // From the environment, "" when not set.
  std::string UserName;
  // The code of USERNAME's read when it could not be read (203 when not set).
  DWord user_name_error = 0;
  std::string WinDir;
  // From the registry: the user's profile folder ("" when not found) and
  // application-data folder (the profile's "Application Data" when neither
  // Shell Folders key holds one).
  std::string ProfilePath;
  std::string AppDataDir;
  // Force Exact Synchro (PinwellForce) and its pilot (PinwellPilot).
  StoredSwitch force;
  StoredSwitch pilot;
  // The folders a policy names instead of those the run forms
  // (PinwellReference, PinwellUserFolder).
  PolicyFolder reference;
  PolicyFolder user_folder;
  // The prune's policies: what it keeps, how long it keeps what it deletes,
  // and how many entries it may delete.
  KeepList keep;
  QuarantineSetting quarantine;
  DeletionLimit max_deletions;
  // The copy leaves the user's unchanged entries as they are
  // (PinwellSkipUnchanged).
  SkipUnchanged skip_unchanged;
  // The user's shell folders and the machine's folders, read only for a
  // user folder named by policy, which must keep clear of them.
  ShellFolders shell_folders;
  ShellFolders machine_folders;
  // The share the user folder's drive letter is mapped to, "" when it is
  // none: a folder there lies on a share as one named "\\server\share" does.
  std::string user_drive_share;

  // The environment's values, and the command line.
  void ReadEnvironment(Platform& platform);
  // The profile and the two switches.
  void ReadSwitches(RegistryAccessor& registry);
  // Every policy after the switches, and the application-data folder.
  void ReadPolicies(RegistryAccessor& registry, Platform& platform);

  // The prune runs: on unless stored otherwise, and off when the switch
  // could not be read (it may well be a stored "0").
  bool ForceExactSynchro() const { return force.error == 0 && force.stored.value_or(true); }
  // The pilot is on; one that could not be read may well be meant, so it is
  // on then too: it never turns into deletions.
  bool Pilot() const { return pilot.stored.value_or(false) || pilot.error != 0; }
  // A plan (/plan): a run that says what it would do and changes nothing.
  bool Plan() const { return mode.kind == RunKind::kPlan; }
  // A restore (/restore, /restore:NAME) instead of a run.
  bool Restore() const { return mode.kind == RunKind::kRestore; }
  // The pilot stands in for the prune, the policy's or a plan's: the prune
  // only says what it would delete, and removes nothing, old quarantine
  // folders included.
  bool PilotStandsIn() const { return (Pilot() || Plan()) && ForceExactSynchro(); }
  // What the prune deletes is moved to a quarantine folder instead.
  bool QuarantineOn() const { return quarantine.days > 0; }
  // The copy passes over a reference entry whose user copy is unchanged.
  bool SkipsUnchanged() const { return skip_unchanged.on; }
  // The window closes by itself after a run that did not stop on a fault:
  // unless the command line holds an argument.
  bool ClosesByItself() const;
  bool ReferenceByPolicy() const { return reference.named; }
  bool UserFolderByPolicy() const { return user_folder.named; }
  // The two folders as formed, valid once the application-data folder is
  // known; each is the one a policy names, when one does.
  std::string UserFolder() const;
  std::string ReferenceFolder() const;
};

}  // namespace pinwell
