// Names folded for comparison, and a listing held as folded names: ASCII and
// other units fold alike wherever they stand in a name, text that is not
// UTF-8 folds by its bytes, and a listing of more names than one block holds
// answers for each of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sync/FileRules.h"
#include "sync/Unicode.h"

namespace pinwell {
namespace {

TEST(FoldedNameTest, FoldsEveryUnitByTheCaseRule) {
  const struct {
    const char* name;
    std::u16string folded;
  } cases[] = {
      {"Mail.lnk", u"MAIL.LNK"},
      {"{|}~`@[_^] 09.lnk", u"{|}~`@[_^] 09.LNK"},            // ASCII beside the letters stays
      {"r\xC3\xA9sum\xC3\xA9.lnk", u"R\u00C9SUM\u00C9.LNK"},  // leaves ASCII midway
      {"\xE3\x83\xA1\xE3\x83\xBC\xE3\x83\xAB.lnk", u"\u30E1\u30FC\u30EB.LNK"},
      {"stra\xC3\x9F"
       "e",
       u"STRA\u00DFE"},           // no simple upper case: itself
      {"abc\xFF", u"ABC\u0178"},  // not UTF-8: its bytes as units, folded too
      {"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FoldedName(c.name), c.folded);
  }
}

std::string NameOf(int i) {
  char name[64];
  std::snprintf(name, sizeof name, "Shortcut number %05d of the reference.lnk", i);
  return name;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

TEST(ListedEntriesTest, AnswersForEveryNameOfALargeListing) {
  // Some 40 bytes a name: the names fill several blocks.
  constexpr int kNames = 5000;
  ListedEntries listed;
  for (int i = 0; i < kNames; ++i) {
    FindEntry entry;
    entry.name = NameOf(i);
    entry.attributes = i % 3 == 0 ? win::kAttrDirectory : 0x20u;
    listed.Add(entry);
  }
  const std::string long_name(70000, 'x');
  FindEntry long_entry;
  long_entry.name = long_name;
  listed.Add(long_entry);
  listed.Seal();

  EXPECT_EQ(listed.count(), kNames + 1u);
  for (int i = 0; i < kNames; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(listed.Find(Lower(NameOf(i))), i % 3 == 0 ? EntryKind::kFolder : EntryKind::kFile);
  }
  EXPECT_EQ(listed.Find(NameOf(kNames)), EntryKind::kMissing);
  EXPECT_EQ(listed.Find(std::string(70000, 'X')), EntryKind::kFile);
  EXPECT_EQ(listed.Find(std::string(69999, 'x')), EntryKind::kMissing);
  EXPECT_EQ(listed.Find(""), EntryKind::kMissing);
}

}  // namespace
}  // namespace pinwell
