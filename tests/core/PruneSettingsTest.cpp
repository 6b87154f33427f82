// The keep list (PinwellKeep) and the quarantine's retention
// (PinwellQuarantineDays) as the look-ups read them from the Policies keys,
// and the name patterns of the keep list.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/StoredString.h"
#include "support/WindowsModel.h"
#include "sync/Lookups.h"
#include "sync/PruneSettings.h"

namespace pinwell::testing {
namespace {

using model::Op;
using model::WindowsModel;

// A pattern has to cover the whole name. An asterisk stands for any run of characters, also an
// empty one, and a question mark for exactly one. In "abbbc" the first asterisk of "a*b*c" can
// take nothing and the second "bb"; in "aXbYcZ" the Z is left over, so there is no match.
TEST(NamePatternTest, WildcardsAtEachPlaceAndTheFileSystemsCaseRule) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"Show Desktop.scf", "Show Desktop.scf", true},
      {"Show Desktop.scf", "SHOW DESKTOP.SCF", true},
      {"Show Desktop.scf", "Show Desktop.scf.lnk", false},
      {"*.url", "Intranet.url", true},
      {"*.url", "Intranet.URL", true},
      {"*.url", ".url", true},
      {"*.url", "Intranet.url.lnk", false},
      {"Team *", "Team Site.lnk", true},
      {"Team *", "My Team Site.lnk", false},
      {"*Site*", "Team Site.lnk", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbYcZ", false},
      {"a*b*c", "abbbc", true},
      {"?.lnk", "A.lnk", true},
      {"?.lnk", "AB.lnk", false},
      {"?.lnk", ".lnk", false},
      {"Mail?.lnk", "Mail2.lnk", true},
      {"*", "anything at all", true},
      {"**", "x", true},
      {"*?", "", false},
      {"", "x", false},
      // "*.*" is a pattern of its own here: a name without a dot does not match.
      {"*.*", "NoDot", false},
      {"*.*", "One.dot", true},
      // Outside code page 1252, and the case rule beyond ASCII.
      {"Łódź*", "ŁÓDŹ.lnk", true},
      {"ωmega.lnk", "ΩMEGA.LNK", true},
      {"straße.lnk", "STRASSE.lnk", false},
      // One character, even outside the Basic Multilingual Plane.
      {"?.lnk", "\xF0\x9F\x98\x80.lnk", true},
      {"??.lnk", "\xF0\x9F\x98\x80.lnk", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesNamePattern(c.pattern, c.name), c.matches)
        << "'" << c.pattern << "' against '" << c.name << "'";
  }
}

// The key has the same path in both hives. The two names only show which hive a call is about.
const std::string kMachineKeep = reg::kKeepKey;
const std::string kUserKeep = reg::kKeepKey;

// The model has to stay the first member: members are initialised in the order of their
// declaration, and the accessor is built from the model.
struct Registry {
  WindowsModel windows;
  RegistryAccessor registry{windows};
};

TEST(KeepListTest, PatternsFromEitherKeyCombined) {
  const struct {
    const char* name;
    std::vector<std::string> machine, user;  // nothing: no key
    // The machine's patterns come first and the user's follow. Unlike the single policy values,
    // the lists add up, and neither hive hides the other.
    std::vector<std::string> expected;
  } cases[] = {
      {"no key at all", {}, {}, {}},
      {"machine only", {"*.url"}, {}, {"*.url"}},
      {"user only", {}, {"Show Desktop.scf", "Łódź*"}, {"Show Desktop.scf", "Łódź*"}},
      {"both", {"*.url"}, {"Team *"}, {"*.url", "Team *"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Registry r;
    // Counts on through both loops, so each value gets a name of its own; the case with both keys
    // stores m1 and u2. A repeated name in one key would overwrite the earlier pattern.
    int n = 0;
    for (const auto& p : c.machine) {
      r.windows.SetString(kHkeyLocalMachine, kMachineKeep, "m" + std::to_string(++n), p);
    }
    for (const auto& p : c.user) {
      r.windows.SetString(kHkeyCurrentUser, kUserKeep, "u" + std::to_string(++n), p);
    }
    const KeepList list = LookUpKeepList(r.registry);
    EXPECT_EQ(list.error, 0);
    EXPECT_EQ(list.patterns, c.expected);
    EXPECT_EQ(r.windows.OpenKeys(), 0);
    // Read only: no key made where there was none.
    EXPECT_EQ(r.windows.KeyExists(kHkeyLocalMachine, kMachineKeep), !c.machine.empty());
    // An empty list writes no value, so its key is missing before the look-up and has to be
    // missing after it.
    EXPECT_EQ(r.windows.KeyExists(kHkeyCurrentUser, kUserKeep), !c.user.empty());
  }
}

TEST(KeepListTest, ExpandableStringsAreTakenAsStoredAndTheValueNamesAreFree) {
  Registry r;
  // The empty name is the key's default value, which counts as a pattern like the others. The type
  // would allow expansion, but the text is kept with its percent signs.
  r.windows.SetString(kHkeyCurrentUser, kUserKeep, "", "%USERNAME%*", win::kRegExpandSz);
  r.windows.SetString(kHkeyCurrentUser, kUserKeep, "Ωmega", "Ωmega.lnk");
  const KeepList list = LookUpKeepList(r.registry);
  ASSERT_EQ(list.error, 0);
  EXPECT_EQ(list.patterns, (std::vector<std::string>{"%USERNAME%*", "Ωmega.lnk"}));
  // The percent signs match only themselves, so the pattern keeps a file that is literally named
  // this way, in either case, and not one that starts with a user's name.
  EXPECT_TRUE(list.Keeps("%username%.lnk"));
  EXPECT_FALSE(list.Keeps("alice.lnk"));
  EXPECT_TRUE(list.Keeps("ΩMEGA.LNK"));
}

TEST(KeepListTest, ThePreferenceKeysHoldNoKeepList) {
  Registry r;
  for (const RegKey root : {kHkeyCurrentUser, kHkeyLocalMachine}) {
    // The pattern "*" would keep every file, so if these keys were read, the check on Old.lnk
    // below would show it at once.
    r.windows.SetString(root, std::string(reg::kMakerKey) + "\\" + reg::kKeepKeyName, "1", "*");
  }
  const KeepList list = LookUpKeepList(r.registry);
  EXPECT_EQ(list.error, 0);
  EXPECT_TRUE(list.patterns.empty());
  EXPECT_FALSE(list.Keeps("Old.lnk"));
}

// One unreadable entry discards the patterns already read, from both hives. A partial list would
// be dangerous to prune by, as a file whose pattern is missing from it would look unprotected.
TEST(KeepListTest, AListThatCannotBeReadWholeIsNoList) {
  const std::string machine = std::string("HKEY_LOCAL_MACHINE\\") + reg::kKeepKey;
  const std::string user = std::string("HKEY_CURRENT_USER\\") + reg::kKeepKey;
  const struct {
    const char* name;
    // Applied after three good patterns have been stored, so each case has something that a
    // partial result could show.
    std::function<void(WindowsModel&)> fault;
    RegResult error;
  } cases[] = {
      {"machine key cannot be opened",
       [&](WindowsModel& w) { w.FailCall(Op::RegOpen, machine, 5); }, 5},
      {"user key cannot be opened", [&](WindowsModel& w) { w.FailCall(Op::RegOpen, user, 1450); },
       1450},
      {"a value cannot be read",
       [&](WindowsModel& w) { w.FailCall(Op::RegEnumerateValue, user, 2, 21); }, 21},
      {"a value of another type",
       [](WindowsModel& w) { w.SetDword(kHkeyCurrentUser, reg::kKeepKey, "z", 1); }, 13},
      {"a multi-string",
       [](WindowsModel& w) {
         // A well-formed multi-string with the single entry "a": one character, its terminator and
         // the end of the list. It is refused for its type, not for its bytes.
         w.SetValue(kHkeyLocalMachine, reg::kKeepKey, "z", win::kRegMultiSz, {'a', 0, 0, 0, 0, 0});
       },
       13},
      {"a pattern with no UTF-8 form",
       [](WindowsModel& w) {
         // The two bytes form the UTF-16 unit D800, the first half of a surrogate pair, followed
         // by the terminator. Without its second half it has no UTF-8 form, so the whole list is
         // given up rather than the character replaced.
         w.SetValue(kHkeyCurrentUser, reg::kKeepKey, "z", win::kRegSz, {0x00, 0xD8, 0, 0});
       },
       static_cast<RegResult>(win::kErrorNoUnicodeTranslation)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Registry r;
    r.windows.SetString(kHkeyLocalMachine, kMachineKeep, "a", "*.url");
    r.windows.SetString(kHkeyCurrentUser, kUserKeep, "b", "Team *");
    r.windows.SetString(kHkeyCurrentUser, kUserKeep, "c", "Mail*");
    c.fault(r.windows);
    const KeepList list = LookUpKeepList(r.registry);
    EXPECT_EQ(list.error, c.error);
    // No patterns is also the result when there is no key, but there the error is 0. Only the
    // error tells an absent list from an unreadable one.
    EXPECT_TRUE(list.patterns.empty());
    EXPECT_EQ(r.windows.OpenKeys(), 0);
  }
}

TEST(QuarantineDaysTest, FirstPolicyKeyThatHoldsItDecides) {
  using V = std::optional<DWord>;
  const struct {
    const char* name;
    V machine, user;
    // The result after the cap of 3650: 3651 and 0xFFFFFFFF both come back as 3650, and 3650
    // itself is unchanged.
    DWord days;
  } cases[] = {
      {"absent: off", {}, {}, 0},
      {"machine", 30, {}, 30},
      {"user", {}, 7, 7},
      {"machine over user", 30, 7, 30},
      {"machine 0 over user: off", 0, 7, 0},
      {"ten years", 3650, {}, 3650},
      {"more than ten years", 3651, {}, 3650},
      {"the largest number", {}, 0xFFFFFFFFu, 3650},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Registry r;
    // Tests whether the case has a value, not whether that value is other than 0. A machine value
    // of 0 is therefore stored and switches the quarantine off over the user's 7, whereas an empty
    // reference folder hands the decision on.
    if (c.machine) {
      r.windows.SetDword(kHkeyLocalMachine, reg::kPolicyKey, reg::kQuarantineDaysValue, *c.machine);
    }
    if (c.user) {
      r.windows.SetDword(kHkeyCurrentUser, reg::kPolicyKey, reg::kQuarantineDaysValue, *c.user);
    }
    // The preference keys are not read.
    r.windows.SetDword(kHkeyCurrentUser, reg::kMakerKey, reg::kQuarantineDaysValue, 99);
    const QuarantineSetting setting = LookUpQuarantineDays(r.registry);
    EXPECT_EQ(setting.error, 0);
    EXPECT_EQ(setting.days, c.days);
    EXPECT_EQ(r.windows.OpenKeys(), 0);
  }
}

TEST(QuarantineDaysTest, AValueOfAnotherTypeOrUnreadableIsAnError) {
  // The fault is aimed at this value alone, so the opening of its key still succeeds.
  const std::string machine_value =
      std::string("HKEY_LOCAL_MACHINE\\") + reg::kPolicyKey + "\\" + reg::kQuarantineDaysValue;
  const struct {
    const char* name;
    std::function<void(WindowsModel&)> set_up;
    RegResult error;
  } cases[] = {
      {"a string",
       [](WindowsModel& w) {
         // Text is not read as a number, even when it consists of digits.
         w.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kQuarantineDaysValue, "30");
       },
       13},
      {"a short string",
       [](WindowsModel& w) {
         // An empty string is an error too; it does not count as absent.
         w.SetString(kHkeyCurrentUser, reg::kPolicyKey, reg::kQuarantineDaysValue, "");
       },
       13},
      {"eight bytes",
       [](WindowsModel& w) {
         // The first four bytes would read as 1. The value is refused and not cut down to them.
         w.SetValue(kHkeyCurrentUser, reg::kPolicyKey, reg::kQuarantineDaysValue, 11,
                    {1, 0, 0, 0, 0, 0, 0, 0});
       },
       13},
      {"a number of three bytes",
       [](WindowsModel& w) {
         // The right type with one byte too few: the size is checked as well as the type.
         w.SetValue(kHkeyCurrentUser, reg::kPolicyKey, reg::kQuarantineDaysValue, win::kRegDword,
                    {1, 0, 0});
       },
       13},
      {"the read fails",
       [&](WindowsModel& w) {
         // A good 5 is stored first, so the error can come only from the failing query, and the 5
         // must not show up in the result.
         w.SetDword(kHkeyLocalMachine, reg::kPolicyKey, reg::kQuarantineDaysValue, 5);
         w.FailCall(Op::RegQuery, machine_value, 1450);
       },
       1450},
      {"the machine's key cannot be opened",
       [](WindowsModel& w) {
         w.FailCall(Op::RegOpen, std::string("HKEY_LOCAL_MACHINE\\") + reg::kPolicyKey, 5);
       },
       5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Registry r;
    c.set_up(r.windows);
    const QuarantineSetting setting = LookUpQuarantineDays(r.registry);
    EXPECT_EQ(setting.error, c.error);
    // An error leaves the days at 0, the same as an absent value, so a caller has to look at the
    // error to tell the two apart.
    EXPECT_EQ(setting.days, 0u);
    EXPECT_EQ(r.windows.OpenKeys(), 0);
  }
}

}  // namespace
}  // namespace pinwell::testing
