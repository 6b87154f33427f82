// The two folders compared by what they are: a user folder that reaches the
// reference folder through another drive letter or a link is refused like
// one spelt the same way, before any file work, also when the link leads into
// a subfolder; a reference folder, or a user folder (its nearest existing
// parent when it is not made yet), whose identity cannot be read stops the
// run with its code.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TypicalMachine.h"
#include "sync/FolderIdentity.h"

namespace pinwell::testing {
namespace {

constexpr char kInside[] = ", same as or inside Reference folder ";
constexpr char kHolds[] = ", it holds Reference folder ";

std::string Refusal(const std::string& user, const char* problem, const std::string& reference) {
  return "Problem with User folder " + user + problem + reference + ", nothing done";
}

// A machine whose reference folder holds one read-only icon besides the
// usual three, and whose application-data value is app_data.
void Prepare(Machine& m, const std::string& app_data) {
  m.windows.AddFile(InReference("Locked.lnk"), "reference's own", win::kAttrReadOnly);
  m.windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, app_data);
}

// The run did nothing to any file: no listing, test, change or copy.
void ExpectNoFileWork(const Machine& m, const std::vector<std::string>& reference_before) {
  EXPECT_EQ(Tree(m.windows, kReferenceFolder), reference_before);
  ExpectNoFileChanges(m.windows, {Op::FindFirst});
  EXPECT_EQ(m.windows.CurrentDirectory(), "C:\\");
}

// The line of a user folder whose identity or final path could not be read
// with code, and whether the window then stays: a code only a network gives
// says the folder is out of reach (a link that leads to a share), which is
// routine; any other leaves its place untold.
void ExpectUntold(const Machine& m, const std::string& user, DWord code) {
  const bool out_of_reach = code == win::kErrorBadNetPath;
  EXPECT_EQ(m.view.log(),
            (std::vector<std::string>{
                "", (out_of_reach ? "Problem while reaching User folder " + user + ", nothing done"
                                  : "Problem while checking User folder " + user) +
                        ". Error: " + std::to_string(code)}));
  EXPECT_EQ(m.view.timer_enabled(), out_of_reach);
}

TEST(FolderIdentityTest, AliasesOfTheReferenceFolderGetNoFileWork) {
  const std::string application_data = std::string(kWinDir) + "\\Application Data";
  const struct {
    const char* name;
    void (*aliases)(WindowsModel&);
    std::string windir;
    std::string app_data;
    const char* problem;
  } cases[] = {
      {"second drive letter on C:", [](WindowsModel& w) { w.AddDriveAlias('E', "C:\\"); }, kWinDir,
       "E:\\WINDOWS\\Application Data", kInside},
      {"reference spelt through a second drive letter",
       [](WindowsModel& w) { w.AddDriveAlias('E', "C:\\"); }, "E:\\WINDOWS", application_data,
       kInside},
      {"second drive letter on the Windows folder, a parent of the reference",
       [](WindowsModel& w) { w.AddDriveAlias('W', kWinDir); }, kWinDir, "W:\\Application Data",
       kInside},
      {"link to the reference's parent",
       [](WindowsModel& w) {
         w.AddFolderLink("C:\\adv\\x\\alias", "C:\\WINDOWS\\Application Data");
       },
       kWinDir, "C:\\adv\\x\\alias", kInside},
      {"link to the Windows folder", [](WindowsModel& w) { w.AddFolderLink("C:\\l\\w", kWinDir); },
       kWinDir, "C:\\l\\w\\Application Data", kInside},
      {"user folder not made yet, below a link to the reference",
       [](WindowsModel& w) { w.AddFolderLink("C:\\adv\\ql", kReferenceFolder); }, kWinDir,
       "C:\\adv\\ql\\alice", kInside},
      {"user folder not made yet, on a drive letter for the reference",
       [](WindowsModel& w) { w.AddDriveAlias('Q', kReferenceFolder); }, kWinDir, "Q:", kInside},
      {"user folder a link to the Windows folder, which holds the reference",
       [](WindowsModel& w) { w.AddFolderLink(std::string("C:\\l\\ie") + kQuickLaunch, kWinDir); },
       kWinDir, "C:\\l\\ie", kHolds},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    Prepare(m, c.app_data);
    m.windows.SetEnv("windir", c.windir);
    c.aliases(m.windows);
    const std::vector<std::string> reference_before = Tree(m.windows, kReferenceFolder);
    const std::string r = c.windir + "\\Application Data" + kQuickLaunch;

    m.RunStartup();

    EXPECT_EQ(m.view.log(),
              (std::vector<std::string>{"", Refusal(c.app_data + kQuickLaunch, c.problem, r)}));
    // A user folder not made yet is found missing by its attributes, and
    // its parents up to the nearest that exists; one that exists is not
    // tested at all.
    if (m.windows.IsFolder(c.app_data + kQuickLaunch)) {
      EXPECT_EQ(m.windows.Calls(Op::GetAttributes), 0);
    }
    ExpectNoFileWork(m, reference_before);
    EXPECT_FALSE(m.view.timer_enabled());
  }
}

TEST(FolderIdentityTest, ReferenceFolderWhoseIdentityCannotBeReadStopsTheRun) {
  // The code the open gave, whatever it is: the folder is there.
  for (const DWord code : {5u, 2u, 1450u}) {
    SCOPED_TRACE(code);
    Machine m;
    Prepare(m, kAppData);
    m.GiveUserFolder({"Old.lnk"});
    const std::vector<std::string> reference_before = Tree(m.windows, kReferenceFolder);
    m.windows.FailCall(Op::FileIdentity, kReferenceFolder, code);

    m.RunStartup();

    EXPECT_EQ(m.windows.UnusedFaults(), 0);
    EXPECT_EQ(m.view.log(),
              (std::vector<std::string>{"", "Problem while checking Reference folder " +
                                                std::string(kReferenceFolder) +
                                                ". Error: " + std::to_string(code)}));
    ExpectNoFileWork(m, reference_before);
    EXPECT_FALSE(m.view.timer_enabled());
    EXPECT_TRUE(m.windows.Exists(InUserFolder("Old.lnk")));
  }
}

// A link into a subfolder of the other folder: no textual parent of one
// reaches the other's identity, but the final path lies inside it.
TEST(FolderIdentityTest, FinalPathCatchesALinkIntoASubfolder) {
  const struct {
    const char* name;
    void (*set_up)(WindowsModel&);
    std::string windir;
    std::string app_data;
    const char* problem;
  } cases[] = {
      {"user folder below a link into a subfolder of the reference",
       [](WindowsModel& w) {
         w.AddFolder(InReference("Sub") + kQuickLaunch);
         w.AddFolderLink("C:\\Links\\alice", InReference("Sub"));
       },
       kWinDir, "C:\\Links\\alice", kInside},
      {"user folder not made yet, below a link into a subfolder of the reference",
       [](WindowsModel& w) {
         w.AddFolder(InReference("Sub"));
         w.AddFolderLink("C:\\Links\\alice", InReference("Sub"));
       },
       kWinDir, "C:\\Links\\alice", kInside},
      {"reference below a link into a subfolder of the user folder",
       [](WindowsModel& w) {
         w.AddFolder(InUserFolder("Sub") + "\\Application Data" + kQuickLaunch);
         w.AddFolderLink("C:\\Links\\windows", InUserFolder("Sub"));
       },
       "C:\\Links\\windows", kAppData, kHolds},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.windows.SetEnv("windir", c.windir);
    m.windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, c.app_data);
    m.windows.AddFolder(kUserFolder);
    c.set_up(m.windows);
    const std::string r = c.windir + "\\Application Data" + kQuickLaunch;
    const std::string u = c.app_data + kQuickLaunch;
    ASSERT_TRUE(m.windows.Exists(r)) << r;
    const std::vector<std::string> reference_before = Tree(m.windows, kReferenceFolder);

    m.RunStartup();

    EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", Refusal(u, c.problem, r)}));
    ExpectNoFileWork(m, reference_before);
    EXPECT_FALSE(m.view.timer_enabled());
    EXPECT_GT(m.windows.Calls(Op::FinalPathName), 1);
  }
}

// A file system that gives every folder the file index 0 (some network ones
// do): two folders are not one for that, and one reached through a link is
// still known by its final path.
class IndexZeroModel final : public WindowsModel {
 public:
  bool FileIdentity(const std::string& path, FileId* id) override {
    const bool read = WindowsModel::FileIdentity(path, id);
    if (read) id->file_index = 0;
    return read;
  }
};

// On a model of the given kind: folders apart are worked on, and a user
// folder that is a link to the reference is refused.
template <typename Model>
void ExpectApartWorkedOnAndLinkRefused() {
  const std::string linked = "C:\\Links\\ie";
  const struct {
    const char* name;
    std::string app_data;
    bool refused;
  } cases[] = {
      {"two folders apart", kAppData, false},
      {"user folder a link to the reference", linked, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Model windows;
    FurnishTypicalMachine(windows);
    windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, c.app_data);
    windows.AddFolder(kAppData);
    windows.AddFolderLink(linked + kQuickLaunch, kReferenceFolder);
    RecordingView view;
    StartupRun run(windows, view);

    run.Run();

    const std::string u = c.app_data + kQuickLaunch;
    if (c.refused) {
      EXPECT_EQ(view.log(), (std::vector<std::string>{"", Refusal(u, kInside, kReferenceFolder)}));
      EXPECT_EQ(windows.Calls(Op::CopyOver), 0);
    } else {
      EXPECT_EQ(view.log().size(), Header().size() + kReferenceIcons.size());
      EXPECT_EQ(windows.List(u), kReferenceIcons);
      EXPECT_TRUE(view.timer_enabled());
    }
    EXPECT_GT(windows.Calls(Op::FinalPathName), 0);
  }
}

TEST(FolderIdentityTest, FileIndexZeroTellsNothing) {
  ExpectApartWorkedOnAndLinkRefused<IndexZeroModel>();
}

// Wine gives no final path past MAX_PATH (234): the identity and the text
// still decide, and a run that they let through goes on.
class NoFinalPathModel final : public WindowsModel {
 public:
  bool FinalPathName(const std::string& path, std::string* final_path) override {
    WindowsModel::FinalPathName(path, final_path);
    SetLastErrorForTest(win::kErrorMoreData);
    return false;
  }
};

TEST(FolderIdentityTest, FinalPathThatCannotBeReadLeavesTheIdentityToDecide) {
  ExpectApartWorkedOnAndLinkRefused<NoFinalPathModel>();
}

// The identities that decide must be read: the user folder's when it is
// there, its nearest existing parent's when it is not made yet. Whatever
// code the open gives, the run refuses with it and touches nothing.
TEST(FolderIdentityTest, UserIdentityThatCannotBeReadStopsTheRun) {
  const struct {
    const char* name;
    void (*aliases)(WindowsModel&);
    std::string app_data;
    std::string failing;  // the folder whose identity cannot be read
  } cases[] = {
      {"user folder a link to the reference",
       [](WindowsModel& w) {
         w.AddFolderLink(std::string("C:\\l\\ie") + kQuickLaunch, kReferenceFolder);
       },
       "C:\\l\\ie", std::string("C:\\l\\ie") + kQuickLaunch},
      {"user folder not made yet, on a drive letter for the reference",
       [](WindowsModel& w) { w.AddDriveAlias('Q', kReferenceFolder); }, "Q:", "Q:\\"},
  };
  for (const auto& c : cases) {
    for (const DWord code : {2u, 3u, 5u, 6u, 21u, 32u, 53u, 87u, 1450u}) {
      SCOPED_TRACE(std::string(c.name) + ", error " + std::to_string(code));
      Machine m;
      Prepare(m, c.app_data);
      c.aliases(m.windows);
      const std::vector<std::string> reference_before = Tree(m.windows, kReferenceFolder);
      m.windows.FailCall(Op::FileIdentity, c.failing, code, model::Repeat::EveryCall);

      m.RunStartup();

      ExpectUntold(m, c.app_data + kQuickLaunch, code);
      ExpectNoFileWork(m, reference_before);
      EXPECT_EQ(m.windows.Events().size(), 1u);
    }
  }
}

// Where a link lies on the way, only the final path tells where the folder
// is: one that cannot be read, whatever its code, stops the run with it, for a
// user folder that is a link into a subfolder of the reference, or that lies
// below one. Without a link the path as written is the real one.
TEST(FolderIdentityTest, AFinalPathThatCannotBeReadPastALinkStopsTheRun) {
  const std::string sub = std::string(kReferenceFolder) + "\\Sub";
  const struct {
    const char* name;
    std::string app_data;
    std::string link;  // made to lead to sub
  } cases[] = {
      {"the user folder a link", "C:\\l\\ie", std::string("C:\\l\\ie") + kQuickLaunch},
      {"a folder of its path a link", "C:\\l\\ie", "C:\\l"},
  };
  for (const auto& c : cases) {
    for (const DWord code : {2u, 3u, 5u, 6u, 21u, 32u, 53u, 87u, 234u, 1450u}) {
      SCOPED_TRACE(std::string(c.name) + ", error " + std::to_string(code));
      Machine m;
      Prepare(m, c.app_data);
      m.windows.AddFolder(sub);
      if (c.link == "C:\\l") m.windows.AddFolder(sub + "\\ie" + kQuickLaunch);
      m.windows.AddFolderLink(c.link, sub);
      const std::vector<std::string> reference_before = Tree(m.windows, kReferenceFolder);
      m.windows.FailCall(Op::FinalPathName, c.app_data + kQuickLaunch, code,
                         model::Repeat::EveryCall);

      m.RunStartup();

      ExpectUntold(m, c.app_data + kQuickLaunch, code);
      ExpectNoFileWork(m, reference_before);
    }
  }
  // No link: the run goes on without the final path.
  Machine m;
  Prepare(m, kAppData);
  m.windows.FailCall(Op::FinalPathName, kUserFolder, 234, model::Repeat::EveryCall);
  m.RunStartup();
  EXPECT_EQ(Sorted(m.windows.List(kUserFolder)), Sorted(Concat(kReferenceIcons, {"Locked.lnk"})));
}

// What identities cannot tell is judged by the text, as before: the run then
// works as it always has, and says nothing of it.
TEST(FolderIdentityTest, FoldersApartOrUntoldAreWorkedOnAsBefore) {
  const std::string beside = std::string(kReferenceFolder) + " Old";
  const std::string beside_user = beside + kQuickLaunch;
  const struct {
    const char* name;
    std::string app_data;
    void (*set_up)(Machine&);
  } cases[] = {
      {"user folder whose name extends the reference's, a link elsewhere", beside,
       [](Machine& m) { m.windows.AddFolderLink("C:\\adv\\docs", kAppData); }},
      {"parents of the user folder without an identity", kAppData,
       [](Machine& m) {
         m.GiveUserFolder();
         const std::string user = kUserFolder;
         for (std::string folder = user.substr(0, user.find_last_of('\\')); folder.size() > 3;
              folder = folder.substr(0, folder.find_last_of('\\'))) {
           m.windows.FailCall(Op::FileIdentity, folder, 5, model::Repeat::EveryCall);
         }
       }},
      {"user folder on a second drive letter for its own parent",
       "E:", [](Machine& m) { m.windows.AddDriveAlias('E', kAppData); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.windows.SetString(kHkeyCurrentUser, reg::kShellFolders, reg::kAppData, c.app_data);
    m.windows.AddFolder(kAppData);
    c.set_up(m);
    const std::string u = c.app_data + kQuickLaunch;
    const bool existed = m.windows.IsFolder(u);

    m.RunStartup();

    EXPECT_EQ(m.windows.UnusedFaults(), 0);
    std::vector<std::string> lines = Header(kReferenceFolder, u);
    for (const auto& name : kReferenceIcons) lines.push_back(Copying(name));
    EXPECT_EQ(m.view.log(), lines);
    EXPECT_EQ(m.windows.List(u), kReferenceIcons);
    EXPECT_EQ(m.state().UserFolderExisted, existed);
    EXPECT_GT(m.windows.Calls(Op::FileIdentity), 1);
    EXPECT_TRUE(m.view.timer_enabled());
  }
}

// A reference folder that is not there has nothing to protect: the run goes
// on to its "No folder " line, as before.
TEST(FolderIdentityTest, MissingReferenceFolderIsJudgedByItsText) {
  Machine m;
  m.windows.SetEnv("windir", "C:\\NOWIN");
  m.GiveUserFolder();

  m.RunStartup();

  EXPECT_EQ(m.view.log(), (std::vector<std::string>{"", "No folder C:\\NOWIN\\Application Data" +
                                                            std::string(kQuickLaunch)}));
  EXPECT_EQ(m.windows.Calls(Op::FileIdentity), 1);
}

// The check costs a few calls per run, whatever the folders hold.
TEST(FolderIdentityTest, IdentityCallsDoNotGrowWithTheEntries) {
  const auto calls_with = [](int extra_entries) {
    Machine m;
    m.GiveUserFolder();
    for (int i = 0; i < extra_entries; ++i) {
      const std::string name = "Extra " + std::to_string(i) + ".lnk";
      m.windows.AddFile(InReference(name), "icon");
      m.windows.AddFile(InUserFolder("Old " + std::to_string(i) + ".lnk"), "stale");
    }
    m.RunStartup();
    EXPECT_EQ(m.windows.List(kUserFolder).size(), kReferenceIcons.size() + extra_entries);
    return m.windows.Calls(Op::FileIdentity);
  };
  // One call for each folder on the two paths: the folders and their parents.
  const auto folders =
      ParentFolders(kUserFolder).size() + ParentFolders(kReferenceFolder).size() + 2;
  EXPECT_EQ(calls_with(0), static_cast<int>(folders));
  EXPECT_EQ(calls_with(50), static_cast<int>(folders));
}

TEST(FolderIdentityTest, ParentFoldersRunUpToTheRoot) {
  const struct {
    std::string path;
    std::vector<std::string> parents;
  } cases[] = {
      {"C:\\a\\b", {"C:\\a", "C:\\"}},
      {"C:\\a\\b\\", {"C:\\a", "C:\\"}},
      {"C:\\a", {"C:\\"}},
      {"C:\\", {}},
      {"\\\\server\\share\\a\\b", {"\\\\server\\share\\a", "\\\\server\\share"}},
      {"\\\\server\\share", {}},
      {"\\\\?\\C:\\a\\b", {"\\\\?\\C:\\a", "\\\\?\\C:\\"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParentFolders(c.path), c.parents) << c.path;
  }
}

}  // namespace
}  // namespace pinwell::testing
