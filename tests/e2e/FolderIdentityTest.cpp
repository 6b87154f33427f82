// The built Pinwell32.exe given a user folder that is its reference folder
// under another name: through the test prefix's second drive letter, and
// through a Linux symbolic link to a folder above it (Wine shows both as one
// folder with one identity). The run refuses with its one line, the window
// stays open, and the reference's files keep their contents and marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>

#include "E2eSupport.h"
#include "sync/Lookups.h"

namespace pinwell::e2e {
namespace {

using std::chrono::seconds;

constexpr char kUser[] = "e2eidentity";

struct Icon {
  const char* name;
  const char* content;
  DWORD attributes;
};
const Icon kIcons[] = {
    {"Browser.lnk", "shortcut: browser", FILE_ATTRIBUTE_READONLY},
    {"Mail.lnk", "shortcut: mail", 0},
    {"Tool.lnk", "shortcut: tool", FILE_ATTRIBUTE_READONLY},
};

// The window of a run started without arguments, showing only the refusal of
// user as inside reference, still open some seconds later; nullptr when none
// is shown.
HWND ExpectRefusalShown(const Process& process, const std::string& user,
                        const std::string& reference) {
  HWND form = WaitForWindow(process, "TForm1", seconds(60));
  if (form == nullptr) {
    ADD_FAILURE() << "no window shown";
    return nullptr;
  }
  EXPECT_EQ(TextOf(::GetDlgItem(form, 1005)), "\r\nProblem with User folder " + user +
                                                  ", same as or inside Reference folder " +
                                                  reference + ", nothing done\r\n");
  EXPECT_FALSE(process.WaitForExit(seconds(3))) << "the window closed itself";
  return form;
}

// How the case names the folder that holds the Windows folder (where it lays
// it out) and that same folder as the user's application-data value reaches it.
struct AliasCase {
  const char* name;
  std::string (*base)(const win32test::AliasedFolder& aliases);
  std::string (*base_by_alias)(const win32test::AliasedFolder& aliases);
};

void PrintTo(const AliasCase& c, std::ostream* out) { *out << c.name; }

class FolderIdentityTest : public testing::TestWithParam<AliasCase> {
 protected:
  void SetUp() override {
    exe_ = ExecutableUnderTest();
    ASSERT_FALSE(exe_.empty()) << "PINWELL32_EXE must name the executable under test";
    aliases_ = win32test::PrefixAliases();
    ASSERT_TRUE(aliases_.has_value())
        << "the prefix has no aliases: ctest makes them first (scripts/wine-run.sh --aliases)";
    registry_.user_force.Remove();
    registry_.machine_force.Remove();
  }
  void TearDown() override {
    if (!base_.empty()) RemoveTree(base_);
  }

  std::string exe_;
  std::optional<win32test::AliasedFolder> aliases_;
  std::string base_;
  RunRegistry registry_{kUser};
};

TEST_P(FolderIdentityTest, UserFolderThatIsTheReferenceUnderAnotherNameGetsOneLine) {
  const AliasCase& c = GetParam();
  base_ = c.base(*aliases_);
  const std::string windir = base_ + "\\WINDOWS";
  const std::string reference = windir + "\\Application Data" + kQuickLaunch;
  const std::string app_data = c.base_by_alias(*aliases_) + "\\WINDOWS\\Application Data";
  const std::string user = app_data + kQuickLaunch;
  RemoveTree(base_);
  MakeFolders(reference);
  std::vector<DWORD> marks;  // as the file system keeps them (Wine adds the archive mark)
  for (const Icon& icon : kIcons) {
    const std::string path = reference + "\\" + icon.name;
    WriteFile(path, icon.content, icon.attributes);
    marks.push_back(::GetFileAttributesA(path.c_str()));
    ASSERT_EQ(marks.back() & icon.attributes, icon.attributes) << icon.name;
  }
  registry_.shell_app_data.SetString(app_data);

  // No argument: only the refusal keeps the window open.
  Process process = Process::Start(exe_, {}, {{"USERNAME", kUser}, {"windir", windir}});
  HWND form = ExpectRefusalShown(process, user, reference);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(::IsWindowVisible(form));

  std::vector<std::string> names;
  for (std::size_t i = 0; i < std::size(kIcons); ++i) {
    const Icon& icon = kIcons[i];
    names.push_back(icon.name);
    const std::string path = reference + "\\" + icon.name;
    EXPECT_EQ(ReadFile(path).value_or("<missing>"), icon.content) << icon.name;
    EXPECT_EQ(::GetFileAttributesA(path.c_str()), marks[i]) << icon.name;
  }
  std::vector<std::string> listed = ListFolder(reference);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, names) << "the reference folder holds what it held";

  PostClose(form);
  ASSERT_TRUE(process.WaitForExit(seconds(15))) << "the process did not end";
  EXPECT_EQ(process.ExitCode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Aliases, FolderIdentityTest,
    testing::Values(
        // E: names drive_c's root: the same folder, spelt from another drive.
        AliasCase{
            "SecondDriveLetter",
            [](const win32test::AliasedFolder&) { return "C:\\e2e\\" + OwnName("identity"); },
            [](const win32test::AliasedFolder&) { return "E:\\e2e\\" + OwnName("identity"); }},
        // The link leads to the folder that holds the Windows folder: a folder
        // of this program's own in the shared aliased folder, which stays as it is.
        AliasCase{
            "FolderLink",
            [](const win32test::AliasedFolder& a) { return a.folder + "\\" + OwnName("e2e"); },
            [](const win32test::AliasedFolder& a) { return a.by_link + "\\" + OwnName("e2e"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The prefix's link C:\pinwell-aliases\into leads into the subfolder "Sub" of
// a reference folder laid out under C:\pinwell-aliases\reference: no textual
// parent of a user folder below it has the reference's identity, but its
// final path lies inside the reference. Refused, made or not made yet.
TEST(FolderIdentityIntoTest, UserFolderBelowALinkIntoTheReferenceGetsOneLine) {
  const std::string exe = ExecutableUnderTest();
  ASSERT_FALSE(exe.empty()) << "PINWELL32_EXE must name the executable under test";
  const std::string windir = "C:\\pinwell-aliases\\reference";
  const std::string reference = windir + "\\Application Data" + kQuickLaunch;
  const std::string app_data = "C:\\pinwell-aliases\\into\\alice";
  const std::string user = app_data + kQuickLaunch;
  RunRegistry registry(kUser);
  registry.user_force.Remove();
  registry.machine_force.Remove();
  registry.shell_app_data.SetString(app_data);
  for (const bool made : {false, true}) {
    SCOPED_TRACE(made ? "user folder made" : "user folder not made yet");
    RemoveTree(windir);
    MakeFolders(reference + "\\Sub");
    ASSERT_TRUE(IsFolder("C:\\pinwell-aliases\\into"))
        << "the prefix has no link into the reference: ctest makes it first "
           "(scripts/wine-run.sh --aliases)";
    for (const Icon& icon : kIcons) {
      WriteFile(reference + "\\" + icon.name, icon.content, icon.attributes);
    }
    if (made) MakeFolders(user);
    const std::vector<std::string> before = ListFolder(reference + "\\Sub");

    Process process = Process::Start(exe, {}, {{"USERNAME", kUser}, {"windir", windir}});
    HWND form = ExpectRefusalShown(process, user, reference);
    ASSERT_NE(form, nullptr);
    for (const Icon& icon : kIcons) {
      EXPECT_EQ(ReadFile(reference + "\\" + icon.name).value_or("<missing>"), icon.content)
          << icon.name;
    }
    EXPECT_EQ(ListFolder(reference + "\\Sub"), before) << "nothing made inside the reference";

    PostClose(form);
    ASSERT_TRUE(process.WaitForExit(seconds(15))) << "the process did not end";
    EXPECT_EQ(process.ExitCode(), 0u);
  }
  RemoveTree(windir);
}

}  // namespace
}  // namespace pinwell::e2e
