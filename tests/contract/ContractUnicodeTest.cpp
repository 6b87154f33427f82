// Names and texts outside any 8-bit code page, and paths longer than MAX_PATH
// in their "\\?\" form: every call takes and gives them as they are, in UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "contract/Contract.h"

namespace pinwell::contract {
namespace {

using namespace pinwell::win;

// Polish, Greek, Cyrillic, Japanese, an emoji outside the Basic Multilingual
// Plane, and fullwidth punctuation, each with the name its best-fit spelling
// in code page 1252 would give.
const struct {
  const char* name;
  const char* best_fit;
} kNames[] = {
    {"\xC5\x81\xC3\xB3\x64\xC5\xBA.lnk",
     "L\xC3\xB3"
     "dz.lnk"},                                                     // Łódź / Lódz
    {"\xCE\xA9mega.lnk", "Omega.lnk"},                              // Ωmega
    {"\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0.lnk", "?????.lnk"},  // Почта
    {"\xE3\x83\xA1\xE3\x83\xBC\xE3\x83\xAB.lnk", "???.lnk"},        // メール
    {"\xF0\x9F\x93\xA7 Mail.lnk", "?? Mail.lnk"},                   // 📧 Mail
    {"\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\xBC"
     "victim.txt",
     "..\\victim.txt"},  // ．．＼victim
};

TEST_P(Contract, NamesOutsideTheCodePageAreWorkedOnByTheirOwnNames) {
  B().MakeFolder(At("Dir"));
  B().MakeFile(At("victim.txt"), "outside", kPlain);
  for (const auto& n : kNames) {
    SCOPED_TRACE(n.best_fit);
    const std::string path = At(std::string("Dir\\") + n.name);
    B().MakeFile(path, n.name, kPlain | kAttrReadOnly);

    const Listing listing = List(P(), path);
    ASSERT_EQ(listing.Names(), std::vector<std::string>{n.name});
    EXPECT_TRUE(listing.entries.front().name_converts);
    EXPECT_NE(P().GetAttributes(path), kInvalidFileAttributes);
    // Not the name a best-fit spelling gives (the fullwidth one's leaves the
    // folder, for victim.txt, which stays).
    if (std::string(n.best_fit).find('\\') == std::string::npos) {
      EXPECT_EQ(P().GetAttributes(At(std::string("Dir\\") + n.best_fit)), kInvalidFileAttributes);
    }
    // Copied over (the read-only mark reset first, as the run does) and deleted.
    B().MakeFile(At("src"), std::string("new ") + n.name, kPlain);
    EXPECT_FALSE(P().CopyOver(At("src"), path, false));
    EXPECT_TRUE(P().SetAttributes(path, 0));
    EXPECT_TRUE(P().CopyOver(At("src"), path, false));
    EXPECT_EQ(B().ReadFile(path), std::string("new ") + n.name);
    EXPECT_TRUE(P().RemoveFile(path));
    EXPECT_EQ(B().Attributes(path), kInvalidFileAttributes);
  }
  EXPECT_EQ(B().ReadFile(At("victim.txt")), "outside");
}

TEST_P(Contract, NamesOutsideTheCodePageMatchWithoutCase) {
  const struct {
    const char* stored;
    const char* asked;
  } cases[] = {
      {"\xC3\x89"
       "COLE.lnk",
       "\xC3\xA9"
       "cole.lnk"},                              // ÉCOLE
      {"\xCE\xA9MEGA.lnk", "\xCF\x89mega.lnk"},  // ΩMEGA
      {"\xD0\x9F\xD0\x9E\xD0\xA7\xD0\xA2\xD0\x90",
       "\xD0\xBF\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0"},                      // ПОЧТА
      {"\xC5\x81\xC3\x93\x44\xC5\xB9", "\xC5\x82\xC3\xB3\x64\xC5\xBA"},  // ŁÓDŹ
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    B().MakeFile(At(c.stored), "x", kPlain);
    EXPECT_NE(P().GetAttributes(At(c.asked)), kInvalidFileAttributes);
    EXPECT_EQ(List(P(), At(c.asked)).Names(), std::vector<std::string>{c.stored});
  }
}

TEST_P(Contract, TextsOutsideTheCodePageComeFromTheRegistryAndTheEnvironment) {
  const std::string value = "C:\\users\\\xC5\x81ukasz\\\xF0\x9F\x93\xA7";  // Łukasz, 📧
  const std::vector<std::uint8_t> stored = Utf16Bytes(value + std::string(1, '\0'));
  B().SetValue(kHkeyCurrentUser, B().ScratchKey(), "\xCE\xA9", kRegSz, stored);  // Ω
  RegKey key = kNoKey;
  ASSERT_EQ(P().RegOpen(kHkeyCurrentUser, B().ScratchKey(), kKeyRead, &key), 0);
  std::vector<std::uint8_t> data(stored.size(), 0xEE);
  DWord size = static_cast<DWord>(data.size());
  DWord type = 0;
  // The value's name in another case: names match without case there too.
  EXPECT_EQ(P().RegQuery(key, "\xCF\x89", &type, data.data(), &size), 0);
  EXPECT_EQ(data, stored);
  EXPECT_EQ(P().RegClose(key), 0);

  B().SetEnv("PINWELL_CONTRACT_\xC5\x81", value);
  std::vector<char> buffer(value.size() + 1, '#');
  EXPECT_EQ(P().EnvironmentValue("PINWELL_CONTRACT_\xC5\x82", buffer.data(),
                                 static_cast<DWord>(buffer.size())),
            value.size());
  EXPECT_EQ(std::string(buffer.data()), value);
  // A buffer one byte short asks for the UTF-8 length with its terminator.
  EXPECT_EQ(P().EnvironmentValue("PINWELL_CONTRACT_\xC5\x81", buffer.data(),
                                 static_cast<DWord>(value.size())),
            value.size() + 1);
}

// Past MAX_PATH, the "\\?\" form reaches folders and files of any length with
// every call the run makes.
TEST_P(Contract, ExtendedPathsReachAnyLength) {
  std::string folder = "\\\\?\\" + At("");
  folder.pop_back();
  while (folder.size() < 320) {
    folder.append("\\").append(60, 'd');
    ASSERT_TRUE(P().MakeDirectory(folder)) << folder.size() << " " << P().LastError();
  }
  B().MakeFile(At("src"), "content", kPlain | kAttrReadOnly);
  const std::string file = folder + "\\\xC5\x81\xC3\xB3\x64\xC5\xBA.lnk";
  ASSERT_TRUE(P().CopyOver("\\\\?\\" + At("src"), file, false));
  EXPECT_NE(P().GetAttributes(file) & kAttrReadOnly, 0u);
  EXPECT_TRUE(P().SetAttributes(file, 0));
  EXPECT_EQ(P().GetAttributes(file) & kAttrReadOnly, 0u);
  const Listing listing = List(P(), folder + "\\*.*");
  EXPECT_EQ(listing.Names(),
            (std::vector<std::string>{".", "..", "\xC5\x81\xC3\xB3\x64\xC5\xBA.lnk"}));
  EXPECT_EQ(listing.end_error, kErrorNoMoreFiles);
  EXPECT_TRUE(P().RemoveFile(file));
  EXPECT_EQ(P().GetAttributes(file), kInvalidFileAttributes);
  EXPECT_EQ(P().LastError(), kErrorFileNotFound);
}

// A path longer than any Windows path, 32,767 UTF-16 units in its "\\?\"
// form, is refused with 206 by every file call, and nothing is made or
// changed anywhere (Wine would wrap its length and act on a shorter path).
TEST_P(Contract, PathsLongerThanAnyWindowsPathAreRefused) {
  B().MakeFile(At("src"), "content", kPlain);
  const std::string file = "\\\\?\\" + At("src");
  // Names of 200 characters, each within the 255 a name may have.
  std::string over = "\\\\?\\" + At("");
  while (over.size() + 201 < kMaxPathUnits + 1) over.append(200, 'o').append("\\");
  over.append(kMaxPathUnits + 1 - over.size(), 'o');
  ASSERT_EQ(over.size(), kMaxPathUnits + 1);
  std::string final_path;
  Platform::FileId id;
  char buffer[16];
  const struct {
    const char* name;
    bool done;
  } calls[] = {
      {"GetFileAttributesW", P().GetAttributes(over) != kInvalidFileAttributes},
      {"SetFileAttributesW", P().SetAttributes(over, 0)},
      {"CreateDirectoryW", P().MakeDirectory(over)},
      {"SetCurrentDirectoryW", P().ChangeDirectory(over)},
      {"DeleteFileW", P().RemoveFile(over)},
      {"CopyFileW to it", P().CopyOver(file, over, false)},
      {"CopyFileW from it", P().CopyOver(over, At("copy"), false)},
      {"MoveFileExW to it", P().MoveEntry(file, over)},
      {"MoveFileExW from it", P().MoveEntry(over, At("moved"))},
      {"RemoveDirectoryW", P().RemoveFolder(over)},
      {"identity", P().FileIdentity(over, &id)},
      {"final path", P().FinalPathName(over, &final_path)},
      {"GetFullPathNameW", P().FullPathName(over, buffer, sizeof buffer) != 0},
  };
  for (const auto& call : calls) EXPECT_FALSE(call.done) << call.name;
  FindEntry entry;
  EXPECT_EQ(P().FindFirst(over, &entry), kNoSearch);
  EXPECT_EQ(P().LastError(), kErrorFilenameExcedRange);
  EXPECT_EQ(P().GetAttributes(over), kInvalidFileAttributes);
  EXPECT_EQ(P().LastError(), kErrorFilenameExcedRange);
  EXPECT_FALSE(P().MakeDirectory(over));
  EXPECT_EQ(P().LastError(), kErrorFilenameExcedRange);
  EXPECT_EQ(List(P(), At("*.*")).Names(), (std::vector<std::string>{".", "..", "src"}));
  EXPECT_EQ(B().ReadFile(At("src")), "content");
}

}  // namespace
}  // namespace pinwell::contract
