// The run's folder checks, before any file work: the user folder and the
// reference folder resolved, kept apart by text and by identity, the user
// folder's share reached and, for a user folder named by policy, kept clear
// of the folders Windows keeps; and the place of the prune's quarantine.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "Folder.h"
#include "Platform.h"
#include "RunSettings.h"

namespace pinwell {

// Where the run's quarantine folder goes (below LOCALAPPDATA), when the
// quarantine is on, and where a restore finds the quarantine folders.
struct QuarantinePlace {
  Folder root;          // its path "" when the quarantine is off or could not be placed
  DWord error = 0;      // why it could not be resolved
  std::string refusal;  // what refuses its place, if anything ("Problem with ..., inside ...")
  // The code that goes with it, when an identity could not be read.
  std::optional<DWord> refusal_error;

  // Resolved and not refused: the prune may move entries there, and its old
  // folders may be cleaned up.
  bool Usable() const { return !root.path.empty() && refusal.empty(); }
  // The refusal's line, with what it leaves undone ("User folder left
  // unpruned", "nothing restored").
  std::string RefusalLine(const std::string& outcome) const;
};

// The folders that passed the checks, resolved.
struct CheckedFolders {
  Folder user;
  Folder reference;
  QuarantinePlace quarantine;
};

// Why no file work may be done: the run's one line, and whether the cause is
// routine (a share out of reach, a reference named by policy that is not
// there), so that the window then closes as after a full run.
struct Refusal {
  std::string line;
  bool routine = false;
};

// Forms, resolves and checks both folders, and resolves the quarantine's
// place when the quarantine is on: the folders, or the refusal. For a
// restore the quarantine's place is resolved whatever the policy, and a
// reference named by policy that is out of reach refuses nothing: the
// restore only reads it.
std::variant<CheckedFolders, Refusal> CheckFolders(Platform& platform, const RunSettings& settings);

// Refuses the quarantine's place (its refusal then holds the line) when it
// is, lies in or holds the reference folder or the user folder, by text or
// by identity, when the identities that decide cannot be read, or when a
// file bears its name. Made once the user folder is, so that its own
// identity decides.
void PlaceQuarantine(Platform& platform, CheckedFolders* folders);

// The refusal of a reference folder that is missing or cannot be reached; a
// folder named by policy is routine to miss (a laptop off the network, a
// server down).
Refusal MissingReference(const Folder& reference, bool by_policy);

}  // namespace pinwell
