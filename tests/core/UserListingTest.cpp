// The user folder listed once: its entries whole and in order, found by name
// and by short name as the file system finds them, the code that ended the
// listing; and the rule that tells an unchanged user copy from the two
// listings alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WindowsModel.h"
#include "sync/UserListing.h"

namespace pinwell {
namespace {

using model::Op;
using model::WindowsModel;
using namespace pinwell::win;

constexpr char kFolder[] = "C:\\U";
// The `\\?\` form of the same folder: entries are added under the plain path, while the listing is
// asked for by this one.
const std::string kPath = std::string("\\\\?\\") + kFolder;

std::vector<std::string> NamesOf(const UserListing& listing) {
  std::vector<std::string> names;
  for (const FindEntry& entry : listing.entries()) names.push_back(entry.name);
  return names;
}

// Files go in out of order and come back sorted without regard to case: b.lnk precedes "Long User
// Name.lnk", though a plain byte comparison would put the capital L first. The name with the
// surrogate sorts by what is stored, hence last, although its shown form starts with "<".
TEST(UserListing, HoldsEveryEntryWholeInListingOrder) {
  WindowsModel m;
  m.AddFile("C:\\U\\b.lnk", "bb", kAttrHidden);
  m.AddFile("C:\\U\\A.lnk", "a");
  m.AddFolder("C:\\U\\User Pinned");
  m.AddFile("C:\\U\\Long User Name.lnk", "the user's");
  m.SetShortName("C:\\U\\Long User Name.lnk", "LONGUS~1.LNK");
  // ED A0 80 is U+D800 in three-byte form. The literal needs no split after `\x80` because "o" is
  // no hex digit; a name going on with a to f or a digit would be swallowed by the escape.
  m.AddFile("C:\\U\\\xED\xA0\x80odd.lnk", "lone surrogate");
  FindEntry record;
  const UserListing listing = UserListing::Of(m, kPath, &record);

  EXPECT_TRUE(listing.complete());
  EXPECT_EQ(listing.end(), kErrorNoMoreFiles);
  // One that does not convert lists as what can be shown of it.
  EXPECT_EQ(NamesOf(listing), (std::vector<std::string>{"A.lnk", "b.lnk", "Long User Name.lnk",
                                                        "User Pinned", "<U+D800>odd.lnk"}));
  // Counted before the lookups below: one search served the whole listing, and its handle was
  // closed by the time Of returned.
  EXPECT_EQ(m.Calls(Op::FindFirst), 1);
  EXPECT_EQ(m.OpenSearches(), 0);
  const FindEntry* b = listing.Named("B.LNK");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->name, "b.lnk");
  // The two bytes of "bb".
  EXPECT_EQ(b->size, 2u);
  EXPECT_EQ(b->last_write, m.WriteTime("C:\\U\\b.lnk"));
  EXPECT_EQ(b->attributes, kAttrHidden);
  ASSERT_NE(listing.Named("user pinned"), nullptr);
  EXPECT_NE(listing.Named("user pinned")->attributes & kAttrDirectory, 0u);

  // A short name is no long name; a long name is no alias of itself.
  EXPECT_EQ(listing.Named("LONGUS~1.LNK"), nullptr);
  ASSERT_NE(listing.Aliased("longus~1.lnk"), nullptr);
  EXPECT_EQ(listing.Aliased("longus~1.lnk")->name, "Long User Name.lnk");
  EXPECT_EQ(listing.Aliased("Long User Name.lnk"), nullptr);
  EXPECT_EQ(listing.Aliased("A.lnk"), nullptr);
  // A name that does not convert is found by no name, not even as shown.
  EXPECT_EQ(listing.entries().size(), 5u);
  // Looking up the shown form must fail, or a caller could take "<U+D800>odd.lnk" for a name that
  // reaches a file.
  for (const FindEntry& entry : listing.entries()) {
    if (!entry.name_converts) {
      EXPECT_EQ(listing.Named(entry.name), nullptr);
    }
  }
  EXPECT_EQ(listing.Named("missing.lnk"), nullptr);
}

// Each row makes the listing stop in its own way and checks the code kept, the completeness drawn
// from it and the entries gathered until then. File-not-found from the first call means an empty
// folder, so it is turned into no-more-files; other codes come through as they are.
TEST(UserListing, TellsHowTheListingEnded) {
  const struct {
    const char* name;
    bool make_folder;
    bool fail_first;  // the FindFirst fails with code; else the second FindNext
    // Zero injects no failure: the missing folder produces its own error.
    DWord code;
    DWord end;
    std::size_t listed;
  } cases[] = {
      {"folder missing", false, false, 0, kErrorPathNotFound, 0},
      {"no first entry", true, true, kErrorFileNotFound, kErrorNoMoreFiles, 0},
      {"no more files at once", true, true, kErrorNoMoreFiles, kErrorNoMoreFiles, 0},
      {"refused", true, true, kErrorAccessDenied, kErrorAccessDenied, 0},
      {"cut short after the first entry", true, false, kErrorNetNameDeleted, kErrorNetNameDeleted,
       1},
      {"cut short with 18", true, false, kErrorNoMoreFiles, kErrorNoMoreFiles, 1},
  };
  for (const auto& c : cases) {
    WindowsModel m;
    if (c.make_folder) {
      m.AddFile("C:\\U\\a.lnk", "a");
      m.AddFile("C:\\U\\b.lnk", "b");
    }
    if (c.fail_first) {
      m.FailCall(Op::FindFirst, 1, c.code);
    } else if (c.code != 0) {
      // ".", "..", then a.lnk: the step after a.lnk fails.
      m.FailCall(Op::FindNext, 3, c.code);
    }
    FindEntry record;
    const UserListing listing = UserListing::Of(m, kPath, &record);
    EXPECT_EQ(listing.end(), c.end) << c.name;
    // Completeness rests on the end code alone. In the last row b.lnk is never listed, yet the
    // listing counts as complete, since a failure with code 18 looks the same as a normal end.
    EXPECT_EQ(listing.complete(), c.end == kErrorNoMoreFiles) << c.name;
    EXPECT_EQ(listing.entries().size(), c.listed) << c.name;
    // The search must be closed on the failing paths too.
    EXPECT_EQ(m.OpenSearches(), 0) << c.name;
  }
}

// In units of 100 ns, and deliberately off any even second: it lies 14567891 units past a multiple
// of 2 s. Rounding up in the FAT row therefore adds 20000000 - 14567891 = 5432109 units, about
// 0.54 s.
constexpr std::uint64_t kTime = 134422614134567891ull;
constexpr std::uint64_t kSecond = 10000000;
constexpr std::uint64_t kNtfs = 1;
constexpr std::uint64_t kFat = 2 * kSecond;

// The defaults equal the reference entry, so a case spells out just what differs. 0x20 is the
// archive mark.
FindEntry File(std::uint64_t size = 1000, std::uint64_t time = kTime, DWord attributes = 0x20) {
  FindEntry entry;
  entry.name = "Mail.lnk";
  entry.attributes = attributes;
  entry.size = size;
  entry.last_write = time;
  return entry;
}

// Times match when they differ by less than the unit, in either direction. With a unit of 1 they
// must be equal; with FAT's 20000000, 19000000 earlier still passes and exactly 20000000 later
// does not. Size must be equal whatever the unit, and of the marks tried here only the archive one
// may differ.
TEST(UnchangedRule, SizeTimeAndMarksDecide) {
  const FindEntry reference = File();
  FindEntry not_converting = File();
  not_converting.name_converts = false;
  const struct {
    const char* name;
    FindEntry user;
    std::uint64_t unit;
    bool unchanged;
  } cases[] = {
      {"the same", File(), kNtfs, true},
      {"only the archive mark apart", File(1000, kTime, 0), kNtfs, true},
      {"another size", File(999), kNtfs, false},
      {"an empty copy", File(0), kNtfs, false},
      {"100 ns later", File(1000, kTime + 1), kNtfs, false},
      {"100 ns earlier", File(1000, kTime - 1), kNtfs, false},
      {"read-only", File(1000, kTime, 0x21), kNtfs, false},
      {"hidden", File(1000, kTime, 0x22), kNtfs, false},
      {"system", File(1000, kTime, 0x24), kNtfs, false},
      {"a folder in its place", File(0, kTime, kAttrDirectory), kNtfs, false},
      {"a link in its place", File(1000, kTime, 0x20 | kAttrReparsePoint), kNtfs, false},
      {"a name that does not convert", not_converting, kNtfs, false},
      {"on FAT, rounded up to 2 s", File(1000, kTime + 2 * kSecond - kTime % (2 * kSecond)), kFat,
       true},
      {"on FAT, 1.9 s earlier", File(1000, kTime - 19000000), kFat, true},
      {"on FAT, 2 s later", File(1000, kTime + 2 * kSecond), kFat, false},
      {"on FAT, another size", File(1001, kTime), kFat, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsUnchanged(reference, c.user, c.unit), c.unchanged) << c.name;
  }
  // The reference's own entry decides as much as the user's.
  EXPECT_FALSE(IsUnchanged(File(0, kTime, kAttrDirectory), File(0, kTime, kAttrDirectory), kNtfs));
  // Here the user's entry is ordinary and the reference's name is the one that does not convert;
  // either side is enough to rule out a match.
  EXPECT_FALSE(IsUnchanged(not_converting, File(), kNtfs));
}

TEST(UnchangedRule, FatVolumesKeepTwoSeconds) {
  for (const char* name : {"FAT", "FAT12", "FAT16", "FAT32", "fat32"}) {
    EXPECT_EQ(WriteTimeUnit(name), kFat) << name;
  }
  // 100000 units are 10 ms. The name contains "FAT" but must not get the two-second unit.
  EXPECT_EQ(WriteTimeUnit("exFAT"), 100000u);
  // Names that are not recognised fall back to the strictest unit, which asks for equal times.
  // FAT33 shows that beginning with "FAT" is not enough.
  for (const char* name : {"NTFS", "ReFS", "", "FAT33", "UDF"}) {
    EXPECT_EQ(WriteTimeUnit(name), kNtfs) << name;
  }
}

}  // namespace
}  // namespace pinwell
