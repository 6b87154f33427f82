#include "RunEvent.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "FileRules.h"
#include "Unicode.h"

namespace pinwell {
namespace {

// How each listed kind of line begins.
struct ListedPrefix {
  std::string_view prefix;
  Listed kind;
};
constexpr ListedPrefix kListedPrefixes[] = {
    {"Problem while ", Listed::kProblem},    {"Problem with ", Listed::kProblem},
    {"Cannot delete ", Listed::kProblem},    {"No folder ", Listed::kProblem},
    {"Problem: ", Listed::kProblem},         {"Reference folder ", Listed::kProblem},
    {"Would delete ", Listed::kWouldDelete}, {"Deleting ", Listed::kDeleted},
};

constexpr std::size_t Index(Listed kind) { return static_cast<std::size_t>(kind); }

constexpr char kLineBreak[] = "\r\n";
constexpr std::size_t kLineBreakUnits = 2;

// A list as two insertion strings: its text, then the count of the lines left out.
void Append(const LineList& list, std::vector<std::string>* strings) {
  strings->push_back(list.text);
  strings->push_back(std::to_string(list.left_out));
}

}  // namespace

std::optional<Listed> ListedKind(std::string_view line) {
  for (const ListedPrefix& listed : kListedPrefixes) {
    // substr stops at the end of the line, so a line shorter than the prefix just compares
    // unequal.
    if (line.substr(0, listed.prefix.size()) == listed.prefix) return listed.kind;
  }
  return std::nullopt;
}

std::size_t Utf16Units(std::string_view text) {
  const auto utf16 = ToUtf16(text);
  return utf16 ? utf16->size() : text.size();
}

std::string Limited(std::string_view text) {
  if (Utf16Units(text) <= kMaxInsertionUnits) return std::string(text);
  // The mark takes 9 units, which leaves 31830 for the text itself.
  const std::size_t room = kMaxInsertionUnits - Utf16Units(kCutMark);
  // Whole characters only: a UTF-8 lead byte and its continuation bytes, one
  // unit each, two for those of four bytes; a byte that is not UTF-8 one.
  std::size_t units = 0;
  std::size_t end = 0;
  while (end < text.size()) {
    const auto lead = static_cast<unsigned char>(text[end]);
    std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text is taken byte by byte, so end never passes
    // text.size().
    if (end + length > text.size()) length = 1;
    const std::size_t added = length == 4 ? 2 : 1;
    if (units + added > room) break;
    units += added;
    end += length;
  }
  return std::string(text.substr(0, end)) + kCutMark;
}

LineList ListLines(const std::vector<std::string>& lines) {
  LineList list;
  std::size_t units = 0;
  std::size_t listed = 0;
  for (; listed < lines.size(); ++listed) {
    const std::size_t added = (listed == 0 ? 0 : kLineBreakUnits) + Utf16Units(lines[listed]);
    // Stops at the first line that does not fit, even if a later one would. Two lines of 20000
    // units need 40002 with the break, so the second is left out and left_out is 1. A first line
    // that is too long leaves the text empty and counts every line.
    if (units + added > kMaxInsertionUnits) break;
    if (listed != 0) list.text += kLineBreak;
    list.text += lines[listed];
    units += added;
  }
  list.left_out = lines.size() - listed;
  return list;
}

void RunRecord::AppendLog(const std::string& line) {
  view_.AppendLog(line);
  const auto kind = ListedKind(line);
  if (!kind) return;
  if (*kind == Listed::kDeleted) {
    pending_deletion_ = line;
    return;
  }
  listed_[Index(*kind)].push_back(line);
  problems_and_held_.push_back(line);
}

void RunRecord::ClearLog() {
  view_.ClearLog();
  for (auto& lines : listed_) lines.clear();
  problems_and_held_.clear();
  held_back_.clear();
  pending_deletion_.clear();
}

void RunRecord::HeldBack(const std::string& line) {
  AppendLog(line);
  held_back_ = line;
}

void RunRecord::CountReferenceEntry(const FindEntry& entry) {
  ++reference_entries_;
  if (CountsAsFile(entry)) ++reference_files_;
}

void RunRecord::CountDeletion() {
  ++deleted_;
  if (pending_deletion_.empty()) return;
  listed_[Index(Listed::kDeleted)].push_back(std::move(pending_deletion_));
  // A moved-from string has no guaranteed content; emptying it keeps a second count from listing
  // the line again.
  pending_deletion_.clear();
}

Event RunRecord::RunEvent(const std::string& user_name, const std::string& reference_folder,
                          const std::string& user_folder, bool pilot) const {
  Event event{EventType::kInformation,
              pilot ? kEventCleanPilotRun : kEventCleanRun,
              {Limited(user_name), Limited(reference_folder), Limited(user_folder),
               std::to_string(copied_), std::to_string(deleted_)}};
  std::vector<std::string> problems = pilot ? listed_[Index(Listed::kProblem)] : problems_and_held_;
  // The limit's line first: a long plan before it would cut it off.
  if (const auto held = std::find(problems.begin(), problems.end(), held_back_);
      !held_back_.empty() && held != problems.end()) {
    std::rotate(problems.begin(), held, held + 1);
  }
  // An empty reference folder prunes every user entry: always worth a look,
  // under an id of its own; so does one that holds no file but folders and
  // those Windows keeps for the folder.
  if (!problems.empty() || reference_files_ == 0) {
    event.type = EventType::kWarning;
    if (reference_listed_ && reference_files_ == 0) {
      event.id = pilot ? kEventEmptyReferencePilotRun : kEventEmptyReferenceRun;
    } else if (!held_back_.empty()) {
      event.id = pilot ? kEventPruneHeldBackPilotRun : kEventPruneHeldBackRun;
    } else {
      event.id = pilot ? kEventPilotRunWithProblems : kEventRunWithProblems;
    }
    Append(ListLines(problems), &event.strings);
  }
  if (pilot) Append(ListLines(listed_[Index(Listed::kWouldDelete)]), &event.strings);
  Append(ListLines(listed_[Index(Listed::kDeleted)]), &event.strings);
  event.strings.push_back(std::to_string(reference_entries_));
  event.strings.push_back(Limited(quarantine_folder_));
  event.strings.push_back(kRelease);
  event.strings.push_back(std::to_string(up_to_date_));
  return event;
}

Event ErrorBoxEvent(const std::string& box_text) {
  return {EventType::kError, kEventErrorBox, {Limited(box_text), kRelease}};
}

void Report(Platform& platform, const Event& event) {
  try {
    platform.WriteEvent(event.type, event.id, event.strings);
  } catch (const std::exception&) {
    // No memory left to pass the strings on: the run goes on without its event.
  }
}

}  // namespace pinwell
