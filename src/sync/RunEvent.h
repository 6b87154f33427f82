// Each run's one event in the Application log, for the fleet's event
// collection: which event a run ends with, and what its insertion strings
// carry. The texts around them are the message table's (res/Pinwell32.mc).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform.h"
#include "ProductInfo.h"
#include "View.h"

namespace pinwell {

// The message table's messages, one per event.
// A clean run, information: %1 the user name, %2 the reference folder and %3
// the user folder as formed, %4 the entries copied, %5 the entries deleted,
// then the run's tail (see RunRecord::RunEvent) as %6 to %11.
inline constexpr DWord kEventCleanRun = 1;
// A run with problems, warning: %1 to %5 as above, %6 the problem lines of the
// run log, %7 how many more it has, then the run's tail as %8 to %13.
inline constexpr DWord kEventRunWithProblems = 2;
// An error box, error: %1 the box's text, %2 the release (kRelease).
inline constexpr DWord kEventErrorBox = 3;
// The same two under the pilot of Force Exact Synchro, which deletes nothing
// and lists what it would delete: a clean run, information, %1 to %5 as
// above, %6 the "Would delete" lines, %7 how many more the run log has, the
// run's tail as %8 to %13; a run with problems, warning, %1 to %7 as for
// kEventRunWithProblems, %8 and %9 the "Would delete" lines and how many
// more, the run's tail as %10 to %15.
inline constexpr DWord kEventCleanPilotRun = 4;
inline constexpr DWord kEventPilotRunWithProblems = 5;
// A run whose reference folder was listed to its end and gave no file (an
// empty folder, or one that holds only folders and the files Windows keeps
// for the folder, see CountsAsFile), warning, whatever else it did: an event
// of its own, so that a collection selects these runs by their id alone. A
// run that did not get to list the reference (a folder missing or refused, a
// share out of reach) has its problem line and kEventRunWithProblems.
// Its strings are in the places of kEventRunWithProblems's, %1 to %13; under
// the pilot, kEventEmptyReferencePilotRun's are those of
// kEventPilotRunWithProblems, %1 to %15.
inline constexpr DWord kEventEmptyReferenceRun = 6;
inline constexpr DWord kEventEmptyReferencePilotRun = 7;
// A run whose prune PinwellMaxDeletions held back (its plan went past the
// limit), warning, unless the reference was empty (kEventEmptyReferenceRun
// then): an event of its own, its problem lines led by the limit's line so
// that a long plan cannot cut it off. Its strings are in the places of
// kEventRunWithProblems's, %1 to %13; under the pilot,
// kEventPruneHeldBackPilotRun's are those of kEventPilotRunWithProblems, %1
// to %15.
inline constexpr DWord kEventPruneHeldBackRun = 8;
inline constexpr DWord kEventPruneHeldBackPilotRun = 9;

// A restore (/restore): information when it wrote no problem line, warning
// otherwise. %1 the user name, %2 the user folder as formed, %3 the
// quarantine folder restored from ("" when there was none to take), %4 the
// entries put back, %5 those left in it, %6 and %7 the "Restoring" lines of
// the entries put back and how many more, %8 and %9 the lines of the entries
// left that are no problem (one of the name in the user folder, a folder) and
// how many more, %10 and %11 the lines of the entries put back that the next
// logon will prune again and how many more; the warning adds %12 and %13, the
// problem lines and how many more. Last, the release (kRelease): %12, or %14
// in the warning.
inline constexpr DWord kEventCleanRestore = 10;
inline constexpr DWord kEventRestoreWithProblems = 11;

// The release of this build, major.minor.build, as its package and its
// version information's PinwellRelease carry it.
inline constexpr char kRelease[] = PINWELL_RELEASE;

// The most that one insertion string may hold, in UTF-16 units.
inline constexpr std::size_t kMaxInsertionUnits = 31839;

// What ends a string cut to fit in an insertion string.
inline constexpr char kCutMark[] = "... (cut)";

// text as one insertion string can hold it: whole when it fits, otherwise
// cut after its last whole character that leaves room for kCutMark, which
// follows it.
std::string Limited(std::string_view text);

struct Event {
  EventType type = EventType::kInformation;
  DWord id = 0;
  std::vector<std::string> strings;
  friend bool operator==(const Event&, const Event&) = default;
};

// The kinds of run-log line that an event lists.
enum class Listed : std::size_t {
  // "Problem while ...", "Problem with ...", "Problem: ...", "Cannot delete ...",
  // "No folder ...", "Reference folder ..." (one that is empty)
  kProblem,
  kWouldDelete,  // "Would delete ...", the pilot's
  kDeleted,      // "Deleting ...", listed once its deletion is counted
  kCount
};

// The kind of a run-log line that an event lists; nullopt for the others.
std::optional<Listed> ListedKind(std::string_view line);

// The length of UTF-8 text in UTF-16 units; text that is not UTF-8 counts a
// unit per byte, which is never less.
std::size_t Utf16Units(std::string_view text);

// Lines as one insertion string lists them: whole lines in order, CR LF
// between them, as many as the string holds; the count of the lines after.
struct LineList {
  std::string text;
  std::size_t left_out = 0;
};
LineList ListLines(const std::vector<std::string>& lines);

// The window's view as the run writes to it, passed on unchanged, with what the
// run's event tells kept beside it: the listed lines of the run log (gone with
// it when it is cleared), the entries copied, up to date and deleted, and the
// reference entries listed. A "Deleting " line is listed only when CountDeletion()
// follows it: an entry that could not be deleted is no deleted entry (its
// "Cannot delete" line is a problem line).
class RunRecord final : public View {
 public:
  explicit RunRecord(View& view) : view_(view) {}

  void SetStatus(int line, const std::string& text) override { view_.SetStatus(line, text); }
  std::string Status(int line) const override { return view_.Status(line); }
  void AppendLog(const std::string& line) override;
  void ClearLog() override;
  void SetAutoClose(bool enabled) override { view_.SetAutoClose(enabled); }

  void CountCopy() { ++copied_; }
  // A reference entry whose user copy was up to date, not copied.
  void CountUpToDate() { ++up_to_date_; }
  // Counts a deletion and lists the "Deleting " line written last.
  void CountDeletion();
  // Counts an entry of the reference listing, and whether it is a file of
  // the folder as a user sees it (CountsAsFile).
  void CountReferenceEntry(const FindEntry& entry);
  // The reference folder was listed to its end: with no file counted, it is
  // an empty folder, or one as good as empty.
  void ReferenceListed() { reference_listed_ = true; }
  // Appends the line of a prune that PinwellMaxDeletions held back: a
  // problem line, which the event lists first, under an id of its own.
  void HeldBack(const std::string& line);
  // The quarantine folder the run made, for its event.
  void SetQuarantineFolder(const std::string& folder) { quarantine_folder_ = folder; }

  // The run's event: information when the run log holds no problem line and
  // the reference folder listed a file; warning with the problem lines
  // otherwise, the empty reference's own when it was listed and gave none
  // (an empty reference prunes everything), the held-back prune's own when
  // the limit held it back; under the pilot, the pilot's events, which also
  // list what the prune would have deleted.
  // Every run event ends with the run's tail, six strings after those that
  // the fleet's queries already know by their place: the "Deleting " lines
  // of the entries deleted, how many more there were, the number of entries
  // the reference folder's listing gave ("." and ".." not counted; 0 also
  // when the run did not get to list it), the run's quarantine folder as
  // formed, where the entries it deleted were moved (PinwellQuarantineDays),
  // or "" when it made none, the release of the program that ran (kRelease),
  // so that a collection tells which machines run which build, and, last,
  // the number of reference entries whose user copy was up to date and was
  // left as it was (PinwellSkipUnchanged), which are not among the entries
  // copied.
  Event RunEvent(const std::string& user_name, const std::string& reference_folder,
                 const std::string& user_folder, bool pilot = false) const;

 private:
  View& view_;
  std::array<std::vector<std::string>, static_cast<std::size_t>(Listed::kCount)> listed_;
  // The problem lines and the "Would delete" lines together, in their order:
  // outside the pilot, a prune held back by its limit names what it would
  // have deleted, and the event lists those among the problems.
  std::vector<std::string> problems_and_held_;
  // The line of a prune held back by its limit, if any.
  std::string held_back_;
  // The latest "Deleting " line, until a deletion is counted for it.
  std::string pending_deletion_;
  int copied_ = 0;
  int up_to_date_ = 0;
  int deleted_ = 0;
  int reference_entries_ = 0;
  int reference_files_ = 0;
  bool reference_listed_ = false;
  std::string quarantine_folder_;
};

// The event of an error box, carrying the box's text (UTF-8) and the release.
Event ErrorBoxEvent(const std::string& box_text);

// Writes the event to the Application log. Nothing that happens there reaches
// the run: a refused or failed report is dropped.
void Report(Platform& platform, const Event& event);

}  // namespace pinwell
