#include "CopyPass.h"

#include <algorithm>

#include "Folder.h"
#include "Unicode.h"

namespace pinwell {

bool CopyPass::Run(const EntryCopier& copy, ListedEntries* listing) {
  view_.ClearLog();
  view_.AppendLog("Reference Quick Launch Folder:");
  view_.AppendLog(" " + reference_.formed);
  view_.AppendLog("User Quick Launch Folder:");
  view_.AppendLog(" " + user_.formed);
  // A setting that could not be read may well be off: every entry is copied.
  if (settings_.skip_unchanged.error != 0) {
    view_.AppendLog("Problem while reading PinwellSkipUnchanged. Error: " +
                    std::to_string(settings_.skip_unchanged.error));
  }

  FindEntry& entry = search_;
  Search search(platform_, reference_.path + kAllEntries, &entry);
  DWord error = win::kErrorNoMoreFiles;
  if (!search.started()) {
    error = platform_.LastError();
    if (IsNoEntries(error)) {
      view_.AppendLog("No Reference Quick Launch Icons");
      view_.ReferenceListed();
      return true;
    }
  } else {
    do {
      if (IsDotEntry(entry.name)) continue;
      view_.CountReferenceEntry(entry);
      // Held only for a prune to judge by.
      if (settings_.ForceExactSynchro()) listing->Add(entry);
      Take(entry, copy);
    } while (search.Next(&entry));
    error = platform_.LastError();
    if (error == win::kErrorNoMoreFiles) {
      view_.ReferenceListed();
      listing->Seal();
      return true;
    }
  }
  // The reference folder could not be read to its end: what is missing from
  // the listing may well exist, so no user entry may be judged against it.
  view_.AppendLog(std::string("Problem while listing Reference folder") +
                  (settings_.ForceExactSynchro() ? ", User folder left unpruned" : "") +
                  ". Error: " + std::to_string(error));
  return false;
}

void CopyPass::Take(const FindEntry& entry, const EntryCopier& copy) {
  if (!entry.name_converts) {
    view_.AppendLog(UnconvertibleName(reference_.FormedEntry(entry.name), "not copied"));
    return;
  }
  // A name that is another user entry's short name opens that entry: the
  // copy would write the reference's bytes over the user's own file.
  if (const FindEntry* alias = AliasOf(entry.name)) {
    view_.AppendLog("Problem with " + entry.name + ", the short name of " +
                    user_.FormedEntry(alias->name) + ", not copied");
    user_entries_.KeepAliased(alias);
    return;
  }
  if (settings_.SkipsUnchanged()) {
    const FindEntry* own = user_entries_.Named(entry.name);
    if (own != nullptr && Unchanged(entry, *own)) {
      view_.AppendLog(entry.name + " is up to date in User folder");
      view_.CountUpToDate();
      return;
    }
  }
  // A plan says what the copy would do instead of doing it.
  if (settings_.Plan()) {
    view_.AppendLog("Would copy " + entry.name);
    return;
  }
  view_.AppendLog("Copying " + entry.name + " from Reference folder to User folder");
  if (copy(reference_.FullEntry(entry.name), user_.FullEntry(entry.name))) view_.CountCopy();
}

const FindEntry* CopyPass::AliasOf(const std::string& name) {
  if (const FindEntry* alias = user_entries_.Aliased(name)) return alias;
  // Listed to its end, the folder holds no other entry of that name.
  if (user_entries_.complete() || user_entries_.Named(name) != nullptr) return nullptr;
  const Search search(platform_, user_.PathEntry(name), &found_);
  if (!search.started()) return nullptr;
  return FoldedName(found_.name) != FoldedName(name) ? &found_ : nullptr;
}

bool CopyPass::Unchanged(const FindEntry& reference, const FindEntry& user) {
  // The same time to 100 ns needs no volume's unit; one within the coarsest
  // unit of all needs the two volumes'.
  if (IsUnchanged(reference, user, 1)) return true;
  if (!IsUnchanged(reference, user, kFatWriteTimeUnit)) return false;
  return IsUnchanged(reference, user, TimeUnit());
}

std::uint64_t CopyPass::TimeUnit() {
  if (time_unit_ == 0) {
    time_unit_ = 1;
    for (const Folder* folder : {&reference_, &user_}) {
      // A volume that cannot be told keeps its times to 100 ns: a copy too
      // many, never one too few.
      std::string file_system;
      if (platform_.FileSystemName(folder->path, &file_system)) {
        time_unit_ = std::max(time_unit_, WriteTimeUnit(file_system));
      }
    }
  }
  return time_unit_;
}

}  // namespace pinwell
