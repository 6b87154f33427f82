// The copy pass: every reference entry copied over the user's entry of its
// name, or, with PinwellSkipUnchanged on, left as it is when the user's copy
// is unchanged; never written through a name that is another user entry's
// short name. The reference listing is kept for the prune to judge by.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "FileRules.h"
#include "FolderChecks.h"
#include "Platform.h"
#include "RunEvent.h"
#include "RunSettings.h"
#include "UserListing.h"

namespace pinwell {

// Copies one reference entry over the user's; see CopyWithRetry.
using EntryCopier = std::function<bool(const std::string& source, const std::string& destination)>;

class CopyPass {
 public:
  // user_entries: the user folder as listed before the copy; search: the
  // enumeration record the run's passes share.
  CopyPass(Platform& platform, RunRecord& view, const RunSettings& settings,
           const CheckedFolders& folders, UserListing& user_entries, FindEntry& search)
      : platform_(platform),
        view_(view),
        settings_(settings),
        reference_(folders.reference),
        user_(folders.user),
        user_entries_(user_entries),
        search_(search) {}
  CopyPass(const CopyPass&) = delete;
  CopyPass& operator=(const CopyPass&) = delete;

  // The run log's header, then each reference entry in listing order, copied
  // with copy, up to date or refused, each with its line; the listing kept in
  // *listing when the switch may prune. False when the reference folder could
  // not be listed to its end, which rules out pruning.
  bool Run(const EntryCopier& copy, ListedEntries* listing);

 private:
  // One reference entry of the listing.
  void Take(const FindEntry& entry, const EntryCopier& copy);
  // The user entry that a call on U\name would reach under another name,
  // from the listing or, where the listing did not reach, from one search.
  const FindEntry* AliasOf(const std::string& name);
  // The user's copy of reference is unchanged, to the coarser volume's unit.
  bool Unchanged(const FindEntry& reference, const FindEntry& user);
  // The coarser of the two folders' volumes' last-write units, read once.
  std::uint64_t TimeUnit();

  Platform& platform_;
  RunRecord& view_;
  const RunSettings& settings_;
  const Folder& reference_;
  const Folder& user_;
  UserListing& user_entries_;
  FindEntry& search_;
  std::uint64_t time_unit_ = 0;  // 0 until read
  FindEntry found_;              // what the search of one user name found
};

}  // namespace pinwell
