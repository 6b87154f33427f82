// The restore as a run of its own: its folders checked as a run checks them,
// and what the next logon will make of what it puts back.
#include <string>
#include <variant>

#include "FileRules.h"
#include "FolderChecks.h"
#include "Restore.h"

namespace pinwell {
namespace {

// What the next logon's prune would make of an entry put back: judged as
// the prune judges it, against the reference folder's listing (made at the
// first entry to judge) and the keep list, when the switch prunes at all.
class NextLogon {
 public:
  NextLogon(Platform& platform, RestoreRecord& record, const RunSettings& settings,
            const Folder& reference)
      : platform_(platform), record_(record), settings_(settings), reference_(reference) {}

  bool PrunesAgain(const std::string& name) {
    // Under the pilot, or with a policy the prune cannot read, it deletes nothing.
    if (!settings_.ForceExactSynchro() || settings_.Pilot() || settings_.keep.error != 0 ||
        settings_.quarantine.error != 0 || settings_.max_deletions.error != 0) {
      return false;
    }
    if (!listed_) List();
    // A reference named by policy that lists no entry never prunes.
    if (!known_ || (settings_.ReferenceByPolicy() && listing_.count() == 0)) return false;
    return listing_.Find(name) != EntryKind::kFile && !settings_.keep.Keeps(name);
  }

 private:
  void List() {
    listed_ = true;
    FindEntry entry;
    Search search(platform_, reference_.path + kAllEntries, &entry);
    DWord error = win::kErrorNoMoreFiles;
    if (!search.started()) {
      error = platform_.LastError();
      if (IsNoEntries(error)) error = win::kErrorNoMoreFiles;
    } else {
      do {
        if (!IsDotEntry(entry.name)) listing_.Add(entry);
      } while (search.Next(&entry));
      error = platform_.LastError();
    }
    known_ = error == win::kErrorNoMoreFiles;
    if (!known_) {
      // No problem of the restore's: what went back is back.
      record_.AppendLog(
          "Not known which entries put back the next logon will prune again: Reference folder " +
          reference_.formed + " could not be listed. Error: " + std::to_string(error));
      return;
    }
    listing_.Seal();
  }

  Platform& platform_;
  RestoreRecord& record_;
  const RunSettings& settings_;
  const Folder& reference_;
  ListedEntries listing_;
  bool listed_ = false;
  bool known_ = false;
};

}  // namespace

void RunRestore(Platform& platform, View& view, const RunSettings& settings) {
  RestoreRecord record(view);
  auto checked = CheckFolders(platform, settings);
  if (const auto* refusal = std::get_if<Refusal>(&checked)) {
    // Refused as a run refuses them; the window stays, as after any problem.
    record.AppendLog(refusal->line);
  } else {
    CheckedFolders& folders = std::get<CheckedFolders>(checked);
    PlaceQuarantine(platform, &folders);
    const QuarantinePlace& place = folders.quarantine;
    if (place.root.path.empty()) {
      record.AppendLog("Problem while resolving quarantine folder " + place.root.formed +
                       ", nothing restored. Error: " + std::to_string(place.error));
    } else if (!place.refusal.empty()) {
      record.AppendLog(place.RefusalLine("nothing restored"));
    } else {
      NextLogon next(platform, record, settings, folders.reference);
      RestoreEntries(platform, record, folders.user, place.root, settings.mode,
                     [&next](const std::string& name) { return next.PrunesAgain(name); });
    }
  }
  Report(platform, record.RestoreEvent(settings.UserName, settings.UserFolder()));
}

void GiveUpRestore(Platform& platform, View& view, const RunSettings& settings,
                   const std::string& line) {
  RestoreRecord record(view);
  record.AppendLog(line);
  Report(platform, record.RestoreEvent(settings.UserName, settings.UserFolder()));
}

}  // namespace pinwell
