#include "Prune.h"

#include <algorithm>
#include <utility>

#include "Quarantine.h"

namespace pinwell {

void Prune::Run(bool listed) {
  if (settings_.force.error != 0) {
    view_.AppendLog("Problem while reading PinwellForce, User folder left unpruned. Error: " +
                    std::to_string(settings_.force.error));
    return;
  }
  if (!settings_.ForceExactSynchro() || !listed) return;
  // One folder decides for the whole fleet: a share that shows no file (a
  // mirror of the wrong source, a replica still being seeded, entries hidden
  // from this user) does not say "delete every user's icons"; nor does one
  // that shows only what such cases leave behind: subfolders, a replication's
  // hidden folder, the files Windows keeps for the folder's own use.
  if (settings_.ReferenceByPolicy() && reference_entries_.files() == 0) {
    view_.AppendLog("Reference folder " + folders_.reference.formed +
                    (reference_entries_.count() == 0
                         ? " is empty"
                         : " holds no file but folders and files that Windows keeps for the "
                           "folder (desktop.ini, Thumbs.db, hidden system files)") +
                    ", User folder left unpruned");
    return;
  }
  if (PoliciesHold()) PrunePass();
}

bool Prune::PoliciesHold() {
  // A prune that cannot keep what it must, keep for a while what it
  // deletes, or hold itself to its limit, does not run.
  bool readable = true;
  for (const auto& [value, error] :
       {std::pair{"PinwellKeep", settings_.keep.error},
        std::pair{"PinwellQuarantineDays", settings_.quarantine.error},
        std::pair{"PinwellMaxDeletions", settings_.max_deletions.error}}) {
    if (error == 0) continue;
    readable = false;
    view_.AppendLog(std::string("Problem while reading ") + value +
                    ", User folder left unpruned. Error: " + std::to_string(error));
  }
  const QuarantinePlace& place = folders_.quarantine;
  if (settings_.QuarantineOn() && !place.refusal.empty()) {
    view_.AppendLog(place.RefusalLine("User folder left unpruned"));
    return false;
  }
  return readable;
}

void Prune::CleanQuarantine() {
  // The pilot, standing in for a prune, removes nothing, old quarantine
  // folders included; with the switch off it stands in for nothing.
  const QuarantinePlace& place = folders_.quarantine;
  if (settings_.QuarantineOn() && place.Usable() && !settings_.PilotStandsIn() &&
      !settings_.Plan()) {
    RemoveExpiredQuarantines(platform_, view_, place.root.path, place.root.formed,
                             platform_.LocalTimeNow(), settings_.quarantine.days);
  }
}

void Prune::PrunePass() {
  // The whole plan first, so that a plan past its limit deletes nothing.
  std::vector<FindEntry> plan;
  const DWord error = Plan(&plan);
  const bool cut_short = error != win::kErrorNoMoreFiles;
  const auto deletions = static_cast<std::size_t>(std::count_if(
      plan.begin(), plan.end(), [](const FindEntry& entry) { return entry.name_converts; }));
  if (settings_.max_deletions.Exceeded(deletions)) {
    for (const FindEntry& entry : plan) {
      view_.AppendLog(entry.name_converts
                          ? "Would delete " + user_.FormedEntry(entry.name)
                          : UnconvertibleName(user_.FormedEntry(entry.name), "kept"));
    }
    view_.HeldBack("Problem: the prune would delete " + std::to_string(deletions) +
                   " entries, more than PinwellMaxDeletions (" +
                   std::to_string(settings_.max_deletions.most) + "), User folder left unpruned");
  } else if (cut_short && settings_.max_deletions.most != 0) {
    // The plan holds only the entries listed: under the limit, the whole
    // plan may well not be.
    view_.AppendLog(
        "Problem while listing User folder, User folder left unpruned: PinwellMaxDeletions holds "
        "for the whole of it. Error: " +
        std::to_string(error));
    return;
  } else if (settings_.Pilot() || deletions == 0 || Confirmed(plan)) {
    CarryOut(plan);
  }
  // Entries past a listing cut short were not examined; say so.
  if (cut_short) {
    view_.AppendLog("Problem while listing User folder. Error: " + std::to_string(error));
  }
}

bool Prune::Confirmed(const std::vector<FindEntry>& plan) {
  const Folder& reference = folders_.reference;
  for (const FindEntry& entry : plan) {
    if (!entry.name_converts) continue;
    DWord error = 0;
    switch (LookUpEntry(platform_, reference.PathEntry(entry.name), &error)) {
      case EntryKind::kMissing:
      case EntryKind::kFolder: continue;
      case EntryKind::kFile:
        view_.AppendLog("Problem: Reference folder " + reference.formed + " holds " + entry.name +
                        ", which its listing did not give (the listing was short), User folder "
                        "left unpruned");
        return false;
      case EntryKind::kUnreadable:
        view_.AppendLog("Problem while checking " + entry.name + " in Reference folder " +
                        reference.formed +
                        ", User folder left unpruned. Error: " + std::to_string(error));
        return false;
    }
  }
  return true;
}

DWord Prune::Plan(std::vector<FindEntry>* plan) const {
  for (const FindEntry& entry : user_entries_.entries()) {
    // A folder is never a prune candidate: it cannot be deleted as a file,
    // and Windows keeps the taskbar's pins in one (User Pinned), hidden.
    if ((entry.attributes & win::kAttrDirectory) != 0) continue;
    // Where a reference name reached it by its short name, the copy kept it.
    if (user_entries_.KeptAliased(entry)) continue;
    // An entry whose name does not convert is planned for its line alone.
    // The counterpart is a reference file of the same name, as a search of
    // R\NAME finds it; the listing in hand answers without one. What the
    // keep list names is never deleted, and never mentioned.
    if (!entry.name_converts || (reference_entries_.Find(entry.name) != EntryKind::kFile &&
                                 !settings_.keep.Keeps(entry.name))) {
      plan->push_back(entry);
    }
  }
  return user_entries_.end();
}

void Prune::CarryOut(const std::vector<FindEntry>& plan) {
  for (const FindEntry& entry : plan) {
    if (!entry.name_converts) {
      view_.AppendLog(UnconvertibleName(user_.FormedEntry(entry.name), "kept"));
    } else if (settings_.PilotStandsIn()) {
      // The pilot says what the prune would delete, and deletes nothing.
      view_.AppendLog("Would delete " + user_.FormedEntry(entry.name));
    } else if (settings_.QuarantineOn()) {
      if (!Quarantine(entry)) return;
    } else {
      Delete(entry);
    }
  }
}

void Prune::Delete(const FindEntry& entry) {
  const std::string path = user_.PathEntry(entry.name);
  view_.AppendLog("Deleting " + user_.FormedEntry(entry.name));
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
  KeepAsItWas(entry, error);
}

void Prune::KeepAsItWas(const FindEntry& entry, DWord error) {
  // An entry is either gone or exactly as it was: its marks go back as the
  // listing gave them (a failure there has no line of its own).
  platform_.SetAttributes(user_.PathEntry(entry.name), entry.attributes);
  view_.AppendLog("Cannot delete " + user_.FormedEntry(entry.name) +
                  ". Error: " + std::to_string(error));
}

bool Prune::MakeQuarantine() {
  const Folder& root = folders_.quarantine.root;
  DWord error = folders_.quarantine.error;
  std::string name;
  if (error != 0 ||
      !MakeQuarantineFolder(platform_, root.path, platform_.LocalTimeNow(), &name, &error)) {
    // Never for good what was meant to be undone: no prune at all.
    view_.AppendLog("Problem while making quarantine folder " + root.formed +
                    ", User folder left unpruned. Error: " + std::to_string(error));
    return false;
  }
  quarantine_ = root.Inside(name);
  view_.SetQuarantineFolder(quarantine_.formed);
  return true;
}

bool Prune::Quarantine(const FindEntry& entry) {
  if (quarantine_.path.empty() && !MakeQuarantine()) return false;
  const std::string from = user_.PathEntry(entry.name);
  const std::string to = quarantine_.PathEntry(entry.name);
  view_.AppendLog("Deleting " + user_.FormedEntry(entry.name) + ", moving it to " +
                  quarantine_.FormedEntry(entry.name));
  DWord error = 0;
  switch (MoveClearingMarks(platform_, from, to, &error)) {
    // Taken since it was listed: no deletion of this run's, and no problem.
    case MoveEnd::kGone: return true;
    case MoveEnd::kDone:
      platform_.SetAttributes(to, entry.attributes);
      view_.CountDeletion();
      return true;
    // The source stays: a move to another volume that could not delete it,
    // reported done (as Windows documents it) or failed after the copy (as
    // Wine answers). Its copy goes, so that nothing is in the quarantine that
    // is still in the user folder; the refusal is the deletion's, 5.
    case MoveEnd::kDoneSourceLeft: error = win::kErrorAccessDenied; break;
    case MoveEnd::kRefused: break;
  }
  if (Stands(to)) {
    platform_.SetAttributes(to, 0);
    platform_.RemoveFile(to);
  }
  KeepAsItWas(entry, error);
  return true;
}

bool Prune::Stands(const std::string& path) { return pinwell::Stands(platform_, path); }

}  // namespace pinwell
