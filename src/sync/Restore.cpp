#include "Restore.h"

#include <optional>
#include <utility>

#include "FileRules.h"
#include "Quarantine.h"

namespace pinwell {
namespace {

// A folder of its own, not a link that leads to another.
bool IsPlainFolder(DWord attributes) {
  return (attributes & win::kAttrDirectory) != 0 && (attributes & win::kAttrReparsePoint) == 0;
}

constexpr char kRestoring[] = "Restoring ";

// Puts back the entries of one quarantine folder, the lines and counts going
// to the record.
class Restorer {
 public:
  Restorer(Platform& platform, RestoreRecord& record, const Folder& user, const Folder& root,
           const PrunedAgain& pruned_again)
      : platform_(platform),
        record_(record),
        user_(user),
        root_(root),
        pruned_again_(pruned_again) {}

  void Run(const RunMode& mode) {
    std::string name = mode.folder;
    if (mode.named ? Named(name) : Newest(&name)) Empty(root_.Inside(name));
    record_.SetAutoClose(!record_.HasProblems());
  }

 private:
  // The newest folder below the root that the quarantine made, in *name;
  // false, with a line, when there is none or the root cannot be listed whole.
  bool Newest(std::string* name) {
    FindEntry entry;
    Search search(platform_, root_.path + kAllEntries, &entry);
    DWord error = win::kErrorNoMoreFiles;
    std::optional<QuarantineStamp> newest;
    if (!search.started()) {
      error = platform_.LastError();
      // No quarantine folder was ever made.
      if (IsGone(error)) error = win::kErrorNoMoreFiles;
    } else {
      do {
        // Only folders of their own whose names the quarantine gives: not a
        // user's "2099-01-01 backup1", nor a link that leads elsewhere.
        if (!IsPlainFolder(entry.attributes) || !entry.name_converts) continue;
        const auto stamp = ReadQuarantineStamp(entry.name);
        if (stamp && (!newest || newest->Before(*stamp))) {
          newest = stamp;
          *name = entry.name;
        }
      } while (search.Next(&entry));
      error = platform_.LastError();
    }
    // A listing cut short may have left out the newest.
    if (error != win::kErrorNoMoreFiles) {
      record_.AppendLog("Problem while listing quarantine folders " + root_.formed +
                        ", nothing restored. Error: " + std::to_string(error));
      return false;
    }
    if (!newest) {
      record_.AppendLog("No quarantine folder in " + root_.formed + ", nothing restored");
      return false;
    }
    return true;
  }

  // False, with a line, unless name is a quarantine folder's name and the
  // folder of its own below the root.
  bool Named(const std::string& name) {
    // Checked before any path is made of it: no other name can lead out of
    // the root.
    if (!ReadQuarantineStamp(name)) {
      record_.AppendLog("Problem: " + name +
                        " is not the name of a quarantine folder, nothing restored");
      return false;
    }
    const std::string formed = root_.FormedEntry(name);
    const DWord attributes = platform_.GetAttributes(root_.PathEntry(name));
    if (attributes == win::kInvalidFileAttributes) {
      record_.AppendLog("Problem while reading quarantine folder " + formed +
                        ", nothing restored. Error: " + std::to_string(platform_.LastError()));
      return false;
    }
    if (!IsPlainFolder(attributes)) {
      record_.AppendLog("Problem with quarantine folder " + formed +
                        ", not a folder of its own, nothing restored");
      return false;
    }
    return true;
  }

  // Puts back every entry of folder that can go back, then removes the
  // folder when nothing is left in it.
  void Empty(const Folder& folder) {
    record_.SetQuarantineFolder(folder.formed);
    record_.ClearLog();
    record_.AppendLog("Quarantine folder:");
    record_.AppendLog(" " + folder.formed);
    record_.AppendLog("User Quick Launch Folder:");
    record_.AppendLog(" " + user_.formed);
    // The whole listing first: nothing is moved out of a folder while it is listed.
    std::vector<FindEntry> entries;
    DWord error = 0;
    if (!List(folder, &entries, &error)) {
      record_.AppendLog("Problem while listing quarantine folder " + folder.formed +
                        ", nothing restored. Error: " + std::to_string(error));
    } else if (!entries.empty() && !MakeUserFolder()) {
      record_.CountLeft(static_cast<int>(entries.size()));
    } else {
      for (const FindEntry& entry : entries) PutBack(folder, entry);
      if (error != win::kErrorNoMoreFiles) {
        // What the listing did not reach stays where it is.
        record_.AppendLog("Problem while listing quarantine folder " + folder.formed +
                          ". Error: " + std::to_string(error));
      } else if (record_.left() == 0) {
        Remove(folder);
      }
    }
    record_.AppendLog("Restored " + std::to_string(record_.restored()) +
                      " entries to User folder, " + std::to_string(record_.left()) +
                      " left in quarantine folder " + folder.formed);
  }

  // The entries of folder, "." and ".." left out, in *entries, and the code
  // that ended the listing in *error; false when it gave no first entry.
  bool List(const Folder& folder, std::vector<FindEntry>* entries, DWord* error) {
    FindEntry entry;
    Search search(platform_, folder.path + kAllEntries, &entry);
    if (!search.started()) {
      *error = platform_.LastError();
      return false;
    }
    do {
      if (!IsDotEntry(entry.name)) entries->push_back(entry);
    } while (search.Next(&entry));
    *error = platform_.LastError();
    return true;
  }

  // Removes the quarantine folder the restore emptied.
  void Remove(const Folder& folder) {
    record_.AppendLog("Removing empty quarantine folder " + folder.formed);
    if (!platform_.RemoveFolder(folder.path)) {
      record_.AppendLog("Problem while removing quarantine folder " + folder.formed +
                        ". Error: " + std::to_string(platform_.LastError()));
    }
  }

  // Makes the user folder when it is missing; false, with a line, when it
  // is not there after.
  bool MakeUserFolder() {
    if (IsFolder(platform_, user_.path)) return true;
    record_.AppendLog("Creating folder " + user_.formed);
    // As a run makes it: a relative folder whose first part is missing raises
    // the platform's error.
    if (IsRelativePath(user_.formed)) CheckFolderCreation(platform_, user_.formed);
    if (ForceDirectories(platform_, user_.path) && IsFolder(platform_, user_.path)) return true;
    record_.AppendLog("Problem while making User folder " + user_.formed +
                      ", nothing restored. Error: " + std::to_string(platform_.LastError()));
    return false;
  }

  // One entry back into the user folder, or left where it is with its line.
  void PutBack(const Folder& folder, const FindEntry& entry) {
    const std::string& name = entry.name;
    if (!entry.name_converts) {
      // A path made of what can be shown of it would name another entry.
      return Left(UnconvertibleName(folder.FormedEntry(name), "left in quarantine folder"), false);
    }
    // The prune never moves a folder: whatever put one here, it stays.
    if ((entry.attributes & win::kAttrDirectory) != 0) {
      return Left("Leaving " + name + " in quarantine folder, a folder", true);
    }
    const std::string from = folder.PathEntry(name);
    const std::string to = user_.PathEntry(name);
    DWord error = 0;
    switch (LookUpEntry(platform_, to, &error)) {
      case EntryKind::kFile:
      case EntryKind::kFolder: return Left(Held(name), true);
      case EntryKind::kUnreadable:
        return Left(
            "Problem while looking for " + name +
                " in User folder, left in quarantine folder. Error: " + std::to_string(error),
            false);
      case EntryKind::kMissing: break;
    }
    record_.AppendRestoring(kRestoring + name + " to User folder");
    MoveBack(from, to, entry);
  }

  // Moves the entry at from back to to, where none of its name stood.
  void MoveBack(const std::string& from, const std::string& to, const FindEntry& entry) {
    const std::string& name = entry.name;
    DWord error = 0;
    switch (MoveClearingMarks(platform_, from, to, &error)) {
      case MoveEnd::kGone: return;  // taken since it was listed
      case MoveEnd::kDone: return Back(from, to, entry, false);
      case MoveEnd::kDoneSourceLeft: return Back(from, to, entry, true);
      case MoveEnd::kRefused: break;
    }
    // An entry of the name that came into the user folder meanwhile stays
    // as it is, and so does this one.
    if ((error == win::kErrorAlreadyExists || error == win::kErrorFileExists) && Stands(to)) {
      platform_.SetAttributes(from, entry.attributes);
      return Left(Held(name), true);
    }
    // A failed move to another volume may leave its copy (Wine's answer to a
    // source it could not delete): it goes, since the entry was not there
    // before the move and is not restored, so that it is in one place only.
    if (Stands(to)) {
      platform_.SetAttributes(to, 0);
      platform_.RemoveFile(to);
    }
    platform_.SetAttributes(from, entry.attributes);
    Left("Problem while restoring " + name +
             ", left in quarantine folder. Error: " + std::to_string(error),
         false);
  }

  // An entry moved back to to: its marks set again, counted, and judged for
  // the next logon.
  void Back(const std::string& from, const std::string& to, const FindEntry& entry,
            bool source_left) {
    const std::string& name = entry.name;
    if (!platform_.SetAttributes(to, entry.attributes)) {
      record_.AppendLog("Problem while setting the marks of " + user_.FormedEntry(name) +
                        ". Error: " + std::to_string(platform_.LastError()));
    }
    record_.CountRestored();
    if (source_left) {
      // Reported done with its source left (to another volume, as Windows
      // documents it): the copy is whole and stays; so does the source.
      platform_.SetAttributes(from, entry.attributes);
      Left("Problem while removing " + name +
               " from quarantine folder, restored and left there too. Error: " +
               std::to_string(win::kErrorAccessDenied),
           false);
    }
    if (pruned_again_ && pruned_again_(name)) {
      record_.AppendPrunedAgain("The next logon will prune " + name +
                                " again: neither Reference folder nor the keep list holds it");
    }
  }

  static std::string Held(const std::string& name) {
    return "Leaving " + name + " in quarantine folder, User folder holds an entry of that name";
  }

  // An entry that stays in the quarantine folder, with its line: a problem
  // line, or one that says why when that is no problem.
  void Left(const std::string& line, bool no_problem) {
    if (no_problem) {
      record_.AppendLeft(line);
    } else {
      record_.AppendLog(line);
    }
    record_.CountLeft();
  }

  bool Stands(const std::string& path) { return pinwell::Stands(platform_, path); }

  Platform& platform_;
  RestoreRecord& record_;
  const Folder& user_;
  const Folder& root_;
  const PrunedAgain& pruned_again_;
};

void Append(const std::vector<std::string>& lines, std::vector<std::string>* strings) {
  const LineList list = ListLines(lines);
  strings->push_back(list.text);
  strings->push_back(std::to_string(list.left_out));
}

}  // namespace

void RestoreRecord::AppendLog(const std::string& line) {
  view_.AppendLog(line);
  if (ListedKind(line) == Listed::kProblem) problems_.push_back(line);
}

void RestoreRecord::ClearLog() {
  view_.ClearLog();
  restored_.clear();
  left_lines_.clear();
  pruned_again_.clear();
  problems_.clear();
  pending_.clear();
}

void RestoreRecord::AppendRestoring(const std::string& line) {
  view_.AppendLog(line);
  pending_ = line;
}

void RestoreRecord::CountRestored() {
  ++restored_count_;
  if (!pending_.empty()) restored_.push_back(std::move(pending_));
  pending_.clear();
}

void RestoreRecord::AppendLeft(const std::string& line) {
  view_.AppendLog(line);
  left_lines_.push_back(line);
}

void RestoreRecord::AppendPrunedAgain(const std::string& line) {
  view_.AppendLog(line);
  pruned_again_.push_back(line);
}

Event RestoreRecord::RestoreEvent(const std::string& user_name,
                                  const std::string& user_folder) const {
  Event event{HasProblems() ? EventType::kWarning : EventType::kInformation,
              HasProblems() ? kEventRestoreWithProblems : kEventCleanRestore,
              {Limited(user_name), Limited(user_folder), Limited(quarantine_folder_),
               std::to_string(restored_count_), std::to_string(left_)}};
  Append(restored_, &event.strings);
  Append(left_lines_, &event.strings);
  Append(pruned_again_, &event.strings);
  if (HasProblems()) Append(problems_, &event.strings);
  event.strings.push_back(kRelease);
  return event;
}

void RestoreEntries(Platform& platform, RestoreRecord& record, const Folder& user,
                    const Folder& root, const RunMode& mode, const PrunedAgain& pruned_again) {
  Restorer(platform, record, user, root, pruned_again).Run(mode);
}

}  // namespace pinwell
