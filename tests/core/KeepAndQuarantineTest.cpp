// The prune with the administrator's keep list (PinwellKeep) and with its
// quarantine (PinwellQuarantineDays): what the list names stays without a
// line; what the prune deletes moves into the run's quarantine folder, or
// stays as it was; a prune whose policies cannot be read, or whose quarantine
// folder cannot be made, deletes nothing.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LostMoveReply.h"
#include "TypicalMachine.h"
#include "sync/PruneSettings.h"

namespace pinwell::testing {
namespace {

// Stands in for the value of LOCALAPPDATA in these tests. The quarantine root is this path plus
// \Norvane\Halvard\Pruned, so a test that sets another value has to build its expected folder from
// that value and not from kPruned.
constexpr char kLocal[] = "C:\\Documents and Settings\\alice\\Local Settings\\Application Data";
const std::string kPruned = std::string(kLocal) + "\\Norvane\\Halvard\\Pruned";
// The run folder is named by the run's date and time down to the second. The text is fixed here,
// so the expectations hold as long as the model's clock stands at that moment.
const std::string kRunFolder = kPruned + "\\2026-12-20 183012";

// The line is written before the move is tried, so it is also expected for an entry whose move
// then fails or that has already gone. Tests with a quarantine elsewhere pass their own folder,
// without a closing backslash.
std::string Moving(const std::string& name, const std::string& folder = kRunFolder) {
  return "Deleting " + InUserFolder(name) + ", moving it to " + folder + "\\" + name;
}
// The log of a run up to the prune: the header, then one line for each reference icon in the order
// of kReferenceIcons. Prune lines come after these, so tests append them with Concat, and a log
// equal to this alone means the prune said nothing.
std::vector<std::string> CopyingAll() {
  std::vector<std::string> lines = Header();
  for (const auto& name : kReferenceIcons) lines.push_back(Copying(name));
  return lines;
}
// The user folder's entries beyond the reference icons.
std::vector<std::string> Extras(const WindowsModel& windows) {
  std::vector<std::string> extras;
  // The result keeps the listing's order, which lets tests compare it with a literal vector
  // without sorting.
  for (const auto& name : windows.List(kUserFolder)) {
    // Names are compared byte for byte, so an icon in another case would count as an extra.
    if (std::find(kReferenceIcons.begin(), kReferenceIcons.end(), name) == kReferenceIcons.end()) {
      extras.push_back(name);
    }
  }
  return extras;
}

// The pattern is the value's data. Its name merely tells values of one key apart, which is why
// tests use names as different as "1", "greek" and "k".
void Keep(Machine& m, RegKey root, const std::string& name, const std::string& pattern) {
  m.windows.SetString(root, reg::kKeepKey, name, pattern);
}
// Writes a DWORD, the type the setting needs: the same number stored as a string stops the prune
// with error 13, as the last test shows.
void QuarantineDays(Machine& m, RegKey root, DWord days) {
  m.windows.SetDword(root, reg::kPolicyKey, reg::kQuarantineDaysValue, days);
}
// Unlike the retention, the pilot switch is a string value, and it is set here under the machine's
// policy key.
void Pilot(Machine& m) {
  m.windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kPilotValue, "1");
}

// A returning user with extras of every kind the keep list tells apart.
void GiveExtras(Machine& m) {
  // The five names differ in extension, in the case of the extension, by a space, and by letters
  // outside code page 1252. The listing puts them in another order than this one: "Team Site.lnk"
  // comes before "Łódź.url", and the expected lines follow the listing.
  m.GiveUserFolder({"Intranet.URL", "Old.lnk", "Łódź.url", "Team Site.lnk", "ΩMEGA.LNK"});
}

// --- The keep list ---------------------------------------------------------------

TEST(KeepListRunTest, EntriesThatAPatternOfEitherListNamesStayWithoutALine) {
  // Each row sets up a list and names the extras that must still go. The extras missing from a
  // row's list are the ones its patterns keep.
  const struct {
    const char* name;
    std::function<void(Machine&)> set_up;
    std::vector<std::string> deleted;  // in listing order
  } cases[] = {
      {"no list",
       [](Machine&) {},
       {"Intranet.URL", "Old.lnk", "Team Site.lnk", "Łódź.url", "ΩMEGA.LNK"}},
      {"machine list",
       [](Machine& m) { Keep(m, kHkeyLocalMachine, "1", "*.url"); },
       {"Old.lnk", "Team Site.lnk", "ΩMEGA.LNK"}},
      {"user list, outside code page 1252 and in another case",
       [](Machine& m) { Keep(m, kHkeyCurrentUser, "greek", "ωmega.lnk"); },
       {"Intranet.URL", "Old.lnk", "Team Site.lnk", "Łódź.url"}},
      {"both lists combined",
       [](Machine& m) {
         // Both roots use the value name "1" on purpose: the lists add up, and a user value does
         // not replace the machine's value of the same name. "*.url" keeps Intranet.URL and
         // Łódź.url, and "Team ?ite*" keeps Team Site.lnk with "?" standing for the S, which
         // leaves two of five to delete.
         Keep(m, kHkeyLocalMachine, "1", "*.url");
         Keep(m, kHkeyCurrentUser, "1", "Team ?ite*");
       },
       {"Old.lnk", "ΩMEGA.LNK"}},
      {"the preference keys hold no keep list",
       [](Machine& m) {
         // "*" would keep the whole folder if it were read from here. That all five extras are
         // still deleted shows that a list under this key has no effect, for either root.
         for (const RegKey root : {kHkeyCurrentUser, kHkeyLocalMachine}) {
           m.windows.SetString(root, std::string(reg::kMakerKey) + "\\" + reg::kKeepKeyName, "1",
                               "*");
         }
       },
       {"Intranet.URL", "Old.lnk", "Team Site.lnk", "Łódź.url", "ΩMEGA.LNK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    GiveExtras(m);
    c.set_up(m);
    m.RunStartup();
    std::vector<std::string> expected = CopyingAll();
    // Deletions are logged after the copies and in listing order, so the order within a row's list
    // matters.
    for (const auto& name : c.deleted) expected.push_back("Deleting " + InUserFolder(name));
    EXPECT_EQ(m.view.log(), expected);
    for (const auto& name : c.deleted) EXPECT_FALSE(m.windows.Exists(InUserFolder(name))) << name;
    // The survivors are counted as well, so that an entry deleted without a line is noticed. With
    // the machine list three of five go, and two must remain.
    EXPECT_EQ(Extras(m.windows).size(), 5 - c.deleted.size());
  }
}

TEST(KeepListRunTest, EntriesTheListKeepsAreJudgedByTheListingWithoutALookUpOfTheirOwn) {
  Machine m;
  GiveExtras(m);
  Keep(m, kHkeyLocalMachine, "1", "*.url");
  // A look-up of a kept entry's counterpart would fail; the prune makes
  // none: only a planned deletion is looked up.
  m.windows.FailCall(Op::FindFirst, InReference("Intranet.URL"), 5);
  // Intranet.URL matches "*.url" although its extension is in capitals, so the fault set above
  // belongs to a kept entry.
  m.RunStartup();
  EXPECT_EQ(m.view.log(), Concat(CopyingAll(), {"Deleting " + InUserFolder("Old.lnk"),
                                                "Deleting " + InUserFolder("Team Site.lnk"),
                                                "Deleting " + InUserFolder("ΩMEGA.LNK")}));
  // The one fault is still waiting after the run, which proves the look-up was not made. The log
  // alone could not tell that from a look-up whose failure was passed over in silence.
  EXPECT_EQ(m.windows.UnusedFaults(), 1);
}

TEST(KeepListRunTest, ThePilotDoesNotListWhatTheListKeeps) {
  Machine m;
  GiveExtras(m);
  Pilot(m);
  // The two patterns cover the extras between them: "*.url" takes two and "*.LNK" the other three,
  // Old.lnk among them despite its small letters. Nothing is left for the pilot to report.
  Keep(m, kHkeyLocalMachine, "a", "*.url");
  Keep(m, kHkeyCurrentUser, "b", "*.LNK");
  m.RunStartup();
  // This is the check that counts here. A pilot run deletes nothing in any case, so the five
  // survivors below would be there even if the lists were ignored.
  EXPECT_EQ(m.view.log(), CopyingAll());
  EXPECT_EQ(Extras(m.windows).size(), 5u);
}

TEST(KeepListRunTest, AListThatCannotBeReadWholeMeansNoPrune) {
  // Faults on registry calls are matched by the key's full name, root included, whereas SetString
  // and SetDword take the root as a separate argument.
  const std::string user_key = std::string("HKEY_CURRENT_USER\\") + reg::kKeepKey;
  const struct {
    const char* name;
    std::function<void(Machine&)> set_up;
    DWord code;
  } cases[] = {
      {"a key that cannot be opened",
       [&](Machine& m) { m.windows.FailCall(Op::RegOpen, user_key, 5); }, 5},
      {"a value that cannot be read",
       [&](Machine& m) { m.windows.FailCall(Op::RegEnumerateValue, user_key, 1450); }, 1450},
      {"a value of another type",
       [](Machine& m) { m.windows.SetDword(kHkeyLocalMachine, reg::kKeepKey, "n", 1); }, 13},
  };
  // The pilot must stop in the same way. A list of "Would delete" lines made without the whole
  // keep list would name entries that a real run keeps.
  for (const bool pilot : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (pilot ? ", pilot" : ""));
      Machine m;
      GiveExtras(m);
      // One good pattern is present in each case. In the last case the user's list reads well and
      // the machine's does not, and still the prune stops: what could be read is not used on its
      // own. The value also gives the enumeration something to fail on.
      Keep(m, kHkeyCurrentUser, "a", "*.url");
      if (pilot) Pilot(m);
      c.set_up(m);
      m.RunStartup();
      // One line replaces the whole prune, and the code at its end is that of the failed read. The
      // copies before it are complete, so a bad list costs the user no icons.
      EXPECT_EQ(m.view.log(),
                Concat(CopyingAll(),
                       {"Problem while reading PinwellKeep, User folder left unpruned. Error: " +
                        std::to_string(c.code)}));
      EXPECT_EQ(Extras(m.windows).size(), 5u);
      EXPECT_EQ(m.windows.Events().at(0).type, EventType::kWarning);
    }
  }
  // With Force Exact Synchro off there is no prune to stop.
  Machine m;
  GiveExtras(m);
  m.SetUserSwitch("0");
  // The same wrong value type as in the third case above. With the switch at "0" it is not even
  // reported, since the log holds the copy lines alone.
  m.windows.SetDword(kHkeyLocalMachine, reg::kKeepKey, "n", 1);
  m.RunStartup();
  EXPECT_EQ(m.view.log(), CopyingAll());
}

// --- The quarantine --------------------------------------------------------------

// A user with LOCALAPPDATA and the retention set by the machine's policy.
void WithQuarantine(Machine& m, DWord days = 30) {
  // A test that wants another LOCALAPPDATA sets or unsets it after this call, because a call made
  // later replaces the value.
  m.windows.SetEnv("LOCALAPPDATA", kLocal);
  QuarantineDays(m, kHkeyLocalMachine, days);
}

TEST(QuarantineRunTest, PrunedEntriesMoveWithTheirContentsAttributesAndTimes) {
  // The first round moves within one drive, the second from C: to D:. A move between volumes is a
  // copy and a deletion, so contents, marks and time have to survive both ways.
  for (const char* local : {kLocal, "D:\\Local"}) {
    SCOPED_TRACE(local);
    Machine m;
    m.windows.AddDrive('D');
    WithQuarantine(m);
    m.windows.SetEnv("LOCALAPPDATA", local);
    m.GiveUserFolder({"Old.lnk"});
    const DWord marks = win::kAttrReadOnly | win::kAttrHidden | win::kAttrArchive;
    m.windows.AddFile(InUserFolder("Łódź.lnk"), "marked", marks);
    // Read before the run, since afterwards the entry is gone from this path. A copy that stamped
    // its own time would differ from it.
    const std::uint64_t time = m.windows.WriteTime(InUserFolder("Łódź.lnk"));
    Keep(m, kHkeyCurrentUser, "k", "*.url");
    // Keeps the keep list in play together with the quarantine: this entry must neither be moved
    // nor logged.
    m.windows.AddFile(InUserFolder("Mine.url"), "kept");
    m.RunStartup();

    const std::string folder = std::string(local) + "\\Norvane\\Halvard\\Pruned\\2026-12-20 183012";
    EXPECT_EQ(m.view.log(),
              Concat(CopyingAll(), {Moving("Old.lnk", folder), Moving("Łódź.lnk", folder)}));
    EXPECT_EQ(Extras(m.windows), std::vector<std::string>{"Mine.url"});
    EXPECT_EQ(m.windows.List(folder), (std::vector<std::string>{"Old.lnk", "Łódź.lnk"}));
    // GiveUserFolder writes "user's own " and the name into a file, so this content shows that the
    // user's file arrived.
    EXPECT_EQ(m.windows.Content(folder + "\\Old.lnk"), "user's own Old.lnk");
    EXPECT_EQ(m.windows.Content(folder + "\\Łódź.lnk"), "marked");
    EXPECT_EQ(m.windows.AttributesOf(folder + "\\Łódź.lnk"), marks);
    EXPECT_EQ(m.windows.WriteTime(folder + "\\Łódź.lnk"), time);
    // The event lists the moves among the deleted entries, and names the folder.
    ASSERT_EQ(m.windows.Events().size(), 1u);
    const auto& event = m.windows.Events()[0];
    EXPECT_EQ(event.type, EventType::kInformation);
    // ASSERT and not EXPECT, because the lines below index into the strings and would read past
    // the end of a shorter vector. In this event, string 4 is the number of deleted entries, 5
    // their lines joined by CR LF, and 8 the quarantine folder.
    ASSERT_EQ(event.strings.size(), 11u);
    EXPECT_EQ(event.strings[4], "2");
    EXPECT_EQ(event.strings[5], Moving("Old.lnk", folder) + "\r\n" + Moving("Łódź.lnk", folder));
    EXPECT_EQ(event.strings[8], folder);
  }
}

TEST(QuarantineRunTest, AnEntryThatCannotMoveStaysAsItWas) {
  const DWord marks = win::kAttrReadOnly | win::kAttrHidden | win::kAttrArchive;
  // Whatever the code, the outcome has to be the same, and the code reaches the log unchanged. No
  // code may lead to a plain deletion in place of the move.
  for (const DWord code : {5u, 32u, 19u, 112u, 1450u}) {
    SCOPED_TRACE(code);
    Machine m;
    WithQuarantine(m);
    m.GiveUserFolder({"Zed.lnk"});
    m.windows.AddFile(InUserFolder("Old.lnk"), "old", marks);
    // The fault is repeated on every call, so a second try would not hide it. Old.lnk is listed
    // before Zed.lnk, which shows that the prune goes on after a failure.
    m.windows.FailCall(Op::MoveEntry, InUserFolder("Old.lnk"), code, model::Repeat::EveryCall);
    m.RunStartup();
    EXPECT_EQ(m.view.log(), Concat(CopyingAll(), {Moving("Old.lnk"),
                                                  "Cannot delete " + InUserFolder("Old.lnk") +
                                                      ". Error: " + std::to_string(code),
                                                  Moving("Zed.lnk")}));
    EXPECT_EQ(m.windows.Content(InUserFolder("Old.lnk")), "old");
    // The marks must be as before even if they were changed to make the move possible: an entry
    // that stays may not come out writable or visible.
    EXPECT_EQ(m.windows.AttributesOf(InUserFolder("Old.lnk")), marks);
    // No partial copy of Old.lnk may be left in the run's folder.
    EXPECT_EQ(m.windows.List(kRunFolder), std::vector<std::string>{"Zed.lnk"});
    // The failed move is a problem line, not a deleted entry.
    const auto& event = m.windows.Events().at(0);
    EXPECT_EQ(event.type, EventType::kWarning);
    // This event has two strings more than one without problems, and they come before the list of
    // deleted entries: the list is string 7 here and not 5, and the folder is string 10 and not 8.
    ASSERT_EQ(event.strings.size(), 13u);
    EXPECT_EQ(event.strings[7], Moving("Zed.lnk"));
    EXPECT_EQ(event.strings[10], kRunFolder);
  }
  // A file another process holds: the move's own refusal.
  Machine m;
  WithQuarantine(m);
  m.GiveUserFolder({"Held.lnk"});
  // No fault is planted here. The model itself refuses to move a held file, and its code, 32, has
  // to reach the line in the same way.
  m.windows.HoldOpen(InUserFolder("Held.lnk"), true, true);
  m.RunStartup();
  EXPECT_EQ(m.view.log().back(), "Cannot delete " + InUserFolder("Held.lnk") + ". Error: 32");
  EXPECT_EQ(m.windows.Content(InUserFolder("Held.lnk")), "user's own Held.lnk");
}

// To another volume, a move is a copy and a deletion: whatever the entry's
// marks, it arrives with them and leaves the user folder.
TEST(QuarantineRunTest, MarkedEntriesMoveToAnotherVolumeWithTheirMarks) {
  const std::string share_user =
      "\\\\srv\\home\\alice\\Application Data" + std::string(kQuickLaunch);
  // The volumes differ in both rows, but on opposite sides: in the first the destination leaves
  // C:, in the second the source is on a share while the quarantine stays on C:.
  const struct {
    const char* name;
    std::string local;
    std::string user;
  } cases[] = {
      {"the quarantine on a second drive", "D:\\Local", kUserFolder},
      {"the user folder on a share", kLocal, share_user},
  };
  const DWord read_only = win::kAttrReadOnly | win::kAttrArchive;
  const DWord hidden = win::kAttrHidden | win::kAttrArchive;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.windows.AddDrive('D');
    m.windows.AddFolder("D:\\Home");
    // The share is backed by a folder on D:, so the folder and its drive have to exist before it.
    m.windows.AddShare("srv", "home", "D:\\Home");
    // The registry holds the application data folder, and the run adds the Quick Launch tail
    // itself. Cutting that tail off c.user gives the value that leads back to exactly c.user.
    m.windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData,
                        c.user.substr(0, c.user.size() - std::string(kQuickLaunch).size()));
    WithQuarantine(m);
    m.windows.SetEnv("LOCALAPPDATA", c.local);
    m.windows.AddFile(c.user + "\\Hidden.lnk", "hidden", hidden);
    m.windows.AddFile(c.user + "\\ReadOnly.lnk", "read-only", read_only);
    m.RunStartup();
    const std::string folder = c.local + "\\Norvane\\Halvard\\Pruned\\2026-12-20 183012";
    // Sorted on both sides, as the listing's order differs from that of kReferenceIcons. Equality
    // means that both marked files have left and that the icons have arrived.
    EXPECT_EQ(Sorted(m.windows.List(c.user)), Sorted(kReferenceIcons));
    EXPECT_EQ(m.windows.List(folder), (std::vector<std::string>{"Hidden.lnk", "ReadOnly.lnk"}));
    EXPECT_EQ(m.windows.AttributesOf(folder + "\\Hidden.lnk"), hidden);
    EXPECT_EQ(m.windows.AttributesOf(folder + "\\ReadOnly.lnk"), read_only);
    EXPECT_EQ(m.windows.Content(folder + "\\ReadOnly.lnk"), "read-only");
    EXPECT_EQ(m.windows.Events().at(0).type, EventType::kInformation);
    EXPECT_EQ(m.windows.Events().at(0).strings[4], "2");
  }
}

// A move to another volume that copies and cannot delete the source, failed
// (Wine) or reported done (as Windows documents it): the copy goes, the
// source stays as it was, and the line says so.
TEST(QuarantineRunTest, AMoveThatLeavesTheSourceLeavesNoCopy) {
  const DWord read_only = win::kAttrReadOnly | win::kAttrArchive;
  for (const bool done : {false, true}) {
    SCOPED_TRACE(done ? "reported done" : "failed");
    Machine m;
    m.windows.AddDrive('D');
    // Chooses the model's answer when the copy is made and the source remains: false reports a
    // failure, true reports success. Both rounds expect the same result, so the return value of
    // the move cannot be the sole proof that the source has gone.
    m.windows.SetMoveDoneWithSourceLeft(done);
    WithQuarantine(m);
    m.windows.SetEnv("LOCALAPPDATA", "D:\\Local");
    m.GiveUserFolder({"Zed.lnk"});
    m.windows.AddFile(InUserFolder("Old.lnk"), "old", read_only);
    // The marks cannot be cleared: the deletion after the copy is refused.
    m.windows.FailCall(Op::SetAttributes, InUserFolder("Old.lnk"), 5);
    m.RunStartup();
    const std::string folder = "D:\\Local\\Norvane\\Halvard\\Pruned\\2026-12-20 183012";
    // The code is that of the refused change of attributes, also in the round where the move
    // itself was reported as done.
    EXPECT_EQ(m.view.log(),
              Concat(CopyingAll(), {Moving("Old.lnk", folder),
                                    "Cannot delete " + InUserFolder("Old.lnk") + ". Error: 5",
                                    Moving("Zed.lnk", folder)}));
    EXPECT_EQ(m.windows.Content(InUserFolder("Old.lnk")), "old");
    EXPECT_EQ(m.windows.AttributesOf(InUserFolder("Old.lnk")), read_only);
    // The copy of Old.lnk has been taken away again. Were it left, the user would have the entry
    // in two places, and the quarantine would hold something that was not pruned.
    EXPECT_EQ(m.windows.List(folder), std::vector<std::string>{"Zed.lnk"});
    // Zed.lnk alone is counted.
    EXPECT_EQ(m.windows.Events().at(0).strings[4], "1");
  }
}

// Another process takes one user entry between the listing and this run's
// deletion or move of it, as a second run of the user's at the same time would.
class TakenFirst : public WindowsModel {
 public:
  std::string taken;  // the name taken, once
  // The entry is taken before the base class acts, so the model meets a missing file and answers
  // as it does for one. The override invents no error of its own.
  bool RemoveFile(const std::string& path) override {
    Take(path);
    return WindowsModel::RemoveFile(path);
  }
  // Matches on the source path, since the destination ends in the same name.
  bool MoveEntry(const std::string& source, const std::string& destination) override {
    Take(source);
    return WindowsModel::MoveEntry(source, destination);
  }

 private:
  void Take(const std::string& path) {
    // The backslash makes the whole last part of the path count: "\Gone.lnk" fits a file of that
    // name but not "NotGone.lnk". An empty name switches the class off.
    if (taken.empty() || !path.ends_with("\\" + taken)) return;
    // Clearing the name makes this happen once, and lets the test see afterwards that it did
    // happen.
    taken.clear();
    // The test's file is read-only, and the deletion below would be refused with that mark on. The
    // qualified calls go straight to the base class, past this class's override.
    WindowsModel::SetAttributes(path, 0);
    WindowsModel::RemoveFile(path);
  }
};

TEST(QuarantineRunTest, AnEntryAlreadyGoneIsNoProblemAndNoDeletion) {
  for (const bool quarantine : {false, true}) {
    SCOPED_TRACE(quarantine ? "quarantine" : "deletion");
    // A Machine brings its own model, so this test furnishes the derived one by hand and writes
    // the policy directly instead of calling WithQuarantine.
    TakenFirst windows;
    FurnishTypicalMachine(windows);
    windows.SetEnv("LOCALAPPDATA", kLocal);
    if (quarantine)
      windows.SetDword(kHkeyLocalMachine, reg::kPolicyKey, reg::kQuarantineDaysValue, 30);
    windows.AddFile(InUserFolder("Gone.lnk"), "gone", win::kAttrReadOnly);
    windows.AddFile(InUserFolder("Old.lnk"), "old");
    windows.taken = "Gone.lnk";
    RecordingView view;
    StartupRun run(windows, view);
    run.Run();
    const std::string taken_line =
        quarantine ? Moving("Gone.lnk") : "Deleting " + InUserFolder("Gone.lnk");
    const std::string deleted_line =
        quarantine ? Moving("Old.lnk") : "Deleting " + InUserFolder("Old.lnk");
    // Both entries have their line, as it is written before the attempt. No "Cannot delete" line
    // follows the first, for the entry is gone, as the prune wanted.
    EXPECT_EQ(view.log(), Concat(CopyingAll(), {taken_line, deleted_line}));
    EXPECT_TRUE(windows.taken.empty());
    EXPECT_EQ(Sorted(windows.List(kUserFolder)), Sorted(kReferenceIcons));
    const auto& event = windows.Events().at(0);
    EXPECT_EQ(event.type, EventType::kInformation);
    // The log has two lines but the event counts one entry: what another process removed is not
    // claimed as this run's deletion.
    EXPECT_EQ(event.strings[4], "1");
    EXPECT_EQ(event.strings[5], deleted_line);
    if (quarantine) {
      EXPECT_EQ(windows.List(kRunFolder), std::vector<std::string>{"Old.lnk"});
    }
  }
}

// A move answered as failed that was done all the same: the entry is in the
// quarantine, its one copy, and the prune counts it moved.
TEST(QuarantineRunTest, AMoveAnsweredAsFailedButDoneIsKeptInTheQuarantine) {
  LostMoveReply windows;
  FurnishTypicalMachine(windows);
  windows.SetEnv("LOCALAPPDATA", kLocal);
  windows.SetDword(kHkeyLocalMachine, reg::kPolicyKey, reg::kQuarantineDaysValue, 30);
  windows.AddFile(InUserFolder("Old.lnk"), "the user's old", win::kAttrReadOnly);
  windows.name = "Old.lnk";
  RecordingView view;
  StartupRun run(windows, view);
  run.Run();

  // Guards the test itself. If the name were still set, the move would have gone the ordinary way,
  // and the checks below would pass without having tested a lost answer.
  EXPECT_TRUE(windows.name.empty()) << "the move was not answered as failed";
  EXPECT_EQ(view.log(), Concat(CopyingAll(), {Moving("Old.lnk")}));
  // The entry is absent here and present in the run's folder. Treating the answer as a real
  // failure and removing the copy would have destroyed the user's last one.
  EXPECT_EQ(Sorted(windows.List(kUserFolder)), Sorted(kReferenceIcons));
  ASSERT_EQ(windows.List(kRunFolder), std::vector<std::string>{"Old.lnk"});
  EXPECT_EQ(windows.Content(std::string(kRunFolder) + "\\Old.lnk"), "the user's old");
  EXPECT_EQ(windows.AttributesOf(std::string(kRunFolder) + "\\Old.lnk"), win::kAttrReadOnly);
  const auto& event = windows.Events().at(0);
  EXPECT_EQ(event.type, EventType::kInformation);
  EXPECT_EQ(event.strings[4], "1");
}

TEST(QuarantineRunTest, AQuarantineFolderThatCannotBeMadeMeansNoPrune) {
  // The folder is the text the line must show. It is the quarantine's root, even where the call
  // that failed concerned a parent or the run's own folder, and without LOCALAPPDATA the
  // variable's name stands in it unexpanded.
  const struct {
    const char* name;
    std::function<void(Machine&)> set_up;
    std::string folder;
    DWord code;
  } cases[] = {
      {"no LOCALAPPDATA", [](Machine& m) { m.windows.UnsetEnv("LOCALAPPDATA"); },
       "%LOCALAPPDATA%\\Norvane\\Halvard\\Pruned", 203},
      {"a relative LOCALAPPDATA", [](Machine& m) { m.windows.SetEnv("LOCALAPPDATA", "Local"); },
       "Local\\Norvane\\Halvard\\Pruned", 161},
      {"creation refused",
       [](Machine& m) { m.windows.FailCall(Op::MakeDirectory, kPruned + "\\*", 5); }, kPruned, 5},
      {"a parent refused",
       [](Machine& m) {
         // The fault sits on the first folder below LOCALAPPDATA, so the root cannot be reached.
         // The line still names the root.
         m.windows.FailCall(Op::MakeDirectory, std::string(kLocal) + "\\Norvane", 5,
                            model::Repeat::EveryCall);
       },
       kPruned, 5},
      {"a file in the way",
       [](Machine& m) { m.windows.AddFile(std::string(kLocal) + "\\Norvane", "x"); }, kPruned, 183},
      {"the drive missing", [](Machine& m) { m.windows.SetEnv("LOCALAPPDATA", "Q:\\Local"); },
       "Q:\\Local\\Norvane\\Halvard\\Pruned", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    WithQuarantine(m);
    m.GiveUserFolder({"Old.lnk", "Zed.lnk"});
    // Comes after WithQuarantine, whose LOCALAPPDATA several rows replace or remove.
    c.set_up(m);
    m.RunStartup();
    // One line stands for both entries: the prune stops as a whole and does not fail once per
    // entry.
    EXPECT_EQ(
        m.view.log(),
        Concat(CopyingAll(), {"Problem while making quarantine folder " + c.folder +
                              ", User folder left unpruned. Error: " + std::to_string(c.code)}));
    EXPECT_EQ(Extras(m.windows), (std::vector<std::string>{"Old.lnk", "Zed.lnk"}));
    EXPECT_EQ(m.windows.Calls(Op::MoveEntry), 0);
    // Without a quarantine the prune must not fall back to deleting, since the policy asks for
    // entries that can be brought back.
    EXPECT_EQ(m.windows.Calls(Op::RemoveFile), 0);
  }
}

// A file bearing the quarantine's name is no quarantine and not the run's:
// it stays as it is, and neither the prune nor the clean-up runs.
TEST(QuarantineRunTest, AFileBearingTheQuarantinesNameIsKeptAndMeansNoPrune) {
  for (const bool pilot : {false, true}) {
    SCOPED_TRACE(pilot ? "pilot" : "no pilot");
    Machine m;
    WithQuarantine(m);
    if (pilot) m.windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kPilotValue, "1");
    m.GiveUserFolder({"Old.lnk"});
    // Here the file stands at the root itself. A file in place of a parent folder is another case,
    // reported by the test above as a failed creation with code 183.
    m.windows.AddFile(kPruned, "the user's own notes", win::kAttrReadOnly);

    m.RunStartup();

    // This line ends without a code, because it reports what was found and not a call that failed.
    EXPECT_EQ(m.view.log(),
              Concat(CopyingAll(), {"Problem with quarantine folder " + kPruned +
                                    ", a file bears its name, User folder left unpruned"}));
    EXPECT_EQ(m.windows.Content(kPruned), "the user's own notes");
    EXPECT_EQ(m.windows.AttributesOf(kPruned), win::kAttrReadOnly);
    EXPECT_EQ(Extras(m.windows), std::vector<std::string>{"Old.lnk"});
    EXPECT_EQ(m.windows.Calls(Op::RemoveFile), 0);
    EXPECT_EQ(m.windows.Calls(Op::MoveEntry), 0);
    // The clean-up works by removing folders, so a count of zero shows that it did not start.
    EXPECT_EQ(m.windows.Calls(Op::RemoveFolder), 0);
    EXPECT_EQ(m.windows.Events().back().type, EventType::kWarning);
  }
}

// Where LOCALAPPDATA puts the quarantine where a folder of the run sees it:
// no move, nothing made, the line and a warning.
TEST(QuarantineRunTest, AQuarantineThatIsInOrHoldsEitherFolderMeansNoPrune) {
  const auto refused = [](const std::string& local, const std::string& how) {
    return "Problem with quarantine folder " + local + "\\Norvane\\Halvard\\Pruned, " + how +
           ", User folder left unpruned";
  };
  // The path differs from the reference folder in letter case alone, so a comparison that minds
  // case would miss it.
  const std::string lower_reference =
      "c:\\windows\\APPLICATION DATA\\microsoft\\internet explorer\\QUICK LAUNCH";
  // Equal to the quarantine root that LOCALAPPDATA set to C:\Ref gives. The row expects "inside":
  // a folder counts as being inside itself.
  const std::string policy_reference = "C:\\Ref\\Norvane\\Halvard\\Pruned";
  // This one and the next lie below the root that C:\Local gives, which turns the relation round:
  // the quarantine holds the folder.
  const std::string held_reference = "C:\\Local\\Norvane\\Halvard\\Pruned\\Ref";
  const std::string held_user = "C:\\Local\\Norvane\\Halvard\\Pruned\\Roaming";
  const auto reference_by_policy = [](Machine& m, const std::string& folder) {
    // Moves the reference by policy and fills the new folder with the same icons, so the run still
    // has something to copy and gets as far as the prune.
    m.windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kReferenceValue, folder);
    m.windows.AddFolder(folder);
    for (const auto& name : kReferenceIcons) {
      m.windows.AddFile(folder + "\\" + name, IconContent(name));
    }
  };
  const struct {
    const char* name;
    std::string local;
    std::function<void(Machine&)> set_up;
    std::string line;
    // These defaults serve the rows that leave both folders in place. A row that moves one has to
    // name it here too, because the loop puts Old.lnk into c.user and compares the tree of
    // c.reference.
    std::string reference = kReferenceFolder;
    std::string user = kUserFolder;
  } cases[] = {
      {"the reference itself", "C:\\Ref",
       [&](Machine& m) { reference_by_policy(m, policy_reference); },
       refused("C:\\Ref", "inside the Reference folder"), policy_reference},
      {"inside the reference", kReferenceFolder, [](Machine&) {},
       refused(kReferenceFolder, "inside the Reference folder")},
      {"inside the reference, in another case", lower_reference, [](Machine&) {},
       refused(lower_reference, "inside the Reference folder")},
      {"holding the reference", "C:\\Local",
       [&](Machine& m) { reference_by_policy(m, held_reference); },
       refused("C:\\Local", "it holds the Reference folder"), held_reference},
      {"through a link to the reference", "C:\\Link",
       [](Machine& m) { m.windows.AddFolderLink("C:\\Link", kReferenceFolder); },
       refused("C:\\Link", "inside the Reference folder")},
      {"through a drive letter of the reference", "E:\\Local",
       [](Machine& m) { m.windows.AddDriveAlias('E', kReferenceFolder); },
       refused("E:\\Local", "inside the Reference folder")},
      {"a link to the user folder", "C:\\L",
       [](Machine& m) { m.windows.AddFolderLink("C:\\L\\Norvane\\Halvard\\Pruned", kUserFolder); },
       refused("C:\\L", "inside the User folder")},
      {"inside the user folder", kUserFolder, [](Machine&) {},
       refused(kUserFolder, "inside the User folder")},
      {"holding the user folder", "C:\\Local",
       [&](Machine& m) {
         // The value is the application data folder, so the user folder becomes held_user with the
         // Quick Launch tail, as given at the end of the row.
         m.windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, held_user);
       },
       refused("C:\\Local", "it holds the User folder"), kReferenceFolder,
       held_user + kQuickLaunch},
      {"past a link into the reference, its final path unreadable", "C:\\Into",
       [](Machine& m) {
         // Nothing in the name C:\Into points at the reference; only following the link would show
         // it. With that path unreadable the question stays open, and an open question stops the
         // prune just as a bad answer does.
         m.windows.AddFolder(InReference("Sub"));
         m.windows.AddFolderLink("C:\\Into", InReference("Sub"));
         m.windows.FailCall(Op::FinalPathName, "C:\\Into", 1450, model::Repeat::EveryCall);
       },
       "Problem while checking quarantine folder C:\\Into\\Norvane\\Halvard\\Pruned, User "
       "folder left unpruned. Error: 1450"},
      {"its identity unreadable", kLocal,
       [](Machine& m) {
         // The folder has to exist for its identity to be asked for. A root not yet made would not
         // reach the fault.
         m.windows.AddFolder(kPruned);
         m.windows.FailCall(Op::FileIdentity, kPruned, 5, model::Repeat::EveryCall);
       },
       "Problem while checking quarantine folder " + kPruned +
           ", User folder left unpruned. Error: 5"},
  };
  for (const bool pilot : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (pilot ? ", pilot" : ""));
      Machine m;
      WithQuarantine(m);
      m.windows.SetEnv("LOCALAPPDATA", c.local);
      // Gives the prune something to move. With nothing to prune no quarantine folder is made, and
      // the checks below would pass without a refusal.
      m.windows.AddFile(c.user + "\\Old.lnk", "old");
      c.set_up(m);
      if (pilot) Pilot(m);
      // Taken after the set-up, which may build the reference, and before the run, so a difference
      // can come from the run alone.
      const std::vector<std::string> reference_before = Tree(m.windows, c.reference);
      const std::string root = c.local + "\\Norvane\\Halvard\\Pruned";
      // Some rows have the root in place before the run, for instance where it is the reference
      // itself. The check is therefore that its existence did not change, not that it is absent.
      const bool made_before = m.windows.Exists(root);
      m.RunStartup();
      EXPECT_EQ(m.view.log().back(), c.line);
      EXPECT_EQ(m.windows.Calls(Op::MoveEntry), 0);
      // The placing is judged before a folder is made. Making it first would already have written
      // into the reference or the user folder.
      EXPECT_EQ(m.windows.Calls(Op::MakeDirectory), 0);
      EXPECT_EQ(m.windows.Exists(root), made_before);
      EXPECT_TRUE(m.windows.Exists(c.user + "\\Old.lnk"));
      EXPECT_EQ(Tree(m.windows, c.reference), reference_before);
      EXPECT_EQ(m.windows.Events().at(0).type, EventType::kWarning);
    }
  }
}

// The clean-up of expired folders runs only in a quarantine placed well.
TEST(QuarantineRunTest, ARefusedQuarantineIsNotCleanedUp) {
  const std::string root = std::string(kUserFolder) + "\\Norvane\\Halvard\\Pruned";
  // The clean-up also runs with the switch at "0", where no prune comes first to refuse the
  // quarantine. It has to judge the placing for itself in that case.
  for (const char* force : {"1", "0"}) {
    SCOPED_TRACE(force);
    Machine m;
    WithQuarantine(m);
    m.windows.SetEnv("LOCALAPPDATA", kUserFolder);
    m.SetUserSwitch(force);
    // The name is far older than the 30 days of retention, so a quarantine placed elsewhere would
    // lose this folder.
    m.windows.AddFile(root + "\\2026-01-01 000000\\Old.lnk", "old");
    m.RunStartup();
    EXPECT_TRUE(m.windows.Exists(root + "\\2026-01-01 000000\\Old.lnk"));
    EXPECT_EQ(m.windows.Calls(Op::RemoveFolder), 0);
  }
}

TEST(QuarantineRunTest, TwoRunsInOneSecondGetTwoFolders) {
  Machine m;
  WithQuarantine(m);
  m.GiveUserFolder({"First.lnk"});
  m.RunStartup();
  // Added after the first run, which would otherwise have moved it too. The second run uses the
  // same model, whose clock still shows the same second.
  m.windows.AddFile(InUserFolder("Second.lnk"), "second");
  RecordingView second_view;
  StartupRun second(m.windows, second_view);
  second.Run();
  // The taken name gets " (2)" added. Sharing the first folder would let an entry of the same name
  // from the second run meet the one already there.
  EXPECT_EQ(second_view.log().back(), Moving("Second.lnk", kRunFolder + " (2)"));
  EXPECT_EQ(m.windows.List(kPruned),
            (std::vector<std::string>{"2026-12-20 183012", "2026-12-20 183012 (2)"}));
  EXPECT_EQ(m.windows.List(kRunFolder), std::vector<std::string>{"First.lnk"});
}

// The folder is made for a move and not at the start of the prune; otherwise runs that prune
// nothing would leave empty folders behind.
TEST(QuarantineRunTest, NothingToPruneMakesNoFolder) {
  Machine m;
  WithQuarantine(m);
  m.GiveUserFolder();
  m.RunStartup();
  EXPECT_EQ(m.view.log(), CopyingAll());
  EXPECT_FALSE(m.windows.Exists(kPruned));
}

TEST(QuarantineRunTest, RetentionRemovesTheUsersOldFoldersAtEachRunWithThePolicyOn) {
  // Three names that must outlast the clean-up: one exactly 30 days old to the second, one that is
  // no time stamp, and one that begins with an old stamp but goes on after it. Only a name of the
  // run's own form may be judged by age, since the others may be the user's.
  const std::vector<std::string> kept = {"2026-11-20 183012", "Backup", "2019-01-01 000000 old"};
  const struct {
    const char* name;
    std::function<void(Machine&)> set_up;
    bool removed;
  } cases[] = {
      {"machine's 30 days", [](Machine& m) { WithQuarantine(m, 30); }, true},
      {"user's 30 days",
       [](Machine& m) {
         // The policy is set for the user alone here, so LOCALAPPDATA has to be set by hand:
         // WithQuarantine would write the machine's policy as well.
         m.windows.SetEnv("LOCALAPPDATA", kLocal);
         QuarantineDays(m, kHkeyCurrentUser, 30);
       },
       true},
      {"Force Exact Synchro off",
       [](Machine& m) {
         WithQuarantine(m, 30);
         // With the prune off, the clean-up still runs: folders from earlier runs go on ageing
         // after the switch is changed.
         m.SetUserSwitch("0");
       },
       true},
      {"the policy off", [](Machine& m) { WithQuarantine(m, 0); }, false},
      {"the pilot",
       [](Machine& m) {
         WithQuarantine(m, 30);
         Pilot(m);
       },
       false},
      // The pilot stands in for the prune only, which the switch turned off.
      {"the pilot with Force Exact Synchro off",
       [](Machine& m) {
         WithQuarantine(m, 30);
         Pilot(m);
         m.SetUserSwitch("0");
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.windows.SetEnv("LOCALAPPDATA", kLocal);
    // No extras, so the clean-up is shown not to depend on the prune having moved something.
    m.GiveUserFolder();
    // One second older than the first of the kept names, which places the limit: 30 days exactly
    // stays, 30 days and a second goes.
    m.windows.AddFile(kPruned + "\\2026-11-20 183011\\Old.lnk", "old");
    for (const auto& name : kept) m.windows.AddFile(kPruned + "\\" + name + "\\x.lnk", "x");
    c.set_up(m);
    m.RunStartup();
    EXPECT_EQ(m.windows.Exists(kPruned + "\\2026-11-20 183011"), !c.removed);
    for (const auto& name : kept) EXPECT_TRUE(m.windows.Exists(kPruned + "\\" + name)) << name;
  }
  // A failure there is one line, and the run goes on.
  Machine m;
  WithQuarantine(m);
  m.GiveUserFolder({"Old.lnk"});
  m.windows.AddFile(kPruned + "\\2026-01-01 000000\\Held.lnk", "held");
  // The held file cannot be deleted, so its expired folder cannot be removed either, and code 32
  // ends the line.
  m.windows.HoldOpen(kPruned + "\\2026-01-01 000000\\Held.lnk", true, true);
  m.RunStartup();
  // The order shows that the clean-up comes after the prune, so its failure cannot keep an entry
  // from being moved.
  EXPECT_EQ(m.view.log(), Concat(CopyingAll(), {Moving("Old.lnk"),
                                                "Problem while removing quarantine folder " +
                                                    kPruned + "\\2026-01-01 000000. Error: 32"}));
  EXPECT_TRUE(m.view.timer_enabled());
}

TEST(QuarantineRunTest, ThePilotMovesNothing) {
  Machine m;
  WithQuarantine(m);
  Pilot(m);
  m.GiveUserFolder({"Old.lnk"});
  m.RunStartup();
  // The pilot's line names the entry but no quarantine folder, since none has been made.
  EXPECT_EQ(m.view.log(), Concat(CopyingAll(), {"Would delete " + InUserFolder("Old.lnk")}));
  EXPECT_EQ(Extras(m.windows), std::vector<std::string>{"Old.lnk"});
  EXPECT_FALSE(m.windows.Exists(kPruned));
  EXPECT_EQ(m.windows.Calls(Op::MoveEntry), 0);
  EXPECT_EQ(QuarantineString(m.windows.Events().at(0)), "");
}

TEST(QuarantineRunTest, ARetentionThatCannotBeReadMeansNoPrune) {
  for (const bool pilot : {false, true}) {
    SCOPED_TRACE(pilot ? "pilot" : "no pilot");
    Machine m;
    m.windows.SetEnv("LOCALAPPDATA", kLocal);
    // The digits would make a valid number, but the value is a string and is not converted.
    // Reading it as "no quarantine" would be worse than stopping: the entries would then be
    // deleted for good.
    m.windows.SetString(kHkeyCurrentUser, reg::kPolicyKey, reg::kQuarantineDaysValue, "30");
    if (pilot) Pilot(m);
    m.GiveUserFolder({"Old.lnk"});
    m.RunStartup();
    // The pilot gives the same line in place of its "Would delete" lines.
    EXPECT_EQ(m.view.log(),
              Concat(CopyingAll(),
                     {"Problem while reading PinwellQuarantineDays, User folder left unpruned. "
                      "Error: 13"}));
    EXPECT_EQ(Extras(m.windows), std::vector<std::string>{"Old.lnk"});
  }
}

}  // namespace
}  // namespace pinwell::testing
