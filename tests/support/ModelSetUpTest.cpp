// The model's set-up and inspection: what a fresh model holds, what the
// setters store, and the set-ups that cannot be done. What the Platform calls
// answer is held to Windows by the contract suite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WindowsModel.h"

namespace pinwell::model {
namespace {

using namespace pinwell::win;
using Bytes = std::vector<std::uint8_t>;

// The bytes a value holds, through a size query and a read.
Bytes Stored(WindowsModel& m, RegKey root, const std::string& sub_key, const std::string& name) {
  // A function that returns a value cannot use gtest's ASSERT macros, so a failed open does not
  // stop the helper: the calls below then run on kNoKey and add failures of their own.
  RegKey key = kNoKey;
  EXPECT_EQ(m.RegOpen(root, sub_key, kKeyRead, &key), 0) << sub_key;
  DWord size = 0;
  // With no data buffer the call only reports the value's length in bytes, which sizes the buffer
  // exactly; the second call takes the same variable as the buffer's capacity.
  EXPECT_EQ(m.RegQuery(key, name, nullptr, nullptr, &size), 0) << name;
  Bytes data(size);
  EXPECT_EQ(m.RegQuery(key, name, nullptr, data.data(), &size), 0) << name;
  EXPECT_EQ(m.RegClose(key), 0);
  return data;
}

TEST(ModelSetUp, StartsWithAnEmptyDriveC) {
  WindowsModel m;
  EXPECT_EQ(m.CurrentDirectory(), "C:\\");
  EXPECT_TRUE(m.IsFolder("C:\\"));
  EXPECT_TRUE(m.List("C:\\").empty());
  EXPECT_EQ(m.CommandLine(), "C:\\Pinwell32.exe");
  EXPECT_FALSE(m.Exists("D:\\"));
  EXPECT_FALSE(m.KeyExists(kHkeyCurrentUser, "Software"));
  // An empty sub-key names the root itself, which exists even while no key lies below it.
  EXPECT_TRUE(m.KeyExists(kHkeyLocalMachine, ""));
  // The letter is given in lower case and the drive is then found as D:, so drive letters are
  // matched without regard to case.
  m.AddDrive('d');
  EXPECT_TRUE(m.IsFolder("D:\\"));
}

TEST(ModelSetUp, FilesAndFoldersAreMadeWithTheirParents) {
  WindowsModel m;
  m.AddFile("C:\\Top\\Mid\\File.txt", "content", kAttrHidden);
  EXPECT_TRUE(m.IsFolder("C:\\Top\\Mid"));
  EXPECT_EQ(m.Content("c:\\top\\mid\\file.txt"), "content");
  EXPECT_EQ(m.AttributesOf("C:\\Top\\Mid\\File.txt"), kAttrHidden);
  // The hidden mark went to the file alone; a parent made on the way carries nothing but the
  // directory attribute.
  EXPECT_EQ(m.AttributesOf("C:\\Top"), kAttrDirectory);
  m.AddFile("C:\\Top\\Mid\\FILE.TXT", "replaced");  // the same file, its name kept
  EXPECT_EQ(m.List("C:\\Top\\Mid"), std::vector<std::string>{"File.txt"});
  EXPECT_EQ(m.Content("C:\\Top\\Mid\\File.txt"), "replaced");
  // The second AddFile passed no attributes, so the default, kAttrArchive, took the place of the
  // hidden mark and was not added to it.
  EXPECT_EQ(m.AttributesOf("C:\\Top\\Mid\\File.txt"), kAttrArchive);
  // Relative set-up paths resolve against the current folder.
  m.SetCurrentDirectoryForTest("C:\\Top");
  m.AddFile("rel.txt", "r");
  EXPECT_EQ(m.Content("C:\\Top\\rel.txt"), "r");
}

// Set-up has no length limit, so a test can make what the calls refuse.
TEST(ModelSetUp, SetUpHasNoLengthLimit) {
  WindowsModel m;
  // The length is 3 + 240 + 1 + 17 = 261 units, one more than kMaxPath. Each component stays below
  // 255, so only the length of the whole path can be the reason for a refusal.
  const std::string too_long = "C:\\" + std::string(240, 'd') + "\\" + std::string(17, 'f');
  m.AddFile(too_long, "unreachable");
  EXPECT_EQ(m.Content(too_long), "unreachable");
  EXPECT_EQ(m.GetAttributes(too_long), kInvalidFileAttributes);
  EXPECT_EQ(m.LastError(), kErrorFilenameExcedRange);
}

// List gives a folder's names in the order a search gives them.
TEST(ModelSetUp, ListFollowsTheSearchOrder) {
  WindowsModel m;
  // The names go in out of order and in mixed case, so a listing in order of creation would not
  // pass.
  for (const char* name : {"zeta", "Beta", "alpha", "_under", "1st"}) {
    m.AddFile(std::string("C:\\Dir\\") + name, "");
  }
  m.AddFolder("C:\\Dir\\mid");
  std::vector<std::string> searched;
  FindEntry entry;
  const SearchHandle search = m.FindFirst("C:\\Dir\\*", &entry);
  ASSERT_NE(search, kNoSearch);
  // FindFirst has already handed out the first entry, ".", which is dropped here by never being
  // recorded; the loop therefore has only ".." left to skip.
  while (m.FindNext(search, &entry)) {
    if (entry.name != "..") searched.push_back(entry.name);
  }
  EXPECT_TRUE(m.FindEnd(search));
  EXPECT_EQ(m.List("C:\\Dir"), searched);
  // Order goes by upper-cased units: '1' is 0x31, the letters run from 0x41 to 0x5A, and '_' is
  // 0x5F, so it comes last. Folding to lower case would put '_' before 'a' (0x61) instead.
  EXPECT_EQ(m.List("C:\\Dir"),
            (std::vector<std::string>{"1st", "alpha", "Beta", "mid", "zeta", "_under"}));
}

TEST(ModelSetUp, WriteTimesAdvanceWithEachWrite) {
  WindowsModel m;
  m.AddFile("C:\\a", "1");
  const std::uint64_t first = m.WriteTime("C:\\a");
  m.AddFile("C:\\b", "2");
  // Each write moves the clock on by 10,000,001 units of 100 ns. The strict comparison relies on
  // the default NTFS volume, since rounding to 2 seconds on a FAT-type one could give two
  // successive writes the same time.
  EXPECT_GT(m.WriteTime("C:\\b"), first);
  m.AddFile("C:\\a", "3");
  EXPECT_GT(m.WriteTime("C:\\a"), m.WriteTime("C:\\b"));
}

// SetAttributesForTest stores what SetFileAttributesW would store.
TEST(ModelSetUp, AttributesAreStoredAsTheCallStoresThem) {
  WindowsModel m;
  m.AddFile("C:\\f", "");
  m.AddFolder("C:\\d");
  m.SetAttributesForTest("C:\\f", 0);
  // A file with no attribute left is stored as kAttrNormal, never as 0.
  EXPECT_EQ(m.AttributesOf("C:\\f"), kAttrNormal);
  m.SetAttributesForTest("C:\\f", kAttrNormal | kAttrReadOnly | kAttrDirectory);
  // kAttrNormal counts only when it stands alone, so it is dropped beside kAttrReadOnly, and a
  // file cannot be given the directory mark.
  EXPECT_EQ(m.AttributesOf("C:\\f"), kAttrReadOnly);
  m.SetAttributesForTest("C:\\d", kAttrHidden);
  // A folder keeps its directory mark although the request left it out.
  EXPECT_EQ(m.AttributesOf("C:\\d"), kAttrHidden | kAttrDirectory);
  EXPECT_EQ(m.Calls(Op::SetAttributes), 0);
}

TEST(ModelSetUp, CurrentFolderKeepsTheCaseGivenWithAnUpperCaseDrive) {
  WindowsModel m;
  m.AddFolder("C:\\Win\\Sub");
  m.SetCurrentDirectoryForTest("c:\\win\\sub\\");
  // The folder was created as Win\Sub, but the spelling in the request wins; the trailing
  // separator is dropped.
  EXPECT_EQ(m.CurrentDirectory(), "C:\\win\\sub");
  m.SetCurrentDirectoryForTest("..");
  EXPECT_EQ(m.CurrentDirectory(), "C:\\win");
}

// A later hold replaces the one before; a release ends it.
TEST(ModelSetUp, HoldsAreReplacedAndReleased) {
  WindowsModel m;
  m.AddFile("C:\\R\\f", "new");
  m.HoldOpen("C:\\R\\f", false, false);
  // Copying reads the source, which a hold without read sharing forbids.
  EXPECT_FALSE(m.CopyOver("C:\\R\\f", "C:\\g", false));
  m.HoldOpen("C:\\R\\f", true, false);
  EXPECT_TRUE(m.CopyOver("C:\\R\\f", "C:\\g", false));
  // Read sharing lets the copy through but not the deletion, which fails under any hold.
  EXPECT_FALSE(m.RemoveFile("C:\\R\\f"));
  m.Release("C:\\r\\F");
  EXPECT_TRUE(m.RemoveFile("C:\\R\\f"));
}

TEST(ModelSetUp, ValuesHoldTheBytesTheSettersGive) {
  WindowsModel m;
  m.SetString(kHkeyCurrentUser, "K", "Sz", "abc");
  m.SetString(kHkeyCurrentUser, "K", "Expand", "%windir%", kRegExpandSz);
  m.SetDword(kHkeyCurrentUser, "K", "Number", 0x01020304);
  // SetValue adds no terminating zero and does not check the data against the type, which lets a
  // test store a malformed string such as these two bytes.
  m.SetValue(kHkeyCurrentUser, "K", "Raw", kRegSz, {'n', 'o'});
  m.SetString(kHkeyCurrentUser, "", "AtRoot", "x");
  m.SetString(kHkeyCurrentUser, "K", "SZ", "replaced");  // the same value
  // Strings as Windows stores them: UTF-16LE units and a zero unit.
  EXPECT_EQ(Stored(m, kHkeyCurrentUser, "K", "sz"),
            (Bytes{'r', 0, 'e', 0, 'p', 0, 'l', 0, 'a', 0, 'c', 0, 'e', 0, 'd', 0, 0, 0}));
  // The variable is stored unexpanded; kRegExpandSz only marks the text as one to expand.
  EXPECT_EQ(Stored(m, kHkeyCurrentUser, "K", "Expand"),
            (Bytes{'%', 0, 'w', 0, 'i', 0, 'n', 0, 'd', 0, 'i', 0, 'r', 0, '%', 0, 0, 0}));
  // A DWORD is stored low byte first, so 0x01020304 reads back as 4, 3, 2, 1.
  EXPECT_EQ(Stored(m, kHkeyCurrentUser, "K", "Number"), (Bytes{4, 3, 2, 1}));
  EXPECT_EQ(Stored(m, kHkeyCurrentUser, "K", "Raw"), (Bytes{'n', 'o'}));
  EXPECT_EQ(Stored(m, kHkeyCurrentUser, "", "AtRoot"), (Bytes{'x', 0, 0, 0}));
  RegKey key = kNoKey;
  ASSERT_EQ(m.RegOpen(kHkeyCurrentUser, "K", kKeyRead, &key), 0);
  // std::pair deduces const char* for each name, which gives the three entries the one type that a
  // braced list in a range-for needs.
  for (const auto& [name, type] : {std::pair{"Sz", kRegSz}, std::pair{"Expand", kRegExpandSz},
                                   std::pair{"Number", kRegDword}}) {
    DWord stored = 0;
    EXPECT_EQ(m.RegQuery(key, name, &stored, nullptr, nullptr), 0) << name;
    EXPECT_EQ(stored, type) << name;
  }
  EXPECT_EQ(m.RegClose(key), 0);
  // The trailing backslash is dropped and makes no nameless level below Present.
  m.AddKey(kHkeyLocalMachine, "Software\\Present\\");
  EXPECT_TRUE(m.KeyExists(kHkeyLocalMachine, "SOFTWARE\\present"));
  EXPECT_FALSE(m.KeyExists(kHkeyCurrentUser, "Software\\Present"));
}

TEST(ModelSetUp, StandardUserCanBeTurnedOff) {
  WindowsModel m;
  m.SetStandardUser(true);
  RegKey key = kNoKey;
  EXPECT_EQ(m.RegCreate(kHkeyLocalMachine, "Software\\New", kKeyAllAccess, &key, nullptr),
            static_cast<RegResult>(kErrorAccessDenied));
  m.SetStandardUser(false);
  // The same call now succeeds, so the refusal came from the user's rights and not from the path
  // or the access asked for.
  EXPECT_EQ(m.RegCreate(kHkeyLocalMachine, "Software\\New", kKeyAllAccess, &key, nullptr), 0);
  EXPECT_EQ(m.RegClose(key), 0);
}

TEST(ModelSetUp, EnvironmentAndCommandLineAreWhatWasSet) {
  WindowsModel m;
  char buffer[16] = {};
  m.SetEnv("windir", "C:\\WINDOWS");
  m.SetEnv("WINDIR", "D:\\WIN");  // the same variable
  // The count leaves out the terminating zero: "D:\WIN" has 6 characters.
  EXPECT_EQ(m.EnvironmentValue("windir", buffer, sizeof buffer), 6u);
  EXPECT_STREQ(buffer, "D:\\WIN");
  m.UnsetEnv("WinDir");
  EXPECT_EQ(m.EnvironmentValue("windir", buffer, sizeof buffer), 0u);
  EXPECT_EQ(m.LastError(), kErrorEnvVarNotFound);
  m.SetCommandLine("\"C:\\Program Files\\Pinwell32.exe\"  /stay");
  EXPECT_EQ(m.CommandLine(), "\"C:\\Program Files\\Pinwell32.exe\"  /stay");
}

TEST(ModelSetUp, SetUpRefusesWhatCannotBe) {
  WindowsModel m;
  m.AddFile("C:\\f", "");
  EXPECT_THROW(m.AddFile("C:\\f\\g", ""), std::invalid_argument);
  EXPECT_THROW(m.AddFolder("C:\\f"), std::invalid_argument);
  m.AddFolder("C:\\d");
  EXPECT_THROW(m.AddFile("C:\\d", ""), std::invalid_argument);
  // A drive's root has no name to create, and it is a folder already.
  EXPECT_THROW(m.AddFile("C:\\", ""), std::invalid_argument);
  EXPECT_THROW(m.AddFile("Q:\\g", ""), std::invalid_argument);
  EXPECT_THROW(m.AddFile("", ""), std::invalid_argument);
  EXPECT_THROW(m.AddDrive('1'), std::invalid_argument);
  // Only files can be held open, so a folder is refused although it exists.
  EXPECT_THROW(m.HoldOpen("C:\\d", true, true), std::invalid_argument);
  EXPECT_THROW(m.Release("C:\\none"), std::invalid_argument);
  EXPECT_THROW(m.SetAttributesForTest("C:\\none", 0), std::invalid_argument);
  EXPECT_THROW(m.SetCurrentDirectoryForTest("C:\\f"), std::invalid_argument);
  EXPECT_THROW(m.List("C:\\f"), std::invalid_argument);
  EXPECT_THROW(static_cast<void>(m.WriteTime("C:\\none")), std::invalid_argument);
  // Content throws std::out_of_range, unlike the set-up calls, and does so for a folder as well as
  // for a missing path.
  EXPECT_THROW(static_cast<void>(m.Content("C:\\d")), std::out_of_range);
  EXPECT_THROW(static_cast<void>(m.Content("C:\\none")), std::out_of_range);
  // Asking for the attributes of a missing path is no error: the answer is the same value a failed
  // GetAttributes gives.
  EXPECT_EQ(m.AttributesOf("C:\\none"), kInvalidFileAttributes);
  // A trailing backslash in a sub-key is accepted, but a leading one is refused.
  EXPECT_THROW(m.SetValue(kHkeyCurrentUser, "\\Leading", "v", kRegSz, {}), std::invalid_argument);
  // A set-up key must lie under one of the two predefined roots, and 0x1234 is neither.
  EXPECT_THROW(m.AddKey(0x1234, "K"), std::invalid_argument);
  EXPECT_EQ(m.Calls(Op::GetAttributes), 0);  // set-up and inspection are not calls
}

}  // namespace
}  // namespace pinwell::model
