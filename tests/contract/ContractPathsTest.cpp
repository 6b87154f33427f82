// How the file calls resolve a path before they touch anything, and the codes
// for paths they refuse: relative paths, "." and "..", separators, case,
// trailing dots and spaces, refused characters, and the 260-character limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "contract/Contract.h"

namespace pinwell::contract {
namespace {

using namespace pinwell::win;

// What GetFileAttributesW answers for a path: a plain file, a folder, or a
// failure with its code.
enum class Found { File, Folder, Fails };

// One row of a table for CheckResolutions: a path and what it must reach. The error is compared
// only for Found::Fails, so the other rows leave it at 0.
struct Resolution {
  const char* name;
  std::string path;
  Found found;
  DWord error = 0;  // when it fails
};

// Asks for the attributes of each path and judges them by the expected kind. The checks do not
// stop the loop, so one wrong row does not hide those after it.
void CheckResolutions(Platform& platform, const std::vector<Resolution>& cases) {
  for (const Resolution& c : cases) {
    const DWord attributes = platform.GetAttributes(c.path);
    const std::string label = std::string(c.name) + ": " + c.path;
    switch (c.found) {
      // Exact equality is possible because the tests make their files with kPlain; a folder or a
      // failed call would not match.
      case Found::File: EXPECT_EQ(attributes, kPlain) << label; break;
      case Found::Folder:
        // The failure value has every bit set, the directory bit among them, so the next check
        // alone would accept a path that was not found.
        EXPECT_NE(attributes, kInvalidFileAttributes) << label;
        // Just the directory bit is tested, as a drive's root may carry other marks that the test
        // does not control.
        EXPECT_NE(attributes & kAttrDirectory, 0u) << label;
        break;
      case Found::Fails:
        EXPECT_EQ(attributes, kInvalidFileAttributes) << label;
        EXPECT_EQ(platform.LastError(), c.error) << label;
        break;
    }
  }
}

TEST_P(Contract, PathsResolveAsWin32ResolvesThem) {
  const std::string scratch = B().Scratch();  // "C:\...": absolute, no trailing "\"
  B().MakeFolder(At("Top"));
  B().MakeFolder(At("Top\\Mid"));
  B().MakeFile(At("Top\\Mid\\file.txt"), "x", kPlain);
  B().MakeFile(At("Top\\other.txt"), "y", kPlain);
  B().MakeFile(At("rootfile"), "z", kPlain);
  // The relative rows start from this folder: "file.txt" means Top\Mid\file.txt and "..\other.txt"
  // means Top\other.txt. Without the change they would be looked up elsewhere, so a failure ends
  // the test.
  ASSERT_TRUE(P().ChangeDirectory(At("Top\\Mid"))) << P().LastError();

  const std::string drive = scratch.substr(0, 2);    // "C:"
  // Three characters are cut off: "C:\tmp\s" gives "tmp\s", ready to be put behind a root or a run
  // of "..\".
  const std::string below_root = scratch.substr(3);  // the scratch folder without "C:\"
  std::string lower = scratch;
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // a non-ASCII byte in a plain char may be.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string upper = scratch;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  std::string slashed = scratch;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  // More ".." than there are folders above the current one.
  std::string past_the_root;
  // Each backslash in the scratch path stands for one folder below the root, and 2 adds Top and
  // Mid. "C:\tmp\s" gives 2 + 2 = 4, so the loop writes seven "..\", three more than can be
  // climbed.
  const auto depth = std::count(scratch.begin(), scratch.end(), '\\') + 2;
  for (int i = 0; i < depth + 3; ++i) past_the_root += "..\\";

  // clang-format off
  CheckResolutions(P(), {
      {"relative", "file.txt", Found::File},
      {"\".\" component", ".\\file.txt", Found::File},
      {"\"..\" component", "..\\other.txt", Found::File},
      {"\"..\" stops at the root", past_the_root + below_root + "\\rootfile", Found::File},
      {"root-relative, current drive", "\\" + below_root + "\\rootfile", Found::File},
      {"upper case", upper + "\\TOP\\MID\\FILE.TXT", Found::File},
      {"lower case, drive too", lower + "\\top\\mid\\file.txt", Found::File},
      {"drive-relative on the current drive", drive + "file.txt", Found::File},
      {"forward slashes", slashed + "/Top/Mid/file.txt", Found::File},
      {"doubled separators", scratch + "\\\\Top\\\\\\Mid\\file.txt", Found::File},
      {"trailing dot dropped", At("Top\\Mid\\file.txt."), Found::File},
      {"trailing spaces dropped", At("Top\\Mid\\file.txt  "), Found::File},
      {"\"..\" applied to the text, through a missing folder", At("Top\\Mid\\x\\..\\file.txt"),
       Found::File},
      {"folder with a trailing separator", At("Top\\Mid\\"), Found::Folder},
      {"folder", At("Top\\Mid"), Found::Folder},
      {"drive root", drive + "\\", Found::Folder},
      {"\"..\" alone", "..", Found::Folder},
      {"missing, relative", "missing.txt", Found::Fails, kErrorFileNotFound},
  });
  // clang-format on
}

// "D:name" on another drive than the current folder's starts at that drive's
// root, as no current folder was set there.
TEST_P(Contract, DriveRelativePathOnAnotherDriveStartsAtItsRoot) {
  const std::string other = B().OtherDrive();
  if (other.empty()) GTEST_SKIP() << "no second drive here";
  // This puts the current folder on the scratch folder's drive. A drive-relative path on that same
  // drive would start at the current folder and not at the root.
  ASSERT_TRUE(P().ChangeDirectory(B().Scratch())) << P().LastError();
  // Nothing is made on the other drive; its root is listed to learn a name that already exists
  // there.
  const Listing root = List(P(), other + "\\*");
  ASSERT_TRUE(root.started) << root.first_error;
  ASSERT_FALSE(root.entries.empty());
  const FindEntry& entry = root.entries.front();
  // There is no backslash between drive and name. Equal attributes show that the drive-relative
  // lookup reached the entry listed at the root.
  EXPECT_EQ(P().GetAttributes(other + entry.name), entry.attributes) << other << entry.name;
  EXPECT_EQ(P().GetAttributes(other + "surely-missing-entry"), kInvalidFileAttributes);
  // The code for a missing file, not for a missing path, shows that the folder searched was found.
  EXPECT_EQ(P().LastError(), kErrorFileNotFound);
}

// GetFileAttributesW and SetFileAttributesW on each path fail with its code.
void CheckRefusals(Platform& platform, const std::vector<PathFailure>& cases) {
  // Reading and setting attributes must refuse a path with the same code. Each code is read right
  // after its own call, before the next one can replace it.
  for (const auto& c : cases) {
    EXPECT_EQ(platform.GetAttributes(c.path), kInvalidFileAttributes) << c.name;
    EXPECT_EQ(platform.LastError(), c.error) << "get, " << c.name;
    EXPECT_FALSE(platform.SetAttributes(c.path, 0)) << c.name;
    EXPECT_EQ(platform.LastError(), c.error) << "set, " << c.name;
  }
}

TEST_P(Contract, RefusedPathsGiveTheirCodes) {
  B().MakeFolder(At("dir"));
  B().MakeFile(At("dir\\file.txt"), "x", kPlain);
  // The codes tell how far the lookup came: file not found when just the last part is missing,
  // path not found when something before it cannot be entered, such as a file used as a folder,
  // and invalid name for characters no name may hold.
  CheckRefusals(P(), {
                         {"missing file", At("dir\\missing.txt"), kErrorFileNotFound},
                         {"missing folder", At("nodir\\file.txt"), kErrorPathNotFound},
                         {"through a file", At("dir\\file.txt\\below"), kErrorPathNotFound},
                         {"root of no such drive", B().MissingDrive() + "\\", kErrorPathNotFound},
                         {"empty", "", kErrorPathNotFound},
                         {"wildcard in the name", At("dir\\fi*e.txt"), kErrorInvalidName},
                         {"refused character", At("dir\\a|b"), kErrorInvalidName},
                     });
  EXPECT_EQ(B().Attributes(At("dir\\file.txt")), kPlain);
}

// A file's name followed by "\" is no valid name (NT's
// STATUS_OBJECT_NAME_INVALID); a file on a drive that does not exist lies on
// a path that does not exist.
TEST_P(Contract, RefusedPathsThatWineAnswersOtherwise) {
  B().MakeFolder(At("dir"));
  B().MakeFile(At("dir\\file.txt"), "x", kPlain);
  PINWELL_SKIP_ON_WINE(
      "it answers 3 for a file's name followed by \"\\\", and 2 for a file "
      "on a missing drive");
  // The row "file.txt\" is relative and needs this folder as the current one; from another folder
  // it would not lead to the file made above.
  ASSERT_TRUE(P().ChangeDirectory(At("dir")));
  CheckRefusals(
      P(), {
               {"trailing separator after a file", At("dir\\file.txt\\"), kErrorInvalidName},
               {"trailing separator after a file, relative", "file.txt\\", kErrorInvalidName},
               {"file on no such drive", B().MissingDrive() + "\\file.txt", kErrorPathNotFound},
           });
}

TEST_P(Contract, NetworkPathsAreRefusedWithoutANetwork) {
  PINWELL_SKIP_ON_WINE("it answers a \"\\\\server\\share\" path with 66");
  // The expected code is that of a server that cannot be reached, so this relies on no machine
  // answering to the name "server".
  const std::string path = "\\\\server\\share\\file.txt";
  EXPECT_EQ(P().GetAttributes(path), kInvalidFileAttributes);
  EXPECT_EQ(P().LastError(), kErrorBadNetPath);
}

// A path in its plain form of more than MAX_PATH (260) UTF-16 units is refused
// with 206 by every file call (Windows without long-path support; a missing
// source is found missing first). The run never gives one: it reaches long
// folders through their "\\?\" form (ContractUnicodeTest.cpp).
TEST_P(Contract, LongPathsAreRefused) {
  PINWELL_SKIP_ON_WINE("Wine's wide calls take plain paths past MAX_PATH");
  B().MakeFile(At("short"), "x", kPlain);
  const std::string base = At("");
  // The padding counts the base in: a base of 20 characters gets 240 of "p", 260 together. At that
  // length the path is still looked up and found missing; one more character and it is refused for
  // its length.
  const std::string at_limit = base + std::string(260 - base.size(), 'p');
  const std::string over_limit = at_limit + "p";
  EXPECT_EQ(P().GetAttributes(at_limit), kInvalidFileAttributes);
  EXPECT_EQ(P().LastError(), kErrorFileNotFound) << "260 characters";
  EXPECT_EQ(P().GetAttributes(over_limit), kInvalidFileAttributes);
  EXPECT_EQ(P().LastError(), kErrorFilenameExcedRange) << "261 characters";

  const std::string current = B().CurrentDirectory();
  // The loop below adds a separator and 40 letters at a time until the path is longer than 300:
  // from 20 characters it takes seven turns to 307. Each part stays well under the 255 characters
  // a single name may have, so the total length is what gets refused.
  std::string long_path = B().Scratch();
  while (long_path.size() <= 300) long_path.append(1, '\\').append(40, 'L');
  struct Call {
    const char* name;
    // A plain function pointer, so the lambdas capture nothing and receive both paths as
    // arguments. Each turns its call's own sign of failure into false, which lets one loop check
    // them all.
    bool (*run)(Platform&, const std::string& long_path, const std::string& short_file);
    DWord error;
  };
  // clang-format off
  const Call calls[] = {
      {"GetFileAttributesW",
       [](Platform& p, const std::string& path, const std::string&) {
         return p.GetAttributes(path) != kInvalidFileAttributes;
       },
       kErrorFilenameExcedRange},
      {"SetFileAttributesW",
       [](Platform& p, const std::string& path, const std::string&) {
         return p.SetAttributes(path, 0);
       },
       kErrorFilenameExcedRange},
      {"CreateDirectoryW",
       [](Platform& p, const std::string& path, const std::string&) {
         return p.MakeDirectory(path);
       },
       kErrorFilenameExcedRange},
      {"SetCurrentDirectoryW",
       [](Platform& p, const std::string& path, const std::string&) {
         return p.ChangeDirectory(path);
       },
       kErrorFilenameExcedRange},
      {"DeleteFileW",
       [](Platform& p, const std::string& path, const std::string&) {
         return p.RemoveFile(path);
       },
       kErrorFilenameExcedRange},
      {"FindFirstFileW",
       [](Platform& p, const std::string& path, const std::string&) {
         FindEntry entry;
         return p.FindFirst(path + "\\*.*", &entry) != kNoSearch;
       },
       kErrorFilenameExcedRange},
      {"CopyFileW from a long source",
       [](Platform& p, const std::string& path, const std::string& short_file) {
         // The destination is short and its folder exists, so the source's length is the one
         // reason left to refuse.
         return p.CopyOver(path, short_file + " copy", false);
       },
       kErrorFilenameExcedRange},
      {"CopyFileW to a long destination",
       [](Platform& p, const std::string& path, const std::string& short_file) {
         return p.CopyOver(short_file, path, false);
       },
       kErrorFilenameExcedRange},
      {"CopyFileW from a missing source to a long destination",
       [](Platform& p, const std::string& path, const std::string& short_file) {
         // With both faults present the missing source is reported, not the long destination,
         // because the source is looked at first.
         return p.CopyOver(short_file + " missing", path, false);
       },
       kErrorFileNotFound},
  };
  // clang-format on
  for (const Call& call : calls) {
    EXPECT_FALSE(call.run(P(), long_path, At("short"))) << call.name;
    EXPECT_EQ(P().LastError(), call.error) << call.name;
  }
  // The refused calls must have had no effect: the short file keeps its text, no copy appeared,
  // and the current folder is the one noted before the calls.
  EXPECT_EQ(B().ReadFile(At("short")), "x");
  EXPECT_EQ(B().Attributes(At("short copy")), kInvalidFileAttributes);
  EXPECT_EQ(B().CurrentDirectory(), current);
}

}  // namespace
}  // namespace pinwell::contract
