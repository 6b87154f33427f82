// MoveFileExW (with MOVEFILE_COPY_ALLOWED), RemoveDirectoryW, RegEnumValueW,
// the named lock (CreateMutexW) and GetLocalTime: what the prune's quarantine,
// its keep list and the one run at a time rely on.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "contract/Contract.h"

namespace pinwell::contract {
namespace {

using namespace pinwell::win;

// --- MoveFileExW ---------------------------------------------------------------

TEST_P(Contract, MoveKeepsNameContentsAttributesAndTime) {
  B().MakeFolder(At("to"));
  const DWord marks = kAttrReadOnly | kAttrHidden | kAttrArchive;
  B().MakeFile(At("Łódź.lnk"), "shortcut", marks);
  // The time is read before the move, since afterwards the old name reaches nothing that could be
  // asked.
  const std::uint64_t time = B().WriteTime(At("Łódź.lnk"));
  ASSERT_TRUE(P().MoveEntry(At("Łódź.lnk"), At("to\\Łódź.lnk"))) << P().LastError();
  EXPECT_EQ(B().Attributes(At("Łódź.lnk")), kInvalidFileAttributes);
  EXPECT_EQ(B().ReadFile(At("to\\Łódź.lnk")), "shortcut");
  EXPECT_EQ(B().WriteTime(At("to\\Łódź.lnk")), time);
  // The exact listing shows that the non-ASCII name comes back letter for letter and that the move
  // left no second entry beside it.
  EXPECT_EQ(List(P(), At("to\\*")).Names(), (std::vector<std::string>{".", "..", "Łódź.lnk"}));
  // The hidden mark is masked out of both sides, so this check holds on Wine too. The full
  // comparison has to stay below the skip.
  EXPECT_EQ(B().Attributes(At("to\\Łódź.lnk")) & ~kAttrHidden, marks & ~kAttrHidden);
  PINWELL_SKIP_ON_WINE("its rename drops the hidden mark (measured: 0x21 left of 0x23)");
  EXPECT_EQ(B().Attributes(At("to\\Łódź.lnk")), marks);
}

TEST_P(Contract, MoveRefusals) {
  B().MakeFolder(At("to"));
  B().MakeFile(At("f"), "mine", kPlain);
  B().MakeFile(At("to\\taken"), "theirs", kPlain);
  struct Case {
    const char* name;
    std::string source, destination;
    DWord error;
  };
  // Three rows use the same source "f", so each refused move must leave it in place for the next
  // row. "TAKEN" meets "taken" because names compare without regard to case.
  const Case cases[] = {
      {"destination taken", At("f"), At("to\\taken"), kErrorAlreadyExists},
      {"destination taken in another case", At("f"), At("to\\TAKEN"), kErrorAlreadyExists},
      {"source missing", At("missing"), At("to\\missing"), kErrorFileNotFound},
      {"destination folder missing", At("f"), At("nowhere\\f"), kErrorPathNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(P().MoveEntry(c.source, c.destination)) << c.name;
    EXPECT_EQ(P().LastError(), c.error) << c.name;
  }
  // The two files hold different texts, so a move that replaced the destination in spite of its
  // error code would show here.
  EXPECT_EQ(B().ReadFile(At("f")), "mine");
  EXPECT_EQ(B().ReadFile(At("to\\taken")), "theirs");
}

TEST_P(Contract, MoveOfAFileHeldWithoutDeleteSharingIsRefused) {
  B().MakeFolder(At("to"));
  B().MakeFile(At("held"), "in use", kPlain);
  // Renaming a file needs delete access, which Windows grants only while the other open handles
  // share deletion. Both flags are true here and the move is still refused with a sharing
  // violation.
  B().HoldOpen(At("held"), true, true);
  EXPECT_FALSE(P().MoveEntry(At("held"), At("to\\held")));
  EXPECT_EQ(P().LastError(), kErrorSharingViolation);
  // The hold ends before the contents are read back, so that check does not depend on what the
  // holder shares.
  B().Release(At("held"));
  EXPECT_EQ(B().ReadFile(At("held")), "in use");
  EXPECT_EQ(B().Attributes(At("to\\held")), kInvalidFileAttributes);
}

// --- RemoveDirectoryW ------------------------------------------------------------

TEST_P(Contract, RemoveFolderRules) {
  B().MakeFolder(At("empty"));
  B().MakeFolder(At("full"));
  B().MakeFolder(At("full\\inner"));
  B().MakeFile(At("file"), "", kPlain);
  struct Case {
    const char* name;
    std::string path;
    DWord error;  // 0: removed
  };
  // The order matters: the first row removes "empty" through another spelling of its name, and the
  // second asks for the same folder again and must find it gone.
  const Case cases[] = {
      {"empty folder, other case", At("EMPTY"), 0},
      {"gone", At("empty"), kErrorFileNotFound},
      {"folder not empty", At("full"), kErrorDirNotEmpty},
      {"parent missing", At("none\\x"), kErrorPathNotFound},
      {"a file", At("file"), kErrorDirectory},
  };
  for (const Case& c : cases) {
    // One comparison covers success and failure: a removal counts as 0, and the last error is read
    // only when the call failed, so no stale code gets in.
    EXPECT_EQ(P().RemoveFolder(c.path) ? 0 : P().LastError(), c.error) << c.name;
  }
  EXPECT_EQ(B().Attributes(At("full\\inner")), kAttrDirectory);
  EXPECT_EQ(B().Attributes(At("file")), kPlain);
}

// --- RegEnumValueW ---------------------------------------------------------------

TEST_P(Contract, EnumValueGivesEveryValueWithItsTypeAndData) {
  const std::string key_path = B().ScratchKey() + "\\Keep";
  // A map keyed by name makes the comparison independent of the order of enumeration. The strings
  // carry their terminating null as part of the data, the number is 7 in little-endian bytes, and
  // "Empty" has no data at all.
  const std::map<std::string, std::pair<DWord, std::vector<std::uint8_t>>> stored = {
      {"One", {kRegSz, Utf16Bytes(std::string("*.url") + '\0')}},
      {"Łódź", {kRegExpandSz, Utf16Bytes(std::string("Ł?dź*") + '\0')}},
      {"Number", {kRegDword, {7, 0, 0, 0}}},
      {"Empty", {kRegSz, {}}},
  };
  for (const auto& [name, value] : stored) {
    B().SetValue(kHkeyCurrentUser, key_path, name, value.first, value.second);
  }
  RegKey key = kNoKey;
  ASSERT_EQ(P().RegOpen(kHkeyCurrentUser, key_path, kKeyRead, &key), 0);
  std::map<std::string, std::pair<DWord, std::vector<std::uint8_t>>> found;
  DWord index = 0;
  // The bound of 10 ends the loop even if the end is never reported; the index would then be 10
  // instead of 4, and the count check below would fail.
  for (; index < 10; ++index) {
    std::string name;
    DWord type = 0;
    DWord size = 0;
    // With no data buffer the call succeeds and gives just the size. Registry calls return their
    // code directly, so the last error plays no part here.
    const RegResult sized = P().RegEnumerateValue(key, index, &name, &type, nullptr, &size);
    if (sized == static_cast<RegResult>(kErrorNoMoreItems)) break;
    ASSERT_EQ(sized, 0) << index;
    // Eight spare bytes prove that the call reports the length of the data and not that of the
    // buffer: for "Number" room goes in as 12 and must come back as 4. They also keep the buffer
    // non-empty for a value without data.
    std::vector<std::uint8_t> data(size + 8, 0xAB);
    DWord room = static_cast<DWord>(data.size());
    ASSERT_EQ(P().RegEnumerateValue(key, index, &name, &type, data.data(), &room), 0) << name;
    EXPECT_EQ(room, size) << name;
    data.resize(room);
    found[name] = {type, data};
    // A value of size 0 has no smaller buffer, and size - 1 would wrap around as an unsigned
    // number.
    if (size > 0) {
      // Too small a buffer: 234, with the size needed.
      std::vector<std::uint8_t> small(size - 1);
      DWord small_room = size - 1;
      EXPECT_EQ(P().RegEnumerateValue(key, index, &name, &type, small.data(), &small_room),
                static_cast<RegResult>(kErrorMoreData))
          << name;
      EXPECT_EQ(small_room, size) << name;
    }
  }
  EXPECT_EQ(index, stored.size());
  EXPECT_EQ(found, stored);
  std::string name = "untouched";
  // Index 9 lies well past the four values and gets the same answer as index 4, here with null
  // pointers for type, data and size.
  EXPECT_EQ(P().RegEnumerateValue(key, index + 5, &name, nullptr, nullptr, nullptr),
            static_cast<RegResult>(kErrorNoMoreItems));
  EXPECT_EQ(P().RegClose(key), 0);
}

// --- CreateMutexW and WaitForSingleObject ------------------------------------------

TEST_P(Contract, ALockHeldElsewhereIsWaitedForThenRefused) {
  // The hash turns the scratch path into digits, as its backslashes may not stand in a lock's
  // name, and ties the name to this scratch folder.
  const std::string name =
      "Local\\pinwell-contract-" + std::to_string(std::hash<std::string>{}(At("lock")));
  const LockHandle free = P().TakeLock(name, 0);
  ASSERT_NE(free, kNoLock) << P().LastError();
  EXPECT_TRUE(P().ReleaseLock(free)) << P().LastError();
  // A second release of the same handle must fail, since the first one gave it up.
  EXPECT_FALSE(P().ReleaseLock(free));
  EXPECT_EQ(P().LastError(), kErrorInvalidHandle);

  // A Windows mutex can be taken again by the thread that owns it, so a refusal needs a holder
  // elsewhere.
  B().HoldLock(name);
  for (const DWord wait_ms : {0u, 20u}) {
    EXPECT_EQ(P().TakeLock(name, wait_ms), kNoLock) << wait_ms;
    EXPECT_EQ(P().LastError(), kWaitTimeout) << wait_ms;
  }
  B().ReleaseHeldLock();
  const LockHandle taken = P().TakeLock(name, 0);
  ASSERT_NE(taken, kNoLock) << P().LastError();
  EXPECT_TRUE(P().ReleaseLock(taken));
}

// A lock's name holds no backslash past its namespace (3); a name that does
// not is taken.
TEST_P(Contract, ALocksNameHoldsNoBackslashPastItsNamespace) {
  const std::string own =
      "Local\\pinwell-contract-" + std::to_string(std::hash<std::string>{}(At("named")));
  EXPECT_EQ(P().TakeLock(own + "\\..\\..", 0), kNoLock);
  EXPECT_EQ(P().LastError(), kErrorPathNotFound);
  // "%5C" is three ordinary characters and no backslash, so the first name is taken. The second is
  // filled up with "n" to exactly 200 characters.
  for (const std::string& name : {own + "%5C..%5C..", own + std::string(200 - own.size(), 'n')}) {
    const LockHandle taken = P().TakeLock(name, 0);
    EXPECT_NE(taken, kNoLock) << name << " " << P().LastError();
    if (taken != kNoLock) {
      EXPECT_TRUE(P().ReleaseLock(taken));
    }
  }
}

// A lock's name has MAX_PATH characters at most, as CreateMutexW documents
// (206 past them); the run's names stay well within them.
TEST_P(Contract, ALocksNameHasMaxPathCharactersAtMost) {
  PINWELL_SKIP_ON_WINE("Wine 8 takes a mutex name of any length");
  const std::string own =
      "Local\\pinwell-contract-" + std::to_string(std::hash<std::string>{}(At("long")));
  // The padding brings the whole name, namespace included, to 300 characters, past the 260 of
  // MAX_PATH.
  EXPECT_EQ(P().TakeLock(own + std::string(300 - own.size(), 'n'), 0), kNoLock);
  EXPECT_EQ(P().LastError(), kErrorFilenameExcedRange);
}

// --- GetLocalTime ----------------------------------------------------------------

TEST_P(Contract, LocalTimeIsADateAndATime) {
  const Platform::DateTime now = P().LocalTimeNow();
  // The clock cannot be compared with a fixed value, so each field is held to its range. Year,
  // month and day cannot be 0, so an answer left at zeros fails.
  EXPECT_GE(now.year, 2001);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12) << now.month;
  EXPECT_TRUE(now.day >= 1 && now.day <= 31) << now.day;
  EXPECT_TRUE(now.hour >= 0 && now.hour <= 23) << now.hour;
  EXPECT_TRUE(now.minute >= 0 && now.minute <= 59) << now.minute;
  EXPECT_TRUE(now.second >= 0 && now.second <= 59) << now.second;
}

}  // namespace
}  // namespace pinwell::contract
