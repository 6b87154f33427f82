// The prune's plan from the one user listing made before the copy, against
// the plan from a second listing made after it, as the run did before: on a
// table of machines, the same lines (deletions, keep list, limit, pilot,
// quarantine moves, problems), the same user folder and quarantine after,
// and the same event. The copy writes only reference entries, which are
// never candidates, so the two listings plan alike. (A reference entry that
// is another entry's short name is the one case apart: the copy refuses it
// and the plan keeps that entry, which a second listing would not know;
// ShortNameAliasTest holds it.)
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "TypicalMachine.h"
#include "sync/CopyPass.h"
#include "sync/CopyWithRetry.h"
#include "sync/FolderChecks.h"
#include "sync/Prune.h"
#include "sync/UserListing.h"

namespace pinwell::testing {
namespace {

constexpr char kLocal[] = "C:\\Users\\alice\\AppData\\Local";
const std::string kPruned = std::string(kLocal) + "\\Norvane\\Halvard\\Pruned";

// What a run left: its log, the user folder, the quarantine, its event.
struct Outcome {
  std::vector<std::string> log;
  std::vector<std::string> user_folder;
  std::vector<std::string> quarantine;
  std::vector<std::string> event;
  int user_listings = 0;
};

std::vector<std::string> TreeOrMissing(const WindowsModel& windows, const std::string& folder) {
  return windows.IsFolder(folder) ? Tree(windows, folder) : std::vector<std::string>{"<none>"};
}

// The run's phases from its settings to its prune, laid out as the run lays
// them out, the prune's plan from the listing made before the copy or from a
// second one made after it.
Outcome Planned(const std::function<void(Machine&)>& set_up, bool second_listing) {
  Machine m;
  set_up(m);
  const int listings_before = m.windows.Calls(Op::FindFirst);
  RunSettings settings;
  settings.ReadEnvironment(m.windows);
  {
    RegistryAccessor registry(m.windows);
    settings.ReadSwitches(registry);
    settings.ReadPolicies(registry, m.windows);
  }
  auto checked = CheckFolders(m.windows, settings);
  EXPECT_TRUE(std::holds_alternative<CheckedFolders>(checked));
  if (!std::holds_alternative<CheckedFolders>(checked)) return {};
  CheckedFolders& folders = std::get<CheckedFolders>(checked);
  PlaceQuarantine(m.windows, &folders);
  RunRecord view(m.view);
  FindEntry record;
  UserListing before = UserListing::Of(m.windows, folders.user.path, &record);
  ListedEntries listing;
  const bool listed = CopyPass(m.windows, view, settings, folders, before, record)
                          .Run(
                              [&](const std::string& source, const std::string& destination) {
                                return CopyWithRetry(m.windows, view, source, destination);
                              },
                              &listing);
  const UserListing after =
      second_listing ? UserListing::Of(m.windows, folders.user.path, &record) : UserListing();
  Prune prune(m.windows, view, settings, folders, listing, second_listing ? after : before);
  prune.Run(listed);
  prune.CleanQuarantine();
  const Event event = view.RunEvent(settings.UserName, settings.ReferenceFolder(),
                                    settings.UserFolder(), settings.PilotStandsIn());
  return {m.view.log(), TreeOrMissing(m.windows, kUserFolder), TreeOrMissing(m.windows, kPruned),
          event.strings, m.windows.Calls(Op::FindFirst) - listings_before};
}

void OnPolicyKey(Machine& m, const char* name, DWord value) {
  m.windows.SetDword(kHkeyLocalMachine, reg::kPolicyKey, name, value);
}

TEST(OneUserListingTest, PlansAsASecondListingDid) {
  // clang-format off
  const struct {
    const char* name;
    std::function<void(Machine&)> set_up;
  } cases[] = {
      {"extras", [](Machine& m) { m.GiveUserFolder({"Old.lnk", "Zed.lnk"}); }},
      {"no extra", [](Machine& m) { m.GiveUserFolder(); }},
      {"stale copies and extras, marked", [](Machine& m) {
         m.GiveUserFolder({"Old.lnk"});
         m.windows.AddFile(InUserFolder("Browser.lnk"), "stale", win::kAttrReadOnly);
         m.windows.AddFile(InUserFolder("MAIL.LNK"), "stale, another case", win::kAttrHidden);
         m.windows.AddFile(InUserFolder("Stale.lnk"), "x", win::kAttrReadOnly | win::kAttrSystem);
         m.windows.AddFile(InUserFolder("Hidden.lnk"), "x", win::kAttrHidden);
       }},
      {"folders", [](Machine& m) {
         m.GiveUserFolder({"Old.lnk"});
         m.windows.AddFolder(InUserFolder("User Pinned\\TaskBar"));
         m.windows.AddFolder(InReference("Tools"));
         m.windows.AddFile(InUserFolder("Tools"), "a file where the reference has a folder");
       }},
      {"a name that does not convert", [](Machine& m) {
         m.GiveUserFolder({"Old.lnk"});
         m.windows.AddFile(InUserFolder("\xED\xA0\x80odd.lnk"), "lone surrogate");
       }},
      {"a locked extra", [](Machine& m) {
         m.GiveUserFolder({"Old.lnk", "Locked.lnk"});
         m.windows.HoldOpen(InUserFolder("Locked.lnk"), true, true);
       }},
      {"the keep list", [](Machine& m) {
         m.GiveUserFolder({"Old.lnk", "Intranet.URL", "Team Site.lnk"});
         m.windows.SetString(kHkeyLocalMachine, reg::kKeepKey, "urls", "*.url");
         m.windows.SetString(kHkeyCurrentUser, reg::kKeepKey, "team", "Team ?ite.lnk");
       }},
      {"past the limit", [](Machine& m) {
         m.GiveUserFolder({"Old.lnk", "Zed.lnk", "Extra.lnk"});
         OnPolicyKey(m, reg::kMaxDeletionsValue, 2);
       }},
      {"at the limit", [](Machine& m) {
         m.GiveUserFolder({"Old.lnk", "Zed.lnk"});
         OnPolicyKey(m, reg::kMaxDeletionsValue, 2);
       }},
      {"the pilot", [](Machine& m) {
         m.GiveUserFolder({"Old.lnk", "Zed.lnk"});
         m.windows.SetString(kHkeyLocalMachine, reg::kPolicyKey, reg::kPilotValue, "1");
       }},
      {"the quarantine", [](Machine& m) {
         m.GiveUserFolder({"Old.lnk", "Zed.lnk"});
         m.windows.AddFile(InUserFolder("Marked.lnk"), "m", win::kAttrReadOnly | win::kAttrHidden);
         m.windows.SetEnv("LOCALAPPDATA", kLocal);
         OnPolicyKey(m, reg::kQuarantineDaysValue, 30);
         m.windows.AddFile(kPruned + "\\2026-01-01 000000\\Gone.lnk", "an old run's");
       }},
      {"the quarantine past the limit", [](Machine& m) {
         m.GiveUserFolder({"Old.lnk", "Zed.lnk"});
         m.windows.SetEnv("LOCALAPPDATA", kLocal);
         OnPolicyKey(m, reg::kQuarantineDaysValue, 30);
         OnPolicyKey(m, reg::kMaxDeletionsValue, 1);
       }},
      {"the user listing cut short", [](Machine& m) {
         m.GiveUserFolder({"Old.lnk", "Zed.lnk"});
         m.windows.FailCall(Op::FindNext, InUserFolder("Zed.lnk"), win::kErrorNetNameDeleted,
                            model::Repeat::EveryCall);
       }},
      {"the user listing refused", [](Machine& m) {
         m.GiveUserFolder({"Old.lnk"});
         m.windows.FailCall(Op::FindFirst, std::string(kUserFolder) + "\\*.*",
                            win::kErrorAccessDenied, model::Repeat::EveryCall);
       }},
      {"the reference listing cut short", [](Machine& m) {
         m.GiveUserFolder({"Old.lnk"});
         m.windows.FailCall(Op::FindNext, InReference("Mail.lnk"), win::kErrorNetNameDeleted);
       }},
      {"unchanged entries left as they are", [](Machine& m) {
         m.GiveUserFolder({"Old.lnk"});
         for (const auto& name : kReferenceIcons) {
           m.windows.AddFile(InUserFolder(name), IconContent(name));
           m.windows.SetWriteTimeForTest(InUserFolder(name),
                                         m.windows.WriteTime(InReference(name)));
         }
         m.windows.AddFile(InUserFolder("Mail.lnk"), "changed by the user");
         OnPolicyKey(m, reg::kSkipUnchangedValue, 1);
       }},
      {"Force off", [](Machine& m) {
         m.GiveUserFolder({"Old.lnk"});
         m.SetUserSwitch("0");
       }},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome one = Planned(c.set_up, false);
    const Outcome two = Planned(c.set_up, true);
    EXPECT_FALSE(one.log.empty());
    EXPECT_EQ(one.log, two.log);
    EXPECT_EQ(one.user_folder, two.user_folder);
    EXPECT_EQ(one.quarantine, two.quarantine);
    EXPECT_EQ(one.event, two.event);
    EXPECT_EQ(two.user_listings, one.user_listings + 1);
    // The run itself plans as the first.
    Machine m;
    c.set_up(m);
    m.RunStartup();
    EXPECT_EQ(m.view.log(), one.log);
    EXPECT_EQ(TreeOrMissing(m.windows, kUserFolder), one.user_folder);
    EXPECT_EQ(TreeOrMissing(m.windows, kPruned), one.quarantine);
    ASSERT_EQ(m.windows.Events().size(), 1u);
    EXPECT_EQ(m.windows.Events()[0].strings, one.event);
  }
}

}  // namespace
}  // namespace pinwell::testing
