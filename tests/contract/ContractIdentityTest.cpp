// FileIdentity (CreateFileW, GetFileInformationByHandle, CloseHandle): one
// identity for a file or folder whatever name reaches it, another for every
// other one, the codes of paths that reach nothing, and nothing left open or
// changed; FinalPathName, the path the file system gives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contract/Contract.h"

namespace pinwell::contract {
namespace {

using namespace pinwell::win;
using FileId = Platform::FileId;

// Gives failure messages both halves of an identity, such as "volume 7, index 42". The checks
// themselves compare FileId values with ==, not this text.
std::string Described(const FileId& id) {
  return "volume " + std::to_string(id.volume_serial) + ", index " + std::to_string(id.file_index);
}

// The identity of path; the case fails when it cannot be read.
FileId IdentityOf(Platform& platform, const std::string& path) {
  // A check that ends the test cannot stand in a function that returns a value, so a failed read
  // is only recorded here. The caller then goes on with whatever id holds, and a mismatch reported
  // after this failure may just follow from it.
  FileId id;
  EXPECT_TRUE(platform.FileIdentity(path, &id)) << path << ", error " << platform.LastError();
  return id;
}

// Turns only the ASCII letters a to z into capitals. The bytes of other letters in UTF-8 lie
// outside that range and pass through unchanged, so the result stays valid text and names the same
// folder.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

TEST_P(Contract, NamesOfOneFolderShareItsIdentity) {
  // The aliases may be absent, so they are tested before anything is read through them. Without
  // them there is no second name to compare, and the test is skipped rather than passed.
  const auto aliases = B().Aliases();
  if (!aliases) GTEST_SKIP() << "no aliases here (scripts/wine-run.sh --aliases makes them)";
  const FileId folder = IdentityOf(P(), aliases->folder);
  const FileId inner = IdentityOf(P(), aliases->folder + "\\inner");
  const FileId file = IdentityOf(P(), aliases->folder + "\\file.txt");
  // The first three characters are the drive letter, the colon and the separator: "C:\dir" gives
  // "C:\". The separator is needed, as "C:" alone would mean the current folder of that drive.
  const FileId root = IdentityOf(P(), aliases->folder.substr(0, 3));
  // The identity member refers to one of the four values read above through the folder's own name.
  // Those locals outlive the table, so each row compares an alias with the one reading taken for
  // its target.
  const struct {
    const char* name;
    std::string path;
    const FileId& identity;
  } cases[] = {
      {"second drive letter", aliases->by_drive, folder},
      {"folder link", aliases->by_link, folder},
      {"folder link with a trailing separator", aliases->by_link + "\\", folder},
      {"other case", Upper(aliases->folder), folder},
      {"dots", aliases->folder + "\\inner\\..\\.", folder},
      {"folder below the second drive letter", aliases->by_drive + "\\inner", inner},
      {"folder below the link", aliases->by_link + "\\inner", inner},
      {"file below the second drive letter", aliases->by_drive + "\\file.txt", file},
      {"file below the link", aliases->by_link + "\\file.txt", file},
      {"root of the second drive letter", aliases->by_drive.substr(0, 3), root},
  };
  for (const auto& c : cases) {
    // Reads the alias afresh through the platform. If the call fails, IdentityOf has already
    // reported the path and the code, before the comparison below adds its own message.
    const FileId found = IdentityOf(P(), c.path);
    EXPECT_TRUE(found == c.identity)
        << c.name << ": " << Described(found) << " for " << Described(c.identity);
  }
}

TEST_P(Contract, EveryFileAndFolderHasAnIdentityOfItsOwn) {
  // Parents are made before what lies in them. The names "b" and "f.txt" occur twice, and both
  // files hold the same "f", so an identity built from the last name or the contents would show up
  // as a clash.
  B().MakeFolder(At("a"));
  B().MakeFolder(At("b"));
  B().MakeFolder(At("a\\b"));
  B().MakeFile(At("a\\f.txt"), "f", kPlain);
  B().MakeFile(At("b\\f.txt"), "f", kPlain);
  const std::vector<std::string> paths = {B().Scratch(), At("a"),        At("b"),
                                          At("a\\b"),    At("a\\f.txt"), At("b\\f.txt")};
  // Keeps the order of paths, so that index i stands for the same entry in both lists. The loops
  // below rely on that.
  std::vector<FileId> identities;
  for (const std::string& path : paths) identities.push_back(IdentityOf(P(), path));
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Starting at i + 1 compares each pair once and never an entry with itself: six paths give 5 +
    // 4 + 3 + 2 + 1 = 15 comparisons.
    for (std::size_t j = i + 1; j < paths.size(); ++j) {
      EXPECT_FALSE(identities[i] == identities[j]) << paths[i] << " and " << paths[j];
    }
    // The same path gives the same identity again.
    EXPECT_TRUE(IdentityOf(P(), paths[i]) == identities[i]) << paths[i];
  }
}

TEST_P(Contract, FileIdentityOfWhatIsNotThereFails) {
  // The folder and file exist so that the cases differ in where the lookup stops: at the last
  // name, at a folder before it, or at a file used as a folder. Each has its own expected code.
  B().MakeFolder(At("dir"));
  B().MakeFile(At("dir\\file.txt"), "x", kPlain);
  // clang-format off
  const std::vector<PathFailure> cases = {
      {"missing leaf", At("dir\\missing"), kErrorFileNotFound},
      {"missing folder", At("nodir\\missing"), kErrorPathNotFound},
      {"through a file", At("dir\\file.txt\\below"), kErrorPathNotFound},
      {"root of no such drive", B().MissingDrive() + "\\", kErrorPathNotFound},
      {"empty", "", kErrorPathNotFound},
      {"file with a trailing separator", At("dir\\file.txt\\"), kErrorInvalidName},
      {"wildcard in the name", At("dir\\fi*e.txt"), kErrorInvalidName},
      {"refused character", At("dir\\a|b"), kErrorInvalidName},
  };
  // clang-format on
  for (const auto& c : cases) {
    FileId id;
    // The code is read straight after the failing call, since another platform call in between
    // could replace it.
    EXPECT_FALSE(P().FileIdentity(c.path, &id)) << c.name;
    EXPECT_EQ(P().LastError(), c.error) << c.name;
  }
}

// Wine looks the name up before it finds that the drive is missing.
TEST_P(Contract, FileIdentityOnNoSuchDriveFailsWithPathNotFound) {
  // The cases above include the root of a missing drive, which is checked on Wine too. Only an
  // entry below that root is kept apart here.
  PINWELL_SKIP_ON_WINE("an entry on a missing drive gives 2");
  FileId id;
  EXPECT_FALSE(P().FileIdentity(B().MissingDrive() + "\\entry", &id));
  EXPECT_EQ(P().LastError(), kErrorPathNotFound);
}

// Read-attributes access takes no share: a file that somebody holds without
// sharing opens all the same, and nothing is kept open or changed afterwards.
TEST_P(Contract, FileIdentityKeepsNothingOpenAndChangesNothing) {
  B().MakeFolder(At("dir"));
  B().MakeFile(At("dir\\file.txt"), "content", kAttrReadOnly | kAttrArchive);
  B().MakeFile(At("dir\\held.txt"), "held", kPlain);
  B().HoldOpen(At("dir\\held.txt"), false, false);
  // Both times are read after the two files are made, because adding an entry to a folder changes
  // the folder's own write time.
  const std::uint64_t file_time = B().WriteTime(At("dir\\file.txt"));
  const std::uint64_t folder_time = B().WriteTime(At("dir"));
  // Taken while held.txt is already held, so that the hold counts in the mark. Taken before
  // HoldOpen, the mark would differ at the end even if FileIdentity closed everything.
  const std::uintptr_t mark = B().HandleMark();

  FileId id;
  EXPECT_TRUE(P().FileIdentity(At("dir\\held.txt"), &id)) << P().LastError();
  // Two of these names exist and two do not, so the ways out after a failure are covered as well
  // as those after success. The results are ignored because only what the calls leave behind
  // matters here.
  for (const char* name : {"dir", "dir\\file.txt", "dir\\missing", "dir\\file.txt\\below"}) {
    P().FileIdentity(At(name), &id);
  }

  // Compared before the release at the end, while the test's own hold is still in place as it was
  // when the mark was taken.
  EXPECT_EQ(B().HandleMark(), mark) << "a handle was left open";
  EXPECT_EQ(B().ReadFile(At("dir\\file.txt")), "content");
  EXPECT_EQ(B().Attributes(At("dir\\file.txt")), kAttrReadOnly | kAttrArchive);
  EXPECT_EQ(B().WriteTime(At("dir\\file.txt")), file_time);
  EXPECT_EQ(B().WriteTime(At("dir")), folder_time);
  B().Release(At("dir\\held.txt"));
}

// FileSystemName (CreateFileW, GetVolumeInformationByHandleW, CloseHandle):
// one name for the volume of a folder and of what it holds, the codes of
// paths that reach nothing, and nothing left open.
TEST_P(Contract, FileSystemNameNamesTheVolume) {
  B().MakeFolder(At("dir"));
  B().MakeFile(At("dir\\file.txt"), "x", kPlain);
  B().MakeFile(At("dir\\held.txt"), "held", kPlain);
  B().HoldOpen(At("dir\\held.txt"), false, false);
  const std::uintptr_t mark = B().HandleMark();
  std::string folder;
  ASSERT_TRUE(P().FileSystemName(At("dir"), &folder)) << P().LastError();
  EXPECT_FALSE(folder.empty());
  for (const char* name : {"dir\\file.txt", "dir\\held.txt"}) {
    std::string file;
    EXPECT_TRUE(P().FileSystemName("\\\\?\\" + At(name), &file)) << name << P().LastError();
    EXPECT_EQ(file, folder) << name;
  }
  for (const auto& c : std::vector<PathFailure>{
           {"missing leaf", At("dir\\missing"), kErrorFileNotFound},
           {"missing folder", At("nodir\\missing"), kErrorPathNotFound},
       }) {
    std::string name = "untouched";
    EXPECT_FALSE(P().FileSystemName(c.path, &name)) << c.name;
    EXPECT_EQ(P().LastError(), c.error) << c.name;
    EXPECT_EQ(name, "untouched") << c.name;
  }
  EXPECT_EQ(B().HandleMark(), mark) << "a handle was left open";
  B().Release(At("dir\\held.txt"));
}

// FinalPathName (CreateFileW, GetFinalPathNameByHandleW, CloseHandle): the
// path the file system gives what a name reaches, whatever drive letter or
// link led there, in the "\\?\" form, with the names as they were made.
TEST_P(Contract, FinalPathThroughADriveAliasOrALinkIsTheFolderItself) {
  const auto aliases = B().Aliases();
  if (!aliases) GTEST_SKIP() << "no aliases here (scripts/wine-run.sh --aliases makes them)";
  // The expected answers are built from the folder's own path with the prefix "\\?\" in front,
  // never from the alias. An answer that merely repeats the name it was given fails in the alias
  // rows.
  const std::string folder = "\\\\?\\" + aliases->folder;
  const struct {
    const char* name;
    std::string path;
    std::string final_path;
  } cases[] = {
      {"the folder itself", aliases->folder, folder},
      {"its \\\\?\\ form", "\\\\?\\" + aliases->folder, folder},
      {"other case", Upper(aliases->folder), folder},
      {"second drive letter", aliases->by_drive, folder},
      {"folder link", aliases->by_link, folder},
      {"folder below the second drive letter", aliases->by_drive + "\\inner", folder + "\\inner"},
      {"folder below the link", aliases->by_link + "\\inner", folder + "\\inner"},
      {"file below the link", aliases->by_link + "\\file.txt", folder + "\\file.txt"},
  };
  for (const auto& c : cases) {
    // A new string for each case, so that a call that writes nothing cannot pass with the answer
    // of the case before.
    std::string found;
    EXPECT_TRUE(P().FinalPathName(c.path, &found)) << c.name << ", error " << P().LastError();
    EXPECT_EQ(found, c.final_path) << c.name;
  }
}

// GetFileAttributesW on a folder link answers with the link's own
// attributes, its reparse-point mark with them; what lies below it, and a
// second drive letter, have none.
TEST_P(Contract, AFolderLinkCarriesTheReparsePointMark) {
  const auto aliases = B().Aliases();
  if (!aliases) GTEST_SKIP() << "no aliases here (scripts/wine-run.sh --aliases makes them)";
  const struct {
    const char* name;
    std::string path;
    bool link;
  } cases[] = {
      {"folder link", aliases->by_link, true},
      {"folder link, \\\\?\\ form", "\\\\?\\" + aliases->by_link, true},
      {"the folder itself", aliases->folder, false},
      {"second drive letter", aliases->by_drive, false},
      {"folder below the link", aliases->by_link + "\\inner", false},
  };
  for (const auto& c : cases) {
    const DWord attributes = P().GetAttributes(c.path);
    ASSERT_NE(attributes, kInvalidFileAttributes) << c.name << ", error " << P().LastError();
    EXPECT_NE(attributes & kAttrDirectory, 0u) << c.name;
    EXPECT_EQ((attributes & kAttrReparsePoint) != 0, c.link) << c.name;
  }
}

TEST_P(Contract, FinalPathNameOfWhatIsNotThereFailsAndKeepsNothingOpen) {
  B().MakeFolder(At("dir"));
  // Taken after the folder is made and compared after the last call, so one mark covers the two
  // failures and the success that follows them.
  const std::uintptr_t mark = B().HandleMark();
  const std::vector<PathFailure> cases = {
      {"missing leaf", At("dir\\missing"), kErrorFileNotFound},
      {"missing folder", At("nodir\\missing"), kErrorPathNotFound},
  };
  for (const auto& c : cases) {
    // The marker text shows that a failing call leaves the caller's string alone. An empty string
    // could not tell that from a call that clears it.
    std::string found = "untouched";
    EXPECT_FALSE(P().FinalPathName(c.path, &found)) << c.name;
    EXPECT_EQ(P().LastError(), c.error) << c.name;
    EXPECT_EQ(found, "untouched") << c.name;
  }
  std::string found;
  EXPECT_TRUE(P().FinalPathName(At("dir"), &found)) << P().LastError();
  EXPECT_EQ(found, "\\\\?\\" + At("dir"));
  EXPECT_EQ(B().HandleMark(), mark) << "a handle was left open";
}

// Whatever its length: one past MAX_PATH, and a few times it.
TEST_P(Contract, FinalPathNameOfAnyLength) {
  PINWELL_SKIP_ON_WINE("Wine's GetFinalPathNameByHandleW fails with 234 past MAX_PATH");
  // The name is sized to make the whole path 300 characters: with a scratch path of 60, 239
  // letters follow the separator, and 60 + 1 + 239 = 300. The second path then has 300 + 1 + 200 =
  // 501.
  const std::string long_folder = At(std::string(300 - B().Scratch().size() - 1, 'l'));
  const std::string longer = long_folder + "\\" + std::string(200, 'm');
  // The outer folder must be there before the one inside it can be made.
  B().MakeFolder(long_folder);
  B().MakeFolder(longer);
  for (const std::string& path : {long_folder, longer}) {
    std::string found;
    // The prefix is what lets a path of this length through. In its plain form it would be refused
    // for its length before the file system was asked.
    EXPECT_TRUE(P().FinalPathName("\\\\?\\" + path, &found))
        << path.size() << ", error " << P().LastError();
    EXPECT_EQ(found, "\\\\?\\" + path);
  }
}

}  // namespace
}  // namespace pinwell::contract
