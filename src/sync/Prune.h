// The prune: the user entries that have no counterpart in the reference
// listing, judged from the listing in hand, deleted (or moved to the run's
// quarantine folder, or, under the pilot, only named) unless a policy keeps
// them or the plan goes past its limit; and the clean-up of old quarantine
// folders.
#pragma once

#include <string>
#include <vector>

#include "FileRules.h"
#include "Folder.h"
#include "FolderChecks.h"
#include "Platform.h"
#include "RunEvent.h"
#include "RunSettings.h"
#include "UserListing.h"

namespace pinwell {

class Prune {
 public:
  // user_entries: the user folder as listed before the copy, which wrote
  // only reference entries, never candidates.
  Prune(Platform& platform, RunRecord& view, const RunSettings& settings,
        const CheckedFolders& folders, const ListedEntries& reference_entries,
        const UserListing& user_entries)
      : platform_(platform),
        view_(view),
        settings_(settings),
        folders_(folders),
        reference_entries_(reference_entries),
        user_entries_(user_entries) {}
  Prune(const Prune&) = delete;
  Prune& operator=(const Prune&) = delete;

  // The prune pass, when the switch asks for it, the reference was listed to
  // its end (listed), the policies could be read and the quarantine's place
  // holds; never against a reference named by policy whose listing gave no
  // entry.
  void Run(bool listed);
  // Removes the quarantine folders past their retention, unless the pilot
  // stands in for the prune or the run is a plan.
  void CleanQuarantine();

 private:
  // False, with its lines, when a policy that the prune must keep to could
  // not be read, or the quarantine's place is refused.
  bool PoliciesHold();
  // Judges every user entry against the reference listing, then, unless the
  // plan goes past PinwellMaxDeletions, or a limit is set and the user
  // listing was cut short, or the plan's deletions are not Confirmed,
  // carries it out.
  void PrunePass();
  // The user entries that have no counterpart in the reference listing and
  // that the keep list does not name, and those whose name does not convert
  // (kept, with their line), in listing order; the code that ended the user
  // folder's listing.
  DWord Plan(std::vector<FindEntry>* plan) const;
  // A second opinion on the plan's deletions before any is carried out: each
  // one's name looked up in the reference folder, one search each. False,
  // with a line, at the first that the folder holds as a file (its listing
  // was short, as a buggy redirector or file server ends one early) or that
  // cannot be looked up: then nothing of the plan is deleted.
  bool Confirmed(const std::vector<FindEntry>& plan);
  // Deletes, moves to the quarantine or, under the pilot, names each entry
  // of the plan; an entry whose name does not convert gets its line.
  void CarryOut(const std::vector<FindEntry>& plan);
  // Deletes one user entry of the listing; a deletion that fails, or that is
  // reported done while the entry still stands, puts the entry's attributes
  // back and says so with the code. An entry already gone (2 or 3, and not
  // there) is neither a problem nor a deletion.
  void Delete(const FindEntry& entry);
  // The end of a deletion that failed with error: the entry's marks put back,
  // and the line that says so.
  void KeepAsItWas(const FindEntry& entry, DWord error);
  // Moves one entry the prune deletes into the run's quarantine folder, made
  // at the first, its marks cleared for the move and set again on the moved
  // entry; a move that leaves the source takes its copy back, and an entry
  // already gone is no problem. False, with a line, when that folder cannot
  // be made, which ends the prune.
  bool Quarantine(const FindEntry& entry);
  // Makes the run's quarantine folder; false, with a line, when it cannot be.
  bool MakeQuarantine();
  // Whether an entry stands at path, as far as its attributes can be read.
  bool Stands(const std::string& path);

  Platform& platform_;
  RunRecord& view_;
  const RunSettings& settings_;
  const CheckedFolders& folders_;
  const Folder& user_ = folders_.user;
  // The reference folder's entries as the copy pass listed them.
  const ListedEntries& reference_entries_;
  const UserListing& user_entries_;
  Folder quarantine_;  // the run's quarantine folder, once made
};

}  // namespace pinwell
