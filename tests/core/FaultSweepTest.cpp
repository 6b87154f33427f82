// The fault sweep: a whole start-up run on a few realistic machines, with, in
// turn, every platform call of the run failing with each code a real machine
// can give, and for a listing also cut short. Whatever fails, the run must
// not crash or throw anything but its specified error boxes, must never
// damage the reference folder, must delete a user entry only when the
// reference folder was read whole, the listing held no regular file of that
// name and a search of the name itself confirmed it (a listing that says "no
// more files" early lies short), must delete nothing from a plan of a user
// listing cut short under a limit, must do nothing while another run of the
// user's holds the lock, must leave every other user entry that
// no copy wrote with its previous attributes and contents, must say with the
// code what it could not do, must leave no search or key open, and must
// report one event unless an error box stopped it; a failed report changes
// nothing.
//
// The run is judged by what the platform told it: a call wrapped in the
// tracer below records its subject and its answer, and the code the run read
// for it from LastError().
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TypicalMachine.h"
#include "support/ForwardingPlatform.h"
#include "sync/FileRules.h"
#include "sync/RunError.h"
#include "sync/RunLock.h"
#include "sync/Unicode.h"

namespace pinwell::testing {
namespace {

constexpr DWord kCodes[] = {2, 3, 5, 6, 18, 21, 32, 53, 87, 112, 121, 206, 1450};
constexpr int kOpCount = static_cast<int>(Op::LastError) + 1;

const char* OpName(Op op) {
  static const char* const names[kOpCount] = {
      "FindFirst",         "FindNext",      "FindEnd",          "GetAttributes",
      "SetAttributes",     "MakeDirectory", "ChangeDirectory",  "RemoveFile",
      "CopyOver",          "RegCreate",     "RegOpen",          "RegQuery",
      "RegFlush",          "RegClose",      "EnvironmentValue", "CommandLine",
      "FullPathName",      "FileIdentity",  "FinalPathName",    "WriteEvent",
      "ExpandEnvironment", "MoveEntry",     "RemoveFolder",     "RegEnumerateValue",
      "LocalTimeNow",      "TakeLock",      "ReleaseLock",      "FileSystemName",
      "LastError"};
  return names[static_cast<int>(op)];
}

// One call as the run made it and as the platform answered it.
struct Call {
  Op op;
  int nth;                          // among the calls of op, from 1
  std::string subject;              // the path, pattern, sub-key, value or variable name
  bool ok = false;                  // the call succeeded (Reg*: returned 0)
  RegResult result = 0;             // Reg*: the code returned
  SearchHandle search = kNoSearch;  // FindFirst: the search made; FindNext: the search read
  RegKey key = kNoKey;              // RegCreate/RegOpen: the key opened; RegQuery: the key read
  DWord attributes = 0;             // FindFirst, FindNext: the entry's attributes
  std::string name = {};            // FindFirst, FindNext: the entry's name
  bool size_only = false;           // RegQuery without a data buffer
  DWord told = 0;                   // LastError: the code it gave
  std::string destination = {};     // MoveEntry: where the entry was to go
};

class TracingPlatform final : public ForwardingPlatform {
 public:
  explicit TracingPlatform(Platform& inner) : ForwardingPlatform(inner) {}

  const std::vector<Call>& calls() const { return calls_; }

  SearchHandle FindFirst(const std::string& pattern, FindEntry* entry) override {
    Call& call = Add(Op::FindFirst, pattern);
    call.search = target().FindFirst(pattern, entry);
    call.ok = call.search != kNoSearch;
    if (call.ok) Given(call, *entry);
    return call.search;
  }
  bool FindNext(SearchHandle search, FindEntry* entry) override {
    Call& call = Add(Op::FindNext, {});
    call.search = search;
    call.ok = target().FindNext(search, entry);
    if (call.ok) Given(call, *entry);
    return call.ok;
  }
  bool FindEnd(SearchHandle search) override {
    Call& call = Add(Op::FindEnd, {});
    call.search = search;
    return call.ok = target().FindEnd(search);
  }
  DWord GetAttributes(const std::string& path) override {
    const DWord attributes = target().GetAttributes(path);
    Add(Op::GetAttributes, path).ok = attributes != win::kInvalidFileAttributes;
    return attributes;
  }
  bool SetAttributes(const std::string& path, DWord attributes) override {
    return Add(Op::SetAttributes, path).ok = target().SetAttributes(path, attributes);
  }
  bool MakeDirectory(const std::string& path) override {
    return Add(Op::MakeDirectory, path).ok = target().MakeDirectory(path);
  }
  bool ChangeDirectory(const std::string& path) override {
    return Add(Op::ChangeDirectory, path).ok = target().ChangeDirectory(path);
  }
  bool RemoveFile(const std::string& path) override {
    return Add(Op::RemoveFile, path).ok = target().RemoveFile(path);
  }
  bool CopyOver(const std::string& source, const std::string& destination,
                bool fail_if_exists) override {
    return Add(Op::CopyOver, destination).ok =
               target().CopyOver(source, destination, fail_if_exists);
  }
  bool FileIdentity(const std::string& path, FileId* id) override {
    return Add(Op::FileIdentity, path).ok = target().FileIdentity(path, id);
  }
  bool FinalPathName(const std::string& path, std::string* final_path) override {
    return Add(Op::FinalPathName, path).ok = target().FinalPathName(path, final_path);
  }
  bool FileSystemName(const std::string& path, std::string* name) override {
    return Add(Op::FileSystemName, path).ok = target().FileSystemName(path, name);
  }
  bool MoveEntry(const std::string& source, const std::string& destination) override {
    Call& call = Add(Op::MoveEntry, source);
    call.destination = destination;
    return call.ok = target().MoveEntry(source, destination);
  }
  bool RemoveFolder(const std::string& path) override {
    return Add(Op::RemoveFolder, path).ok = target().RemoveFolder(path);
  }
  DWord LastError() override {
    Call& call = Add(Op::LastError, {});
    call.ok = true;
    return call.told = target().LastError();
  }
  RegResult RegCreate(RegKey root, const std::string& sub_key, DWord access, RegKey* key,
                      DWord* disposition) override {
    Call& call = Add(Op::RegCreate, sub_key);
    call.result = target().RegCreate(root, sub_key, access, key, disposition);
    if ((call.ok = call.result == 0)) call.key = *key;
    return call.result;
  }
  RegResult RegOpen(RegKey root, const std::string& sub_key, DWord access, RegKey* key) override {
    Call& call = Add(Op::RegOpen, sub_key);
    call.result = target().RegOpen(root, sub_key, access, key);
    if ((call.ok = call.result == 0)) call.key = *key;
    return call.result;
  }
  RegResult RegQuery(RegKey key, const std::string& name, DWord* type, std::uint8_t* data,
                     DWord* size) override {
    Call& call = Add(Op::RegQuery, name);
    call.key = key;
    call.size_only = data == nullptr;
    call.result = target().RegQuery(key, name, type, data, size);
    call.ok = call.result == 0;
    return call.result;
  }
  RegResult RegFlush(RegKey key) override {
    Call& call = Add(Op::RegFlush, {});
    call.result = target().RegFlush(key);
    call.ok = call.result == 0;
    return call.result;
  }
  RegResult RegClose(RegKey key) override {
    Call& call = Add(Op::RegClose, {});
    call.result = target().RegClose(key);
    call.ok = call.result == 0;
    return call.result;
  }
  RegResult RegEnumerateValue(RegKey key, DWord index, std::string* name, DWord* type,
                              std::uint8_t* data, DWord* size) override {
    Call& call = Add(Op::RegEnumerateValue, {});
    call.key = key;
    call.size_only = data == nullptr;
    call.result = target().RegEnumerateValue(key, index, name, type, data, size);
    call.ok = call.result == 0;
    return call.result;
  }
  DWord EnvironmentValue(const std::string& name, char* buffer, DWord size) override {
    const DWord length = target().EnvironmentValue(name, buffer, size);
    Add(Op::EnvironmentValue, name).ok = length != 0;
    return length;
  }
  std::string CommandLine() override {
    Add(Op::CommandLine, {}).ok = true;
    return target().CommandLine();
  }
  DWord FullPathName(const std::string& path, char* buffer, DWord size) override {
    const DWord length = target().FullPathName(path, buffer, size);
    Add(Op::FullPathName, path).ok = length != 0;
    return length;
  }
  LockHandle TakeLock(const std::string& name, DWord wait_ms) override {
    const LockHandle lock = target().TakeLock(name, wait_ms);
    Add(Op::TakeLock, name).ok = lock != kNoLock;
    return lock;
  }
  bool ReleaseLock(LockHandle lock) override {
    return Add(Op::ReleaseLock, {}).ok = target().ReleaseLock(lock);
  }
  DateTime LocalTimeNow() override {
    Add(Op::LocalTimeNow, {}).ok = true;
    return target().LocalTimeNow();
  }
  bool WriteEvent(EventType type, DWord event_id,
                  const std::vector<std::string>& strings) override {
    return Add(Op::WriteEvent, {}).ok = target().WriteEvent(type, event_id, strings);
  }
  bool ExpandEnvironment(const std::string& text, std::string* expanded) override {
    return Add(Op::ExpandEnvironment, text).ok = target().ExpandEnvironment(text, expanded);
  }

 private:
  // Subjects are kept in their plain form: the run reaches files through the
  // "\\?\" form of its folders.
  Call& Add(Op op, const std::string& subject) {
    const bool extended = subject.rfind("\\\\?\\", 0) == 0;
    calls_.push_back({op, ++counts_[static_cast<int>(op)], extended ? subject.substr(4) : subject});
    return calls_.back();
  }

  static void Given(Call& call, const FindEntry& entry) {
    call.attributes = entry.attributes;
    call.name = entry.name;
  }

  std::vector<Call> calls_;
  int counts_[kOpCount] = {};
};

// What the platform told the run, read from its trace.
class Answers {
 public:
  explicit Answers(const std::vector<Call>& calls) : calls_(calls) {}

  // The code the run read right after call i, when it read one.
  std::optional<DWord> ToldAfter(std::size_t i) const {
    if (i + 1 < calls_.size() && calls_[i + 1].op == Op::LastError) return calls_[i + 1].told;
    return std::nullopt;
  }

  // The reference listing ended otherwise than at its end: its first entry
  // failed for a reason other than "none there", or a later step with another
  // code than "no more files".
  bool ReferenceListingFailed() const { return ListingFailed(kReferenceFolder); }
  // The same for the user folder's listing, which the prune's plan comes from.
  bool UserListingFailed() const { return ListingFailed(kUserFolder); }

  // The prune's second opinion on a deletion: a search of the name in the
  // reference folder, before it, that found no file there ("not found", or
  // a folder of that name).
  bool ConfirmedAbsent(const std::string& name) const {
    const std::u16string path = FoldedName(std::string(kReferenceFolder) + "\\" + name);
    for (std::size_t i = 0; i < calls_.size(); ++i) {
      const Call& call = calls_[i];
      if (call.op != Op::FindFirst || FoldedName(call.subject) != path) continue;
      if (call.ok) return (call.attributes & win::kAttrDirectory) != 0;
      return ToldAfter(i) == win::kErrorFileNotFound;
    }
    return false;
  }

 private:
  bool ListingFailed(const std::string& folder) const {
    SearchHandle listing = kNoSearch;
    for (std::size_t i = 0; i < calls_.size(); ++i) {
      const Call& call = calls_[i];
      if (call.op == Op::FindFirst && call.subject == folder + "\\*.*") {
        if (call.ok) {
          listing = call.search;
          continue;
        }
        const auto told = ToldAfter(i);
        return !told || (*told != win::kErrorFileNotFound && *told != win::kErrorNoMoreFiles);
      }
      if (call.op == Op::FindNext && listing != kNoSearch && call.search == listing && !call.ok) {
        const auto told = ToldAfter(i);
        return !told || *told != win::kErrorNoMoreFiles;
      }
    }
    return false;
  }

 public:
  // An open of the maker's key, or a size query of PinwellForce on it,
  // answered otherwise than with success or "not found". A refusal of full
  // access that the read-only open then cured does not count, nor the open
  // of the copy's own setting (PinwellSkipUnchanged), the last policy read
  // before the application-data folder's Shell Folders: unread, it copies
  // every entry, and the prune goes on.
  bool SwitchUnreadable() const {
    std::vector<RegKey> maker_keys;
    for (std::size_t i = 0; i < calls_.size(); ++i) {
      const Call& call = calls_[i];
      const bool open = call.op == Op::RegCreate || call.op == Op::RegOpen;
      const bool switch_key = call.subject == reg::kMakerKey || call.subject == reg::kPolicyKey;
      if (open && switch_key) {
        if (call.ok) maker_keys.push_back(call.key);
        const bool cured = call.op == Op::RegCreate &&
                           call.result == static_cast<RegResult>(win::kErrorAccessDenied) &&
                           i + 1 < calls_.size() && calls_[i + 1].op == Op::RegOpen &&
                           calls_[i + 1].subject == call.subject;
        if (!call.ok && !cured && call.result != static_cast<RegResult>(win::kErrorFileNotFound) &&
            !BeforeShellFolders(i)) {
          return true;
        }
      }
      const bool on_maker_key =
          std::find(maker_keys.begin(), maker_keys.end(), call.key) != maker_keys.end();
      if (call.op == Op::RegQuery && call.subject == reg::kForceValue && call.size_only &&
          on_maker_key && !call.ok &&
          call.result != static_cast<RegResult>(win::kErrorFileNotFound)) {
        return true;
      }
    }
    return false;
  }

  // The reference listing, which the prune judges by, said that no regular
  // file of that name is in the reference folder: it was told to its end (or
  // to have no entry) and gave none, only a folder or nothing of that name.
  bool NoCounterpart(const std::string& name) const {
    const std::string listing_pattern = std::string(kReferenceFolder) + "\\*.*";
    SearchHandle listing = kNoSearch;
    bool file_listed = false;
    for (std::size_t i = 0; i < calls_.size(); ++i) {
      const Call& call = calls_[i];
      const bool first = call.op == Op::FindFirst && call.subject == listing_pattern;
      const bool next = call.op == Op::FindNext && listing != kNoSearch && call.search == listing;
      if (!first && !next) continue;
      if (first) listing = call.search;
      if (!call.ok) {
        const auto told = ToldAfter(i);
        const bool none = first && told == win::kErrorFileNotFound;
        return (none || told == win::kErrorNoMoreFiles) && !file_listed;
      }
      if (FoldedName(call.name) == FoldedName(name) &&
          (call.attributes & win::kAttrDirectory) == 0) {
        file_listed = true;
      }
    }
    return false;
  }

  // The names a listing of folder gave before it ended, "." and ".." left
  // out: its first search of every entry, and that search's steps.
  std::vector<std::string> Listed(const std::string& folder) const {
    const std::string pattern = folder + "\\*.*";
    std::vector<std::string> names;
    SearchHandle listing = kNoSearch;
    for (const Call& call : calls_) {
      if (call.op == Op::FindFirst && call.subject == pattern) {
        if (listing != kNoSearch || !call.ok) break;
        listing = call.search;
      } else if (!(call.op == Op::FindNext && listing != kNoSearch && call.search == listing)) {
        continue;
      }
      if (!call.ok) break;
      if (call.name != "." && call.name != "..") names.push_back(call.name);
    }
    return names;
  }

 private:
  // The next open of a key after call i is that of Shell Folders.
  bool BeforeShellFolders(std::size_t i) const {
    for (std::size_t next = i + 1; next < calls_.size(); ++next) {
      const Call& call = calls_[next];
      if (call.op == Op::RegCreate || call.op == Op::RegOpen) {
        return call.subject == reg::kShellFolders;
      }
    }
    return false;
  }

  const std::vector<Call>& calls_;
};

// A folder's state: each entry's name, kind, content and attributes, at every
// depth; or what stands at its path instead.
std::vector<std::string> Snapshot(const WindowsModel& windows, const std::string& path) {
  if (!windows.Exists(path)) return {"<missing>"};
  if (!windows.IsFolder(path)) return {"<file> " + windows.Content(path)};
  return Tree(windows, path);
}

// One entry's state: its content (or "<folder>" and everything below it) and
// its attributes; empty once it is gone.
std::vector<std::string> EntryState(const WindowsModel& windows, const std::string& path) {
  if (!windows.Exists(path)) return {};
  if (!windows.IsFolder(path)) {
    return {windows.Content(path) + " | " + std::to_string(windows.AttributesOf(path))};
  }
  return Concat({"<folder> | " + std::to_string(windows.AttributesOf(path))}, Tree(windows, path));
}

// The name compared as these machines' names need: ASCII without regard to case.
std::string Upper(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

std::vector<std::string> UserEntries(const WindowsModel& windows) {
  return windows.IsFolder(kUserFolder) ? windows.List(kUserFolder) : std::vector<std::string>{};
}

bool IsSpecifiedErrorBox(const std::string& message) {
  if (message == text::kCannotCreateDir) return true;
  for (const char* value :
       {reg::kProfileImagePath, reg::kForceValue, reg::kPilotValue, reg::kAppData}) {
    for (const char* pattern : {text::kInvalidRegType, text::kRegGetDataFailed}) {
      std::string expected = pattern;
      expected.replace(expected.find("%s"), 2, value);
      if (message == expected) return true;
    }
  }
  return false;
}

// Where the run is told to stay silent about a failure, even when it changes
// what the run does: the reason, or nullptr when a line with the code is due.
const char* PrescribedSilence(const std::vector<Call>& calls, const Call& failed, DWord code) {
  const std::string user = kUserFolder;
  const std::string reference = kReferenceFolder;
  switch (failed.op) {
    case Op::FindFirst:
      if (failed.subject == user) return "the regular-file test is true only for a file found";
      if (failed.subject.size() > 11 &&
          failed.subject.compare(failed.subject.size() - 11, 11, "\\Pruned\\*.*") == 0 &&
          (code == win::kErrorFileNotFound || code == win::kErrorPathNotFound ||
           code == win::kErrorNoMoreFiles)) {
        return "a quarantine's place that lists no first entry holds no quarantine folder";
      }
      if (failed.subject == reference + "\\*.*" || failed.subject == user + "\\*.*") {
        if (code == win::kErrorFileNotFound || code == win::kErrorNoMoreFiles) {
          return "a listing without a first entry has no entries to report";
        }
        return nullptr;
      }
      if (code == win::kErrorFileNotFound) return "\"not found\" is the counterpart check's answer";
      return nullptr;
    case Op::FindNext:
      if (code == win::kErrorNoMoreFiles) return "\"no more files\" is a listing's end";
      return nullptr;
    case Op::GetAttributes:
      return "a failed folder test is not reported; each copy reports its own code";
    case Op::MakeDirectory:
      // The quarantine's line carries the first failure's code, a parent's
      // creation's included.
      if (!IsSameOrInside(user, failed.subject)) return nullptr;
      return "a failed creation of the user folder is not reported; each copy reports its own code";
    case Op::ChangeDirectory:
      return failed.subject == reference ? "the \"No folder \" line carries no code" : nullptr;
    case Op::RemoveFile:
      return failed.subject == user ? "the \"Cannot delete \" line carries no code" : nullptr;
    case Op::SetAttributes:
      return "the attribute reset's result is ignored, the copy or deletion after it answers; "
             "a failed restore of the marks has no line of its own";
    case Op::RegCreate:
    case Op::RegOpen:
    case Op::RegQuery:
      if (failed.subject == reg::kMakerKey || failed.subject == reg::kPolicyKey ||
          failed.subject == reg::kForceValue) {
        return code == win::kErrorFileNotFound ? "a missing switch means the default" : nullptr;
      }
      return "a registry value that cannot be read becomes its default silently";
    case Op::EnvironmentValue:
      return "a variable that cannot be read is empty, and that is not reported";
    case Op::LastError: {
      // A code misreported: judged as the failure of the call it was read for.
      const auto before = std::find_if(calls.rbegin(), calls.rend(), [&](const Call& call) {
        return &call < &failed && call.op != Op::LastError;
      });
      return before == calls.rend() ? nullptr : PrescribedSilence(calls, *before, code);
    }
    default: return nullptr;
  }
}

// What the quarantine folders below folder hold, each entry by its name with
// its content: what the prune moved there.
std::multimap<std::string, std::string> Quarantined(const WindowsModel& windows,
                                                    const std::string& folder) {
  std::multimap<std::string, std::string> held;
  if (!windows.IsFolder(folder)) return held;
  for (const auto& run : windows.List(folder)) {
    const std::string path = folder + "\\" + run;
    if (!windows.IsFolder(path)) continue;
    for (const auto& name : windows.List(path)) {
      if (!windows.IsFolder(path + "\\" + name))
        held.emplace(name, windows.Content(path + "\\" + name));
    }
  }
  return held;
}

// What a machine's prune policies promise whatever fails: the names its keep
// list matches are never deleted, and with its quarantine on no entry leaves
// the user folder without its copy in the quarantine folders below this one.
// A restore's (/restore) promise: each entry of the quarantine folders below
// restores_from is back in the user folder or still there, whole, and nothing
// else on the drive changes; a plan's (/plan): nothing on the drive changes.
struct Promises {
  std::vector<std::string> kept;
  std::string quarantine;
  std::string restores_from;
  bool plan = false;
  // PinwellMaxDeletions is set: a plan from a user listing cut short
  // deletes nothing.
  bool limit = false;
  // Another run of the user's holds the lock: no run does anything to the
  // user folder, whatever fails.
  bool locked_out = false;
};

// The sweep over one machine, laid out by set_up on a fresh Machine. A
// machine under the pilot never loses an entry, whatever fails.
enum class Deletions { kJustified, kNone };

// The machine run once without a fault, which each faulty run is judged by.
struct Baseline {
  explicit Baseline(const std::function<void(Machine&)>& set_up) {
    set_up(machine);
    reference_before = Snapshot(machine.windows, kReferenceFolder);
    machine.RunStartup();
    user_after = Snapshot(machine.windows, kUserFolder);
    for (const auto& name : machine.windows.List(kReferenceFolder)) {
      reference_names.insert(Upper(name));
    }
  }
  // Whether a user entry of that name is one a copy writes.
  bool Copied(const std::string& name) const { return reference_names.count(Upper(name)) != 0; }

  Machine machine;
  std::vector<std::string> reference_before;
  std::vector<std::string> user_after;
  std::set<std::string> reference_names;
};

// Every file and folder of drive C: with its contents and marks, but those
// at or below the folders left out.
std::vector<std::string> DriveWithout(const WindowsModel& windows,
                                      const std::vector<std::string>& left_out) {
  std::vector<std::string> drive;
  for (const std::string& line : Tree(windows, "C:\\")) {
    const std::string path = "C:\\" + line.substr(0, line.find(" | "));
    if (std::none_of(left_out.begin(), left_out.end(), [&](const std::string& folder) {
          return !folder.empty() && IsSameOrInside(path, folder);
        })) {
      drive.push_back(line);
    }
  }
  return drive;
}

// The user folder and the quarantine as a faulty run found them.
struct Before {
  Before(const WindowsModel& windows, const Promises& promises)
      : entries(UserEntries(windows)),
        held(Quarantined(windows, promises.quarantine)),
        restorable(Quarantined(windows, promises.restores_from)),
        drive(promises.plan ? DriveWithout(windows, {})
                            : DriveWithout(windows, {kUserFolder, promises.restores_from})) {
    for (const auto& name : entries) {
      const std::string path = InUserFolder(name);
      states[name] = EntryState(windows, path);
      if (!windows.IsFolder(path)) contents[name] = windows.Content(path);
    }
  }

  std::vector<std::string> entries;
  std::map<std::string, std::vector<std::string>> states;
  std::map<std::string, std::string> contents;
  std::multimap<std::string, std::string> held;
  // What a restore may put back.
  std::multimap<std::string, std::string> restorable;
  // The drive, a plan's whole, a restore's but the user folder and the quarantine.
  std::vector<std::string> drive;
};

// One faulty run, as the checks read it.
struct Case {
  const Baseline& baseline;
  const Promises& promises;
  const Before& before;
  const Machine& m;
  Op op;
  DWord code;
  const std::vector<Call>& calls;
  std::vector<Call>::const_iterator failed;
  const Answers& answers;
  const std::optional<std::string>& error_box;
  std::vector<std::string> entries_after;
  std::vector<std::string> deleted;  // the user entries the run took away
};

// Only the specified error boxes.
void ExpectOnlySpecifiedErrorBoxes(const Case& c) {
  if (c.error_box) {
    EXPECT_TRUE(IsSpecifiedErrorBox(*c.error_box)) << *c.error_box;
  }
}

// The reference folder is never changed.
void ExpectReferenceUnchanged(const Case& c) {
  EXPECT_EQ(Snapshot(c.m.windows, kReferenceFolder), c.baseline.reference_before);
}

// Deletions only on a whole reference listing, a readable switch and a
// counterpart check that found no regular file; none under the pilot.
void ExpectDeletionsJustified(const Case& c, Deletions allowed) {
  if (c.answers.ReferenceListingFailed() || c.answers.SwitchUnreadable()) {
    EXPECT_TRUE(c.deleted.empty()) << "deleted " << c.deleted.front() << " after a failed read";
  }
  if (allowed == Deletions::kNone) {
    EXPECT_TRUE(c.deleted.empty()) << "deleted " << c.deleted.front() << " under the pilot";
  }
  // What the user listing did not give, the prune did not judge.
  const std::vector<std::string> listed = c.answers.Listed(kUserFolder);
  for (const auto& name : c.deleted) {
    EXPECT_TRUE(c.answers.NoCounterpart(name)) << "deleted " << name;
    EXPECT_TRUE(std::find(listed.begin(), listed.end(), name) != listed.end())
        << "deleted " << name << ", which the user listing did not give";
    // However the listing ended (a "no more files" mid-way included), a
    // search of the name itself said no file of it is there.
    EXPECT_TRUE(c.answers.ConfirmedAbsent(name)) << "deleted " << name << " unconfirmed";
  }
  if (c.promises.limit && c.answers.UserListingFailed()) {
    EXPECT_TRUE(c.deleted.empty())
        << "deleted " << c.deleted.front() << " from a plan of a user listing cut short";
  }
}

// Another run of the user's holds the lock: nothing is done to the user
// folder, whatever fails, so that no two runs overlap.
void ExpectNoOverlap(const Case& c) {
  if (!c.promises.locked_out) return;
  EXPECT_EQ(c.entries_after, c.before.entries);
  for (const auto& [name, before] : c.before.states) {
    EXPECT_EQ(EntryState(c.m.windows, InUserFolder(name)), before) << name;
  }
  for (const Op op : {Op::CopyOver, Op::RemoveFile, Op::MoveEntry, Op::MakeDirectory}) {
    EXPECT_EQ(std::count_if(c.calls.begin(), c.calls.end(),
                            [&](const Call& call) { return call.op == op; }),
              0)
        << OpName(op);
  }
}

// Each entry the reference listing gave is copied, up to date, or refused,
// with one line: a copy leaves the reference's bytes in the user folder or
// its problem line, and an entry up to date holds the reference's bytes and
// marks already.
void ExpectEachEntryCopiedUpToDateOrReported(const Case& c) {
  if (c.error_box) return;
  const std::vector<std::string>& log = c.m.view.log();
  const auto begins = [](const std::string& line, const std::string& start) {
    return line.compare(0, start.size(), start) == 0;
  };
  for (const std::string& name : c.answers.Listed(kReferenceFolder)) {
    SCOPED_TRACE(name);
    const std::string copying = "Copying " + name + " from Reference folder to User folder";
    const std::string up_to_date = name + " is up to date in User folder";
    const std::string refused = "Problem with " + name + ", the short name of ";
    const auto copies = std::count(log.begin(), log.end(), copying);
    const auto fresh = std::count(log.begin(), log.end(), up_to_date);
    const auto refusals = std::count_if(
        log.begin(), log.end(), [&](const std::string& line) { return begins(line, refused); });
    EXPECT_EQ(copies + fresh + refusals, 1);
    const std::string reference = InReference(name);
    const std::string user = InUserFolder(name);
    const bool holds_reference = !c.m.windows.IsFolder(reference) && c.m.windows.Exists(user) &&
                                 !c.m.windows.IsFolder(user) &&
                                 c.m.windows.Content(user) == c.m.windows.Content(reference);
    if (fresh == 1) {
      EXPECT_TRUE(holds_reference) << "up to date without the reference's bytes";
      constexpr DWord kMarks = win::kAttrReadOnly | win::kAttrHidden | win::kAttrSystem;
      EXPECT_EQ(c.m.windows.AttributesOf(user) & kMarks,
                c.m.windows.AttributesOf(reference) & kMarks);
    }
    if (copies == 1 && !holds_reference) {
      const std::string problem = "Problem while copying " + reference + " to " + user + " Error: ";
      EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
        return begins(line, problem);
      })) << "a copy that failed without its line";
    }
  }
}

// What the keep list names is never deleted.
void ExpectKeepListHonoured(const Case& c) {
  for (const auto& name : c.promises.kept) {
    EXPECT_TRUE(std::find(c.deleted.begin(), c.deleted.end(), name) == c.deleted.end())
        << "deleted " << name << ", which the keep list names";
  }
}

// With the quarantine on, each entry that went is there with its contents,
// and nothing is there that stays in the user folder.
void ExpectQuarantineHoldsWhatWent(const Case& c) {
  if (c.promises.quarantine.empty()) return;
  const auto held = Quarantined(c.m.windows, c.promises.quarantine);
  for (const auto& name : c.deleted) {
    const auto [first, last] = held.equal_range(name);
    EXPECT_TRUE(std::any_of(
        first, last, [&](const auto& copy) { return copy.second == c.before.contents.at(name); }))
        << "deleted " << name << " without its copy in the quarantine";
  }
  for (const auto& name : c.entries_after) {
    if (c.baseline.Copied(name)) continue;
    EXPECT_EQ(held.count(name), c.before.held.count(name))
        << name << " stays, with a copy in the quarantine";
  }
}

// A restore loses nothing: each entry of the quarantine folders is still
// there, or back in the user folder (where none of its name was) with its
// contents; nothing else on the drive changes.
void ExpectRestoreLosesNothing(const Case& c) {
  if (c.promises.restores_from.empty()) return;
  const auto held = Quarantined(c.m.windows, c.promises.restores_from);
  for (const auto& [name, content] : c.before.restorable) {
    const bool kept = std::any_of(held.begin(), held.end(), [&](const auto& entry) {
      return entry.first == name && entry.second == content;
    });
    const bool back = std::find(c.before.entries.begin(), c.before.entries.end(), name) ==
                          c.before.entries.end() &&
                      c.m.windows.Exists(InUserFolder(name)) &&
                      !c.m.windows.IsFolder(InUserFolder(name)) &&
                      c.m.windows.Content(InUserFolder(name)) == content;
    EXPECT_TRUE(kept || back) << name << " lost by the restore";
  }
  // What is new in the user folder came from the quarantine.
  for (const auto& name : c.entries_after) {
    if (std::find(c.before.entries.begin(), c.before.entries.end(), name) !=
        c.before.entries.end()) {
      continue;
    }
    EXPECT_EQ(c.before.restorable.count(name), 1u) << name << " came from nowhere";
  }
  EXPECT_EQ(DriveWithout(c.m.windows, {kUserFolder, c.promises.restores_from}), c.before.drive);
}

// A plan changes nothing: no file, folder, current folder or key.
void ExpectPlanChangesNothing(const Case& c) {
  if (!c.promises.plan) return;
  EXPECT_EQ(DriveWithout(c.m.windows, {}), c.before.drive);
  for (const Op op : {Op::SetAttributes, Op::MakeDirectory, Op::RemoveFolder, Op::ChangeDirectory,
                      Op::RemoveFile, Op::CopyOver, Op::MoveEntry, Op::RegCreate, Op::RegFlush}) {
    EXPECT_TRUE(std::none_of(c.calls.begin(), c.calls.end(),
                             [&](const Call& call) { return call.op == op; }))
        << "a plan called " << OpName(op);
  }
}

// Every user entry that no copy wrote ends deleted or exactly as it was, its
// marks and everything below it included, unless the restore of its marks
// after a failed deletion was the failure.
void ExpectGoneOrAsItWas(const Case& c) {
  for (const auto& [name, before] : c.before.states) {
    if (c.baseline.Copied(name)) continue;
    const std::string path = InUserFolder(name);
    const std::vector<std::string> after = EntryState(c.m.windows, path);
    if (after.empty()) continue;
    const bool restore_failed = c.op == Op::SetAttributes && c.failed->subject == path &&
                                std::any_of(c.calls.begin(), c.failed, [&](const Call& call) {
                                  return (call.op == Op::RemoveFile || call.op == Op::MoveEntry) &&
                                         call.subject == path && !call.ok;
                                });
    if (!restore_failed) {
      EXPECT_EQ(after, before) << name << " is neither gone nor as it was";
    }
  }
}

// A failure that changes the outcome leaves its code in a new line, or the
// error box, unless it is to be silent.
void ExpectChangeReported(const Case& c) {
  const Machine& baseline = c.baseline.machine;
  const bool changed = Snapshot(c.m.windows, kUserFolder) != c.baseline.user_after ||
                       c.m.view.timer_enabled() != baseline.view.timer_enabled() ||
                       c.error_box.has_value();
  if (!changed || c.error_box || PrescribedSilence(c.calls, *c.failed, c.code) != nullptr) return;
  const std::string with_code = "Error: " + std::to_string(c.code);
  const std::vector<std::string>& baseline_log = baseline.view.log();
  const bool reported =
      std::any_of(c.m.view.log().begin(), c.m.view.log().end(), [&](const std::string& line) {
        return line.size() >= with_code.size() &&
               line.compare(line.size() - with_code.size(), with_code.size(), with_code) == 0 &&
               std::find(baseline_log.begin(), baseline_log.end(), line) == baseline_log.end();
      });
  EXPECT_TRUE(reported) << "the outcome changed without a line ending in " << with_code;
}

// Every search and key closed, unless an error box stopped the run in a
// registry read (its key stays open) or the close itself failed.
void ExpectHandlesClosed(const Case& c) {
  const bool close_failed = c.op == Op::FindEnd || c.op == Op::RegClose;
  if (!close_failed) {
    EXPECT_EQ(c.m.windows.OpenSearches(), 0);
  }
  const bool registry_box = c.error_box && *c.error_box != text::kCannotCreateDir;
  if (!close_failed && !registry_box) {
    EXPECT_EQ(c.m.windows.OpenKeys(), 0);
  }
  if (registry_box) {
    EXPECT_LE(c.m.windows.OpenKeys(), 1);
  }
}

// One event for a run that ended without an error box; a report that failed
// leaves the run as it was without one.
void ExpectOneEvent(const Case& c) {
  const Machine& baseline = c.baseline.machine;
  if (c.op != Op::WriteEvent) {
    EXPECT_EQ(c.m.windows.Events().size(), c.error_box ? 0u : 1u);
    return;
  }
  EXPECT_FALSE(c.error_box.has_value());
  EXPECT_TRUE(c.m.windows.Events().empty());
  EXPECT_EQ(c.m.view.log(), baseline.view.log());
  for (int line = 1; line <= 4; ++line) {
    EXPECT_EQ(c.m.view.Status(line), baseline.view.Status(line)) << "Label" << line;
  }
  EXPECT_EQ(c.m.view.timer_enabled(), baseline.view.timer_enabled());
  EXPECT_EQ(Snapshot(c.m.windows, kUserFolder), c.baseline.user_after);
}

// The entries of before that are not among after.
std::vector<std::string> Missing(const std::vector<std::string>& before,
                                 const std::vector<std::string>& after) {
  std::vector<std::string> missing;
  for (const auto& name : before) {
    if (std::find(after.begin(), after.end(), name) == after.end()) missing.push_back(name);
  }
  return missing;
}

void Sweep(const std::function<void(Machine&)>& set_up, Deletions allowed = Deletions::kJustified,
           const Promises& promises = {}) {
  const Baseline baseline(set_up);
  ASSERT_EQ(baseline.machine.windows.OpenSearches(), 0);
  int cases = 0;
  for (int op_index = 0; op_index < kOpCount; ++op_index) {
    const Op op = static_cast<Op>(op_index);
    for (int nth = 1; nth <= baseline.machine.windows.Calls(op); ++nth) {
      for (const DWord code : kCodes) {
        ++cases;
        SCOPED_TRACE(std::string(OpName(op)) + " #" + std::to_string(nth) + " fails with " +
                     std::to_string(code));
        // GetCommandLineW cannot fail; the model's fault gives an empty line,
        // which asks for a run: a plan or a restore is then judged as one.
        const bool run_instead =
            op == Op::CommandLine && (promises.plan || !promises.restores_from.empty());
        const Promises judged = run_instead
                                    ? Promises{promises.kept,
                                               promises.quarantine.empty() ? promises.restores_from
                                                                           : promises.quarantine,
                                               {},
                                               false,
                                               promises.limit,
                                               promises.locked_out}
                                    : promises;
        // Set-up, fault, run.
        Machine m;
        set_up(m);
        const Before before(m.windows, judged);
        m.windows.FailCall(op, nth, code);
        TracingPlatform tracer(m.windows);
        StartupRun run(tracer, m.view);
        std::optional<std::string> error_box;
        try {
          run.Run();
        } catch (const RunError& error) {
          error_box = error.message();
        } catch (const std::exception& error) {
          ADD_FAILURE() << "unexpected exception: " << error.what();
          continue;
        }
        const std::vector<Call>& calls = tracer.calls();
        const auto failed = std::find_if(calls.begin(), calls.end(), [&](const Call& call) {
          return call.op == op && call.nth == nth;
        });
        ASSERT_NE(failed, calls.end()) << "the faulty run did not reach the call";
        const Answers answers(calls);
        const std::vector<std::string> after = UserEntries(m.windows);
        const Case c{baseline, judged, before,  m,         op,    code,
                     calls,    failed, answers, error_box, after, Missing(before.entries, after)};

        // The checks.
        ExpectOnlySpecifiedErrorBoxes(c);
        ExpectReferenceUnchanged(c);
        ExpectDeletionsJustified(c, run_instead ? Deletions::kJustified : allowed);
        // A run copies; a plan or a restore does not.
        if (!c.promises.plan && c.promises.restores_from.empty() && !c.promises.locked_out) {
          ExpectEachEntryCopiedUpToDateOrReported(c);
        }
        ExpectNoOverlap(c);
        ExpectKeepListHonoured(c);
        ExpectQuarantineHoldsWhatWent(c);
        ExpectRestoreLosesNothing(c);
        ExpectPlanChangesNothing(c);
        ExpectGoneOrAsItWas(c);
        // A run instead of a plan or a restore is no change of the baseline's.
        if (!run_instead) ExpectChangeReported(c);
        ExpectHandlesClosed(c);
        ExpectOneEvent(c);
      }
    }
  }
  EXPECT_GT(cases, 500);
}

// Windows writes the application-data folder to both shell-folder keys, the
// second as an unexpanded reference: read only when the first is not.
void CommonMachine(Machine& m) {
  m.windows.SetString(kHkeyCurrentUser, reg::kUserShellFolders, reg::kAppData,
                      "%USERPROFILE%\\Application Data", win::kRegExpandSz);
  m.windows.AddFolder(kAppData);
}

// Windows 7 and later keep the taskbar's pins in the user folder, hidden.
void AddUserPinned(Machine& m) {
  const std::string pinned = InUserFolder("User Pinned");
  m.windows.AddFile(pinned + "\\TaskBar\\Explorer.lnk", "pin", win::kAttrReadOnly);
  m.windows.AddFolder(pinned + "\\StartMenu");
  m.windows.SetAttributesForTest(pinned, win::kAttrHidden);
}

TEST(FaultSweepTest, ReturningUserWithProtectedAndLockedEntries) {
  Sweep([](Machine& m) {
    CommonMachine(m);
    m.GiveUserFolder({"Old.lnk", "Zed.lnk"});
    m.windows.AddFile(InUserFolder("Browser.lnk"), "stale", win::kAttrReadOnly);
    m.windows.AddFile(InUserFolder("Mail.lnk"), "stale", win::kAttrHidden);
    m.windows.AddFile(InUserFolder("Stale.lnk"), "extra", win::kAttrReadOnly | win::kAttrSystem);
    m.windows.AddFile(InUserFolder("Locked.lnk"), "in use");
    m.windows.HoldOpen(InUserFolder("Locked.lnk"), true, true);
    m.windows.AddFolder(InReference("Tools"));
    AddUserPinned(m);
  });
}

TEST(FaultSweepTest, ReturningUserUnderTheMachinesPilot) {
  Sweep(
      [](Machine& m) {
        CommonMachine(m);
        // In all four places, so that no single failure can hide the pilot:
        // a key or value reported missing passes the look-up on to the next.
        for (const RegKey root : {kHkeyLocalMachine, kHkeyCurrentUser}) {
          for (const char* key : {reg::kPolicyKey, reg::kMakerKey}) {
            m.windows.SetString(root, key, reg::kPilotValue, "1");
          }
        }
        m.GiveUserFolder({"Old.lnk", "Zed.lnk"});
        m.windows.AddFile(InUserFolder("Stale.lnk"), "extra", win::kAttrReadOnly);
        m.windows.AddFolder(InReference("Tools"));
        m.windows.AddFile(InUserFolder("Tools"), "a file where the reference has a folder");
        AddUserPinned(m);
      },
      Deletions::kNone);
}

TEST(FaultSweepTest, ReturningUserWithAKeepListAndTheQuarantine) {
  const std::string local = std::string(kProfile) + "\\Local Settings\\Application Data";
  const std::string pruned = local + "\\Norvane\\Halvard\\Pruned";
  Sweep(
      [&](Machine& m) {
        CommonMachine(m);
        m.windows.SetEnv("LOCALAPPDATA", local);
        // In both Policies keys, so that no single failure reported as "not
        // found" can hide them: the other key still says the same.
        for (const RegKey root : {kHkeyLocalMachine, kHkeyCurrentUser}) {
          m.windows.SetString(root, reg::kKeepKey, "urls", "*.url");
          m.windows.SetString(root, reg::kKeepKey, "team", "Team ?ite.lnk");
          m.windows.SetDword(root, reg::kPolicyKey, reg::kQuarantineDaysValue, 30);
        }
        m.GiveUserFolder({"Old.lnk", "Intranet.URL", "Team Site.lnk"});
        m.windows.AddFile(InUserFolder("Stale.lnk"), "extra",
                          win::kAttrReadOnly | win::kAttrHidden);
        m.windows.AddFile(InUserFolder("Locked.lnk"), "in use");
        m.windows.HoldOpen(InUserFolder("Locked.lnk"), true, true);
        m.windows.AddFile(pruned + "\\2026-01-01 000000\\Gone.lnk", "an old run's");
        m.windows.AddFile(pruned + "\\Backup\\Mine.lnk", "not the program's");
      },
      Deletions::kJustified, Promises{{"Intranet.URL", "Team Site.lnk"}, pruned, {}, false});
}

// A returning user whose copies are up to date, but one the user changed,
// the copy leaving unchanged entries as they are (both Policies keys, so
// that no single failure reported as "not found" can hide it).
TEST(FaultSweepTest, ReturningUserWithUnchangedEntriesLeftAsTheyAre) {
  Sweep([](Machine& m) {
    CommonMachine(m);
    m.GiveUserFolder({"Old.lnk"});
    // Copies as a copy leaves them, made by set-up (no call to count).
    for (const auto& name : kReferenceIcons) {
      m.windows.AddFile(InUserFolder(name), IconContent(name));
      m.windows.SetWriteTimeForTest(InUserFolder(name), m.windows.WriteTime(InReference(name)));
    }
    m.windows.AddFile(InUserFolder("Mail.lnk"), "changed by the user");
    m.windows.AddFile(InUserFolder("Stale.lnk"), "extra", win::kAttrReadOnly | win::kAttrHidden);
    m.windows.AddFolder(InReference("Tools"));
    for (const RegKey root : {kHkeyLocalMachine, kHkeyCurrentUser}) {
      m.windows.SetDword(root, reg::kPolicyKey, reg::kSkipUnchangedValue, 1);
    }
    AddUserPinned(m);
  });
}

// PinwellMaxDeletions set, above what the plan deletes: whatever cuts the
// user listing short, nothing is deleted from the part it gave.
TEST(FaultSweepTest, ReturningUserWithALimit) {
  Sweep(
      [](Machine& m) {
        CommonMachine(m);
        for (const RegKey root : {kHkeyLocalMachine, kHkeyCurrentUser}) {
          m.windows.SetDword(root, reg::kPolicyKey, reg::kMaxDeletionsValue, 10);
        }
        m.GiveUserFolder({"Extra.lnk", "Old.lnk", "Zed.lnk"});
        for (const auto& name : kReferenceIcons) {
          m.windows.AddFile(InUserFolder(name), "the user's copy of " + name);
        }
      },
      Deletions::kJustified, Promises{{}, {}, {}, false, true});
}

// Another run of the user's holds the lock: whatever fails (the read of
// USERNAME that names the lock included), this run does nothing.
TEST(FaultSweepTest, AnotherRunOfTheUserHoldsTheLock) {
  Sweep(
      [](Machine& m) {
        CommonMachine(m);
        m.GiveUserFolder({"Old.lnk", "Zed.lnk"});
        m.windows.AddFile(InUserFolder("Mail.lnk"), "the user's copy");
        m.windows.HoldLockForTest(RunLockName("alice"));
      },
      Deletions::kNone, Promises{{}, {}, {}, false, false, true});
}

TEST(FaultSweepTest, FirstLogon) {
  Sweep([](Machine& m) { CommonMachine(m); });
}

TEST(FaultSweepTest, BlockingFile) {
  Sweep([](Machine& m) {
    CommonMachine(m);
    m.windows.AddFile(kUserFolder, "in the way");
  });
}

TEST(FaultSweepTest, StandardUserWithTheMachineSwitchOff) {
  Sweep([](Machine& m) {
    CommonMachine(m);
    m.windows.SetStandardUser(true);
    m.windows.SetString(kHkeyLocalMachine, reg::kMakerKey, reg::kForceValue, "0");
    m.GiveUserFolder({"Old.lnk"});
    m.windows.AddFile(InUserFolder("Hidden.lnk"), "extra", win::kAttrHidden);
  });
}

// Two machines whose user folder is the reference folder under another name,
// the reference holding a read-only icon: whatever call fails, with whatever
// code, the reference folder is never touched.
void ReferenceUnderAnotherName(Machine& m, const std::string& app_data) {
  CommonMachine(m);
  m.windows.AddFile(InReference("Locked.lnk"), "reference's own", win::kAttrReadOnly);
  m.windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, app_data);
}

TEST(FaultSweepTest, UserFolderALinkToTheReference) {
  Sweep([](Machine& m) {
    ReferenceUnderAnotherName(m, "C:\\Links\\ie");
    m.windows.AddFolderLink(std::string("C:\\Links\\ie") + kQuickLaunch, kReferenceFolder);
  });
}

// A user folder that is a link into a subfolder of the reference: its final
// path alone tells, so one that cannot be read, with any code, stops the run.
TEST(FaultSweepTest, UserFolderALinkIntoASubfolderOfTheReference) {
  Sweep([](Machine& m) {
    ReferenceUnderAnotherName(m, "C:\\Into\\ie");
    m.windows.AddFile(InReference("Sub\\Inner.lnk"), "the subfolder's own");
    m.windows.AddFolderLink(std::string("C:\\Into\\ie") + kQuickLaunch, InReference("Sub"));
  });
}

// The quarantine's policy on, in both Policies keys, and LOCALAPPDATA at
// local.
void QuarantineAt(Machine& m, const std::string& local) {
  m.windows.SetEnv("LOCALAPPDATA", local);
  for (const RegKey root : {kHkeyLocalMachine, kHkeyCurrentUser}) {
    m.windows.SetDword(root, reg::kPolicyKey, reg::kQuarantineDaysValue, 30);
  }
}

// The quarantine inside the reference folder: whatever fails, nothing is
// moved, and the reference is never touched.
TEST(FaultSweepTest, QuarantineInsideTheReference) {
  Sweep(
      [](Machine& m) {
        ReferenceUnderAnotherName(m, kAppData);
        QuarantineAt(m, kReferenceFolder);
        m.GiveUserFolder({"Old.lnk"});
        m.windows.AddFile(InUserFolder("Stale.lnk"), "extra", win::kAttrReadOnly);
      },
      Deletions::kNone);
}

// The quarantine on another volume, with marked extras: each moves whole,
// or stays as it was with no copy left behind.
TEST(FaultSweepTest, QuarantineOnAnotherVolume) {
  const std::string pruned = "D:\\Local\\Norvane\\Halvard\\Pruned";
  Sweep(
      [](Machine& m) {
        CommonMachine(m);
        m.windows.AddDrive('D');
        QuarantineAt(m, "D:\\Local");
        m.GiveUserFolder({"Old.lnk"});
        m.windows.AddFile(InUserFolder("Stale.lnk"), "extra", win::kAttrReadOnly);
        m.windows.AddFile(InUserFolder("Hidden.lnk"), "hidden", win::kAttrHidden);
      },
      Deletions::kJustified, Promises{{}, pruned, {}, false});
}

// A failed read of windir included: the reference formed without it is no
// full path, so the user folder is not made where Q: leads either.
TEST(FaultSweepTest, UserFolderNotMadeYetOnADriveLetterForTheReference) {
  Sweep([](Machine& m) {
    ReferenceUnderAnotherName(m, "Q:");
    m.windows.AddDriveAlias('Q', kReferenceFolder);
  });
}

// A returning user with a keep list and the quarantine, and alice's pruned
// entries in two quarantine folders and one of another name.
void PrunedBefore(Machine& m, const std::string& local) {
  CommonMachine(m);
  m.windows.SetEnv("LOCALAPPDATA", local);
  for (const RegKey root : {kHkeyLocalMachine, kHkeyCurrentUser}) {
    m.windows.SetString(root, reg::kKeepKey, "team", "Team ?ite.lnk");
    m.windows.SetDword(root, reg::kPolicyKey, reg::kQuarantineDaysValue, 30);
  }
  m.GiveUserFolder({"Old.lnk", "Team Site.lnk"});
  m.windows.AddFile(InUserFolder("Locked.lnk"), "in use");
  m.windows.HoldOpen(InUserFolder("Locked.lnk"), true, true);
  const std::string pruned = local + "\\Norvane\\Halvard\\Pruned";
  m.windows.AddFile(pruned + "\\2026-12-19 090000\\Older.lnk", "an older run's");
  const std::string newest = pruned + "\\2026-12-20 183012";
  m.windows.AddFile(newest + "\\100% Sales.lnk", "sales");
  m.windows.AddFile(newest + "\\Hidden.lnk", "hidden", win::kAttrHidden | win::kAttrArchive);
  m.windows.AddFile(newest + "\\ReadOnly.lnk", "read-only", win::kAttrReadOnly);
  m.windows.AddFile(newest + "\\Old.lnk", "pruned, and the user's own since");
  m.windows.AddFile(newest + "\\Locked.lnk", "pruned, and in use since");
  m.windows.AddFile(pruned + "\\2099-01-01 backup1\\Backup.lnk", "not the program's");
}

// The restore and the plan as runs of their own, every call failing in turn.
TEST(FaultSweepTest, RestoreOfTheNewestQuarantineFolder) {
  const std::string local = std::string(kProfile) + "\\Local Settings\\Application Data";
  Sweep(
      [&](Machine& m) {
        PrunedBefore(m, local);
        m.windows.SetCommandLine("C:\\Pinwell32.exe /restore");
      },
      Deletions::kNone,
      Promises{{"Team Site.lnk"}, {}, local + "\\Norvane\\Halvard\\Pruned", false});
}

TEST(FaultSweepTest, RestoreFromAnotherVolume) {
  Sweep(
      [](Machine& m) {
        m.windows.AddDrive('D');
        PrunedBefore(m, "D:\\Local");
        m.windows.SetCommandLine("C:\\Pinwell32.exe /restore:2026-12-20 183012");
      },
      Deletions::kNone,
      Promises{{"Team Site.lnk"}, {}, "D:\\Local\\Norvane\\Halvard\\Pruned", false});
}

TEST(FaultSweepTest, PlanOfAReturningUserWithAKeepListAndTheQuarantine) {
  const std::string local = std::string(kProfile) + "\\Local Settings\\Application Data";
  Sweep(
      [&](Machine& m) {
        PrunedBefore(m, local);
        m.windows.AddFile(InUserFolder("Stale.lnk"), "extra", win::kAttrReadOnly);
        m.windows.SetDword(kHkeyLocalMachine, reg::kPolicyKey, reg::kMaxDeletionsValue, 5);
        m.windows.SetCommandLine("C:\\Pinwell32.exe /plan");
      },
      Deletions::kNone, Promises{{"Team Site.lnk"}, {}, {}, true});
}

TEST(FaultSweepTest, PlanOfAFirstLogon) {
  Sweep(
      [](Machine& m) {
        CommonMachine(m);
        m.windows.SetCommandLine("C:\\Pinwell32.exe /PLAN");
      },
      Deletions::kNone, Promises{{}, {}, {}, true});
}

}  // namespace
}  // namespace pinwell::testing
