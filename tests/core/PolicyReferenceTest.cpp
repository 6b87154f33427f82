// The reference folder named by policy (PinwellReference), typically on a
// share: which key decides, how its value is read and expanded, what a value
// that cannot be used does, and a share that cannot be reached.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TypicalMachine.h"
#include "support/StoredString.h"
#include "sync/RunEvent.h"

namespace pinwell::testing {
namespace {

// The reference server: \\refsrv\ql serves S:\served, which holds one folder
// per department, each with an icon of its own.
constexpr char kShareRoot[] = "\\\\refsrv\\ql";
// The department folders as a policy names them. The same files lie under S:\served on the model's
// drive, so a test adds files by the drive path and expects log lines with the share path.
const std::string kSales = std::string(kShareRoot) + "\\sales";
const std::string kStaff = std::string(kShareRoot) + "\\staff";

// The line expected when the policy's value cannot be read or used. The tests look for the same
// text twice: in the run log, after its empty first line, and at index 5 of the event's strings.
std::string Problem(DWord code) {
  return "Problem while reading PinwellReference, nothing done. Error: " + std::to_string(code);
}

// Text of the type whose %variables% the run expands. Sz alone stores a plain string, which the
// run takes as written.
Stored ExpandSz(const std::string& text) { return Sz(text, win::kRegExpandSz); }

// A typical machine whose network holds the reference server.
struct NetworkMachine : Machine {
  // Leaves the policy unset, so a test that calls no SetPolicy runs from the local reference
  // folder. Each department's icon bears the department's name, so the icon copied tells which
  // folder the run read.
  NetworkMachine() {
    windows.AddDrive('S');
    for (const char* department : {"sales", "staff"}) {
      windows.AddFile(std::string("S:\\served\\") + department + "\\" + department + ".lnk",
                      std::string("icon of ") + department);
    }
    windows.AddShare("refsrv", "ql", "S:\\served");
  }
  // Stores the type and raw bytes as given, so that a case can hold what no string could, such as
  // a number or a value with no data. Call it before RunStartup, which reads the policy. It also
  // brings the policy key into being in the model.
  void SetPolicy(RegKey root, const Stored& value) {
    windows.SetValue(root, reg::kPolicyKey, reg::kReferenceValue, value.type, value.data);
  }
  // The last event written. At least one must exist, since back() on an empty list is undefined.
  const WindowsModel::WrittenEvent& Event() const { return windows.Events().back(); }
};

// The whole run from the folder named: its header, its copies, its event.
void ExpectSynchronisedFrom(NetworkMachine& m, const std::string& folder,
                            const std::vector<std::string>& icons) {
  // The icons must be given in the order the folder lists them: both the log and the user folder's
  // listing are compared unsorted. The listing must match exactly, so the user folder may hold
  // nothing else after the run.
  std::vector<std::string> copies;
  for (const std::string& icon : icons) copies.push_back(Copying(icon));
  EXPECT_EQ(m.view.log(), Concat(Header(folder), copies));
  EXPECT_EQ(m.windows.List(kUserFolder), icons);
  EXPECT_EQ(m.run->settings().ReferenceFolder(), folder);
  // Guards the Event() calls below. A failed ASSERT leaves this helper but not the test that
  // called it, so a caller's later lines still run.
  ASSERT_FALSE(m.windows.Events().empty());
  EXPECT_EQ(m.Event().type, EventType::kInformation);
  EXPECT_EQ(m.Event().strings.at(1), folder);
  EXPECT_TRUE(m.view.timer_enabled());
}

const std::vector<std::string> kSalesIcons = {"sales.lnk"};
const std::vector<std::string> kStaffIcons = {"staff.lnk"};

// The machine's key is asked first, then the user's, then the folder under the Windows directory.
// Emptiness is judged before the type: a number value with no data is passed over and the user's
// \\refsrv\ql\staff is used, whereas a number with four bytes of data stops the run, as a later
// test shows.
TEST(PolicyReferenceTest, FirstKeyWithANonEmptyValueDecides) {
  using V = std::optional<Stored>;
  const std::string local = kReferenceFolder;
  // clang-format off
  const struct {
    const char* name;
    V machine, user;
    // Expected as the policy writes it: \\REFSRV\QL\Staff still finds the share, but the log, the
    // settings and the event keep its capitals.
    std::string folder;  // the reference folder used
    std::vector<std::string> icons;
  } cases[] = {
      {"neither: under the Windows directory", {}, {}, local, kReferenceIcons},
      {"machine's policy", Sz(kSales), {}, kSales, kSalesIcons},
      {"user's policy", {}, Sz(kStaff), kStaff, kStaffIcons},
      {"machine's over the user's", Sz(kSales), Sz(kStaff), kSales, kSalesIcons},
      {"machine's empty: the user's", Sz(""), Sz(kStaff), kStaff, kStaffIcons},
      {"machine's of another type but empty: the user's", Stored{win::kRegDword, {}}, Sz(kStaff),
       kStaff, kStaffIcons},
      {"both empty: under the Windows directory", Sz(""), ExpandSz(""), local, kReferenceIcons},
      {"a drive's folder", Sz("S:\\served\\sales"), {}, "S:\\served\\sales", kSalesIcons},
      {"the share's name in another case", {}, Sz("\\\\REFSRV\\QL\\Staff"), "\\\\REFSRV\\QL\\Staff",
       kStaffIcons},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkMachine m;
    // An absent optional leaves the key itself absent, while Sz("") makes the key with an empty
    // value. The KeyExists checks below rest on that difference.
    if (c.machine) m.SetPolicy(kHkeyLocalMachine, *c.machine);
    if (c.user) m.SetPolicy(kHkeyCurrentUser, *c.user);

    m.RunStartup();

    ExpectSynchronisedFrom(m, c.folder, c.icons);
    // The policy keys are read, never made.
    EXPECT_EQ(m.windows.KeyExists(kHkeyLocalMachine, reg::kPolicyKey), c.machine.has_value());
    EXPECT_EQ(m.windows.KeyExists(kHkeyCurrentUser, reg::kPolicyKey), c.user.has_value());
  }
}

// Expansion replaces the variables it knows, whatever their case, and leaves the rest of the text
// alone. With REFSHARE as \\refsrv\ql and DEPARTMENT as sales, %RefShare%\%department% becomes
// \\refsrv\ql\sales.
TEST(PolicyReferenceTest, ExpandableValueTakesTheRunsEnvironment) {
  // clang-format off
  const struct {
    const char* name;
    Stored value;
    std::string folder;
  } cases[] = {
      {"a known variable", ExpandSz("\\\\refsrv\\ql\\%DEPARTMENT%"), kSales},
      {"a name in another case, twice", ExpandSz("%RefShare%\\%department%"), kSales},
      {"an unknown variable stays as written", ExpandSz("\\\\refsrv\\ql\\%NOSUCH%"),
       "\\\\refsrv\\ql\\%NOSUCH%"},
      {"a lone percent sign stays", ExpandSz("\\\\refsrv\\ql\\100%"), "\\\\refsrv\\ql\\100%"},
      {"a plain string is not expanded", Sz("\\\\refsrv\\ql\\%DEPARTMENT%"),
       "\\\\refsrv\\ql\\%DEPARTMENT%"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkMachine m;
    m.windows.SetEnv("DEPARTMENT", "sales");
    m.windows.SetEnv("REFSHARE", kShareRoot);
    // Folders whose names hold the text as written, to show that it was used so.
    m.windows.AddFile("S:\\served\\%NOSUCH%\\nosuch.lnk", "");
    m.windows.AddFile("S:\\served\\100%\\percent.lnk", "");
    m.windows.AddFile("S:\\served\\%DEPARTMENT%\\plain.lnk", "");
    m.SetPolicy(kHkeyCurrentUser, c.value);

    m.RunStartup();

    // The header's second line is the reference folder after one space, so this shows the text
    // that the run settled on.
    EXPECT_EQ(m.view.log().at(1), " " + c.folder);
    EXPECT_EQ(m.Event().strings.at(1), c.folder);
    // Each folder that a case can lead to holds a single file, so one entry here means that the
    // folder was found and copied from, not merely named in the log.
    EXPECT_EQ(m.windows.List(kUserFolder).size(), 1u);
  }
}

// The value is expanded first and then must be a full path, on a drive or on a share. With
// DEPARTMENT as sales, %DEPARTMENT%\QL becomes sales\QL, which is relative: 161. %EMPTY% is not
// empty as stored, so it decides; its empty expansion is an error too, not a reason to try the
// next source. A wrong type gives 13 and excessive length 206.
TEST(PolicyReferenceTest, ValueThatCannotBeUsedStopsTheRunBeforeAnyFileWork) {
  // clang-format off
  const struct {
    const char* name;
    RegKey root;
    Stored value;
    DWord code;
  } cases[] = {
      {"a number", kHkeyLocalMachine, {win::kRegDword, {1, 0, 0, 0}}, 13},
      {"a multi-string", kHkeyCurrentUser, {win::kRegMultiSz, Utf16LeBytes(kSales + '\0' + '\0')},
       13},
      {"a relative folder", kHkeyLocalMachine, Sz("QuickLaunch"), 161},
      {"a drive without its backslash", kHkeyCurrentUser, Sz("S:served\\sales"), 161},
      {"from the current drive's root", kHkeyCurrentUser, Sz("\\served\\sales"), 161},
      {"a server without a share", kHkeyLocalMachine, Sz("\\\\refsrv"), 161},
      {"a server and an empty share", kHkeyLocalMachine, Sz("\\\\refsrv\\\\sales"), 161},
      {"relative once expanded", kHkeyCurrentUser, ExpandSz("%DEPARTMENT%\\QL"), 161},
      {"empty once expanded", kHkeyCurrentUser, ExpandSz("%EMPTY%"), 161},
      {"the machine's decides over a good user's", kHkeyLocalMachine, Sz("sales"), 161},
      {"longer than any Windows path", kHkeyLocalMachine, Sz(FolderOfLength(32768)), 206},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkMachine m;
    m.windows.SetEnv("DEPARTMENT", "sales");
    m.windows.SetEnv("EMPTY", "");
    // The reference does not hold Old.lnk, so a run that went on to prune would delete it. Its
    // survival shows that the run stopped earlier.
    m.GiveUserFolder({"Old.lnk"});
    m.SetPolicy(c.root, c.value);
    // Whenever the machine's value is the bad one, the user's key gets a good one. A run that fell
    // back to it would copy staff.lnk instead of reporting the problem.
    if (c.root == kHkeyLocalMachine) m.SetPolicy(kHkeyCurrentUser, Sz(kStaff));

    m.RunStartup();  // raises nothing: no error box at logon

    EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", Problem(c.code)}));
    ExpectNoFileChanges(m.windows, {Op::FindFirst, Op::GetAttributes});
    EXPECT_EQ(m.windows.List(kUserFolder), std::vector<std::string>{"Old.lnk"});
    EXPECT_EQ(m.Event().type, EventType::kWarning);
    EXPECT_EQ(m.Event().strings.at(5), Problem(c.code));
    // The window stays open on a policy that must be corrected, unlike a reference that cannot be
    // reached, after which it closes by itself.
    EXPECT_FALSE(m.view.timer_enabled());
    EXPECT_EQ(m.windows.OpenKeys(), 0);
  }
}

TEST(PolicyReferenceTest, KeyOrValueThatCannotBeReadStopsTheRun) {
  // A fault's aim is spelled as the root's full name and the key, with the value's name added for
  // a query. An expansion is aimed at by its unexpanded text.
  const std::string machine_key = std::string("HKEY_LOCAL_MACHINE\\") + reg::kPolicyKey;
  const std::string user_key = std::string("HKEY_CURRENT_USER\\") + reg::kPolicyKey;
  const std::string user_value = user_key + "\\" + reg::kReferenceValue;
  // clang-format off
  const struct {
    const char* name;
    Op op;
    std::string aim;
    // Counts from 1. On the user's value the third query is the read itself, so the run must cope
    // with a failure after earlier queries of the same value have passed.
    int nth;  // among the calls on the aim
    DWord code;
  } cases[] = {
      {"machine's key refused", Op::RegOpen, machine_key, 3, 5},
      {"user's key refused", Op::RegOpen, user_key, 3, 1450},
      {"user's value cannot be sized", Op::RegQuery, user_value, 1, 1450},
      {"user's value cannot be read", Op::RegQuery, user_value, 3, 21},
      {"its expansion fails", Op::ExpandEnvironment, "\\\\refsrv\\ql\\%DEPARTMENT%", 1, 8},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkMachine m;
    m.GiveUserFolder({"Old.lnk"});
    // The user's value is good in every case, so the error can come from the fault alone. It also
    // shows that a refused machine's key is not taken for a missing one: the run stops rather than
    // going on to the user's.
    m.SetPolicy(kHkeyCurrentUser, ExpandSz("\\\\refsrv\\ql\\%DEPARTMENT%"));
    m.windows.SetEnv("DEPARTMENT", "sales");
    // The switch and the pilot open the policy keys first, twice.
    m.windows.FailCall(c.op, c.aim, c.nth, c.code);

    m.RunStartup();

    // A fault left unused would mean that the run made fewer such calls, or spelled the aim
    // differently, and that the case tested nothing.
    EXPECT_EQ(m.windows.UnusedFaults(), 0);
    EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", Problem(c.code)}));
    EXPECT_EQ(m.windows.Calls(Op::CopyOver), 0);
    EXPECT_EQ(m.windows.List(kUserFolder), std::vector<std::string>{"Old.lnk"});
    EXPECT_EQ(m.Event().type, EventType::kWarning);
    EXPECT_EQ(m.windows.OpenKeys(), 0);
  }
}

// Everything that holds for the reference folder holds for one on a share.

TEST(PolicyReferenceTest, ShareIsReachedThroughItsLongForm) {
  // A folder deeper than the plain form's 260 characters can reach.
  std::string deep = kSales;
  // The same folder by its drive path, grown in step with the share path so that the file added
  // below appears at the far end of both. The share path starts at 17 characters and gains 18 a
  // turn: after 16 turns it has 305, and the loop ends.
  std::string served = "S:\\served\\sales";
  while (deep.size() <= 300) {
    deep += "\\department folder";
    served += "\\department folder";
  }
  NetworkMachine m;
  m.windows.AddFile(served + "\\deep.lnk", "deep icon");
  m.GiveUserFolder({"Old.lnk"});
  m.SetPolicy(kHkeyLocalMachine, Sz(deep));

  m.RunStartup();

  EXPECT_EQ(m.view.log(),
            Concat(Header(deep), {Copying("deep.lnk"), "Deleting " + InUserFolder("Old.lnk")}));
  EXPECT_EQ(m.windows.Content(InUserFolder("deep.lnk")), "deep icon");
  EXPECT_EQ(m.windows.List(kUserFolder), std::vector<std::string>{"deep.lnk"});
  // Too long to be a current folder: the run stays in the user folder.
  EXPECT_EQ(m.windows.CurrentDirectory(), kUserFolder);
}

// The text of two paths cannot tell that they are one folder: where \\home\alice serves the
// Internet Explorer folder, \\home\alice\Quick Launch is the user folder itself. The run has to
// see through the share, and must refuse in both directions, whichever of the two folders holds
// the other.
TEST(PolicyReferenceTest, UserFolderUnderAnotherNameIsRefused) {
  const std::string u = kUserFolder;
  const std::string ie = std::string(kAppData) + "\\Microsoft\\Internet Explorer";
  // clang-format off
  const struct {
    const char* name;
    std::string served;  // what \\home\alice serves
    std::string value;
    const char* problem;
  } cases[] = {
      {"the user folder by its own name", ie, u, ", same as or inside Reference folder "},
      {"the user folder through a share", ie, "\\\\home\\alice\\Quick Launch",
       ", same as or inside Reference folder "},
      {"a folder that holds it, through a share", kAppData, "\\\\home\\alice",
       ", same as or inside Reference folder "},
      {"a folder inside it, through a share", u, "\\\\home\\alice\\Sub",
       ", it holds Reference folder "},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkMachine m;
    m.GiveUserFolder({"Old.lnk"});
    // Needed by the case whose reference lies inside the user folder. In the other cases it is one
    // more entry that must survive.
    m.windows.AddFolder(u + "\\Sub");
    m.windows.AddShare("home", "alice", c.served);
    m.SetPolicy(kHkeyCurrentUser, Sz(c.value));

    m.RunStartup();

    EXPECT_EQ(m.view.log(),
              (std::vector<std::string>{
                  "", "Problem with User folder " + u + c.problem + c.value + ", nothing done"}));
    EXPECT_EQ(Sorted(m.windows.List(u)), (std::vector<std::string>{"Old.lnk", "Sub"}));
    EXPECT_EQ(m.windows.Calls(Op::CopyOver), 0);
    EXPECT_EQ(m.Event().strings.at(1), c.value);
    EXPECT_FALSE(m.view.timer_enabled());
  }
}

// Icons are copied while the reference is being listed, so sales.lnk is already in place when the
// listing fails. What was not listed cannot be told from what is not there: pruning against the
// partial list could delete icons that the reference still holds. Old.lnk therefore stays, though
// a complete listing would have condemned it.
TEST(PolicyReferenceTest, ListingCutShortOnTheShareNeverPrunes) {
  NetworkMachine m;
  m.windows.AddFile("S:\\served\\sales\\second.lnk", "");
  m.GiveUserFolder({"Old.lnk"});
  m.SetPolicy(kHkeyLocalMachine, Sz(kSales));
  // The network drops after the first icon.
  m.windows.FailCall(Op::FindNext, kSales + "\\second.lnk", 64);

  m.RunStartup();

  EXPECT_EQ(m.windows.UnusedFaults(), 0);
  EXPECT_EQ(
      m.view.log(),
      Concat(Header(kSales),
             {Copying("sales.lnk"),
              "Problem while listing Reference folder, User folder left unpruned. Error: 64"}));
  EXPECT_EQ(Sorted(m.windows.List(kUserFolder)),
            (std::vector<std::string>{"Old.lnk", "sales.lnk"}));
  EXPECT_EQ(m.Event().type, EventType::kWarning);
}

TEST(PolicyReferenceTest, ReferenceThatCannotBeReachedTouchesNothingAndCloses) {
  // clang-format off
  const struct {
    const char* name;
    bool server_down;
    std::string folder;
    const char* command_line;
    // Whether the window closes by itself, as after a full run. An argument on the command line
    // keeps it open.
    bool closes;
  } cases[] = {
      {"server down", true, kSales, "C:\\Pinwell32.exe", true},
      {"server down, with an argument", true, kSales, "C:\\Pinwell32.exe /stay",
       false},
      {"no such server", false, "\\\\gone\\ql\\sales", "C:\\Pinwell32.exe", true},
      {"no such share", false, "\\\\refsrv\\gone\\sales", "C:\\Pinwell32.exe", true},
      {"no such folder on the share", false, kShareRoot + std::string("\\gone"),
       "C:\\Pinwell32.exe", true},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The second pass puts a file where the user folder belongs. An ordinary run removes such a
    // file to make the folder, so finding it intact shows that the reference is looked for before
    // the user folder is prepared.
    for (const bool user_folder_there : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (user_folder_there ? "" : ", no user folder yet"));
      NetworkMachine m;
      if (user_folder_there) {
        m.GiveUserFolder({"Old.lnk"});
      } else {
        m.windows.AddFile(kUserFolder, "a file in the way");
      }
      // The server and its share still exist in the model but give no answer, unlike the cases
      // that name a server or share that was never added.
      if (c.server_down) m.windows.SetServerAnswers("refsrv", false);
      m.windows.SetCommandLine(c.command_line);
      m.SetPolicy(kHkeyLocalMachine, Sz(c.folder));

      m.RunStartup();

      // A silent server, an unknown share and a missing folder all give this one line, without an
      // error code.
      EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", "No folder " + c.folder}));
      ExpectNoFileChanges(m.windows);
      if (user_folder_there) {
        EXPECT_EQ(m.windows.List(kUserFolder), std::vector<std::string>{"Old.lnk"});
      } else {
        EXPECT_EQ(m.windows.Content(kUserFolder), "a file in the way");
      }
      EXPECT_EQ(m.view.timer_enabled(), c.closes);
      EXPECT_EQ(m.Event().type, EventType::kWarning);
      EXPECT_EQ(m.Event().strings.at(1), c.folder);
      EXPECT_EQ(m.Event().strings.at(5), "No folder " + c.folder);
    }
  }
}

}  // namespace
}  // namespace pinwell::testing
