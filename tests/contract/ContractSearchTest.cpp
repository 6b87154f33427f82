// FindFirstFileW, FindNextFileW and FindClose: what a search lists, in what
// order, with which names and attributes, and the codes of failed searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "contract/Contract.h"
#include "sync/FileRules.h"

namespace pinwell::contract {
namespace {

using namespace pinwell::win;

// For comparisons where the order is the file system's own. Names() is called once because both
// iterators have to come from the same vector.
std::set<std::string> NameSet(const Listing& listing) {
  const std::vector<std::string> names = listing.Names();
  return {names.begin(), names.end()};
}

TEST_P(Contract, FolderListingStartsWithDotEntries) {
  const std::string folder = At("listed");
  B().MakeFolder(folder);
  B().MakeFile(folder + "\\a.txt", "a", kPlain);
  B().MakeFile(folder + "\\NoDot", "b", kPlain);
  B().MakeFolder(folder + "\\Sub");

  // "NoDot" has no dot in its name and must still be listed: "*.*" matches it just as it matches
  // "a.txt".
  const Listing listing = List(P(), folder + "\\*.*");
  ASSERT_TRUE(listing.started) << listing.first_error;
  const std::vector<std::string> names = listing.Names();
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0], ".");
  EXPECT_EQ(names[1], "..");
  // The order of the others is the file system's own.
  EXPECT_EQ(std::set<std::string>(names.begin() + 2, names.end()),
            (std::set<std::string>{"a.txt", "NoDot", "Sub"}));
  for (const FindEntry& entry : listing.entries) {
    const bool folder_entry = entry.name == "." || entry.name == ".." || entry.name == "Sub";
    EXPECT_EQ((entry.attributes & kAttrDirectory) != 0, folder_entry) << entry.name;
  }
  EXPECT_EQ(listing.end_error, kErrorNoMoreFiles);
  // "*" lists the same as "*.*".
  EXPECT_EQ(List(P(), folder + "\\*").Names(), names);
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
  // The part between the drive and the next backslash: for "C:\a\b" that backslash is at 4, so one
  // character from 3 is taken, "a". With no further backslash the count is large enough to take
  // the rest.
  const std::string first_level = scratch.substr(3, scratch.find('\\', 3) - 3);
  const Listing listing = List(P(), root + "*.*");
  ASSERT_TRUE(listing.started) << listing.first_error;
  const std::vector<std::string> names = listing.Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "."), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), ".."), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), first_level), 1) << first_level;
}

// Entries keep the case they were made in, whatever the pattern's case, and
// carry their attributes; "." carries the folder's own.
TEST_P(Contract, EntriesCarryTheirNameAndAttributes) {
  const DWord marked = kAttrHidden | kAttrSystem | kAttrReadOnly;
  B().MakeFolder(At("Dir"));
  B().MakeFile(At("Dir\\Hidden.LNK"), "", marked);
  B().MakeFolder(At("Dir\\Sub"));
  std::string pattern = At("dir\\*.*");
  // The pattern is lower-cased as a whole, folder included, so the upper-case letters checked
  // below can only come from the stored names. tolower needs an unsigned char, as a negative
  // character value is not allowed.
  std::transform(pattern.begin(), pattern.end(), pattern.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const Listing listing = List(P(), pattern);
  ASSERT_TRUE(listing.started) << listing.first_error;
  ASSERT_EQ(listing.entries.size(), 4u);
  EXPECT_EQ(listing.entries[0].name, ".");
  EXPECT_EQ(listing.entries[0].attributes, B().Attributes(At("Dir")));
  EXPECT_EQ(listing.entries[1].name, "..");
  EXPECT_NE(listing.entries[1].attributes & kAttrDirectory, 0u);
  // The file and the folder may come in either order, so the file is at 2 or 3 and the folder at
  // the other. The check on four entries above makes both indexes valid.
  const bool hidden_first = listing.entries[2].name == "Hidden.LNK";
  const FindEntry& file = listing.entries[hidden_first ? 2 : 3];
  const FindEntry& folder = listing.entries[hidden_first ? 3 : 2];
  EXPECT_EQ(file.name, "Hidden.LNK");
  EXPECT_EQ(file.attributes & (kAttrReadOnly | kAttrDirectory), kAttrReadOnly);
  EXPECT_EQ(folder.name, "Sub");
  EXPECT_NE(folder.attributes & kAttrDirectory, 0u);
  PINWELL_SKIP_ON_WINE("its listing carries only the read-only mark (" << file.attributes << ")");
  EXPECT_EQ(file.attributes, marked);
}

// Past the last entry every step fails with 18 and fills nothing.
TEST_P(Contract, StepsPastTheEndFailAndFillNothing) {
  B().MakeFile(At("only"), "", kPlain);
  FindEntry entry;
  const SearchHandle search = P().FindFirst(At("only"), &entry);
  ASSERT_NE(search, kNoSearch) << P().LastError();
  EXPECT_EQ(entry.name, "only");
  // The second step shows that the end is lasting and that the handle stays valid, so it still has
  // to be closed.
  for (int step = 1; step <= 2; ++step) {
    EXPECT_FALSE(P().FindNext(search, &entry)) << step;
    EXPECT_EQ(P().LastError(), kErrorNoMoreFiles) << step;
    EXPECT_EQ(entry.name, "only") << step;
  }
  EXPECT_TRUE(P().FindEnd(search));
}

// A path without wildcards is a search as well. It yields the stored name, not the case asked for,
// and a folder's path yields the folder itself, not what it holds.
TEST_P(Contract, ExactPathFindsThatOneEntry) {
  B().MakeFile(At("file.lnk"), "x", kPlain);
  B().MakeFolder(At("folder"));
  struct Case {
    const char* name;
    std::string path;
    std::string entry;
    bool folder;
  };
  const Case cases[] = {
      {"file", At("file.lnk"), "file.lnk", false},
      {"file in another case", At("FILE.Lnk"), "file.lnk", false},
      {"folder", At("folder"), "folder", true},
  };
  for (const auto& c : cases) {
    const Listing listing = List(P(), c.path);
    ASSERT_TRUE(listing.started) << c.name << ": " << listing.first_error;
    ASSERT_EQ(listing.Names(), std::vector<std::string>{c.entry}) << c.name;
    EXPECT_EQ((listing.entries[0].attributes & kAttrDirectory) != 0, c.folder) << c.name;
    EXPECT_EQ(listing.end_error, kErrorNoMoreFiles) << c.name;
  }
}

// The pattern language as the program's patterns use it.
TEST_P(Contract, PatternsMatchWithoutCase) {
  B().MakeFolder(At("Dir"));
  // The names include near misses: "x.lnk.bak" for "*.lnk", since the match must reach the end of
  // the name, and "ab" for "a?c", since the "?" there must take a character.
  for (const char* name : {"a.lnk", "b.LNK", "abc", "ab", "x.lnk.bak"}) {
    B().MakeFile(At(std::string("Dir\\") + name), "", kPlain);
  }
  struct Case {
    const char* pattern;
    std::set<std::string> found;
  };
  const Case cases[] = {
      {"*.lnk", {"a.lnk", "b.LNK"}},
      {"*.LNK", {"a.lnk", "b.LNK"}},
      {"a?c", {"abc"}},
      {"a*", {"a.lnk", "ab", "abc"}},
  };
  for (const Case& c : cases) {
    const Listing listing = List(P(), At("Dir\\") + c.pattern);
    EXPECT_TRUE(listing.started) << c.pattern << ": " << listing.first_error;
    EXPECT_EQ(NameSet(listing), c.found) << c.pattern;
  }
}

// "ab?" finds "ab" with the "?" taking nothing and "abc" with it taking the "c"; inside a name, as
// in "a?c", it has to take one character.
TEST_P(Contract, QuestionMarkMayMatchNothingAtTheEnd) {
  B().MakeFolder(At("Dir"));
  B().MakeFile(At("Dir\\ab"), "", kPlain);
  B().MakeFile(At("Dir\\abc"), "", kPlain);
  PINWELL_SKIP_ON_WINE("its \"?\" always takes one character");
  EXPECT_EQ(NameSet(List(P(), At("Dir\\ab?"))), (std::set<std::string>{"ab", "abc"}));
}

// The code tells where the path breaks off: path not found when a folder above the last part is
// missing, file not found when the folder is there but nothing in it matches. A trailing backslash
// leaves no name to search for, so it fails as file not found though the folder exists.
TEST_P(Contract, SearchFailureCodes) {
  B().MakeFolder(At("folder"));
  B().MakeFolder(At("empty"));
  B().MakeFile(At("file"), "x", kPlain);
  const std::string scratch = B().Scratch();
  const PathFailure cases[] = {
      {"pattern in a missing folder", At("missing\\*.*"), kErrorPathNotFound},
      {"folder with a trailing backslash", At("folder\\"), kErrorFileNotFound},
      {"drive root with its backslash", scratch.substr(0, 3), kErrorFileNotFound},
      {"missing leaf", At("missing"), kErrorFileNotFound},
      {"pattern matching nothing", At("empty\\*.lnk"), kErrorFileNotFound},
      {"missing parent", At("missing\\leaf"), kErrorPathNotFound},
      {"pattern below a file's child", At("file\\sub\\*"), kErrorPathNotFound},
      {"wildcard in a folder's name", At("fo*er\\*"), kErrorInvalidName},
      {"no such drive", B().MissingDrive() + "\\*", kErrorPathNotFound},
  };
  for (const auto& c : cases) {
    const Listing listing = List(P(), c.path);
    EXPECT_FALSE(listing.started) << c.name;
    EXPECT_EQ(listing.first_error, c.error) << c.name;
  }
}

// A file directly above the pattern gives a code of its own; one level further down, "file\sub\*"
// gives path not found, as in the failure cases above.
TEST_P(Contract, SearchBelowARegularFile) {
  B().MakeFile(At("file"), "x", kPlain);
  PINWELL_SKIP_ON_WINE("a search below a regular file fails with 3, not 267");
  const Listing listing = List(P(), At("file\\*"));
  EXPECT_FALSE(listing.started);
  EXPECT_EQ(listing.first_error, kErrorDirectory);
}

// NTFS lists by an upper-cased comparison of UTF-16 units: "_" (0x5F) after
// the letters, "é" (E acute, U+00C9 upper-cased) after "Z", the euro sign
// (U+20AC) last.
TEST_P(Contract, NtfsListsInUpperCaseOrder) {
  PINWELL_SKIP_ON_WINE("it lists in the host file system's order");
  B().MakeFolder(At("Dir"));
  // The names are made in an order unlike the expected one, so a listing in order of creation
  // fails. "alpha" before "ALPHA2" holds only if case is ignored: by raw units the capital would
  // come first.
  for (const char* name : {"\xE2\x82\xACuro", "_under", "zeta", "Beta", "alpha",
                           "\xC3\xA9t\xC3\xA9", "ALPHA2", "1st"}) {
    B().MakeFile(At(std::string("Dir\\") + name), "", kPlain);
  }
  B().MakeFolder(At("Dir\\mid"));
  EXPECT_EQ(List(P(), At("Dir\\*.*")).Names(),
            (std::vector<std::string>{".", "..", "1st", "alpha", "ALPHA2", "Beta", "mid", "zeta",
                                      "_under", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xACuro"}));
}

TEST_P(Contract, SearchHandlesAreTheirOwnAndCloseOnce) {
  B().MakeFile(At("a"), "", kPlain);
  FindEntry entry;
  const SearchHandle first = P().FindFirst(At("*"), &entry);
  // An exact path has one entry, already taken by the start, so the next step on this search must
  // report the end. That code, and not a bad handle, shows that closing the first search left this
  // one alone.
  const SearchHandle second = P().FindFirst(At("a"), &entry);
  ASSERT_NE(first, kNoSearch);
  ASSERT_NE(second, kNoSearch);
  EXPECT_NE(first, second);
  EXPECT_TRUE(P().FindEnd(first));
  EXPECT_FALSE(P().FindEnd(kNoSearch));
  EXPECT_EQ(P().LastError(), kErrorInvalidHandle);
  // The other search goes on.
  EXPECT_FALSE(P().FindNext(second, &entry));
  EXPECT_EQ(P().LastError(), kErrorNoMoreFiles);
  EXPECT_TRUE(P().FindEnd(second));
}

// A search lists what the folder held when it started: deleting entries
// while it runs does not cut it short.
TEST_P(Contract, DeletingDuringASearchKeepsTheListing) {
  B().MakeFolder(At("U"));
  for (const char* name : {"a", "b", "c"}) B().MakeFile(At(std::string("U\\") + name), "", kPlain);
  FindEntry entry;
  // The start already takes ".", so the loop begins at ".." and "." is missing from the names
  // seen.
  const SearchHandle search = P().FindFirst(At("U\\*.*"), &entry);
  ASSERT_NE(search, kNoSearch);
  std::set<std::string> seen;
  while (P().FindNext(search, &entry)) {
    seen.insert(entry.name);
    if (entry.name != "..") {
      EXPECT_TRUE(P().RemoveFile(At("U\\" + entry.name))) << entry.name;
    }
  }
  // The loop ends on a failure of whatever kind; the code confirms that it was the end of the
  // listing.
  EXPECT_EQ(P().LastError(), kErrorNoMoreFiles);
  EXPECT_TRUE(P().FindEnd(search));
  EXPECT_EQ(seen, (std::set<std::string>{"..", "a", "b", "c"}));
  EXPECT_EQ(List(P(), At("U\\*")).Names(), (std::vector<std::string>{".", ".."}));
}

// The prune judges each user entry by the reference folder's listing: for
// every user name, what that listing holds answers as a search of the
// reference's entry of that name does, by the file system's case rule, its
// short names, its names ending in "." or " " and whatever no UTF-8 spells.
TEST_P(Contract, AListingAnswersAsASearchOfEachName) {
  // The "\\?\" prefix switches off the usual path clean-up, which would drop the dot of "dot." and
  // the blank of "space " and so make them the same names as "dot" and "space".
  const std::string reference = "\\\\?\\" + At("R");
  const std::string user = "\\\\?\\" + At("U");
  B().MakeFolder(reference);
  B().MakeFolder(user);
  for (const char* name :
       {"Mail.lnk", "\xCE\xA9MEGA.LNK",
        "\xC3\x89"
        "COLE.lnk",
        "\xC5\x81\xC3\xB3\x64\xC5\xBA.url", "\xE3\x83\xA1\xE3\x83\xBC\xE3\x83\xAB.lnk",
        "Stra\xC3\x9F"
        "e.lnk",
        "dot.", "space ", "A long name for short.lnk"}) {
    B().MakeFile(reference + "\\" + name, name, kPlain);
  }
  B().MakeFolder(reference + "\\Folder.lnk");
  // An empty result leaves the short-name entry and its count out below.
  const std::string short_name =
      B().ShortName(reference + "\\A long name for short.lnk", "ALONGN~1.LNK");
  // Wine refuses a name with a lone surrogate; the model and Windows hold one.
  const bool lone_surrogate = B().MakeLoneSurrogateFile(reference, "bad.lnk");

  // The kind is what the reference holds under that user name. "dot." and "dot" both stand here
  // because the dot counts as part of the name, and so does the blank of "space ".
  const struct {
    std::string name;
    EntryKind kind;
  } cases[] = {
      {"mail.LNK", EntryKind::kFile},          // another case
      {"\xCF\x89mega.lnk", EntryKind::kFile},  // ωmega
      {"\xC3\xA9"
       "cole.LNK",
       EntryKind::kFile},                                      // école
      {"\xC5\x81\xC3\x93\x44\xC5\xB9.URL", EntryKind::kFile},  // ŁÓDŹ, outside code page 1252
      {"\xE3\x83\xA1\xE3\x83\xBC\xE3\x83\xAB.lnk", EntryKind::kFile},  // メール
      {"STRASSE.lnk", EntryKind::kMissing},                            // no folding to two letters
      {"dot.", EntryKind::kFile},
      {"dot", EntryKind::kMissing},
      {"space ", EntryKind::kFile},
      {"space", EntryKind::kMissing},
      {"Folder.lnk", EntryKind::kFolder},  // a folder is no counterpart
      {"\xEF\xBF\xBD"
       "bad.lnk",
       EntryKind::kMissing},  // U+FFFD, not the lone surrogate
      {"bad.lnk", EntryKind::kMissing},
      {"Extra.lnk", EntryKind::kMissing},
  };
  for (const auto& c : cases) B().MakeFile(user + "\\" + c.name, c.name, kPlain);
  if (!short_name.empty()) B().MakeFile(user + "\\" + short_name, "short", kPlain);

  ListedEntries listed;
  const Listing listing = List(P(), reference + "\\*.*");
  ASSERT_EQ(listing.end_error, kErrorNoMoreFiles);
  // The dot entries stand for the folders themselves and are left out. Sealing follows the last
  // Add and comes before the first Find; keep that order.
  for (const FindEntry& entry : listing.entries) {
    if (!IsDotEntry(entry.name)) listed.Add(entry);
  }
  listed.Seal();
  // Nine files and one folder, and one more where the lone surrogate could be made.
  EXPECT_EQ(listed.count(), 10u + (lone_surrogate ? 1 : 0));

  std::size_t judged = 0;
  for (const FindEntry& entry : List(P(), user + "\\*.*").entries) {
    if (IsDotEntry(entry.name)) continue;
    SCOPED_TRACE(entry.name);
    ASSERT_TRUE(entry.name_converts);
    // The two ways of asking are compared with each other, and the search also with the table, so
    // an error shared by both is found as well.
    const EntryKind searched = LookUpEntry(P(), reference + "\\" + entry.name);
    EXPECT_EQ(listed.Find(entry.name), searched);
    const auto expected = std::find_if(std::begin(cases), std::end(cases),
                                       [&](const auto& c) { return c.name == entry.name; });
    // The short name is not in the table; it must find the long-named file, hence a file as the
    // default.
    EXPECT_EQ(searched, expected == std::end(cases) ? EntryKind::kFile : expected->kind);
    ++judged;
  }
  // Shows that no user entry was lost on the way: 14 from the table, 15 with the short name.
  EXPECT_EQ(judged, std::size(cases) + (short_name.empty() ? 0 : 1));
  // Names that only the "\\?\" form reaches go by it.
  for (const std::string& folder : {reference, user}) {
    for (const char* name : {"dot.", "space "}) EXPECT_TRUE(P().RemoveFile(folder + "\\" + name));
  }
}

}  // namespace
}  // namespace pinwell::contract
