// The restore (/restore, /restore:NAME): puts back into the user folder what
// the prune moved into one quarantine folder, the newest unless one is named.
// An entry goes back only where the user folder holds none of its name, by a
// move that never replaces, with its contents, marks and times; whatever
// fails, it is back in the user folder or still in the quarantine. A
// quarantine folder that the restore empties is removed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Folder.h"
#include "Platform.h"
#include "RunEvent.h"
#include "RunSettings.h"
#include "View.h"

namespace pinwell {

// True for a restored entry that the next logon's prune would move or delete
// again: the switch on, and neither the reference nor the keep list holding
// it.
using PrunedAgain = std::function<bool(const std::string& name)>;

// The view as the restore writes to it, passed on unchanged, with what the
// restore's event tells kept beside it.
class RestoreRecord final : public View {
 public:
  explicit RestoreRecord(View& view) : view_(view) {}

  void SetStatus(int line, const std::string& text) override { view_.SetStatus(line, text); }
  std::string Status(int line) const override { return view_.Status(line); }
  // Lines of the problem kinds (see ListedKind) are kept as problems.
  void AppendLog(const std::string& line) override;
  void ClearLog() override;
  void SetAutoClose(bool enabled) override { view_.SetAutoClose(enabled); }

  // The line of an entry being put back, listed once CountRestored follows.
  void AppendRestoring(const std::string& line);
  // The entry of the "Restoring" line written last is back.
  void CountRestored();
  // A line that says why an entry stays, when it is no problem.
  void AppendLeft(const std::string& line);
  // Entries left in the quarantine folder.
  void CountLeft(int entries = 1) { left_ += entries; }
  int restored() const { return restored_count_; }
  int left() const { return left_; }
  // A line that says the next logon will prune a restored entry again.
  void AppendPrunedAgain(const std::string& line);
  void SetQuarantineFolder(const std::string& folder) { quarantine_folder_ = folder; }
  bool HasProblems() const { return !problems_.empty(); }

  // The restore's event: kEventCleanRestore, or kEventRestoreWithProblems
  // when the log holds a problem line.
  Event RestoreEvent(const std::string& user_name, const std::string& user_folder) const;

 private:
  View& view_;
  std::string pending_;  // the latest "Restoring" line, until its entry is back
  std::vector<std::string> restored_, left_lines_, pruned_again_, problems_;
  int restored_count_ = 0;
  int left_ = 0;
  std::string quarantine_folder_;
};

// Restores into user (resolved, checked, not necessarily there yet) from the
// quarantine folder below root that the mode names (/restore:NAME), or the
// newest of those whose names the quarantine made, writing one line per
// entry and a summary to record, then arming the auto-close timer unless a
// problem line was written. pruned_again judges each entry put back.
void RestoreEntries(Platform& platform, RestoreRecord& record, const Folder& user,
                    const Folder& root, const RunMode& mode, const PrunedAgain& pruned_again);

// The whole restore over the settings a run read: the user folder and the
// quarantine's place checked and refused as a run refuses them, the entries
// put back, each judged against the reference listing and the keep list when
// the switch prunes, and the restore's event.
void RunRestore(Platform& platform, View& view, const RunSettings& settings);

// Instead of RunRestore, when another run held the lock: line, and the
// restore's event.
void GiveUpRestore(Platform& platform, View& view, const RunSettings& settings,
                   const std::string& line);

}  // namespace pinwell
