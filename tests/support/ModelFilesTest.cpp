// The model's file system: path resolution, enumeration order and patterns,
// the rules of each call, other processes' holds, faults and call counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WindowsModel.h"

namespace pinwell::model {
namespace {

using namespace pinwell::win;

// Gives each test its own WindowsModel, so files, open searches, pending faults, call counts and
// the last error start afresh and no test depends on another. Search and CopyError fold a call's
// result and its error code into one value, which lets a table of cases compare outcomes directly.
// Tests whose rows would disturb one another build a separate model for each row and leave m
// alone.
class ModelFiles : public ::testing::Test {
 protected:
  // Every name a search for pattern yields, or the error code as "error N".
  std::vector<std::string> Search(const std::string& pattern) {
    std::vector<std::string> names;
    FindEntry entry;
    // FindFirst already fills entry with the first match, so the loop below stores a name before
    // it calls FindNext.
    const SearchHandle search = m.FindFirst(pattern, &entry);
    // A refused search opens no handle, so there is nothing to close. The code comes back as the
    // only element, for example {"error 2"}, and fits the same table column as a list of names.
    if (search == kNoSearch) return {"error " + std::to_string(m.LastError())};
    do {
      names.push_back(entry.name);
    } while (m.FindNext(search, &entry));
    // A search that ends for another reason than running out of entries would give a short list
    // that looks complete. The code is read before FindEnd, which could replace it if it failed.
    EXPECT_EQ(m.LastError(), kErrorNoMoreFiles) << pattern;
    EXPECT_TRUE(m.FindEnd(search)) << pattern;
    return names;
  }

  // The code a failing call left, or 0 when it succeeded.
  DWord CopyError(const std::string& from, const std::string& to, bool fail_if_exists = false) {
    // LastError is asked only after a failure, because a successful call leaves the code of some
    // earlier failure in place.
    return m.CopyOver(from, to, fail_if_exists) ? 0 : m.LastError();
  }

  WindowsModel m;
};

TEST_F(ModelFiles, StartsWithAnEmptyDriveC) {
  EXPECT_EQ(m.CurrentDirectory(), "C:\\");
  EXPECT_TRUE(m.IsFolder("C:\\"));
  EXPECT_TRUE(m.List("C:\\").empty());
  EXPECT_EQ(m.CommandLine(), "C:\\Pinwell32.exe");
  EXPECT_FALSE(m.Exists("D:\\"));
  // The letter is given in lower case and the drive still answers to "D:\".
  m.AddDrive('d');
  EXPECT_TRUE(m.IsFolder("D:\\"));
}

TEST_F(ModelFiles, ResolvesPathsAsWin32Does) {
  m.AddFile("C:\\Top\\Mid\\file.txt", "x");
  m.AddFile("C:\\Top\\other.txt", "y");
  m.AddFile("C:\\rootfile", "z");
  m.AddDrive('D');
  m.AddFile("D:\\dfile", "d");
  // The relative rows below depend on this folder. It lies two levels deep, so the row with four
  // ".." asks for two more than exist and must stay at the root.
  ASSERT_TRUE(m.ChangeDirectory("C:\\Top\\Mid"));
  struct Case {
    const char* path;
    DWord attributes;  // what GetAttributes answers, kInvalidFileAttributes when it fails
  };
  const Case cases[] = {
      {"file.txt", kAttrArchive},                       // relative
      {".\\file.txt", kAttrArchive},                    // "." component
      {"..\\other.txt", kAttrArchive},                  // ".." component
      {"..\\..\\..\\..\\rootfile", kAttrArchive},       // ".." stops at the root
      {"\\rootfile", kAttrArchive},                     // root-relative, current drive
      {"\\Top\\Mid\\FILE.TXT", kAttrArchive},           // case-insensitive
      {"c:\\top\\mid\\file.txt", kAttrArchive},         // lower-case drive
      {"C:file.txt", kAttrArchive},                     // drive-relative on the current drive
      {"D:dfile", kAttrArchive},                        // drive-relative elsewhere: that root
      {"C:/Top/Mid/file.txt", kAttrArchive},            // forward slashes
      {"C:\\\\Top\\\\\\Mid\\file.txt", kAttrArchive},   // doubled separators
      {"C:\\Top\\Mid\\file.txt.", kAttrArchive},        // trailing dot dropped
      {"C:\\Top\\Mid\\file.txt  ", kAttrArchive},       // trailing spaces dropped
      {"C:\\Top\\Mid\\x\\..\\file.txt", kAttrArchive},  // ".." applied textually
      {"C:\\Top\\Mid\\", kAttrDirectory},               // folder with trailing separator
      {"C:\\Top\\Mid", kAttrDirectory},
      {"C:\\", kAttrDirectory},
      {"..", kAttrDirectory},
      {"file.txt\\", kInvalidFileAttributes},           // trailing separator after a file
      {"missing.txt", kInvalidFileAttributes},
  };
  // The rows only read, so they can share one model and their order doesn't matter.
  for (const Case& c : cases) {
    EXPECT_EQ(m.GetAttributes(c.path), c.attributes) << c.path;
  }
}

TEST_F(ModelFiles, RefusedPathsGiveTheirCodes) {
  m.AddFile("C:\\dir\\file.txt", "x");
  // This folder has to exist for the last row: 3 + 250 + 1 + 7 = 261 characters is one too many,
  // and with the folder present a missing folder cannot be the reason for the refusal.
  m.AddFolder("C:\\" + std::string(250, 'f'));
  struct Case {
    std::string path;
    DWord error;
  };
  // The code depends on where the walk stops. A missing last name gives "file not found", while a
  // missing folder, a file used as a folder or an unknown drive gives "path not found". Characters
  // that no name may hold, and a separator after a file, give "invalid name".
  const Case cases[] = {
      {"C:\\dir\\missing.txt", kErrorFileNotFound},
      {"C:\\nodir\\file.txt", kErrorPathNotFound},
      {"C:\\dir\\file.txt\\below", kErrorPathNotFound},  // through a file
      {"Q:\\file.txt", kErrorPathNotFound},              // no such drive
      {"Q:\\", kErrorPathNotFound},
      {"", kErrorPathNotFound},
      {"C:\\dir\\fi*e.txt", kErrorInvalidName},
      {"C:\\dir\\a|b", kErrorInvalidName},
      {"C:\\dir\\file.txt\\", kErrorInvalidName},
      {"\\\\server\\share\\file.txt", kErrorBadNetPath},
      {"C:\\" + std::string(250, 'f') + "\\" + std::string(7, 'g'), kErrorFilenameExcedRange},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m.GetAttributes(c.path), kInvalidFileAttributes) << c.path;
    EXPECT_EQ(m.LastError(), c.error) << c.path;
    // A second call that takes a path must refuse it with the same code, so that the code belongs
    // to the path and not to the call.
    EXPECT_FALSE(m.SetAttributes(c.path, 0)) << c.path;
    EXPECT_EQ(m.LastError(), c.error) << c.path;
  }
}

TEST_F(ModelFiles, PathsOfMoreThan260CharactersAreRefused) {
  const std::string folder = "C:\\" + std::string(240, 'd');        // 243 characters
  const std::string fits = folder + "\\" + std::string(16, 'f');      // 260
  const std::string too_long = folder + "\\" + std::string(17, 'f');  // 261
  m.AddFile(fits, "ok");
  // Set-up stores a file at a path the calls cannot reach. If the file were absent, a refusal
  // below could come from the missing name instead of the length.
  m.AddFile(too_long, "unreachable");
  EXPECT_EQ(m.GetAttributes(fits), kAttrArchive);
  EXPECT_EQ(m.Content(too_long), "unreachable");  // set-up has no limit

  struct Call {
    const char* name;
    // The lambdas capture nothing and so convert to plain function pointers. The model comes in as
    // an argument, and calls with different parameters and results all reduce to "did it succeed".
    bool (*run)(WindowsModel&, const std::string&);
  };
  // MakeDirectory gets one letter more, 262 characters in all, because too_long itself exists and
  // could be refused for that reason. CopyOver is tried here with the long path as its source
  // only; the destination has its own rule below.
  const Call calls[] = {
      {"FindFirst", [](WindowsModel& w, const std::string& p) {
         FindEntry e;
         return w.FindFirst(p, &e) != kNoSearch;
       }},
      {"GetAttributes",
       [](WindowsModel& w, const std::string& p) { return w.GetAttributes(p) != kInvalidFileAttributes; }},
      {"SetAttributes", [](WindowsModel& w, const std::string& p) { return w.SetAttributes(p, 0); }},
      {"MakeDirectory", [](WindowsModel& w, const std::string& p) { return w.MakeDirectory(p + "x"); }},
      {"ChangeDirectory", [](WindowsModel& w, const std::string& p) { return w.ChangeDirectory(p); }},
      {"RemoveFile", [](WindowsModel& w, const std::string& p) { return w.RemoveFile(p); }},
      {"CopyOver from", [](WindowsModel& w, const std::string& p) { return w.CopyOver(p, "C:\\c", false); }},
  };
  for (const Call& call : calls) {
    EXPECT_FALSE(call.run(m, too_long)) << call.name;
    EXPECT_EQ(m.LastError(), kErrorFilenameExcedRange) << call.name;
  }
  // The refused calls must also have done nothing: the file is still there, the current folder has
  // not moved and no copy was made.
  EXPECT_EQ(m.Content(too_long), "unreachable");
  EXPECT_EQ(m.CurrentDirectory(), "C:\\");
  EXPECT_FALSE(m.Exists("C:\\c"));

  // CopyFileA's destination fails later, where it is opened, with 3; a
  // missing source still comes first.
  EXPECT_FALSE(m.CopyOver(fits, too_long, false));
  EXPECT_EQ(m.LastError(), kErrorPathNotFound);
  EXPECT_EQ(m.Content(too_long), "unreachable");
  EXPECT_FALSE(m.CopyOver("C:\\none", too_long, false));
  EXPECT_EQ(m.LastError(), kErrorFileNotFound);
}

TEST_F(ModelFiles, EnumerationGivesDotsThenTheNtfsOrder) {
  // Upper-cased comparison of UTF-16 units: "_" (0x5F) after letters, "\xE9"
  // (E acute, U+00C9 upper-cased) after "Z", the euro sign (U+20AC) last.
  for (const char* name : {"\x80uro", "_under", "zeta", "Beta", "alpha", "\xE9t\xE9", "ALPHA2", "1st"}) {
    // The names go in unsorted, so an enumeration that merely kept the order of insertion would
    // fail.
    m.AddFile(std::string("C:\\Dir\\") + name, "");
  }
  m.AddFolder("C:\\Dir\\mid");
  // "alpha" comes before "ALPHA2" because the upper-cased names agree for five letters and the
  // shorter one goes first. The folder "mid" is sorted among the files, not ahead of them.
  const std::vector<std::string> expected = {".", "..", "1st", "alpha", "ALPHA2", "Beta", "mid",
                                             "zeta", "_under", "\xE9t\xE9", "\x80uro"};
  // "*.*" has to find names without a dot as well, such as "_under", so it must give the same list
  // as "*".
  EXPECT_EQ(Search("C:\\Dir\\*.*"), expected);
  EXPECT_EQ(Search("C:\\Dir\\*"), expected);
  // List gives the same order without "." and "..", hence the two elements skipped.
  EXPECT_EQ(m.List("C:\\Dir"), std::vector<std::string>(expected.begin() + 2, expected.end()));
}

TEST_F(ModelFiles, EnumerationEntriesCarryNameCaseAndAttributes) {
  m.AddFile("C:\\Dir\\Hidden.LNK", "", kAttrHidden | kAttrSystem | kAttrReadOnly);
  m.AddFolder("C:\\Dir\\Sub");
  FindEntry entry;
  // The pattern is in lower case, while the entries must carry the names as they were stored.
  const SearchHandle search = m.FindFirst("c:\\dir\\*.*", &entry);
  ASSERT_NE(search, kNoSearch);
  EXPECT_EQ(entry.name, ".");
  EXPECT_EQ(entry.attributes, kAttrDirectory);
  ASSERT_TRUE(m.FindNext(search, &entry));
  EXPECT_EQ(entry.name, "..");
  // Only the directory bit is compared here, so ".." may carry other attributes too.
  EXPECT_EQ(entry.attributes & kAttrDirectory, kAttrDirectory);
  ASSERT_TRUE(m.FindNext(search, &entry));
  EXPECT_EQ(entry.name, "Hidden.LNK");
  EXPECT_EQ(entry.attributes, kAttrHidden | kAttrSystem | kAttrReadOnly);
  ASSERT_TRUE(m.FindNext(search, &entry));
  EXPECT_EQ(entry.name, "Sub");
  EXPECT_EQ(entry.attributes, kAttrDirectory);
  EXPECT_FALSE(m.FindNext(search, &entry));
  EXPECT_EQ(m.LastError(), kErrorNoMoreFiles);
  EXPECT_EQ(entry.name, "Sub");  // a failed step fills nothing
  // Stepping again past the end gives the same code and leaves the handle open, so FindEnd below
  // still succeeds.
  EXPECT_FALSE(m.FindNext(search, &entry));
  EXPECT_EQ(m.LastError(), kErrorNoMoreFiles);
  EXPECT_TRUE(m.FindEnd(search));
}

TEST_F(ModelFiles, PatternsAndTheirErrors) {
  m.AddFile("C:\\Dir\\a.lnk", "");
  m.AddFile("C:\\Dir\\b.LNK", "");
  m.AddFile("C:\\Dir\\abc", "");
  m.AddFile("C:\\Dir\\ab", "");
  m.AddFile("C:\\Dir\\x.lnk.bak", "");
  m.AddFolder("C:\\Dir\\Sub");
  m.AddFolder("C:\\Empty");
  m.AddFile("C:\\rootfile", "");
  struct Case {
    const char* pattern;
    std::vector<std::string> found;
  };
  // The error rows depend on where the pattern breaks. Nothing matching in an existing folder
  // gives 2 and a missing folder gives 3. A file in the place of the searched folder gives 267,
  // but a file further up the path gives 3. A wildcard before the last component gives 123.
  // "*.lnk" must not find "x.lnk.bak", since the pattern has to cover the whole name.
  const Case cases[] = {
      {"C:\\Dir\\*.lnk", {"a.lnk", "b.LNK"}},
      {"C:\\Dir\\a?c", {"abc"}},
      {"C:\\Dir\\ab?", {"ab", "abc"}},  // "?" may match nothing at the end
      {"C:\\Dir\\a*", {"a.lnk", "ab", "abc"}},
      {"C:\\Dir\\ABC", {"abc"}},  // exact path: that entry alone
      {"C:\\Dir\\Sub", {"Sub"}},
      {"C:\\Dir", {"Dir"}},
      {"C:\\Empty\\*.*", {".", ".."}},
      {"C:\\*.*", {"Dir", "Empty", "rootfile"}},  // a root has no dots
      {"C:\\Empty\\*.lnk", {"error 2"}},
      {"C:\\Dir\\nothing", {"error 2"}},
      {"C:\\Dir\\", {"error 2"}},  // trailing separator
      {"C:\\", {"error 2"}},
      {"C:\\Missing\\*.*", {"error 3"}},
      {"C:\\Missing\\x", {"error 3"}},
      {"C:\\rootfile\\*", {"error 267"}},
      {"C:\\rootfile\\sub\\*", {"error 3"}},
      {"C:\\D*r\\*", {"error 123"}},
      {"Q:\\*", {"error 3"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Search(c.pattern), c.found) << c.pattern;
  }
  // Search closes each handle it gets, so a count above 0 would mean that a failed FindFirst had
  // left a search open.
  EXPECT_EQ(m.OpenSearches(), 0);
}

TEST_F(ModelFiles, SearchHandlesAreCountedAndChecked) {
  m.AddFile("C:\\Dir\\a", "");
  FindEntry entry;
  const SearchHandle first = m.FindFirst("C:\\Dir\\*", &entry);
  const SearchHandle second = m.FindFirst("C:\\*", &entry);
  ASSERT_NE(first, kNoSearch);
  ASSERT_NE(second, kNoSearch);
  // Two searches open at once need different handles, or ending one would end the other.
  EXPECT_NE(first, second);
  EXPECT_EQ(m.OpenSearches(), 2);
  EXPECT_TRUE(m.FindEnd(first));
  EXPECT_EQ(m.OpenSearches(), 1);
  // A handle is good for one FindEnd. After that both FindEnd and FindNext refuse it, and the
  // count does not drop a second time.
  EXPECT_FALSE(m.FindEnd(first));
  EXPECT_EQ(m.LastError(), kErrorInvalidHandle);
  EXPECT_FALSE(m.FindNext(first, &entry));
  EXPECT_EQ(m.LastError(), kErrorInvalidHandle);
  EXPECT_FALSE(m.FindEnd(kNoSearch));
  // A search that finds nothing returns kNoSearch and adds nothing to the count, which stays at 1
  // for second.
  EXPECT_EQ(m.FindFirst("C:\\Dir\\none", &entry), kNoSearch);
  EXPECT_EQ(m.OpenSearches(), 1);
  EXPECT_TRUE(m.FindEnd(second));
  EXPECT_EQ(m.OpenSearches(), 0);
}

TEST_F(ModelFiles, DeletingDuringASearchKeepsTheListing) {
  for (const char* name : {"a", "b", "c"}) m.AddFile(std::string("C:\\U\\") + name, "");
  FindEntry entry;
  // This call takes ".", which is why seen starts with "..".
  const SearchHandle search = m.FindFirst("C:\\U\\*.*", &entry);
  ASSERT_NE(search, kNoSearch);
  std::vector<std::string> seen;
  while (m.FindNext(search, &entry)) {
    seen.push_back(entry.name);
    // ".." names the parent folder and is not one of the files to remove.
    if (entry.name != "..") {
      EXPECT_TRUE(m.RemoveFile("C:\\U\\" + entry.name)) << entry.name;
    }
  }
  EXPECT_TRUE(m.FindEnd(search));
  // Each file is deleted as soon as it is returned, and the next ones still come, none skipped or
  // repeated. Code that empties a folder while it enumerates it relies on this.
  EXPECT_EQ(seen, (std::vector<std::string>{"..", "a", "b", "c"}));
  EXPECT_TRUE(m.List("C:\\U").empty());
}

TEST_F(ModelFiles, SetAttributesZeroActsAsNormal) {
  m.AddFile("C:\\f", "", kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive);
  m.AddFolder("C:\\d");
  // Gives the folder an attribute besides the directory bit, so that the call with 0 below has
  // something to clear.
  m.SetAttributesForTest("C:\\d", kAttrHidden);
  const std::uint64_t written = m.WriteTime("C:\\f");
  EXPECT_TRUE(m.SetAttributes("C:\\F", 0));
  EXPECT_EQ(m.GetAttributes("C:\\f"), kAttrNormal);
  // A change of attributes is not a write to the file, so the write time must stay.
  EXPECT_EQ(m.WriteTime("C:\\f"), written);
  // kAttrNormal counts only when it stands alone, and kAttrDirectory cannot be put on a file. Of
  // the three bits passed, kAttrReadOnly alone remains.
  EXPECT_TRUE(m.SetAttributes("C:\\f", kAttrNormal | kAttrReadOnly | kAttrDirectory));
  EXPECT_EQ(m.GetAttributes("C:\\f"), kAttrReadOnly);
  // Zero clears the hidden bit, but a folder keeps its directory bit and does not turn into
  // kAttrNormal. The trailing separator is accepted because the path names a folder.
  EXPECT_TRUE(m.SetAttributes("C:\\d\\", 0));
  EXPECT_EQ(m.GetAttributes("C:\\d"), kAttrDirectory);
  EXPECT_FALSE(m.SetAttributes("C:\\missing", 0));
  EXPECT_EQ(m.LastError(), kErrorFileNotFound);
  EXPECT_FALSE(m.SetAttributes("C:\\missing\\f", 0));
  EXPECT_EQ(m.LastError(), kErrorPathNotFound);
}

TEST_F(ModelFiles, CopyOverRules) {
  struct Case {
    const char* name;
    const char* source;       // within C:\ ; "R\\f" is set up below
    const char* destination;  // within C:\ ; "U\\f" is set up with `existing` attributes
    DWord source_attributes;
    DWord existing;  // attributes of U\f, 0 when U\f is absent
    bool fail_if_exists;
    DWord error;  // 0: the copy succeeds
  };
  // The rows also fix which check comes first. A missing source (2) wins over a read-only
  // destination (5), and fail_if_exists (80) wins over it too. A hidden or system destination is
  // refused unless the source carries that same bit: hidden onto hidden works, hidden onto system
  // gives 5. Copying a file onto itself gives 32, but 5 when it is read-only, so attributes are
  // judged before sharing.
  const Case cases[] = {
      {"new destination", "R\\f", "U\\f", kAttrArchive, 0, false, 0},
      {"plain destination replaced", "R\\f", "U\\f", kAttrArchive, kAttrArchive, false, 0},
      {"read-only destination", "R\\f", "U\\f", kAttrArchive, kAttrReadOnly, false, 5},
      {"hidden destination", "R\\f", "U\\f", kAttrArchive, kAttrHidden, false, 5},
      {"system destination", "R\\f", "U\\f", kAttrArchive, kAttrSystem, false, 5},
      {"hidden onto hidden", "R\\f", "U\\f", kAttrHidden, kAttrHidden, false, 0},
      {"hidden onto system", "R\\f", "U\\f", kAttrHidden, kAttrSystem, false, 5},
      {"hidden and system onto system", "R\\f", "U\\f", kAttrHidden | kAttrSystem, kAttrSystem, false, 0},
      {"read-only source", "R\\f", "U\\f", kAttrReadOnly, kAttrArchive, false, 0},
      {"fail if exists, existing", "R\\f", "U\\f", kAttrArchive, kAttrArchive, true, 80},
      {"fail if exists, read-only existing", "R\\f", "U\\f", kAttrArchive, kAttrReadOnly, true, 80},
      {"fail if exists, absent", "R\\f", "U\\f", kAttrArchive, 0, true, 0},
      {"source missing", "R\\none", "U\\f", kAttrArchive, kAttrReadOnly, false, 2},
      {"source folder missing", "none\\f", "U\\f", kAttrArchive, 0, false, 3},
      {"source is a folder", "R", "U\\f", kAttrArchive, 0, false, 5},
      {"destination folder missing", "R\\f", "none\\f", kAttrArchive, 0, false, 3},
      {"destination is a folder", "R\\f", "U", kAttrArchive, 0, false, 5},
      {"destination is a drive root", "R\\f", "", kAttrArchive, 0, false, 5},
      {"same file", "R\\f", "R\\f", kAttrArchive, 0, false, 32},
      {"same file, other case", "R\\f", "r\\F", kAttrArchive, 0, false, 32},
      {"same file, read-only", "R\\f", "R\\f", kAttrReadOnly, 0, false, 5},
  };
  for (const Case& c : cases) {
    // A successful copy replaces U\f and would change the starting point of the next row, so each
    // row gets its own model.
    WindowsModel fresh;
    fresh.AddFile("C:\\R\\f", "new", c.source_attributes);
    fresh.AddFolder("C:\\U");
    if (c.existing != 0) fresh.AddFile("C:\\U\\f", "old", c.existing);
    const std::string from = std::string("C:\\") + c.source;
    const std::string to = std::string("C:\\") + c.destination;
    const bool copied = fresh.CopyOver(from, to, c.fail_if_exists);
    EXPECT_EQ(copied ? 0 : fresh.LastError(), c.error) << c.name;
    // The source must keep its content and attributes in every row, also where it is copied onto
    // itself.
    EXPECT_EQ(fresh.Content("C:\\R\\f"), "new") << c.name;
    EXPECT_EQ(fresh.AttributesOf("C:\\R\\f"), c.source_attributes) << c.name;
    // The checks below are about U\f. Rows that aim at a folder, a root or the source itself end
    // here.
    if (std::string(c.destination) != "U\\f") continue;
    if (copied) {
      EXPECT_EQ(fresh.Content(to), "new") << c.name;
      // A copy takes over the source's attributes and write time along with its content. A
      // read-only source therefore leaves a read-only copy.
      EXPECT_EQ(fresh.AttributesOf(to), c.source_attributes) << c.name;
      EXPECT_EQ(fresh.WriteTime(to), fresh.WriteTime(from)) << c.name;
    } else if (c.existing != 0) {
      // A refused copy must not have touched the existing destination, neither its content nor its
      // attributes.
      EXPECT_EQ(fresh.Content(to), "old") << c.name;
      EXPECT_EQ(fresh.AttributesOf(to), c.existing) << c.name;
    } else {
      // When the copy fails because of its source, no empty destination may be left behind.
      EXPECT_FALSE(fresh.Exists(to)) << c.name;
    }
  }
}

TEST_F(ModelFiles, CopyKeepsAnExistingNameAndGivesANewOneItsCase) {
  m.AddFile("C:\\R\\Icon.lnk", "v2");
  m.AddFile("C:\\U\\ICON.LNK", "v1");
  // The destination is found without regard to case. The copy replaces its content, but the entry
  // keeps the stored name "ICON.LNK", not the spelling of the path.
  ASSERT_EQ(CopyError("C:\\R\\Icon.lnk", "C:\\U\\icon.lnk"), 0u);
  EXPECT_EQ(m.List("C:\\U"), std::vector<std::string>{"ICON.LNK"});
  EXPECT_EQ(m.Content("C:\\U\\ICON.LNK"), "v2");
  // With no such entry yet, the new one takes its case from the destination path, "New.Lnk", and
  // not from the source's name.
  ASSERT_EQ(CopyError("C:\\R\\Icon.lnk", "C:\\U\\New.Lnk"), 0u);
  EXPECT_EQ(m.List("C:\\U"), (std::vector<std::string>{"ICON.LNK", "New.Lnk"}));
}

TEST_F(ModelFiles, WriteTimesAdvanceWithWritesAndFollowCopies) {
  m.AddFile("C:\\a", "1");
  const std::uint64_t first = m.WriteTime("C:\\a");
  m.AddFile("C:\\b", "2");
  EXPECT_GT(m.WriteTime("C:\\b"), first);
  // Adding a file that exists already replaces it and counts as a new write, so its time moves
  // past that of b.
  m.AddFile("C:\\a", "3");
  EXPECT_GT(m.WriteTime("C:\\a"), m.WriteTime("C:\\b"));
  // The copy sets the time of a back to the earlier one of b. A newer write time therefore doesn't
  // show which file was changed last.
  ASSERT_EQ(CopyError("C:\\b", "C:\\a"), 0u);
  EXPECT_EQ(m.WriteTime("C:\\a"), m.WriteTime("C:\\b"));
}

TEST_F(ModelFiles, HeldFilesRefuseWhatTheirSharingRefuses) {
  struct Case {
    const char* name;
    bool hold_source;
    bool share_read;
    bool share_write;
    DWord copy_error;
  };
  // Copying reads its source, so only share_read matters there: sharing for writing alone still
  // gives 32. A held destination is refused even when both kinds of sharing are granted.
  const Case cases[] = {
      {"source shared for reading", true, true, false, 0},
      {"source shared for nothing", true, false, false, 32},
      {"source shared for writing only", true, false, true, 32},
      {"destination shared for reading", false, true, false, 32},
      {"destination shared for reading and writing", false, true, true, 32},
  };
  for (const Case& c : cases) {
    WindowsModel fresh;
    fresh.AddFile("C:\\R\\f", "new");
    fresh.AddFile("C:\\U\\f", "old");
    const std::string held = c.hold_source ? "C:\\R\\f" : "C:\\U\\f";
    fresh.HoldOpen(held, c.share_read, c.share_write);
    const bool copied = fresh.CopyOver("C:\\R\\f", "C:\\U\\f", false);
    EXPECT_EQ(copied ? 0 : fresh.LastError(), c.copy_error) << c.name;
    EXPECT_EQ(fresh.Content("C:\\U\\f"), copied ? "new" : "old") << c.name;
    // Deleting is refused in every row, whatever sharing the holder grants, while changing the
    // attributes still works.
    EXPECT_FALSE(fresh.RemoveFile(held)) << c.name;
    EXPECT_EQ(fresh.LastError(), kErrorSharingViolation) << c.name;
    EXPECT_TRUE(fresh.SetAttributes(held, kAttrHidden)) << c.name;
    EXPECT_EQ(fresh.GetAttributes(held), kAttrHidden) << c.name;
    fresh.Release(held);
    // The file is hidden by now, which does not prevent deleting it. The hold was the only
    // obstacle, and Release must lift it completely.
    EXPECT_TRUE(fresh.RemoveFile(held)) << c.name;
  }
}

TEST_F(ModelFiles, SourceMissingComesBeforeALockedDestination) {
  m.AddFolder("C:\\R");
  m.AddFile("C:\\U\\f", "old");
  m.HoldOpen("C:\\U\\f", false, false);
  // Two reasons to fail are present at once, and the missing source is reported. Once the source
  // exists, the same call meets the held destination.
  EXPECT_EQ(CopyError("C:\\R\\f", "C:\\U\\f"), kErrorFileNotFound);
  m.AddFile("C:\\R\\f", "new");
  EXPECT_EQ(CopyError("C:\\R\\f", "C:\\U\\f"), kErrorSharingViolation);
}

TEST_F(ModelFiles, RemoveFileRules) {
  m.AddFile("C:\\d\\plain", "");
  m.AddFile("C:\\d\\ro", "", kAttrReadOnly);
  m.AddFile("C:\\d\\hidden", "", kAttrHidden | kAttrSystem);
  m.AddFolder("C:\\d\\sub");
  struct Case {
    const char* path;
    DWord error;
  };
  // The rows share one model and run in order: the first removes "plain" under another case, so
  // the later "C:\d\plain" gives 2. Read-only stops a deletion, hidden and system do not. The
  // separator after the file "ro" gives 123 before its read-only attribute is looked at.
  const Case cases[] = {
      {"C:\\d\\PLAIN", 0},       {"C:\\d\\hidden", 0}, {"C:\\d\\ro", 5},    {"C:\\d\\sub", 5},
      {"C:\\d\\plain", 2},       {"C:\\x\\plain", 3},  {"C:\\", 5},         {"C:\\d\\ro\\", 123},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m.RemoveFile(c.path) ? 0 : m.LastError(), c.error) << c.path;
  }
  EXPECT_EQ(m.List("C:\\d"), (std::vector<std::string>{"ro", "sub"}));
}

TEST_F(ModelFiles, MakeDirectoryRules) {
  m.AddFile("C:\\a\\file", "");
  struct Case {
    const char* path;
    DWord error;
  };
  // The order matters: "New" is made first, so that "new" then collides with it and gives 183. A
  // file of that name collides in the same way, while the drive root gives 5 instead. "rel" lands
  // in C:\, the current folder of a new model.
  const Case cases[] = {
      {"C:\\a\\New", 0},  {"C:\\a\\new", 183},  {"C:\\a\\file", 183}, {"C:\\a\\Trail\\", 0},
      {"C:\\b\\c", 3},    {"C:\\a\\file\\c", 3}, {"C:\\", 5},         {"rel", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m.MakeDirectory(c.path) ? 0 : m.LastError(), c.error) << c.path;
  }
  EXPECT_EQ(m.List("C:\\a"), (std::vector<std::string>{"file", "New", "Trail"}));
  EXPECT_TRUE(m.IsFolder("C:\\rel"));
}

TEST_F(ModelFiles, ChangeDirectoryRules) {
  m.AddFile("C:\\Win\\File", "");
  m.AddFolder("C:\\Win\\Sub");
  struct Case {
    const char* path;
    DWord error;
    const char* current;  // the current folder afterwards
  };
  // Each row starts from the folder the row before it left, so rows cannot be moved freely. A
  // failing row repeats the previous folder, because a refused change must leave it as it was.
  const Case cases[] = {
      {"C:\\win\\SUB\\", 0, "C:\\win\\SUB"},  // the path's own case, trailing separator dropped
      {"..", 0, "C:\\win"},
      {"Missing", 2, "C:\\win"},
      {"C:\\Missing\\Sub", 3, "C:\\win"},
      {"File", 267, "C:\\win"},
      {"\\", 0, "C:\\"},
      {"Q:\\", 3, "C:\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m.ChangeDirectory(c.path) ? 0 : m.LastError(), c.error) << c.path;
    EXPECT_EQ(m.CurrentDirectory(), c.current) << c.path;
  }
  // The drive letter is raised to upper case and the rest keeps the spelling of the path, although
  // the stored names are "Win" and "Sub".
  m.SetCurrentDirectoryForTest("c:\\win\\sub");
  EXPECT_EQ(m.CurrentDirectory(), "C:\\win\\sub");
  EXPECT_THROW(m.SetCurrentDirectoryForTest("C:\\Win\\File"), std::invalid_argument);
}

TEST_F(ModelFiles, LastErrorChangesOnlyOnFailure) {
  m.AddFile("C:\\f", "");
  EXPECT_EQ(m.LastError(), kErrorSuccess);
  EXPECT_EQ(m.GetAttributes("C:\\missing"), kInvalidFileAttributes);
  // Plants a code that is not zero. The successful calls that follow must leave it alone, which
  // could not be seen if it were kErrorSuccess.
  ASSERT_EQ(m.LastError(), kErrorFileNotFound);
  FindEntry entry;
  const SearchHandle search = m.FindFirst("C:\\*", &entry);
  EXPECT_TRUE(m.FindEnd(search));
  EXPECT_NE(m.GetAttributes("C:\\f"), kInvalidFileAttributes);
  EXPECT_TRUE(m.SetAttributes("C:\\f", 0));
  EXPECT_TRUE(m.MakeDirectory("C:\\d"));
  EXPECT_TRUE(m.ChangeDirectory("C:\\d"));
  EXPECT_TRUE(m.CopyOver("C:\\f", "C:\\g", false));
  EXPECT_TRUE(m.RemoveFile("C:\\g"));
  EXPECT_EQ(m.LastError(), kErrorFileNotFound);
}

TEST_F(ModelFiles, FaultsFailTheNthCallAndDoNothingElse) {
  m.AddFile("C:\\R\\f", "new");
  m.AddFile("C:\\U\\f", "old");
  // The two faults are counted from the same moment, so they hit the second and the third copy.
  // Setting one does not replace the other.
  m.FailCall(Op::CopyOver, 2, kErrorAccessDenied);
  m.FailCall(Op::CopyOver, 3, kErrorSharingViolation);
  EXPECT_TRUE(m.CopyOver("C:\\R\\f", "C:\\U\\f", false));
  // The first copy really ran, so U\f holds "new" by now. Putting "old" back makes it visible if a
  // faulted copy writes anything after all.
  m.AddFile("C:\\U\\f", "old");
  EXPECT_FALSE(m.CopyOver("C:\\R\\f", "C:\\U\\f", false));
  EXPECT_EQ(m.LastError(), kErrorAccessDenied);
  EXPECT_FALSE(m.CopyOver("C:\\R\\f", "C:\\U\\f", false));
  EXPECT_EQ(m.LastError(), kErrorSharingViolation);
  EXPECT_EQ(m.Content("C:\\U\\f"), "old");
  EXPECT_TRUE(m.CopyOver("C:\\R\\f", "C:\\U\\f", false));
  // Faulted calls count as well: two that succeeded and two that failed make 4.
  EXPECT_EQ(m.Calls(Op::CopyOver), 4);

  // A fault counts from the moment it is set, and each kind of call apart.
  m.FailCall(Op::RemoveFile, 1, 1234);
  // This call is of another kind and must not use up the fault waiting for RemoveFile.
  EXPECT_TRUE(m.ChangeDirectory("C:\\U"));
  EXPECT_FALSE(m.RemoveFile("C:\\U\\f"));
  EXPECT_EQ(m.LastError(), 1234u);
  EXPECT_TRUE(m.Exists("C:\\U\\f"));
  // A fault is spent once it has struck, so the same call now succeeds.
  EXPECT_TRUE(m.RemoveFile("C:\\U\\f"));

  // The path would have been refused otherwise: the fault's code still wins.
  m.FailCall(Op::MakeDirectory, 1, kErrorAccessDenied);
  EXPECT_FALSE(m.MakeDirectory("C:\\R"));
  EXPECT_EQ(m.LastError(), kErrorAccessDenied);
  m.FailCall(Op::ChangeDirectory, 1, kErrorPathNotFound);
  EXPECT_FALSE(m.ChangeDirectory("C:\\R"));
  EXPECT_EQ(m.CurrentDirectory(), "C:\\U");
  m.FailCall(Op::GetAttributes, 1, kErrorAccessDenied);
  EXPECT_EQ(m.GetAttributes("C:\\R"), kInvalidFileAttributes);
  m.FailCall(Op::SetAttributes, 1, kErrorAccessDenied);
  EXPECT_FALSE(m.SetAttributes("C:\\R\\f", kAttrHidden));
  // AttributesOf is an inspection and not a call, so no fault of GetAttributes can reach it.
  EXPECT_EQ(m.AttributesOf("C:\\R\\f"), kAttrArchive);
}

TEST_F(ModelFiles, SearchFaultsLeaveTheSearchAsItWas) {
  m.AddFile("C:\\D\\a", "");
  FindEntry entry;
  m.FailCall(Op::FindFirst, 1, kErrorAccessDenied);
  EXPECT_EQ(m.FindFirst("C:\\D\\*", &entry), kNoSearch);
  EXPECT_EQ(m.LastError(), kErrorAccessDenied);
  EXPECT_EQ(m.OpenSearches(), 0);
  const SearchHandle search = m.FindFirst("C:\\D\\*", &entry);
  ASSERT_NE(search, kNoSearch);
  m.FailCall(Op::FindNext, 1, kErrorInvalidData);
  EXPECT_FALSE(m.FindNext(search, &entry));
  EXPECT_EQ(m.LastError(), kErrorInvalidData);
  // The faulted step neither fills entry nor moves the search on. The next FindNext gives "..", so
  // no entry is lost.
  EXPECT_EQ(entry.name, ".");
  ASSERT_TRUE(m.FindNext(search, &entry));
  EXPECT_EQ(entry.name, "..");
  m.FailCall(Op::FindEnd, 1, kErrorInvalidData);
  EXPECT_FALSE(m.FindEnd(search));
  // When FindEnd is faulted the search stays open, and the same handle can be ended by a second
  // try.
  EXPECT_EQ(m.OpenSearches(), 1);
  EXPECT_TRUE(m.FindEnd(search));
  // Each of the three was faulted once and succeeded once, and both calls are counted.
  EXPECT_EQ(m.Calls(Op::FindFirst), 2);
  EXPECT_EQ(m.Calls(Op::FindNext), 2);
  EXPECT_EQ(m.Calls(Op::FindEnd), 2);
}

TEST_F(ModelFiles, LastErrorIsCountedAndCanBeFaulted) {
  EXPECT_FALSE(m.RemoveFile("C:\\none"));
  // The second LastError answers 99 in place of the stored code, which itself stays as it was: the
  // third call gives "file not found" again.
  m.FailCall(Op::LastError, 2, 99);
  EXPECT_EQ(m.LastError(), kErrorFileNotFound);
  EXPECT_EQ(m.LastError(), 99u);
  EXPECT_EQ(m.LastError(), kErrorFileNotFound);
  EXPECT_EQ(m.Calls(Op::LastError), 3);
  // Calls are numbered from 1, so a fault on call 0 could never strike and is refused at once.
  EXPECT_THROW(m.FailCall(Op::LastError, 0, 1), std::invalid_argument);
}

TEST_F(ModelFiles, SetUpRefusesWhatCannotBe) {
  m.AddFile("C:\\f", "");
  // A mistake in the set-up throws instead of leaving an error code, so a test cannot go on with a
  // tree it did not mean to build.
  EXPECT_THROW(m.AddFile("C:\\f\\g", ""), std::invalid_argument);
  EXPECT_THROW(m.AddFolder("C:\\f"), std::invalid_argument);
  m.AddFolder("C:\\d");
  EXPECT_THROW(m.AddFile("C:\\d", ""), std::invalid_argument);
  EXPECT_THROW(m.AddFile("Q:\\g", ""), std::invalid_argument);
  EXPECT_THROW(m.HoldOpen("C:\\d", true, true), std::invalid_argument);
  EXPECT_THROW(static_cast<void>(m.Content("C:\\d")), std::out_of_range);
  EXPECT_THROW(static_cast<void>(m.Content("C:\\none")), std::out_of_range);
  // Content throws for a missing file, but AttributesOf answers with the failure value, which lets
  // a test use it to check for absence.
  EXPECT_EQ(m.AttributesOf("C:\\none"), kInvalidFileAttributes);
  EXPECT_EQ(m.Calls(Op::GetAttributes), 0);  // set-up and inspection are not calls
}

}  // namespace
}  // namespace pinwell::model
