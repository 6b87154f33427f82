// A reference entry whose name is the 8.3 short name of another user entry:
// a copy to it would open that entry and write over the user's own bytes,
// which the prune would then take away. The run never copies through such a
// name: a problem line, the user's entry kept whole, by the prune too; told
// from the user listing in hand, or, where that listing did not reach, by one
// search of the name.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TypicalMachine.h"
#include "sync/RunEvent.h"

namespace pinwell::testing {
namespace {

constexpr char kLong[] = "Long User Name.lnk";
constexpr char kShort[] = "LONGUS~1.LNK";
const std::string kOwn = "the user's own bytes";
const std::string kAliasProblem = std::string("Problem with ") + kShort + ", the short name of " +
                                  InUserFolder(kLong) + ", not copied";

// The typical machine, the user's own Long User Name.lnk bearing the short
// name that a reference entry bears as its long name.
struct AliasMachine : Machine {
  AliasMachine() {
    GiveUserFolder({"Old.lnk"});
    windows.AddFile(InUserFolder(kLong), kOwn);
    windows.SetShortName(InUserFolder(kLong), kShort);
    windows.AddFile(InReference(kShort), IconContent(kShort));
  }
  // The copy lines of the reference icons, with the alias's line in its
  // place among them (listed in NTFS's order: BROWSER, LONGUS~1, MAIL, SHOW).
  std::vector<std::string> CopyLines() const {
    return {Copying("Browser.lnk"), kAliasProblem, Copying("Mail.lnk"),
            Copying("Show Desktop.scf")};
  }
  const WindowsModel::WrittenEvent& Event() const { return windows.Events().back(); }
};

TEST(ShortNameAliasTest, NoCopyThroughAnotherEntrysShortName) {
  for (const bool quarantine : {false, true}) {
    SCOPED_TRACE(quarantine ? "with the quarantine" : "deleting");
    AliasMachine m;
    const std::string pruned = "C:\\Users\\alice\\AppData\\Local\\Norvane\\Halvard\\Pruned";
    if (quarantine) {
      m.windows.SetEnv("LOCALAPPDATA", "C:\\Users\\alice\\AppData\\Local");
      m.windows.SetDword(kHkeyLocalMachine, reg::kPolicyKey, reg::kQuarantineDaysValue, 30);
    }
    m.RunStartup();

    const std::string deleting = "Deleting " + InUserFolder("Old.lnk");
    const std::string moving =
        deleting + ", moving it to " + pruned + "\\2026-12-20 183012\\Old.lnk";
    EXPECT_EQ(m.view.log(),
              Concat(Header(), Concat(m.CopyLines(), {quarantine ? moving : deleting})));
    // The user's entry whole, under its own name, not pruned either.
    EXPECT_EQ(m.windows.Content(InUserFolder(kLong)), kOwn);
    EXPECT_EQ(Sorted(m.windows.List(kUserFolder)),
              Sorted({"Browser.lnk", kLong, "Mail.lnk", "Show Desktop.scf"}));
    if (quarantine) {
      EXPECT_EQ(m.windows.List(pruned + "\\2026-12-20 183012"),
                std::vector<std::string>{"Old.lnk"});
    }
    EXPECT_EQ(m.windows.Calls(Op::CopyOver), 3);
    EXPECT_EQ(m.Event().type, EventType::kWarning);
    EXPECT_EQ(m.Event().strings.at(3), "3") << "copied";
    EXPECT_EQ(m.Event().strings.at(5), kAliasProblem);
  }
}

// The same when the user's entry bears the reference entry's long name too:
// that one is copied over it as usual, the alias is still refused.
TEST(ShortNameAliasTest, TheEntrysOwnNameIsCopiedAndItsShortNameRefused) {
  AliasMachine m;
  m.windows.AddFile(InReference(kLong), IconContent(kLong));
  m.RunStartup();
  EXPECT_EQ(m.view.log(), Concat(Header(), {Copying("Browser.lnk"), Copying(kLong), kAliasProblem,
                                            Copying("Mail.lnk"), Copying("Show Desktop.scf"),
                                            "Deleting " + InUserFolder("Old.lnk")}));
  EXPECT_EQ(m.windows.Content(InUserFolder(kLong)), IconContent(kLong));
}

// A user listing cut short before the user's entry: one search of the name
// tells the alias all the same.
TEST(ShortNameAliasTest, PastAUserListingCutShortOneSearchTells) {
  AliasMachine m;
  m.windows.FailCall(Op::FindNext, InUserFolder(kLong), win::kErrorNetNameDeleted);
  m.RunStartup();
  EXPECT_EQ(m.windows.UnusedFaults(), 0);
  EXPECT_EQ(
      m.view.log(),
      Concat(Header(), Concat(m.CopyLines(), {"Problem while listing User folder. Error: 64"})));
  EXPECT_EQ(m.windows.Content(InUserFolder(kLong)), kOwn);
  EXPECT_TRUE(m.windows.Exists(InUserFolder("Old.lnk"))) << "listed after the cut";
}

// With the policy on, an alias is never "up to date" either, whatever its
// size and time.
TEST(ShortNameAliasTest, AnAliasIsNeverUpToDate) {
  AliasMachine m;
  m.windows.SetDword(kHkeyLocalMachine, reg::kPolicyKey, reg::kSkipUnchangedValue, 1);
  m.windows.AddFile(InUserFolder(kLong), IconContent(kShort));
  m.windows.SetWriteTimeForTest(InUserFolder(kLong), m.windows.WriteTime(InReference(kShort)));
  m.RunStartup();
  EXPECT_EQ(m.view.log().at(5), kAliasProblem);
  EXPECT_EQ(m.windows.Calls(Op::CopyOver), 3);
}

}  // namespace
}  // namespace pinwell::testing
