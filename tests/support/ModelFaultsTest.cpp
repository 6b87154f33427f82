// The model's faults and accounting: faults aimed at a call's number or at
// the path it touches, calls counted, searches and keys handed out and closed,
// flushes counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WindowsModel.h"

namespace pinwell::model {
namespace {

using namespace pinwell::win;

// --- Faults aimed at a call's number -------------------------------------------

TEST(ModelFaults, FaultsFailTheNthCallAndDoNothingElse) {
  WindowsModel m;
  m.AddFile("C:\\R\\f", "new");
  m.AddFile("C:\\U\\f", "old");
  // Both faults are set before the first copy, so their numbers name the second and third of the
  // four copies below: the first and fourth go through, and the two between fail, each with its
  // own code.
  m.FailCall(Op::CopyOver, 2, kErrorAccessDenied);
  m.FailCall(Op::CopyOver, 3, kErrorSharingViolation);
  EXPECT_TRUE(m.CopyOver("C:\\R\\f", "C:\\U\\f", false));
  // The first copy has left "new" in the target. Putting "old" back is what lets the content check
  // below prove that neither failed copy wrote anything.
  m.AddFile("C:\\U\\f", "old");
  EXPECT_FALSE(m.CopyOver("C:\\R\\f", "C:\\U\\f", false));
  EXPECT_EQ(m.LastError(), kErrorAccessDenied);
  EXPECT_FALSE(m.CopyOver("C:\\R\\f", "C:\\U\\f", false));
  EXPECT_EQ(m.LastError(), kErrorSharingViolation);
  EXPECT_EQ(m.Content("C:\\U\\f"), "old");
  EXPECT_TRUE(m.CopyOver("C:\\R\\f", "C:\\U\\f", false));
  // A call that a fault stops is counted like one that succeeds: 1 + 2 + 1 = 4.
  EXPECT_EQ(m.Calls(Op::CopyOver), 4);

  // A fault counts from the moment it is set, and each kind of call apart.
  m.FailCall(Op::RemoveFile, 1, 1234);
  // This call passes without using up the RemoveFile fault. It also makes C:\U the current folder,
  // which the failed ChangeDirectory further down must leave in place.
  EXPECT_TRUE(m.ChangeDirectory("C:\\U"));
  EXPECT_FALSE(m.RemoveFile("C:\\U\\f"));
  EXPECT_EQ(m.LastError(), 1234u);
  EXPECT_TRUE(m.Exists("C:\\U\\f"));
  EXPECT_TRUE(m.RemoveFile("C:\\U\\f"));

  // The path would have been refused otherwise: the fault's code still wins.
  m.FailCall(Op::MakeDirectory, 1, kErrorAccessDenied);
  // C:\R exists, so the call by itself would answer kErrorAlreadyExists. Getting the fault's code
  // shows that faults are looked up before the path is.
  EXPECT_FALSE(m.MakeDirectory("C:\\R"));
  EXPECT_EQ(m.LastError(), kErrorAccessDenied);
  m.FailCall(Op::ChangeDirectory, 1, kErrorPathNotFound);
  EXPECT_FALSE(m.ChangeDirectory("C:\\R"));
  EXPECT_EQ(m.CurrentDirectory(), "C:\\U");
  m.FailCall(Op::GetAttributes, 1, kErrorAccessDenied);
  EXPECT_EQ(m.GetAttributes("C:\\R"), kInvalidFileAttributes);
  m.FailCall(Op::SetAttributes, 1, kErrorAccessDenied);
  EXPECT_FALSE(m.SetAttributes("C:\\R\\f", kAttrHidden));
  // The file still has just the archive bit it was created with, so the refused SetAttributes
  // stored nothing.
  EXPECT_EQ(m.AttributesOf("C:\\R\\f"), kAttrArchive);
  EXPECT_EQ(m.UnusedFaults(), 0);
}

TEST(ModelFaults, SearchFaultsLeaveTheSearchAsItWas) {
  WindowsModel m;
  m.AddFile("C:\\D\\a", "");
  FindEntry entry;
  m.FailCall(Op::FindFirst, 1, kErrorAccessDenied);
  // A failed FindFirst hands out no handle, so there is nothing to close and the count of open
  // searches stays at 0.
  EXPECT_EQ(m.FindFirst("C:\\D\\*", &entry), kNoSearch);
  EXPECT_EQ(m.LastError(), kErrorAccessDenied);
  EXPECT_EQ(m.OpenSearches(), 0);
  const SearchHandle search = m.FindFirst("C:\\D\\*", &entry);
  ASSERT_NE(search, kNoSearch);
  m.FailCall(Op::FindNext, 1, kErrorInvalidData);
  EXPECT_FALSE(m.FindNext(search, &entry));
  EXPECT_EQ(m.LastError(), kErrorInvalidData);
  // The entry still holds what FindFirst wrote. The failed step neither fills the entry nor moves
  // the search on, which is why the next step gives ".." and not "a".
  EXPECT_EQ(entry.name, ".");
  ASSERT_TRUE(m.FindNext(search, &entry));
  EXPECT_EQ(entry.name, "..");
  m.FailCall(Op::FindEnd, 1, kErrorInvalidData);
  // A close that fails leaves the search open and its handle usable, so the caller has to close it
  // again to bring the count down.
  EXPECT_FALSE(m.FindEnd(search));
  EXPECT_EQ(m.OpenSearches(), 1);
  EXPECT_TRUE(m.FindEnd(search));
  // Each of the three search operations was called once with a fault and once without, and both
  // kinds count.
  EXPECT_EQ(m.Calls(Op::FindFirst), 2);
  EXPECT_EQ(m.Calls(Op::FindNext), 2);
  EXPECT_EQ(m.Calls(Op::FindEnd), 2);
}

TEST(ModelFaults, RegistryFaultsReturnTheirErrorAndDoNothingElse) {
  WindowsModel m;
  m.SetString(kHkeyCurrentUser, "K", "v", "x");
  // 42 and 7 are marks put in beforehand: finding them unchanged after the failed create shows
  // that it wrote neither of its outputs.
  RegKey key = 42;
  DWord disposition = 7;
  m.FailCall(Op::RegCreate, 1, kErrorAccessDenied);
  EXPECT_EQ(m.RegCreate(kHkeyCurrentUser, "New", kKeyAllAccess, &key, &disposition),
            static_cast<RegResult>(kErrorAccessDenied));
  EXPECT_EQ(key, 42u);
  EXPECT_EQ(disposition, 7u);
  EXPECT_FALSE(m.KeyExists(kHkeyCurrentUser, "New"));
  EXPECT_EQ(m.LastError(), kErrorSuccess);  // registry calls return their status

  m.FailCall(Op::RegOpen, 1, kErrorAccessDenied);
  EXPECT_EQ(m.RegOpen(kHkeyCurrentUser, "K", kKeyRead, &key),
            static_cast<RegResult>(kErrorAccessDenied));
  // "K" is there already from SetString, so this create opens it. It also replaces the 42 in key
  // with a real handle for the calls that follow.
  ASSERT_EQ(m.RegCreate(kHkeyCurrentUser, "K", kKeyAllAccess, &key, nullptr), 0);

  // The fault takes the second query, so a plain request for the size succeeds first and the
  // request for the data then fails.
  m.FailCall(Op::RegQuery, 2, kErrorInvalidData);
  DWord type = 0;
  std::uint8_t data[8] = {};
  DWord size = sizeof data;
  EXPECT_EQ(m.RegQuery(key, "v", &type, nullptr, &size), 0);
  // The size is both input and output, so it is set again before the failing query. Only then does
  // finding it still equal to the buffer's size show that the query left it alone.
  size = sizeof data;
  EXPECT_EQ(m.RegQuery(key, "v", &type, data, &size), static_cast<RegResult>(kErrorInvalidData));
  EXPECT_EQ(size, sizeof data);
  EXPECT_EQ(data[0], 0);

  m.FailCall(Op::RegFlush, 1, kErrorAccessDenied);
  EXPECT_EQ(m.RegFlush(key), static_cast<RegResult>(kErrorAccessDenied));
  // Flushes counts the flushes that went through, so a refused one leaves it at 0.
  EXPECT_EQ(m.Flushes(kHkeyCurrentUser, "K"), 0);

  m.FailCall(Op::RegClose, 1, kErrorInvalidHandle);
  // The handle outlives a failed close: one key is still counted as open, and closing the same
  // handle again succeeds.
  EXPECT_EQ(m.RegClose(key), static_cast<RegResult>(kErrorInvalidHandle));
  EXPECT_EQ(m.OpenKeys(), 1);
  EXPECT_EQ(m.RegClose(key), 0);
  EXPECT_EQ(m.OpenKeys(), 0);

  EXPECT_EQ(m.Calls(Op::RegCreate), 2);
  EXPECT_EQ(m.Calls(Op::RegOpen), 1);
  EXPECT_EQ(m.Calls(Op::RegQuery), 2);
  EXPECT_EQ(m.Calls(Op::RegClose), 2);
}

TEST(ModelFaults, ProcessFaultsGiveTheirError) {
  WindowsModel m;
  char buffer[16] = "untouched";
  m.SetEnv("windir", "C:\\WINDOWS");
  m.FailCall(Op::EnvironmentValue, 1, kErrorInvalidData);
  EXPECT_EQ(m.EnvironmentValue("windir", buffer, sizeof buffer), 0u);
  EXPECT_EQ(m.LastError(), kErrorInvalidData);
  // A failed look-up leaves the caller's buffer as it was, not emptied.
  EXPECT_STREQ(buffer, "untouched");
  // The result is the length without the terminator: "C:\WINDOWS" has 10 characters.
  EXPECT_EQ(m.EnvironmentValue("windir", buffer, sizeof buffer), 10u);
  m.FailCall(Op::CommandLine, 1, kErrorInvalidData);
  EXPECT_EQ(m.CommandLine(), "");
  EXPECT_EQ(m.LastError(), kErrorInvalidData);
  EXPECT_EQ(m.CommandLine(), "C:\\Pinwell32.exe");
  EXPECT_EQ(m.Calls(Op::EnvironmentValue), 2);
  EXPECT_EQ(m.Calls(Op::CommandLine), 2);
}

TEST(ModelFaults, LastErrorIsCountedCanBeFaultedAndSet) {
  WindowsModel m;
  EXPECT_FALSE(m.RemoveFile("C:\\none"));
  // The fault is aimed at reading the error itself. The second read gives 99 without storing it,
  // so the third read finds the code that RemoveFile left.
  m.FailCall(Op::LastError, 2, 99);
  EXPECT_EQ(m.LastError(), kErrorFileNotFound);
  EXPECT_EQ(m.LastError(), 99u);
  EXPECT_EQ(m.LastError(), kErrorFileNotFound);
  EXPECT_EQ(m.Calls(Op::LastError), 3);
  // Calls are numbered from 1, so a fault for call 0 could not be met and is refused when it is
  // set.
  EXPECT_THROW(m.FailCall(Op::LastError, 0, 1), std::invalid_argument);
  // The setter is no call; a failing call then replaces what it set.
  m.SetLastErrorForTest(0xDEADBEEF);
  EXPECT_EQ(m.LastError(), 0xDEADBEEFu);
  EXPECT_EQ(m.Calls(Op::LastError), 4);
  // The folder C:\none is missing, not just the last name, so the code is path-not-found.
  // RemoveFile on C:\none above, whose parent is the drive root, gave file-not-found.
  EXPECT_EQ(m.GetAttributes("C:\\none\\x"), kInvalidFileAttributes);
  EXPECT_EQ(m.LastError(), kErrorPathNotFound);
}

// --- Faults aimed at a path ------------------------------------------------------

TEST(ModelFaults, APathFaultTakesTheFirstCallOnThatPathOnly) {
  WindowsModel m;
  m.AddFile("C:\\U\\a", "");
  m.AddFile("C:\\U\\b", "");
  m.FailCall(Op::RemoveFile, "C:\\U\\b", kErrorAccessDenied);
  // A fault counts as unused until a call meets it. Checking for 0 at the end of a test therefore
  // shows that the faults it set really struck.
  EXPECT_EQ(m.UnusedFaults(), 1);
  EXPECT_TRUE(m.RemoveFile("C:\\U\\a"));
  EXPECT_EQ(m.UnusedFaults(), 1);
  EXPECT_FALSE(m.RemoveFile("C:\\U\\b"));
  EXPECT_EQ(m.LastError(), kErrorAccessDenied);
  EXPECT_TRUE(m.Exists("C:\\U\\b"));
  EXPECT_EQ(m.UnusedFaults(), 0);
  EXPECT_TRUE(m.RemoveFile("C:\\U\\b"));  // once only
  // Only the operation named: a GetAttributes on the path is no RemoveFile.
  m.FailCall(Op::RemoveFile, "C:\\U\\a", 5);
  // The file was removed above, so this call fails by itself. The code tells the two cases apart:
  // file-not-found is the call's own answer, where the waiting fault would have given 5.
  EXPECT_EQ(m.GetAttributes("C:\\U\\a"), kInvalidFileAttributes);
  EXPECT_EQ(m.LastError(), kErrorFileNotFound);
  EXPECT_EQ(m.UnusedFaults(), 1);
  // Three removals were tried: "a", the refused one on "b", and "b" again. Setting a fault does
  // not count as a call.
  EXPECT_EQ(m.Calls(Op::RemoveFile), 3);
}

TEST(ModelFaults, AnEveryCallFaultTakesEachCallOnThePath) {
  WindowsModel m;
  m.AddFile("C:\\R\\f", "new");
  m.AddFolder("C:\\U");
  // The aim is the copy's destination, which does not exist yet: a fault is matched by path, so it
  // can be set for a file still to be made.
  m.FailCall(Op::CopyOver, "C:\\U\\f", kErrorSharingViolation, Repeat::EveryCall);
  EXPECT_EQ(m.UnusedFaults(), 1);
  for (int attempt = 1; attempt <= 3; ++attempt) {
    EXPECT_FALSE(m.CopyOver("C:\\R\\f", "C:\\U\\f", false)) << attempt;
    EXPECT_EQ(m.LastError(), kErrorSharingViolation) << attempt;
  }
  // One hit is enough for a repeating fault to count as used, although it stays in force for later
  // calls on the path.
  EXPECT_EQ(m.UnusedFaults(), 0);
  EXPECT_FALSE(m.Exists("C:\\U\\f"));
  // The repeating fault is still set here, yet a copy to another name in the same folder goes
  // through.
  EXPECT_TRUE(m.CopyOver("C:\\R\\f", "C:\\U\\g", false));
}

// The nth call on a path: calls elsewhere do not count, calls on it do,
// whichever fault takes them.
TEST(ModelFaults, ANumberedPathFaultTakesTheNthCallOnThatPath) {
  WindowsModel m;
  m.AddFile("C:\\U\\a", "");
  m.AddFile("C:\\U\\b", "");
  // With a number, the arguments are path, number, code; without one, path and code, for the first
  // call. On "b", call 1 therefore gives 6, call 2 passes, call 3 gives 21 and call 4 passes. The
  // two calls on "a" move neither count.
  m.FailCall(Op::GetAttributes, "C:\\U\\b", 3, 21);
  m.FailCall(Op::GetAttributes, "C:\\U\\b", 6);
  EXPECT_EQ(m.GetAttributes("C:\\U\\a"), kAttrArchive);
  EXPECT_EQ(m.GetAttributes("C:\\U\\b"), kInvalidFileAttributes);  // the second fault's
  EXPECT_EQ(m.LastError(), 6u);
  EXPECT_EQ(m.GetAttributes("c:\\u\\B"), kAttrArchive);
  // The fault with code 21 is the one still waiting; two calls on "b" have been counted towards
  // its three.
  EXPECT_EQ(m.UnusedFaults(), 1);
  EXPECT_EQ(m.GetAttributes("C:\\U\\a"), kAttrArchive);
  EXPECT_EQ(m.GetAttributes("C:\\U\\b"), kInvalidFileAttributes);
  EXPECT_EQ(m.LastError(), 21u);
  EXPECT_EQ(m.GetAttributes("C:\\U\\b"), kAttrArchive);  // once only
  EXPECT_EQ(m.UnusedFaults(), 0);
  EXPECT_THROW(m.FailCall(Op::GetAttributes, "C:\\U\\b", 0, 5), std::invalid_argument);
}

// A fault's path and a call's path meet when the file system would take them
// for one path.
TEST(ModelFaults, PathsMeetAsTheFileSystemComparesThem) {
  // The path the fault is set for, the path the call is given, and whether the two should meet.
  struct Case {
    const char* aim;
    const char* call;
    bool hit;
  };
  // clang-format off
  const Case cases[] = {
      {"C:\\U\\f", "C:\\U\\f", true},
      {"c:\\u\\F", "C:\\U\\f", true},              // without regard to case
      {"C:\\U\\f", "C:/U/./x/../f", true},         // the call's path resolved
      {"C:/U//f.", "C:\\U\\f", true},              // the aim's path resolved
      {"f", "C:\\U\\f", true},                     // relative: against the current folder
      {"\\U\\f", "C:\\U\\f", true},                // root-relative: on the current drive
      {"C:\\U\\f", "f", true},
      {"C:\\U\\f", "C:\\U\\f2", false},
      {"C:\\U\\f", "C:\\Ux\\f", false},
      {"C:\\U\\f", "C:\\U", false},
      {"C:\\U\\f", "D:\\U\\f", false},
      {"C:\\U\\*.lnk", "C:\\U\\Mail.LNK", true},   // a mask takes the names it matches
      {"C:\\U\\*.lnk", "C:\\U\\notes.txt", false},
      {"C:\\U\\*.lnk", "C:\\U\\Sub\\a.lnk", false},
      {"C:\\*\\a.lnk", "C:\\U\\a.lnk", false},     // only in the last component
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string label = std::string(c.aim) + " on " + c.call;
    // Each case gets a fresh model, so a fault left waiting by a case that misses cannot strike in
    // the next one.
    WindowsModel m;
    m.AddDrive('D');
    m.AddFolder("C:\\U");
    // The cases that use a bare "f" depend on this: from C:\U it stands for C:\U\f.
    m.SetCurrentDirectoryForTest("C:\\U");
    m.FailCall(Op::GetAttributes, c.aim, 1234);
    const DWord attributes = m.GetAttributes(c.call);
    // No files are set up, so calls on them fail with or without a fault. The invalid attributes
    // alone prove nothing; it is the code 1234 that marks a hit.
    EXPECT_EQ(attributes == kInvalidFileAttributes && m.LastError() == 1234u, c.hit) << label;
    EXPECT_EQ(m.UnusedFaults(), c.hit ? 0 : 1) << label;
  }
}

// A search is aimed at by its pattern as written; a step also by the path of
// the entry it would give, and a failed step gives it at the next.
TEST(ModelFaults, SearchesAreAimedAtByPatternAndEntry) {
  WindowsModel m;
  for (const char* name : {"a", "b", "c"}) m.AddFile(std::string("C:\\R\\") + name, "");
  FindEntry entry;
  // For FindFirst the stars are compared as text and do not work as a mask. The patterns "*" and
  // "a" below therefore pass this fault by, and only "*.*" in the same folder meets it, in either
  // case of letters.
  m.FailCall(Op::FindFirst, "C:\\R\\*.*", kErrorAccessDenied);
  const SearchHandle other = m.FindFirst("C:\\R\\*", &entry);  // another pattern
  ASSERT_NE(other, kNoSearch);
  EXPECT_TRUE(m.FindEnd(other));
  const SearchHandle one = m.FindFirst("C:\\R\\a", &entry);  // a look-up of one name
  ASSERT_NE(one, kNoSearch);
  EXPECT_TRUE(m.FindEnd(one));
  EXPECT_EQ(m.FindFirst("c:\\r\\*.*", &entry), kNoSearch);
  EXPECT_EQ(m.LastError(), kErrorAccessDenied);

  // This aims at the step that would give "b", though the search itself is opened with a pattern
  // and "b" is not named in it.
  m.FailCall(Op::FindNext, "C:\\R\\b", 21);
  const SearchHandle search = m.FindFirst("C:\\R\\*.*", &entry);
  ASSERT_NE(search, kNoSearch);
  // FindFirst has already given the first entry, so the list starts with it and the loop adds only
  // what FindNext gives.
  std::vector<std::string> seen = {entry.name};
  std::vector<DWord> errors;
  while (true) {
    // The loop ends on kErrorNoMoreFiles alone and tries again after any other error. The steps
    // run "..", "a", error 21, "b", "c", end: because the failed step does not move the search on,
    // "b" is late but not lost.
    if (m.FindNext(search, &entry)) {
      seen.push_back(entry.name);
    } else if (m.LastError() == kErrorNoMoreFiles) {
      break;
    } else {
      errors.push_back(m.LastError());
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{".", "..", "a", "b", "c"}));
  EXPECT_EQ(errors, std::vector<DWord>{21});

  m.FailCall(Op::FindEnd, "C:\\R\\*.*", kErrorInvalidData);
  EXPECT_FALSE(m.FindEnd(search));
  EXPECT_EQ(m.OpenSearches(), 1);
  // The search is past its last entry and would answer kErrorNoMoreFiles. Getting
  // kErrorInvalidData shows that the pattern is enough to meet the fault even when there is no
  // entry left to give.
  m.FailCall(Op::FindNext, "C:\\R\\*.*", kErrorInvalidData);
  EXPECT_FALSE(m.FindNext(search, &entry));  // any step of that search
  EXPECT_EQ(m.LastError(), kErrorInvalidData);
  EXPECT_TRUE(m.FindEnd(search));
  EXPECT_EQ(m.UnusedFaults(), 0);
}

TEST(ModelFaults, ACopyIsAimedAtByEitherPath) {
  // The same copy is run twice, with the fault on its source and then on its destination, and must
  // fail alike.
  for (const char* aim : {"C:\\R\\f", "C:\\U\\f"}) {
    WindowsModel m;
    m.AddFile("C:\\R\\f", "new");
    m.AddFolder("C:\\U");
    m.FailCall(Op::CopyOver, aim, kErrorAccessDenied);
    EXPECT_TRUE(m.CopyOver("C:\\R\\g", "C:\\U\\g", false) == false &&
                m.LastError() == kErrorFileNotFound)
        << aim;  // neither path: the call's own answer
    EXPECT_FALSE(m.CopyOver("C:\\R\\f", "C:\\U\\f", false)) << aim;
    EXPECT_EQ(m.LastError(), kErrorAccessDenied) << aim;
    // The fault strikes before the destination is made, so no empty file is left behind.
    EXPECT_FALSE(m.Exists("C:\\U\\f")) << aim;
  }
}

TEST(ModelFaults, RegistryCallsAreAimedAtByKeyAndValue) {
  WindowsModel m;
  // Two values under one key let the queries below show that the value's name is part of the aim.
  m.SetString(kHkeyLocalMachine, "Software\\K", "Value", "x");
  m.SetString(kHkeyLocalMachine, "Software\\K", "Other", "y");
  const RegResult denied = static_cast<RegResult>(kErrorAccessDenied);
  RegKey software = kNoKey;
  ASSERT_EQ(m.RegOpen(kHkeyLocalMachine, "Software", kKeyRead, &software), 0);

  // A key opened below a handle is aimed at by its whole path.
  m.FailCall(Op::RegOpen, "HKEY_LOCAL_MACHINE\\SOFTWARE\\k", kErrorAccessDenied);
  RegKey key = kNoKey;
  EXPECT_EQ(m.RegOpen(kHkeyCurrentUser, "Software\\K", kKeyRead, &key),
            static_cast<RegResult>(kErrorFileNotFound));  // the other hive
  // The call names the key by handle and relative name, with a closing backslash and other letter
  // case than the aim. It still comes out as the same whole path and meets the fault.
  EXPECT_EQ(m.RegOpen(software, "K\\", kKeyRead, &key), denied);
  ASSERT_EQ(m.RegOpen(software, "K", kKeyRead, &key), 0);

  m.FailCall(Op::RegQuery, "HKEY_LOCAL_MACHINE\\Software\\K\\value", kErrorInvalidData);
  DWord size = 0;
  // With no data buffer this is a request for the size, so a size of 0 going in is no error. The
  // fault waits, since the value's name differs.
  EXPECT_EQ(m.RegQuery(key, "Other", nullptr, nullptr, &size), 0);
  EXPECT_EQ(m.RegQuery(key, "Value", nullptr, nullptr, &size),
            static_cast<RegResult>(kErrorInvalidData));

  m.FailCall(Op::RegFlush, "HKEY_LOCAL_MACHINE\\Software\\K", kErrorAccessDenied);
  // An aim at a key does not reach the keys below it, nor the other way round: flushing Software
  // passes the fault on K, and closing K passes this one.
  m.FailCall(Op::RegClose, "HKEY_LOCAL_MACHINE\\Software", kErrorInvalidHandle);
  EXPECT_EQ(m.RegFlush(software), 0);
  EXPECT_EQ(m.RegFlush(key), denied);
  EXPECT_EQ(m.RegClose(key), 0);
  EXPECT_EQ(m.RegClose(software), static_cast<RegResult>(kErrorInvalidHandle));
  EXPECT_EQ(m.RegClose(software), 0);
  EXPECT_EQ(m.UnusedFaults(), 0);
}

TEST(ModelFaults, EnvironmentValuesAreAimedAtByName) {
  WindowsModel m;
  m.SetEnv("windir", "C:\\WINDOWS");
  m.SetEnv("USERNAME", "alice");
  // Variable names are compared without regard to case: the name is set, aimed at and asked for in
  // three different spellings.
  m.FailCall(Op::EnvironmentValue, "WinDir", kErrorInvalidData);
  char buffer[16] = {};
  EXPECT_EQ(m.EnvironmentValue("USERNAME", buffer, sizeof buffer), 5u);
  EXPECT_EQ(m.EnvironmentValue("WINDIR", buffer, sizeof buffer), 0u);
  EXPECT_EQ(m.LastError(), kErrorInvalidData);
}

// Two faults that meet one call: the first set takes it. Faults set for its
// number are used up with it; one aimed at its path waits for the next.
TEST(ModelFaults, TheFirstFaultSetTakesACall) {
  WindowsModel m;
  m.AddFile("C:\\f", "");
  // Call 1 meets all four faults. It gives 5, and the other fault set for number 1 is spent with
  // it, so 8 is never seen. Calls 2 and 3 then give 6 and 7 from the path faults, and call 4
  // passes.
  m.FailCall(Op::GetAttributes, 1, 5);
  m.FailCall(Op::GetAttributes, "C:\\f", 6);
  m.FailCall(Op::GetAttributes, "C:\\f", 7);
  m.FailCall(Op::GetAttributes, 1, 8);
  EXPECT_EQ(m.UnusedFaults(), 4);
  for (DWord expected : {5u, 6u, 7u}) {
    EXPECT_EQ(m.GetAttributes("C:\\f"), kInvalidFileAttributes) << expected;
    EXPECT_EQ(m.LastError(), expected);
  }
  EXPECT_EQ(m.GetAttributes("C:\\f"), kAttrArchive);
  EXPECT_EQ(m.UnusedFaults(), 0);
}

TEST(ModelFaults, AimsThatCannotMeetACallAreRefused) {
  WindowsModel m;
  // Reading the command line or the last error touches no path, so an aim at one could not be met.
  EXPECT_THROW(m.FailCall(Op::CommandLine, "C:\\Pinwell32.exe", 5), std::invalid_argument);
  EXPECT_THROW(m.FailCall(Op::LastError, "C:\\f", 5), std::invalid_argument);
  EXPECT_THROW(m.FailCall(Op::RemoveFile, "", 5), std::invalid_argument);
  // A registry aim has to begin with the name of its hive: a path without one is refused, and so
  // is one with a backslash before it.
  EXPECT_THROW(m.FailCall(Op::RegQuery, "Software\\K\\Value", 5), std::invalid_argument);
  EXPECT_THROW(m.FailCall(Op::RegOpen, "\\HKEY_CURRENT_USER\\K", 5), std::invalid_argument);
  EXPECT_THROW(m.FailCall(Op::EnvironmentValue, "", 5), std::invalid_argument);
  // A refused aim is not kept, so none of the six attempts leaves a fault waiting.
  EXPECT_EQ(m.UnusedFaults(), 0);
}

// --- Accounting ------------------------------------------------------------------

TEST(ModelAccounting, SearchHandlesAreCountedAndClosedOnce) {
  WindowsModel m;
  m.AddFile("C:\\Dir\\a", "");
  FindEntry entry;
  const SearchHandle first = m.FindFirst("C:\\Dir\\*", &entry);
  const SearchHandle second = m.FindFirst("C:\\*", &entry);
  ASSERT_NE(first, kNoSearch);
  ASSERT_NE(second, kNoSearch);
  EXPECT_EQ(m.OpenSearches(), 2);
  EXPECT_TRUE(m.FindEnd(first));
  EXPECT_EQ(m.OpenSearches(), 1);
  // A handle is dead once closed. Closing it again or stepping it gives kErrorInvalidHandle and
  // does not disturb the other search, which is still counted below.
  EXPECT_FALSE(m.FindEnd(first));
  EXPECT_EQ(m.LastError(), kErrorInvalidHandle);
  EXPECT_FALSE(m.FindNext(first, &entry));
  EXPECT_EQ(m.LastError(), kErrorInvalidHandle);
  // A search that finds nothing hands out no handle, so the count stays at the one search still
  // open.
  EXPECT_EQ(m.FindFirst("C:\\Dir\\none", &entry), kNoSearch);
  EXPECT_EQ(m.OpenSearches(), 1);
  EXPECT_TRUE(m.FindEnd(second));
  EXPECT_EQ(m.OpenSearches(), 0);
}

TEST(ModelAccounting, KeysAreCountedUntilClosed) {
  WindowsModel m;
  RegKey software = kNoKey;
  ASSERT_EQ(m.RegCreate(kHkeyCurrentUser, "Software", kKeyAllAccess, &software, nullptr), 0);
  RegKey maker = kNoKey;
  // Two levels of keys are made by one call, but one handle is handed out, so the count goes up by
  // 1 and not by 2.
  ASSERT_EQ(m.RegCreate(software, "Norvane\\Halvard", kKeyAllAccess, &maker, nullptr), 0);
  RegKey refused = kNoKey;
  // A failed open adds nothing to the count of open keys.
  EXPECT_NE(m.RegOpen(software, "Missing", kKeyRead, &refused), 0);
  EXPECT_EQ(m.OpenKeys(), 2);
  EXPECT_EQ(m.RegClose(kHkeyCurrentUser), 0);  // a root is no handle handed out
  EXPECT_EQ(m.OpenKeys(), 2);
  EXPECT_EQ(m.RegClose(maker), 0);
  EXPECT_EQ(m.RegClose(software), 0);
  EXPECT_EQ(m.OpenKeys(), 0);
}

TEST(ModelAccounting, FlushesAreCountedPerKey) {
  WindowsModel m;
  RegKey first = kNoKey;
  RegKey second = kNoKey;
  ASSERT_EQ(m.RegCreate(kHkeyCurrentUser, "A\\B", kKeyAllAccess, &first, nullptr), 0);
  // The same key is opened again in other letter case. Flushes belong to the key and not to the
  // handle, so one flush through each handle makes 2.
  ASSERT_EQ(m.RegCreate(kHkeyCurrentUser, "a\\b", kKeyAllAccess, &second, nullptr), 0);
  EXPECT_EQ(m.RegFlush(first), 0);
  EXPECT_EQ(m.RegFlush(second), 0);
  EXPECT_EQ(m.RegFlush(kHkeyCurrentUser), 0);
  EXPECT_EQ(m.Flushes(kHkeyCurrentUser, "A\\B"), 2);
  // A flush is counted for the key it was called on and not for the key above it.
  EXPECT_EQ(m.Flushes(kHkeyCurrentUser, "A"), 0);
  EXPECT_EQ(m.Flushes(kHkeyCurrentUser, ""), 1);
  EXPECT_EQ(m.Flushes(kHkeyLocalMachine, "A\\B"), 0);
  // Calls adds up the flushes of all keys: two on the subkey and one on the root.
  EXPECT_EQ(m.Calls(Op::RegFlush), 3);
  EXPECT_EQ(m.RegClose(first), 0);
  EXPECT_EQ(m.RegClose(second), 0);
}

}  // namespace
}  // namespace pinwell::model
