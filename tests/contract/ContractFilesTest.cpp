// The file calls other than searches: CopyFileW, GetFileAttributesW,
// SetFileAttributesW, DeleteFileW, CreateDirectoryW, SetCurrentDirectoryW,
// and what a call that succeeds leaves for GetLastError.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "contract/Contract.h"

namespace pinwell::contract {
namespace {

using namespace pinwell::win;

// --- CopyFileW ---------------------------------------------------------------

// One copy in a folder of its own that holds R\f ("new", made with
// source_attributes), the folder U and, when existing is not 0, U\f ("old",
// made with those attributes). Paths are within that folder; one that starts
// with "\" is on its drive's root instead.
struct CopyCase {
  const char* name;
  const char* source;
  // Only the exact text "U\\f" gets the checks on the destination; a row with another destination
  // is held to its error code and to an untouched R\f.
  const char* destination;
  // Also what the destination must show after a successful copy onto U\f, compared bit for bit.
  DWord source_attributes;
  // As 0 means "make no U\f", a row cannot ask for an existing destination that has no attribute
  // bits at all.
  DWord existing;
  bool fail_if_exists;
  DWord error;  // 0: the copy succeeds
};

// Each mark goes with ARCHIVE, as in kPlain, because CheckCopies compares whole attribute values
// and not single bits.
constexpr DWord kReadOnly = kAttrReadOnly | kAttrArchive;
constexpr DWord kHidden = kAttrHidden | kAttrArchive;
constexpr DWord kSystem = kAttrSystem | kAttrArchive;

// Runs each row in a numbered folder of its own, so no row sees another's files. Numbering starts
// again at 1 with each call, so a second call within one test would land in the same folders.
void CheckCopies(Backend& backend, Platform& platform, const std::vector<CopyCase>& cases) {
  int number = 0;
  for (const CopyCase& c : cases) {
    const std::string folder = backend.Scratch() + "\\case " + std::to_string(++number);
    // Turns a row's short path into an absolute one. With the folder "C:\t\case 3", "U\f" becomes
    // "C:\t\case 3\U\f", while "\" keeps only the first two characters of the folder and becomes
    // "C:\".
    const auto in = [&](const std::string& path) {
      return path[0] == '\\' ? folder.substr(0, 2) + path : folder + "\\" + path;
    };
    backend.MakeFolder(folder);
    backend.MakeFolder(in("R"));
    backend.MakeFolder(in("U"));
    // Made even for rows that copy from somewhere else, so that the checks on R\f below hold for
    // every row.
    backend.MakeFile(in("R\\f"), "new", c.source_attributes);
    if (c.existing != 0) backend.MakeFile(in("U\\f"), "old", c.existing);

    const std::string to = in(c.destination);
    const bool copied = platform.CopyOver(in(c.source), to, c.fail_if_exists);
    // The last error is read straight after the copy, before the backend calls below can change
    // it. A success counts as 0, so one comparison covers both outcomes.
    EXPECT_EQ(copied ? 0 : platform.LastError(), c.error) << c.name;
    // The source must survive whatever the outcome. For the rows that copy R\f onto itself this is
    // also the check that the refused copy did not truncate the file.
    EXPECT_EQ(backend.ReadFile(in("R\\f")), "new") << c.name;
    EXPECT_EQ(backend.Attributes(in("R\\f")), c.source_attributes) << c.name;
    // The text is wrapped in std::string so that characters are compared, not pointers. The rows
    // that stop here aim at a folder, a drive root, a missing folder or R\f itself, none of which
    // has a U\f outcome to check.
    if (std::string(c.destination) != "U\\f") continue;
    if (copied) {
      EXPECT_EQ(backend.ReadFile(to), "new") << c.name;
      EXPECT_EQ(backend.Attributes(to), c.source_attributes) << c.name;
      // MakeFile gives each file a write time of its own, so equal times can only mean that the
      // copy carried the source's time over.
      EXPECT_EQ(backend.WriteTime(to), backend.WriteTime(in("R\\f"))) << c.name;
    } else if (c.existing != 0) {
      // A refused copy must leave the old file whole, which rules out one that truncates the
      // destination before it fails.
      EXPECT_EQ(backend.ReadFile(to), "old") << c.name;
      EXPECT_EQ(backend.Attributes(to), c.existing) << c.name;
    } else {
      // Nothing was there before, so a failed copy may not leave a new, empty file behind.
      EXPECT_EQ(backend.Attributes(to), kInvalidFileAttributes) << c.name;
    }
  }
}

// Holds the rows that need no skip, since a skip ends the whole test and not one row. Some rows
// fix which error wins: a missing source is reported although the destination is read-only, and
// fail_if_exists gives kErrorFileExists for a read-only destination, not access denied.
TEST_P(Contract, CopyRules) {
  // clang-format off
  CheckCopies(B(), P(), {
      {"new destination", "R\\f", "U\\f", kPlain, 0, false, 0},
      {"plain destination replaced", "R\\f", "U\\f", kPlain, kPlain, false, 0},
      {"hidden onto hidden", "R\\f", "U\\f", kHidden, kHidden, false, 0},
      {"read-only source to a new file", "R\\f", "U\\f", kReadOnly, 0, false, 0},
      {"hidden source to a new file", "R\\f", "U\\f", kHidden, 0, false, 0},
      {"fail if exists, existing", "R\\f", "U\\f", kPlain, kPlain, true, kErrorFileExists},
      {"fail if exists, read-only existing", "R\\f", "U\\f", kPlain, kReadOnly, true,
       kErrorFileExists},
      {"fail if exists, absent", "R\\f", "U\\f", kPlain, 0, true, 0},
      {"source missing", "R\\none", "U\\f", kPlain, kReadOnly, false, kErrorFileNotFound},
      {"source folder missing", "none\\f", "U\\f", kPlain, 0, false, kErrorPathNotFound},
      {"source is a folder", "R", "U\\f", kPlain, 0, false, kErrorAccessDenied},
      {"destination folder missing", "R\\f", "none\\f", kPlain, 0, false, kErrorPathNotFound},
      {"destination is a folder", "R\\f", "U", kPlain, 0, false, kErrorAccessDenied},
      {"destination is a drive root", "R\\f", "\\", kPlain, 0, false, kErrorAccessDenied},
      {"same file", "R\\f", "R\\f", kPlain, 0, false, kErrorSharingViolation},
      {"same file, other case", "R\\f", "r\\F", kPlain, 0, false, kErrorSharingViolation},
  });
  // clang-format on
}

// Apart from CopyRules because the skip would take all of that test's rows with it. CheckCopies
// also confirms that the refused destination keeps its content and its read-only mark.
TEST_P(Contract, CopyRefusesReadOnlyDestinations) {
  PINWELL_SKIP_AS_ROOT();
  // clang-format off
  CheckCopies(B(), P(), {
      {"read-only destination", "R\\f", "U\\f", kPlain, kReadOnly, false, kErrorAccessDenied},
  });
  // clang-format on
}

// The destination's open for writing meets its read-only mark before the
// source's own open (inferred from NT, which checks access before sharing).
TEST_P(Contract, CopyOntoItselfWhenReadOnlyIsRefusedForTheMark) {
  // The row has no U\f; R\f is both source and destination, so its read-only mark comes from
  // source_attributes, and CheckCopies' checks on the source show that it was left alone.
  PINWELL_SKIP_ON_WINE("it checks the sharing first and answers 32");
  // clang-format off
  CheckCopies(B(), P(), {
      {"same file, read-only", "R\\f", "R\\f", kReadOnly, 0, false, kErrorAccessDenied},
  });
  // clang-format on
}

// A copy may not take HIDDEN or SYSTEM away from the file it replaces.
TEST_P(Contract, CopyRefusesToDropHiddenOrSystem) {
  // What counts is whether the source carries the same mark. Hidden onto system is refused because
  // the result would lose SYSTEM, while hidden onto hidden in CopyRules loses nothing and
  // succeeds.
  PINWELL_SKIP_ON_WINE("it copies over a hidden or system destination");
  // clang-format off
  CheckCopies(B(), P(), {
      {"hidden destination", "R\\f", "U\\f", kPlain, kHidden, false, kErrorAccessDenied},
      {"system destination", "R\\f", "U\\f", kPlain, kSystem, false, kErrorAccessDenied},
      {"hidden onto system", "R\\f", "U\\f", kHidden, kSystem, false, kErrorAccessDenied},
  });
  // clang-format on
}

TEST_P(Contract, CopyOverAFileTakesSourceAttributes) {
  // The destination ends with the source's exact attributes, not a mix of both. The last row may
  // replace a system file because its source is marked SYSTEM too.
  PINWELL_SKIP_ON_WINE("a copy over an existing file keeps the destination's attributes");
  // clang-format off
  CheckCopies(B(), P(), {
      {"read-only over plain", "R\\f", "U\\f", kReadOnly, kPlain, false, 0},
      {"hidden over plain", "R\\f", "U\\f", kHidden, kPlain, false, 0},
      {"hidden and system onto system", "R\\f", "U\\f", kHidden | kAttrSystem, kSystem, false, 0},
  });
  // clang-format on
}

// Another process's open handle refuses what its sharing refuses: a copy
// from it needs share-read, a copy onto it or its deletion always fails; its
// attributes can still be set.
struct HoldCase {
  const char* name;
  // true holds the source open, false the destination; the deletion and attribute checks then go
  // to that same file.
  bool hold_source;
  // The two share flags say what the holder lets others do, not what access the holder has:
  // HoldOpen opens for reading and writing in every row.
  bool share_read;
  bool share_write;
  // The code expected of the copy alone, 0 for success. The deletion of the held file is expected
  // to fail in each row.
  DWord copy_error;
};

// Tries a copy, a deletion and an attribute change while one of the two files is held, then
// releases it and checks what is left. Each row has its own numbered folder, with the numbers
// starting at 1 on each call.
void CheckHolds(Backend& backend, Platform& platform, const std::vector<HoldCase>& cases) {
  int number = 0;
  for (const HoldCase& c : cases) {
    const std::string folder = backend.Scratch() + "\\case " + std::to_string(++number);
    backend.MakeFolder(folder);
    const std::string source = folder + "\\src";
    const std::string destination = folder + "\\dst";
    backend.MakeFile(source, "new", kPlain);
    backend.MakeFile(destination, "old", kPlain);
    const std::string held = c.hold_source ? source : destination;
    backend.HoldOpen(held, c.share_read, c.share_write);
    const bool copied = platform.CopyOver(source, destination, false);
    EXPECT_EQ(copied ? 0 : platform.LastError(), c.copy_error) << c.name;
    // Deleting needs the holder to share deletion, which HoldOpen has no flag for, so this fails
    // even in rows that share both reading and writing.
    EXPECT_FALSE(platform.RemoveFile(held)) << c.name;
    EXPECT_EQ(platform.LastError(), kErrorSharingViolation) << c.name;
    // Changing attributes asks for no access to the file's data, so the holder's sharing does not
    // stand in its way.
    EXPECT_TRUE(platform.SetAttributes(held, kAttrHidden))
        << c.name << ": " << platform.LastError();
    // Only these three marks are compared, so it makes no difference whether the backend reports
    // ARCHIVE as well.
    EXPECT_EQ(backend.Attributes(held) & (kAttrReadOnly | kAttrHidden | kAttrSystem), kAttrHidden)
        << c.name;
    // Has to come before the reads below: ReadFile needs a file that nobody holds without
    // share-read, and some rows share nothing.
    backend.Release(held);
    // The destination is checked whichever file was held. With the source shared for nothing, for
    // instance, the copy fails and the destination must still read "old".
    EXPECT_EQ(backend.ReadFile(destination), copied ? "new" : "old") << c.name;
    // The same deletion now succeeds, which shows that the hold alone refused it. The file is
    // hidden by this time, and that mark does not prevent deletion.
    EXPECT_TRUE(platform.RemoveFile(held)) << c.name << ": " << platform.LastError();
  }
}

// Only the first row lets the copy through, because reading the source is all that a copy asks of
// it. Sharing for writing alone does not help, and a destination shared for reading is still
// refused.
TEST_P(Contract, HeldFilesRefuseWhatTheirSharingRefuses) {
  // clang-format off
  CheckHolds(B(), P(), {
      {"source shared for reading", true, true, false, 0},
      {"source shared for nothing", true, false, false, kErrorSharingViolation},
      {"source shared for writing only", true, false, true, kErrorSharingViolation},
      {"destination shared for nothing", false, false, false, kErrorSharingViolation},
      {"destination shared for reading", false, true, false, kErrorSharingViolation},
  });
  // clang-format on
}

// CopyFileW opens its destination sharing nothing, so it clashes with any
// other open of it (inferred: Windows' own share mode for it is not told).
TEST_P(Contract, CopyOntoAFileHeldWithFullSharingIsRefused) {
  // On refusal CheckHolds also requires that the destination still reads "old", even though its
  // holder would have allowed writing.
  PINWELL_SKIP_ON_WINE("it copies onto a file held with read and write sharing");
  // clang-format off
  CheckHolds(B(), P(), {
      {"destination shared for reading and writing", false, true, true, kErrorSharingViolation},
  });
  // clang-format on
}

// The source is opened first: a missing one gives 2 whatever holds the
// destination.
TEST_P(Contract, SourceMissingComesBeforeALockedDestination) {
  B().MakeFile(At("dst"), "old", kPlain);
  // Shares nothing, so opening the destination first would give a sharing violation in place of
  // the expected code.
  B().HoldOpen(At("dst"), false, false);
  EXPECT_FALSE(P().CopyOver(At("missing"), At("dst"), false));
  EXPECT_EQ(P().LastError(), kErrorFileNotFound);
  // Released first, since ReadFile cannot read a file held without share-read.
  B().Release(At("dst"));
  EXPECT_EQ(B().ReadFile(At("dst")), "old");
}

TEST_P(Contract, NamesMatchWithoutCaseAndKeepTheirCase) {
  B().MakeFile(At("MixedCase.Lnk"), "old", kPlain);
  B().MakeFile(At("src"), "new", kPlain);
  EXPECT_NE(P().GetAttributes(At("MIXEDCASE.LNK")), kInvalidFileAttributes);
  // A pattern without wildcards finds at most one entry, and the entry bears the stored name, not
  // the spelling asked for.
  const Listing exact = List(P(), At("mixedcase.lnk"));
  EXPECT_EQ(exact.Names(), std::vector<std::string>{"MixedCase.Lnk"});
  // Copying to another spelling replaces the same file, keeping its name; a
  // copy to a new name takes the name as given.
  ASSERT_TRUE(P().CopyOver(At("src"), At("MIXEDCASE.lnk"), false));
  ASSERT_TRUE(P().CopyOver(At("src"), At("New.Lnk"), false));
  // "*.*" also matches names without a dot, such as "src". The names are compared as a set, so the
  // order of the search does not matter.
  const std::vector<std::string> names = List(P(), At("*.*")).Names();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{".", "..", "MixedCase.Lnk", "New.Lnk", "src"}));
  // Read under the original spelling, so the copy is shown to have gone into the old file and not
  // beside it.
  EXPECT_EQ(B().ReadFile(At("MixedCase.Lnk")), "new");
}

// --- SetFileAttributesW, GetFileAttributesW ------------------------------------

// SetFileAttributesW replaces the marks: 0 acts as NORMAL, NORMAL goes with
// nothing else, the folder bit is not the caller's to give or take, and the
// last-write time stays.
TEST_P(Contract, SetAttributesReplacesTheMarks) {
  constexpr DWord kMarks = kAttrReadOnly | kAttrHidden | kAttrSystem;
  // Starts with all three marks set, so the call with 0 has something to clear.
  B().MakeFile(At("f"), "x", kMarks | kAttrArchive);
  B().MakeFolder(At("d"));
  const std::uint64_t written = B().WriteTime(At("f"));

  ASSERT_TRUE(P().SetAttributes(At("F"), 0)) << P().LastError();
  // Kept in a variable because the next call changes the file again, while the exact comparison
  // comes at the end.
  const DWord cleared = B().Attributes(At("f"));
  EXPECT_EQ(cleared & kMarks, 0u);
  EXPECT_EQ(B().WriteTime(At("f")), written);
  // Of the three bits passed only READONLY may remain: NORMAL gives way to any other mark, and the
  // directory bit must not turn a file into a folder.
  ASSERT_TRUE(P().SetAttributes(At("f"), kAttrNormal | kAttrReadOnly | kAttrDirectory))
      << P().LastError();
  const DWord read_only = B().Attributes(At("f"));
  EXPECT_EQ(read_only & (kMarks | kAttrDirectory), kAttrReadOnly);
  // The directory bit is left out here on purpose, and the folder must still report it afterwards.
  ASSERT_TRUE(P().SetAttributes(At("d"), kAttrHidden)) << P().LastError();
  EXPECT_EQ(B().Attributes(At("d")) & (kMarks | kAttrDirectory), kAttrHidden | kAttrDirectory);
  ASSERT_TRUE(P().SetAttributes(At("d\\"), 0)) << P().LastError();
  const DWord folder = B().Attributes(At("d"));
  EXPECT_EQ(folder & (kMarks | kAttrDirectory), kAttrDirectory);

  // Placed after the masked checks so that Wine still runs those. Only the exact values below
  // depend on how a file without marks reads back.
  PINWELL_SKIP_ON_WINE("a file without marks reads back as ARCHIVE (" << cleared
                                                                      << "), not NORMAL");
  EXPECT_EQ(cleared, kAttrNormal);
  EXPECT_EQ(read_only, kAttrReadOnly);
  EXPECT_EQ(folder, kAttrDirectory);
}

TEST_P(Contract, AttributeCallsOnMissingPaths) {
  const PathFailure cases[] = {
      {"missing file", At("missing"), kErrorFileNotFound},
      {"missing folder", At("missing\\file"), kErrorPathNotFound},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(P().GetAttributes(c.path), kInvalidFileAttributes) << c.name;
    EXPECT_EQ(P().LastError(), c.error) << "get, " << c.name;
    // JunkingPlatform resets the last error before this call, so the code read next comes from
    // setting the attributes and is not left over from the failed get.
    EXPECT_FALSE(P().SetAttributes(c.path, 0)) << c.name;
    EXPECT_EQ(P().LastError(), c.error) << "set, " << c.name;
  }
}

TEST_P(Contract, AttributesOfFileAndFolder) {
  B().MakeFile(At("file"), "x", kAttrHidden | kAttrArchive);
  B().MakeFolder(At("folder"));
  EXPECT_EQ(P().GetAttributes(At("file")), kAttrHidden | kAttrArchive);
  // Only the directory bit is tested, which leaves the backend free to report other bits on a new
  // folder.
  EXPECT_NE(P().GetAttributes(At("folder")) & kAttrDirectory, 0u);
}

// --- DeleteFileW, CreateDirectoryW, SetCurrentDirectoryW ---------------------------

TEST_P(Contract, DeleteRules) {
  B().MakeFolder(At("d"));
  B().MakeFile(At("d\\plain"), "", kPlain);
  B().MakeFile(At("d\\ro"), "x", kReadOnly);
  B().MakeFile(At("d\\hidden"), "", kAttrHidden | kAttrSystem | kAttrArchive);
  B().MakeFolder(At("d\\sub"));
  const std::string scratch = B().Scratch();
  struct Case {
    const char* name;
    std::string path;
    DWord error;  // 0: deleted
  };
  // The order matters: the first row deletes "plain" under another spelling, and the "missing" row
  // then relies on it being gone. The trailing separator on "ro" must be refused as a bad name,
  // not dropped so that the file is found.
  const Case cases[] = {
      {"other case", At("d\\PLAIN"), 0},
      {"hidden and system", At("d\\hidden"), 0},
      {"missing", At("d\\plain"), kErrorFileNotFound},
      {"missing folder", At("x\\plain"), kErrorPathNotFound},
      {"folder", At("d\\sub"), kErrorAccessDenied},
      {"drive root", scratch.substr(0, 3), kErrorAccessDenied},
      {"trailing separator after a file", At("d\\ro\\"), kErrorInvalidName},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(P().RemoveFile(c.path) ? 0 : P().LastError(), c.error) << c.name;
  }
  // Shows that the refused rows deleted nothing: the read-only file and the subfolder are still
  // there.
  const std::vector<std::string> names = List(P(), At("d\\*")).Names();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{".", "..", "ro", "sub"}));
}

TEST_P(Contract, DeleteRefusesReadOnlyFile) {
  PINWELL_SKIP_AS_ROOT();
  B().MakeFile(At("protected"), "x", kReadOnly);
  EXPECT_FALSE(P().RemoveFile(At("protected")));
  EXPECT_EQ(P().LastError(), kErrorAccessDenied);
  EXPECT_EQ(B().ReadFile(At("protected")), "x");
}

TEST_P(Contract, MakeDirectoryRules) {
  B().MakeFolder(At("existing"));
  B().MakeFile(At("file"), "x", kPlain);
  // The "relative" row needs this: "rel" is made in the current folder and looked for in the
  // scratch folder afterwards.
  ASSERT_TRUE(P().ChangeDirectory(B().Scratch())) << P().LastError();
  struct Case {
    const char* name;
    std::string path;
    DWord error;  // 0: made
  };
  // Rows run in order: "new" is refused only because the row before it made "New".
  const Case cases[] = {
      {"new", At("New"), 0},
      {"existing folder in another case", At("new"), kErrorAlreadyExists},
      {"existing folder", At("existing"), kErrorAlreadyExists},
      {"existing file", At("file"), kErrorAlreadyExists},
      {"trailing separator", At("Trail\\"), 0},
      {"relative", "rel", 0},
      {"parent missing", At("missing\\new"), kErrorPathNotFound},
      {"below a file", At("file\\new"), kErrorPathNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(P().MakeDirectory(c.path) ? 0 : P().LastError(), c.error) << c.name;
  }
  for (const char* made : {"New", "Trail", "rel"}) {
    EXPECT_NE(B().Attributes(At(made)) & kAttrDirectory, 0u) << made;
  }
  // The full set shows that the refused rows made nothing and that "New" kept the case it was
  // created with.
  const std::vector<std::string> names = List(P(), At("*")).Names();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{".", "..", "existing", "file", "New", "Trail", "rel"}));
  EXPECT_EQ(B().ReadFile(At("file")), "x");
}

// A drive root exists, but a standard user is refused before that is told
// (an administrator gets 183).
TEST_P(Contract, MakeDirectoryOnADriveRootIsRefused) {
  PINWELL_SKIP_ON_WINE("the prefix's owner is answered as an administrator, with 183");
  EXPECT_FALSE(P().MakeDirectory(B().Scratch().substr(0, 3)));
  EXPECT_EQ(P().LastError(), kErrorAccessDenied);
}

// Each row starts where the row before left the current folder. The current
// folder is the path as given, in its case, without a trailing "\".
TEST_P(Contract, ChangeDirectoryRules) {
  B().MakeFolder(At("Win"));
  B().MakeFolder(At("Win\\Sub"));
  B().MakeFile(At("Win\\File"), "x", kPlain);
  const std::string scratch = B().Scratch();
  const std::string root = scratch.substr(0, 3);
  const std::string missing_drive = B().MissingDrive() + "\\";
  struct Case {
    const char* name;
    std::string path;
    DWord error;          // 0: changed
    std::string current;  // the current folder afterwards
  };
  // Relative rows depend on where the row before ended: from "win\SUB", ".." leads to "win", in
  // the case typed earlier and not the "Win" on disk.
  const Case cases[] = {
      {"folder", At("Win"), 0, At("Win")},
      {"its own case, trailing separator dropped", At("win\\SUB\\"), 0, At("win\\SUB")},
      {"\"..\"", "..", 0, At("win")},
      {"missing leaf", "Missing", kErrorFileNotFound, At("win")},
      {"missing parent", At("Missing\\Sub"), kErrorPathNotFound, At("win")},
      {"regular file", "File", kErrorDirectory, At("win")},
      {"root of the current drive", "\\", 0, root},
      {"no such drive", missing_drive, kErrorPathNotFound, root},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(P().ChangeDirectory(c.path) ? 0 : P().LastError(), c.error) << c.name;
    // Checked after failures too, since a refused change must leave the current folder where it
    // was.
    EXPECT_EQ(B().CurrentDirectory(), c.current) << c.name;
  }
}

// A current folder is at most MAX_PATH - 2 units long, without its trailing
// separator; a longer one is refused with 206, in the "\\?\" form too.
TEST_P(Contract, ChangeDirectoryTakesAFolderOfMaxPathLessTwo) {
  const std::string scratch = B().Scratch();
  // The 1 taken off is the separator that At adds. With a scratch path of 40 characters the name
  // gets 258 - 40 - 1 = 217, and 40 + 1 + 217 = 258, the longest allowed. size() counts bytes, so
  // this holds for an ASCII scratch path, and one of 258 or more would wrap around.
  const std::string fits = At(std::string(258 - scratch.size() - 1, 'f'));
  B().MakeFolder(fits);
  for (const std::string& path : {fits, fits + "\\", "\\\\?\\" + fits}) {
    // Goes back first, so that each of the three spellings has to make the change itself and
    // cannot pass on the one before.
    ASSERT_TRUE(P().ChangeDirectory(scratch)) << P().LastError();
    EXPECT_TRUE(P().ChangeDirectory(path)) << path << ", error " << P().LastError();
    EXPECT_EQ(B().CurrentDirectory(), fits) << path;
  }
}

TEST_P(Contract, ChangeDirectoryRefusesALongerFolder) {
  PINWELL_SKIP_ON_WINE("Wine takes any length, and writes the folder over the command line");
  const std::string scratch = B().Scratch();
  // One unit over the limit: a scratch path of 40 characters gets a name of 218, which makes 259.
  const std::string too_long = At(std::string(259 - scratch.size() - 1, 'l'));
  // Adds a separator and 40 characters to reach 300 units, longer than MAX_PATH itself, which is
  // why it is tried below only in the "\\?\" form.
  const std::string far_too_long = too_long + "\\" + std::string(40, 'm');
  B().MakeFolder(too_long);
  B().MakeFolder(far_too_long);
  ASSERT_TRUE(P().ChangeDirectory(scratch)) << P().LastError();
  for (const std::string& path : {too_long, "\\\\?\\" + too_long, "\\\\?\\" + far_too_long}) {
    EXPECT_FALSE(P().ChangeDirectory(path)) << path;
    EXPECT_EQ(P().LastError(), kErrorFilenameExcedRange) << path;
    EXPECT_EQ(B().CurrentDirectory(), scratch) << path;
  }
}

// --- GetLastError after success ------------------------------------------------------

// A call that succeeds leaves the last error as it was.
TEST_P(Contract, SuccessfulCallsLeaveTheLastError) {
  B().MakeFile(At("f"), "x", kPlain);
  struct Call {
    const char* name;
    bool (*run)(Platform&, const std::string& folder);
  };
  // The order matters: the attributes are cleared before the deletion, and "d" is made before it
  // becomes the current folder. Paths are absolute, so the deletion still finds "f" after that
  // change.
  const Call calls[] = {
      {"GetFileAttributesW",
       [](Platform& p, const std::string& folder) {
         return p.GetAttributes(folder + "\\f") != kInvalidFileAttributes;
       }},
      {"SetFileAttributesW",
       [](Platform& p, const std::string& folder) { return p.SetAttributes(folder + "\\f", 0); }},
      {"CreateDirectoryW",
       [](Platform& p, const std::string& folder) { return p.MakeDirectory(folder + "\\d"); }},
      {"SetCurrentDirectoryW",
       [](Platform& p, const std::string& folder) { return p.ChangeDirectory(folder + "\\d"); }},
      {"DeleteFileW",
       [](Platform& p, const std::string& folder) { return p.RemoveFile(folder + "\\f"); }},
  };
  for (const Call& call : calls) {
    // Stops at the first failure, because later calls build on the earlier ones.
    ASSERT_TRUE(call.run(P(), B().Scratch())) << call.name << ": " << P().LastError();
    // JunkingPlatform set this code just before the call, so finding it again means that the call
    // did not touch the last error.
    EXPECT_EQ(P().LastError(), kJunkError) << call.name;
  }
  FindEntry entry;
  const SearchHandle search = P().FindFirst(At("*"), &entry);
  ASSERT_NE(search, kNoSearch);
  EXPECT_EQ(P().LastError(), kJunkError) << "FindFirstFileW";
  // Has to find an entry, as a search that runs out sets an error. The folder "d" made above is
  // still there, besides "." and "..".
  ASSERT_TRUE(P().FindNext(search, &entry));
  EXPECT_EQ(P().LastError(), kJunkError) << "FindNextFileW";
  ASSERT_TRUE(P().FindEnd(search));
  EXPECT_EQ(P().LastError(), kJunkError) << "FindClose";

  B().MakeFile(At("source"), "x", kPlain);
  ASSERT_TRUE(P().CopyOver(At("source"), At("copy"), false)) << P().LastError();
  // Saved at once, so the skip message and the final check both report what the copy left.
  const DWord after_copy = P().LastError();
  // Last in the test, so that the checks on all the other calls still run on Wine.
  PINWELL_SKIP_ON_WINE("its CopyFileW sets the last error to " << after_copy
                                                               << " when it succeeds");
  EXPECT_EQ(after_copy, kJunkError) << "CopyFileW";
}

}  // namespace
}  // namespace pinwell::contract
