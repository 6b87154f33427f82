// The platform contract: what each Platform call answers in the situations
// the program meets, the same on the model and on the real Win32 calls.
// Cases that Wine cannot show as Windows does are skipped there, with the
// reason; they still run on the model and would on Windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "contract/Contract.h"

namespace pinwell::contract {
namespace {

using namespace pinwell::win;

// Files that should carry no special mark get ARCHIVE rather than 0, because a file whose
// attributes are set to 0 reads back as NORMAL. With ARCHIVE, the attributes after a copy can be
// compared for equality with those that went in.
constexpr DWord kPlain = kAttrArchive;

// A call on one path and the code it must fail with.
struct PathFailure {
  // Streamed into each failed check, so that a failure inside a table loop tells which row it came
  // from.
  const char* name;
  std::string path;
  DWord error;
};

// No terminator is added: Bytes("x") is one byte. The registry tests count on this when they
// compare stored sizes and when they need a string value without its closing zero.
std::vector<std::uint8_t> Bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A whole search: the entries in the order given and the code that ended it.
struct Listing {
  // Decides which of the two codes means anything: first_error when false, end_error when true.
  // The other one keeps its 0.
  bool started = false;
  DWord first_error = 0;  // when FindFirst failed
  DWord end_error = 0;    // left by the FindNext that ended the search
  std::vector<FindEntry> entries;

  // Keeps the search order, since some tests check positions as well as contents.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const FindEntry& entry : entries) names.push_back(entry.name);
    return names;
  }
};

// Runs one search from FindFirst to FindEnd. A search that cannot start is returned as data rather
// than reported as a test failure, so tests of failing patterns can use the same helper.
Listing List(Platform& platform, const std::string& pattern) {
  Listing listing;
  FindEntry entry;
  const SearchHandle search = platform.FindFirst(pattern, &entry);
  if (search == kNoSearch) {
    listing.first_error = platform.LastError();
    return listing;
  }
  listing.started = true;
  // FindFirst has already filled in the first entry, so it must be stored before FindNext writes
  // the next one into the same variable.
  do {
    listing.entries.push_back(entry);
  } while (platform.FindNext(search, &entry));
  // Read before FindEnd, which is a platform call of its own and could replace the code that ended
  // the search.
  listing.end_error = platform.LastError();
  // EXPECT rather than ASSERT, because a fatal gtest assertion can only stand in a function that
  // returns void.
  EXPECT_TRUE(platform.FindEnd(search)) << pattern;
  return listing;
}

// --- CopyFileA ---------------------------------------------------------------

TEST_P(Contract, CopyReplacesWritableDestination) {
  B().MakeFile(At("src"), "new content", kPlain);
  B().MakeFile(At("dst"), "old", kPlain);
  ASSERT_TRUE(P().CopyOver(At("src"), At("dst"), false));
  EXPECT_EQ(B().ReadFile(At("dst")), "new content");
  EXPECT_EQ(B().ReadFile(At("src")), "new content");
}

TEST_P(Contract, CopyRefusesReadOnlyDestination) {
  if (B().WineAsRoot()) GTEST_SKIP() << "Wine run as root writes over read-only files";
  B().MakeFile(At("src"), "new", kPlain);
  B().MakeFile(At("dst"), "old", kAttrReadOnly | kAttrArchive);
  EXPECT_FALSE(P().CopyOver(At("src"), At("dst"), false));
  // LastError has to be read directly after the failing call, before another call can change it.
  // The content check that follows shows that the refusal came before anything was written.
  EXPECT_EQ(P().LastError(), kErrorAccessDenied);
  EXPECT_EQ(B().ReadFile(At("dst")), "old");
}

// A copy may not take HIDDEN or SYSTEM away from the file it replaces.
TEST_P(Contract, CopyRefusesToDropHiddenOrSystem) {
  PINWELL_SKIP_ON_WINE("it copies over a hidden or system destination");
  struct Case {
    const char* name;
    DWord destination;
  };
  const Case cases[] = {
      {"hidden destination", kAttrHidden | kAttrArchive},
      {"system destination", kAttrSystem | kAttrArchive},
  };
  for (const auto& c : cases) {
    // Every case gets its own pair of files, named after the case, so the result of one copy
    // cannot influence the next.
    const std::string source = At(std::string(c.name) + " src");
    const std::string destination = At(std::string(c.name) + " dst");
    B().MakeFile(source, "new", kPlain);
    B().MakeFile(destination, "old", c.destination);
    EXPECT_FALSE(P().CopyOver(source, destination, false)) << c.name;
    EXPECT_EQ(P().LastError(), kErrorAccessDenied) << c.name;
    EXPECT_EQ(B().ReadFile(destination), "old") << c.name;
  }
}

// The counterpart of the refusal above: the source is hidden too, so the replaced file loses no
// mark and the copy goes through.
TEST_P(Contract, CopyKeepingHiddenReplaces) {
  const DWord hidden = kAttrHidden | kAttrArchive;
  B().MakeFile(At("src"), "new", hidden);
  B().MakeFile(At("dst"), "old", hidden);
  ASSERT_TRUE(P().CopyOver(At("src"), At("dst"), false)) << P().LastError();
  EXPECT_EQ(B().ReadFile(At("dst")), "new");
  EXPECT_EQ(B().Attributes(At("dst")), hidden);
}

TEST_P(Contract, CopyFailureCodes) {
  B().MakeFile(At("src"), "source", kPlain);
  B().MakeFile(At("dst"), "destination", kPlain);
  B().MakeFolder(At("folder"));
  B().MakeFile(At("locked dst"), "locked", kPlain);
  // The first flag says whether others may read the file while it is held: it is false for the
  // source "held without share-read" and true for the destination with "share-read only". The
  // files stay held while the table below runs.
  B().HoldOpen(At("locked dst"), false, false);
  B().MakeFile(At("unshared src"), "source", kPlain);
  B().HoldOpen(At("unshared src"), false, true);
  B().MakeFile(At("read-shared dst"), "destination", kPlain);
  B().HoldOpen(At("read-shared dst"), true, false);

  struct Case {
    const char* name;
    std::string source;
    std::string destination;
    bool fail_if_exists;
    DWord error;
  };
  // The rows share their files, which works because every copy must fail and so leaves them as
  // they were. The row with a missing source and a locked destination fixes which error wins: the
  // source is reported first, as not found, and the lock is not mentioned.
  const Case cases[] = {
      {"source missing", At("missing"), At("dst"), false, kErrorFileNotFound},
      {"source missing, destination locked", At("missing"), At("locked dst"), false,
       kErrorFileNotFound},
      {"source is a folder", At("folder"), At("dst"), false, kErrorAccessDenied},
      {"destination folder missing", At("src"), At("nowhere\\dst"), false, kErrorPathNotFound},
      {"same path", At("src"), At("src"), false, kErrorSharingViolation},
      {"source held without share-read", At("unshared src"), At("dst"), false,
       kErrorSharingViolation},
      {"destination held for writing, share-read only", At("src"), At("read-shared dst"), false,
       kErrorSharingViolation},
      {"fail-if-exists on an existing destination", At("src"), At("dst"), true, kErrorFileExists},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(P().CopyOver(c.source, c.destination, c.fail_if_exists)) << c.name;
    EXPECT_EQ(P().LastError(), c.error) << c.name;
  }
  // A failed copy must not have emptied or partly written its destination, and the copy of a file
  // onto itself must not have harmed the source.
  EXPECT_EQ(B().ReadFile(At("src")), "source");
  EXPECT_EQ(B().ReadFile(At("dst")), "destination");
  EXPECT_EQ(B().ReadFile(At("read-shared dst")), "destination");
}

// The name does three jobs: it labels failures, starts both file names and is the text of the
// source file. It must therefore be valid in a file name and differ between the cases of one test.
struct AttributeCase {
  const char* name;
  DWord attributes;
  bool destination_exists;
};

// Each case copies "<name> src", made with the attributes, to "<name> dst".
void CheckCopiesTakeSourceAttributes(Backend& backend, const std::vector<AttributeCase>& cases) {
  Platform& platform = backend.platform();
  for (const AttributeCase& c : cases) {
    const std::string source = backend.Scratch() + "\\" + c.name + " src";
    const std::string destination = backend.Scratch() + "\\" + c.name + " dst";
    // The old file is always plain, so for a read-only or hidden source the attributes found
    // afterwards show whether they came from the source or stayed from the destination.
    if (c.destination_exists) backend.MakeFile(destination, "old", kPlain);
    backend.MakeFile(source, c.name, c.attributes);
    // A fatal failure here leaves this helper and drops the remaining cases, as the checks below
    // would have no copied file to look at.
    ASSERT_TRUE(platform.CopyOver(source, destination, false))
        << c.name << ": " << platform.LastError();
    EXPECT_EQ(backend.ReadFile(destination), c.name);
    EXPECT_EQ(backend.Attributes(destination), c.attributes) << c.name;
    EXPECT_EQ(backend.WriteTime(destination), backend.WriteTime(source)) << c.name;
  }
}

TEST_P(Contract, CopyTakesSourceAttributesAndWriteTime) {
  // These cases come out the same whether a copy over an existing file takes the source's
  // attributes or keeps the destination's: two rows have no destination yet, and in the other both
  // files are plain.
  CheckCopiesTakeSourceAttributes(B(), {
                                           {"plain over plain", kPlain, true},
                                           {"read-only to new", kAttrReadOnly | kAttrArchive, false},
                                           {"hidden to new", kAttrHidden | kAttrArchive, false},
                                       });
}

TEST_P(Contract, CopyOverAFileTakesSourceAttributes) {
  PINWELL_SKIP_ON_WINE("a copy over an existing file keeps the destination's attributes");
  CheckCopiesTakeSourceAttributes(B(), {
                                           {"read-only over plain", kAttrReadOnly | kAttrArchive, true},
                                           {"hidden over plain", kAttrHidden | kAttrArchive, true},
                                       });
}

// --- SetFileAttributesA, GetFileAttributesA ------------------------------------

TEST_P(Contract, ClearingAttributesLeavesNormal) {
  B().MakeFile(At("marked"), "x", kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive);
  ASSERT_TRUE(P().SetAttributes(At("marked"), 0));
  const DWord left = B().Attributes(At("marked"));
  // Checked before the skip, so Wine also has to show that the three marks are gone. Only the
  // exact value left behind is reserved for the stricter check below.
  EXPECT_EQ(left & (kAttrReadOnly | kAttrHidden | kAttrSystem), 0u);
  PINWELL_SKIP_ON_WINE("a file without marks reads back as ARCHIVE (" << left << "), not NORMAL");
  EXPECT_EQ(B().Attributes(At("marked")), kAttrNormal);
}

TEST_P(Contract, AttributeCallsOnMissingPaths) {
  // The code tells which part of the path is absent. With only the last name missing it is "file
  // not found"; with its parent folder missing it is "path not found". Reading and setting
  // attributes must agree on this.
  const PathFailure cases[] = {
      {"missing file", At("missing"), kErrorFileNotFound},
      {"missing folder", At("missing\\file"), kErrorPathNotFound},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(P().GetAttributes(c.path), kInvalidFileAttributes) << c.name;
    EXPECT_EQ(P().LastError(), c.error) << "get, " << c.name;
    EXPECT_FALSE(P().SetAttributes(c.path, 0)) << c.name;
    EXPECT_EQ(P().LastError(), c.error) << "set, " << c.name;
  }
}

TEST_P(Contract, AttributesOfFileAndFolder) {
  B().MakeFile(At("file"), "x", kAttrHidden | kAttrArchive);
  B().MakeFolder(At("folder"));
  EXPECT_EQ(P().GetAttributes(At("file")), kAttrHidden | kAttrArchive);
  // Only the directory bit is tested, because a folder may carry other attributes beside it.
  EXPECT_NE(P().GetAttributes(At("folder")) & kAttrDirectory, 0u);
}

// --- FindFirstFileA, FindNextFileA, FindClose ------------------------------------

TEST_P(Contract, FolderListingStartsWithDotEntries) {
  const std::string folder = At("listed");
  B().MakeFolder(folder);
  B().MakeFile(folder + "\\a.txt", "a", kPlain);
  // A name without a dot must still be matched by "*.*", which therefore means every entry and not
  // just names with an extension.
  B().MakeFile(folder + "\\NoDot", "b", kPlain);
  B().MakeFolder(folder + "\\Sub");

  const Listing listing = List(P(), folder + "\\*.*");
  ASSERT_TRUE(listing.started) << listing.first_error;
  const std::vector<std::string> names = listing.Names();
  // Fatal, because the lines below index the first two names and step two places past the
  // beginning, which a shorter list would not allow.
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0], ".");
  EXPECT_EQ(names[1], "..");
  // The order of the others is the file system's own.
  EXPECT_EQ(std::set<std::string>(names.begin() + 2, names.end()),
            (std::set<std::string>{"a.txt", "NoDot", "Sub"}));
  // The two dot entries must carry the directory bit as well, so code that walks a tree cannot
  // tell them from real subfolders by attributes and has to go by their names.
  for (const FindEntry& entry : listing.entries) {
    const bool folder_entry = entry.name == "." || entry.name == ".." || entry.name == "Sub";
    EXPECT_EQ((entry.attributes & kAttrDirectory) != 0, folder_entry) << entry.name;
  }
  EXPECT_EQ(listing.end_error, kErrorNoMoreFiles);
}

TEST_P(Contract, EmptyFolderListsOnlyDotEntries) {
  B().MakeFolder(At("empty"));
  const Listing listing = List(P(), At("empty\\*.*"));
  ASSERT_TRUE(listing.started) << listing.first_error;
  EXPECT_EQ(listing.Names(), (std::vector<std::string>{".", ".."}));
  EXPECT_EQ(listing.end_error, kErrorNoMoreFiles);
}

TEST_P(Contract, DriveRootListsNoDotEntries) {
  const std::string scratch = B().Scratch();
  const std::string root = scratch.substr(0, 3);  // "C:\"
  // Takes the first folder name out of the scratch path. For "C:\work\t1" the next backslash is at
  // index 7, so 7 - 3 = 4 characters give "work". If the scratch folder lay directly under the
  // root, find would return npos and substr would stop at the end of the string, which is again
  // the right name.
  const std::string first_level = scratch.substr(3, scratch.find('\\', 3) - 3);
  const Listing listing = List(P(), root + "*.*");
  ASSERT_TRUE(listing.started) << listing.first_error;
  const std::vector<std::string> names = listing.Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "."), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), ".."), 0);
  // The root holds whatever the drive has, so only this one known name is counted. The comparison
  // respects case, so the scratch path must spell the folder as the listing does.
  EXPECT_EQ(std::count(names.begin(), names.end(), first_level), 1) << first_level;
}

TEST_P(Contract, ExactPathFindsThatOneEntry) {
  B().MakeFile(At("file.lnk"), "x", kPlain);
  B().MakeFolder(At("folder"));
  struct Case {
    const char* name;
    std::string path;
    std::string entry;
    bool folder;
  };
  // Without a wildcard the search yields the named entry itself. For a folder that means one entry
  // with the folder's own name, not its contents and no dot entries, and the name comes back
  // without the path before it.
  const Case cases[] = {
      {"file", At("file.lnk"), "file.lnk", false},
      {"folder", At("folder"), "folder", true},
  };
  for (const auto& c : cases) {
    const Listing listing = List(P(), c.path);
    ASSERT_TRUE(listing.started) << c.name << ": " << listing.first_error;
    // Fatal, since the next check reads entries[0].
    ASSERT_EQ(listing.Names(), std::vector<std::string>{c.entry}) << c.name;
    EXPECT_EQ((listing.entries[0].attributes & kAttrDirectory) != 0, c.folder) << c.name;
    EXPECT_EQ(listing.end_error, kErrorNoMoreFiles) << c.name;
  }
}

TEST_P(Contract, SearchFailureCodes) {
  B().MakeFolder(At("folder"));
  // A trailing backslash makes the search fail even though the folder exists, so a path has to
  // lose it before it is looked up this way. In the other rows the code again depends on whether
  // the leaf or its parent is missing.
  const PathFailure cases[] = {
      {"pattern in a missing folder", At("missing\\*.*"), kErrorPathNotFound},
      {"folder with a trailing backslash", At("folder\\"), kErrorFileNotFound},
      {"missing leaf", At("missing"), kErrorFileNotFound},
      {"missing parent", At("missing\\leaf"), kErrorPathNotFound},
  };
  for (const auto& c : cases) {
    const Listing listing = List(P(), c.path);
    EXPECT_FALSE(listing.started) << c.name;
    EXPECT_EQ(listing.first_error, c.error) << c.name;
  }
}

TEST_P(Contract, SearchBelowARegularFile) {
  B().MakeFile(At("file"), "x", kPlain);
  PINWELL_SKIP_ON_WINE("a search below a regular file fails with 3, not 267");
  const Listing listing = List(P(), At("file\\*"));
  EXPECT_FALSE(listing.started);
  // The parent exists but is no folder, which is a different answer from the "path not found"
  // given for a parent that is missing.
  EXPECT_EQ(listing.first_error, kErrorDirectory);
}

TEST_P(Contract, NamesMatchWithoutCaseAndKeepTheirCase) {
  B().MakeFile(At("MixedCase.Lnk"), "old", kPlain);
  B().MakeFile(At("src"), "new", kPlain);
  EXPECT_NE(P().GetAttributes(At("MIXEDCASE.LNK")), kInvalidFileAttributes);
  // The search is asked in lower case but must answer with the spelling the file was created with.
  const Listing exact = List(P(), At("mixedcase.lnk"));
  EXPECT_EQ(exact.Names(), std::vector<std::string>{"MixedCase.Lnk"});
  // Copying to another spelling replaces the same file, keeping its name.
  ASSERT_TRUE(P().CopyOver(At("src"), At("MIXEDCASE.lnk"), false));
  // The whole scratch folder is listed, so a second file created under the other spelling would
  // show up in the set. This relies on the folder holding nothing else when the test starts.
  const std::vector<std::string> names = List(P(), At("*.*")).Names();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{".", "..", "MixedCase.Lnk", "src"}));
  EXPECT_EQ(B().ReadFile(At("MixedCase.Lnk")), "new");
}

// --- DeleteFileA, CreateDirectoryA, SetCurrentDirectoryA ---------------------------

TEST_P(Contract, DeleteRemovesAFile) {
  // HIDDEN does not stand in the way of deleting, unlike READONLY, which has its own test below.
  B().MakeFile(At("victim"), "x", kAttrHidden | kAttrArchive);
  ASSERT_TRUE(P().RemoveFile(At("victim")));
  EXPECT_EQ(B().Attributes(At("victim")), kInvalidFileAttributes);
}

TEST_P(Contract, DeleteFailureCodes) {
  B().MakeFolder(At("folder"));
  // A folder is refused with "access denied" rather than "not found", and the check after the loop
  // makes sure it is still there.
  const PathFailure cases[] = {
      {"missing", At("missing"), kErrorFileNotFound},
      {"folder", At("folder"), kErrorAccessDenied},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(P().RemoveFile(c.path)) << c.name;
    EXPECT_EQ(P().LastError(), c.error) << c.name;
  }
  EXPECT_NE(B().Attributes(At("folder")), kInvalidFileAttributes);
}

TEST_P(Contract, DeleteRefusesReadOnlyFile) {
  if (B().WineAsRoot()) GTEST_SKIP() << "Wine run as root deletes read-only files";
  B().MakeFile(At("protected"), "x", kAttrReadOnly | kAttrArchive);
  EXPECT_FALSE(P().RemoveFile(At("protected")));
  EXPECT_EQ(P().LastError(), kErrorAccessDenied);
  EXPECT_EQ(B().ReadFile(At("protected")), "x");
}

TEST_P(Contract, MakeDirectoryCodes) {
  B().MakeFolder(At("existing"));
  B().MakeFile(At("file"), "x", kPlain);
  ASSERT_TRUE(P().MakeDirectory(At("new")));
  EXPECT_NE(B().Attributes(At("new")) & kAttrDirectory, 0u);
  // An existing file gives the same code as an existing folder, so "already exists" alone does not
  // prove that there is a folder to use. A missing parent is an error because only the last level
  // is created, unlike RegCreate, which makes every level.
  const PathFailure cases[] = {
      {"existing folder", At("existing"), kErrorAlreadyExists},
      {"existing file", At("file"), kErrorAlreadyExists},
      {"parent missing", At("missing\\new"), kErrorPathNotFound},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(P().MakeDirectory(c.path)) << c.name;
    EXPECT_EQ(P().LastError(), c.error) << c.name;
  }
  EXPECT_EQ(B().ReadFile(At("file")), "x");
}

TEST_P(Contract, ChangeDirectoryToFolders) {
  B().MakeFolder(At("here"));
  B().MakeFolder(At("there"));
  ASSERT_TRUE(P().ChangeDirectory(At("here")));
  EXPECT_EQ(B().CurrentDirectory(), At("here"));
  // The trailing backslash is accepted here but does not appear in the current folder reported
  // afterwards.
  ASSERT_TRUE(P().ChangeDirectory(At("there") + "\\"));
  EXPECT_EQ(B().CurrentDirectory(), At("there"));
}

TEST_P(Contract, ChangeDirectoryFailuresKeepTheCurrentFolder) {
  B().MakeFolder(At("here"));
  B().MakeFile(At("file"), "x", kPlain);
  // A known current folder is set first, so each failing change below can be seen to leave it in
  // place. The cases use full paths, so their meaning does not depend on it.
  ASSERT_TRUE(P().ChangeDirectory(At("here")));
  const PathFailure cases[] = {
      {"missing leaf", At("missing"), kErrorFileNotFound},
      {"missing parent", At("missing\\leaf"), kErrorPathNotFound},
      {"regular file", At("file"), kErrorDirectory},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(P().ChangeDirectory(c.path)) << c.name;
    EXPECT_EQ(P().LastError(), c.error) << c.name;
    EXPECT_EQ(B().CurrentDirectory(), At("here")) << c.name;
  }
}

// --- Paths longer than MAX_PATH --------------------------------------------------

// A path of more than MAX_PATH (260) characters is refused with 206 by every
// call that converts it into the thread's one fixed-size buffer: all the
// single-path calls and CopyFileA's source. CopyFileA converts its
// destination without that limit, so a long destination whose folders do
// not exist gives 3. These are Wine's answers, whose "A" calls convert paths
// the way Windows' do; the model follows them.
TEST_P(Contract, LongPathsAreRefused) {
  B().MakeFile(At("short"), "x", kPlain);
  const std::string base = At("");
  // base ends in a backslash, and the leaf fills the path up to the limit: with a base of 30
  // characters, 230 are added. The scratch path must be shorter than 260, or the unsigned
  // subtraction would wrap. At exactly 260 the file is merely not found; one more character
  // changes the code to 206.
  const std::string at_limit = base + std::string(260 - base.size(), 'p');
  const std::string over_limit = at_limit + "p";
  EXPECT_EQ(P().GetAttributes(at_limit), kInvalidFileAttributes);
  EXPECT_EQ(P().LastError(), kErrorFileNotFound) << "260 characters";
  EXPECT_EQ(P().GetAttributes(over_limit), kInvalidFileAttributes);
  EXPECT_EQ(P().LastError(), kErrorFilenameExcedRange) << "261 characters";

  // Each round of the loop below adds 41 characters, a backslash and 40 letters. A scratch path of
  // 30 grows to 276 and then stops at 317. Every added name is short by itself, so it is the total
  // length that gets refused.
  std::string long_path = B().Scratch();
  while (long_path.size() <= 300) long_path += "\\" + std::string(40, 'L');
  struct Call {
    const char* name;
    // A plain function pointer, which the lambdas below convert to because they capture nothing;
    // all they need comes in as arguments. True means success, so calls with different failure
    // values can share one loop.
    bool (*run)(Platform&, const std::string& long_path, const std::string& short_file);
    DWord error;
  };
  const Call calls[] = {
      {"GetFileAttributesA",
       [](Platform& p, const std::string& path, const std::string&) {
         return p.GetAttributes(path) != kInvalidFileAttributes;
       },
       kErrorFilenameExcedRange},
      {"SetFileAttributesA",
       [](Platform& p, const std::string& path, const std::string&) {
         return p.SetAttributes(path, 0);
       },
       kErrorFilenameExcedRange},
      {"CreateDirectoryA",
       [](Platform& p, const std::string& path, const std::string&) {
         return p.MakeDirectory(path);
       },
       kErrorFilenameExcedRange},
      {"SetCurrentDirectoryA",
       [](Platform& p, const std::string& path, const std::string&) {
         return p.ChangeDirectory(path);
       },
       kErrorFilenameExcedRange},
      {"DeleteFileA",
       [](Platform& p, const std::string& path, const std::string&) {
         return p.RemoveFile(path);
       },
       kErrorFilenameExcedRange},
      {"FindFirstFileA",
       [](Platform& p, const std::string& path, const std::string&) {
         FindEntry entry;
         return p.FindFirst(path + "\\*.*", &entry) != kNoSearch;
       },
       kErrorFilenameExcedRange},
      {"CopyFileA from a long source",
       [](Platform& p, const std::string& path, const std::string& short_file) {
         return p.CopyOver(path, short_file, false);
       },
       kErrorFilenameExcedRange},
      {"CopyFileA to a long destination",
       [](Platform& p, const std::string& path, const std::string& short_file) {
         // The one row with another code. None of the added folders exist, so the destination
         // fails as a missing path instead of an overlong one.
         return p.CopyOver(short_file, path, false);
       },
       kErrorPathNotFound},
  };
  for (const Call& call : calls) {
    EXPECT_FALSE(call.run(P(), long_path, At("short"))) << call.name;
    EXPECT_EQ(P().LastError(), call.error) << call.name;
  }
  EXPECT_EQ(B().ReadFile(At("short")), "x");
}

// --- Registry ----------------------------------------------------------------------

TEST_P(Contract, CreateKeyMakesEveryLevelAndTellsDisposition) {
  // Neither level exists yet, so one call has to create "One" on the way to "Two".
  const std::string path = B().ScratchKey() + "\\One\\Two";
  RegKey key = kNoKey;
  DWord disposition = 0;
  // Registry calls return their status directly, with 0 for success, so these tests compare the
  // result and do not ask LastError.
  ASSERT_EQ(P().RegCreate(kHkeyCurrentUser, path, kKeyAllAccess, &key, &disposition), 0);
  EXPECT_EQ(disposition, kRegCreatedNewKey);
  EXPECT_NE(key, kNoKey);
  EXPECT_EQ(P().RegFlush(key), 0);
  EXPECT_EQ(P().RegClose(key), 0);
  EXPECT_TRUE(B().KeyExists(kHkeyCurrentUser, B().ScratchKey() + "\\One"));

  struct Case {
    const char* name;
    std::string sub_key;
  };
  const Case again[] = {
      {"same path", path},
      {"trailing backslashes", path + "\\\\"},
      {"other case", B().ScratchKey() + "\\ONE\\two"},
  };
  for (const Case& c : again) {
    // Both outputs are reset in each round, so that values left by an earlier call cannot satisfy
    // the checks. Each successful RegCreate gives a key that must be closed, even when it only
    // opened an existing one.
    key = kNoKey;
    disposition = 0;
    ASSERT_EQ(P().RegCreate(kHkeyCurrentUser, c.sub_key, kKeyAllAccess, &key, &disposition), 0)
        << c.name;
    EXPECT_EQ(disposition, kRegOpenedExistingKey) << c.name;
    EXPECT_EQ(P().RegClose(key), 0) << c.name;
  }
}

TEST_P(Contract, CreateKeyRefusesLeadingBackslash) {
  const std::string leading = std::string(1, '\\').append(B().ScratchKey());
  RegKey key = kNoKey;
  DWord disposition = 0;
  EXPECT_EQ(P().RegCreate(kHkeyCurrentUser, leading, kKeyAllAccess, &key, &disposition),
            static_cast<Status>(kErrorBadPathname));
  EXPECT_EQ(key, kNoKey);
  // The leading backslash must not be quietly dropped and the key created anyway. The check needs
  // the scratch key to be absent when the test starts.
  EXPECT_FALSE(B().KeyExists(kHkeyCurrentUser, B().ScratchKey()));
}

TEST_P(Contract, OpenKeyForReadingCreatesNothing) {
  B().SetValue(kHkeyCurrentUser, B().ScratchKey() + "\\Present", "v", kRegSz, Bytes("x"));
  RegKey key = kNoKey;
  ASSERT_EQ(P().RegOpen(kHkeyCurrentUser, B().ScratchKey() + "\\Present", kKeyRead, &key), 0);
  DWord type = 0;
  DWord size = 0;
  // With a null buffer the call only reports type and size. The size is 1 because the value was
  // stored without a terminator, and none is counted in.
  EXPECT_EQ(P().RegQuery(key, "v", &type, nullptr, &size), 0);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(P().RegClose(key), 0);

  key = kNoKey;
  EXPECT_EQ(P().RegOpen(kHkeyCurrentUser, B().ScratchKey() + "\\Absent", kKeyRead, &key),
            static_cast<Status>(kErrorFileNotFound));
  // A failed open leaves the caller's key as it was, so kNoKey set beforehand still marks it as
  // not open.
  EXPECT_EQ(key, kNoKey);
  EXPECT_FALSE(B().KeyExists(kHkeyCurrentUser, B().ScratchKey() + "\\Absent"));
}

TEST_P(Contract, StandardUserCannotOpenMachineKeysForWriting) {
  const std::string path = "Software\\PinwellContractTest\\Machine";
  if (!B().DropUserRights()) {
    GTEST_SKIP() << "the model's alone: Wine gives every process write access under "
                    "HKEY_LOCAL_MACHINE, so a standard user's refusal cannot be shown";
  }
  // The value is written after the rights were dropped, so the backend's own setup must still get
  // through; the read access asserted at the end would fail without the key.
  B().SetValue(kHkeyLocalMachine, path, "PinwellForce", kRegSz, Bytes("1"));
  RegKey key = kNoKey;
  DWord disposition = 0;
  // The key already exists, so the refusal is about the access asked for and not about creating
  // something. Opening the same path for reading still works.
  EXPECT_EQ(P().RegCreate(kHkeyLocalMachine, path, kKeyAllAccess, &key, &disposition),
            static_cast<Status>(kErrorAccessDenied));
  EXPECT_EQ(key, kNoKey);
  ASSERT_EQ(P().RegOpen(kHkeyLocalMachine, path, kKeyRead, &key), 0);
  EXPECT_EQ(P().RegClose(key), 0);
}

TEST_P(Contract, QueryMissingValue) {
  RegKey key = kNoKey;
  // The disposition may be passed as null when the caller does not care whether the key was new.
  ASSERT_EQ(P().RegCreate(kHkeyCurrentUser, B().ScratchKey(), kKeyAllAccess, &key, nullptr), 0);
  DWord type = 0;
  DWord size = 0;
  EXPECT_EQ(P().RegQuery(key, "PinwellForce", &type, nullptr, &size),
            static_cast<Status>(kErrorFileNotFound));
  EXPECT_EQ(P().RegClose(key), 0);
}

TEST_P(Contract, QueryTerminatedString) {
  B().SetValue(kHkeyCurrentUser, B().ScratchKey(), "s", kRegSz, {'a', 'b', 'c', 0});
  RegKey key = kNoKey;
  ASSERT_EQ(P().RegCreate(kHkeyCurrentUser, B().ScratchKey(), kKeyAllAccess, &key, nullptr), 0);
  DWord type = 0;
  DWord size = 0;
  ASSERT_EQ(P().RegQuery(key, "s", &type, nullptr, &size), 0);
  EXPECT_EQ(type, kRegSz);
  // "abc" and its stored zero make 4 bytes: the size counts the terminator when it is part of the
  // data.
  EXPECT_EQ(size, 4u);

  std::uint8_t small[3] = {'x', 'x', 'x'};
  // The size goes in as the room in the buffer and comes out as the length of the value, so it
  // must be set again before each query. With room for 3 the call fails and still reports the 4
  // that are needed.
  size = sizeof small;
  EXPECT_EQ(P().RegQuery(key, "s", &type, small, &size), static_cast<Status>(kErrorMoreData));
  EXPECT_EQ(size, 4u);

  std::uint8_t exact[4] = {'x', 'x', 'x', 'x'};
  size = sizeof exact;
  ASSERT_EQ(P().RegQuery(key, "s", &type, exact, &size), 0);
  // Built with an explicit length, because the usual constructor would stop at the zero and leave
  // the terminator out of the comparison.
  EXPECT_EQ(std::string(exact, exact + 4), std::string("abc\0", 4));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(P().RegClose(key), 0);
}

TEST_P(Contract, QueryUnterminatedString) {
  B().SetValue(kHkeyCurrentUser, B().ScratchKey(), "raw", kRegSz, Bytes("123456789"));
  RegKey key = kNoKey;
  ASSERT_EQ(P().RegCreate(kHkeyCurrentUser, B().ScratchKey(), kKeyAllAccess, &key, nullptr), 0);
  DWord type = 0;
  DWord size = 0;
  ASSERT_EQ(P().RegQuery(key, "raw", &type, nullptr, &size), 0);
  EXPECT_EQ(size, 9u);

  std::uint8_t nine[9];
  std::fill(std::begin(nine), std::end(nine), '#');
  // Exactly enough room for the data and none for a terminator. The call still succeeds, so a
  // caller must go by the size and may not assume that the string is terminated.
  size = sizeof nine;
  ASSERT_EQ(P().RegQuery(key, "raw", &type, nine, &size), 0);
  EXPECT_EQ(std::string(nine, nine + 9), "123456789");
  EXPECT_EQ(size, 9u);

  std::uint8_t ten[10];
  // The filler makes an added byte visible. With one byte to spare a zero is written after the
  // data, yet the reported size stays 9.
  std::fill(std::begin(ten), std::end(ten), '#');
  size = sizeof ten;
  ASSERT_EQ(P().RegQuery(key, "raw", &type, ten, &size), 0);
  EXPECT_EQ(std::string(ten, ten + 10), std::string("123456789\0", 10));
  EXPECT_EQ(size, 9u);
  EXPECT_EQ(P().RegClose(key), 0);
}

TEST_P(Contract, QueryReportsTheStoredType) {
  struct Case {
    const char* name;
    DWord type;
    std::vector<std::uint8_t> data;
  };
  const Case cases[] = {
      {"dword", kRegDword, {1, 0, 0, 0}},
      {"binary", kRegBinary, {0xDE, 0xAD, 0xBE}},
      {"multi", kRegMultiSz, {'a', 0, 'b', 0, 0}},
      {"expand", kRegExpandSz, {'%', 'X', '%', 0}},
      {"empty dword", kRegDword, {}},
  };
  for (const auto& c : cases) {
    // All values are stored under their case names in one key, so those names must differ.
    B().SetValue(kHkeyCurrentUser, B().ScratchKey(), c.name, c.type, c.data);
  }
  RegKey key = kNoKey;
  ASSERT_EQ(P().RegCreate(kHkeyCurrentUser, B().ScratchKey(), kKeyAllAccess, &key, nullptr), 0);
  for (const auto& c : cases) {
    DWord type = 0;
    DWord size = 0;
    ASSERT_EQ(P().RegQuery(key, c.name, &type, nullptr, &size), 0) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(size, c.data.size()) << c.name;
    // One byte more than the data. For the empty value this keeps the buffer pointer from being
    // null, which would turn the read into a mere size query. Only the first size bytes are
    // compared, so it does not matter what the spare byte holds.
    std::vector<std::uint8_t> data(c.data.size() + 1, 0xFF);
    size = static_cast<DWord>(data.size());
    ASSERT_EQ(P().RegQuery(key, c.name, &type, data.data(), &size), 0) << c.name;
    EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.begin() + size), c.data) << c.name;
  }
  EXPECT_EQ(P().RegClose(key), 0);
}

// --- GetEnvironmentVariableA -----------------------------------------------------------

TEST_P(Contract, EnvironmentValueSizes) {
  B().SetEnv("PINWELL_CONTRACT_NAME", "Alice");
  B().SetEnv("PINWELL_CONTRACT_LONG", std::string(259, 'w'));
  struct Case {
    const char* name;
    std::string variable;
    DWord size;
    DWord result;
    std::string buffer;  // what it holds afterwards, up to its first zero
  };
  // Success returns the length without the terminator, while a buffer that is too small returns
  // the size needed with it. "Alice" gives 5 with room for 6, but 6 with room for 5. A result
  // below the given size therefore means that the value was written; otherwise the buffer is left
  // alone.
  const Case cases[] = {
      {"fits", "PINWELL_CONTRACT_NAME", 260, 5, "Alice"},
      {"fits exactly", "PINWELL_CONTRACT_NAME", 6, 5, "Alice"},
      {"one short", "PINWELL_CONTRACT_NAME", 5, 6, "untouched"},
      {"name in another case", "pinwell_contract_name", 260, 5, "Alice"},
      {"259 characters", "PINWELL_CONTRACT_LONG", 260, 259, std::string(259, 'w')},
  };
  for (const auto& c : cases) {
    // The real buffer is larger than any size passed in, and its zeros end the "untouched" text,
    // so it can be read back as a string in every case.
    std::vector<char> buffer(300, '\0');
    std::copy_n("untouched", 9, buffer.begin());
    EXPECT_EQ(P().EnvironmentValue(c.variable, buffer.data(), c.size), c.result) << c.name;
    EXPECT_EQ(std::string(buffer.data()), c.buffer) << c.name;
  }
}

TEST_P(Contract, EnvironmentValueMissingOrEmpty) {
  B().SetEnv("PINWELL_CONTRACT_EMPTY", "");
  char buffer[260] = "untouched";
  EXPECT_EQ(P().EnvironmentValue("PINWELL_CONTRACT_MISSING", buffer, sizeof buffer), 0u);
  EXPECT_EQ(P().LastError(), kErrorEnvVarNotFound);
  EXPECT_STREQ(buffer, "untouched");

  // An empty value leaves the previous error in place.
  EXPECT_EQ(P().GetAttributes(At("missing")), kInvalidFileAttributes);
  // A missing variable and an empty one both return 0, so the result alone cannot tell them apart.
  // The failed lookup just before plants a known error: if it is still there, the variable exists
  // and is empty. The buffer differs too, as an empty value writes its terminator.
  EXPECT_EQ(P().EnvironmentValue("PINWELL_CONTRACT_EMPTY", buffer, sizeof buffer), 0u);
  EXPECT_EQ(P().LastError(), kErrorFileNotFound);
  EXPECT_STREQ(buffer, "");
}

// --- GetCommandLineA ---------------------------------------------------------------

TEST_P(Contract, CommandLineStartsWithTheProgramPath) {
  const std::string line = P().CommandLine();
  const std::string path = B().ProgramPath();
  // Searching backwards from position 0 can match only at the very start, so this is a "starts
  // with" test.
  const bool plain = line.rfind(path, 0) == 0;
  // The quoted form needs the closing quote directly after the path, so a longer quoted path that
  // merely begins the same way does not count.
  const bool quoted = line.rfind("\"" + path + "\"", 0) == 0;
  EXPECT_TRUE(plain || quoted) << "line: " << line << "\npath: " << path;
}

}  // namespace
}  // namespace pinwell::contract
