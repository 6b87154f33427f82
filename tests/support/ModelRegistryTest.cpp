// The model's registry: keys and their handles, typed values as raw bytes,
// the standard user, flush counting and faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WindowsModel.h"

namespace pinwell::model {
namespace {

using namespace pinwell::win;
using Bytes = std::vector<std::uint8_t>;

// Each test gets a fixture of its own, so it starts with a new model and no open handles. Tests
// that look at OpenKeys can therefore count exactly.
class ModelRegistry : public ::testing::Test {
 protected:
  // Opens root\path with full access, creating it; fails the test otherwise.
  RegKey Create(RegKey root, const std::string& path, DWord* disposition = nullptr) {
    // Stays kNoKey if the create fails. The check below is an EXPECT because gtest's ASSERT macros
    // return without a value and cannot be used in a function that returns one.
    RegKey key = kNoKey;
    EXPECT_EQ(m.RegCreate(root, path, kKeyAllAccess, &key, disposition), 0) << path;
    return key;
  }

  WindowsModel m;
};

// One create makes all three levels, and the disposition tells whether the last key was new. Later
// creates of the same path must find it in any case and with any number of trailing backslashes.
TEST_F(ModelRegistry, CreateMakesEveryLevelAndTellsNewFromExisting) {
  DWord disposition = 0;
  const RegKey key = Create(kHkeyCurrentUser, "Software\\Norvane\\Halvard", &disposition);
  EXPECT_EQ(disposition, kRegCreatedNewKey);
  EXPECT_NE(key, kNoKey);
  EXPECT_TRUE(m.KeyExists(kHkeyCurrentUser, "Software"));
  EXPECT_TRUE(m.KeyExists(kHkeyCurrentUser, "software\\NORVANE\\halvard"));
  // The hives are separate trees: a path made in one does not show in the other.
  EXPECT_FALSE(m.KeyExists(kHkeyLocalMachine, "Software\\Norvane\\Halvard"));

  struct Case {
    const char* path;
    DWord disposition;
  };
  // All but "Other" exist from the create above. "Software\Norvane" counts as existing although it
  // was made just as a step on the way, and the empty path opens the root itself, where nothing
  // can be missing.
  const Case cases[] = {
      {"SOFTWARE\\norvane\\HALVARD", kRegOpenedExistingKey},
      {"Software\\Norvane\\Halvard\\", kRegOpenedExistingKey},
      {"Software\\Norvane\\Halvard\\\\\\", kRegOpenedExistingKey},
      {"Software\\Norvane", kRegOpenedExistingKey},
      {"Software\\Norvane\\Other\\", kRegCreatedNewKey},
      {"", kRegOpenedExistingKey},
  };
  for (const Case& c : cases) {
    DWord got = 0;
    const RegKey opened = Create(kHkeyCurrentUser, c.path, &got);
    EXPECT_EQ(got, c.disposition) << c.path;
    // Opening a key again gives another handle, not the one already held; both have to be closed.
    EXPECT_NE(opened, key) << c.path;
    EXPECT_EQ(m.RegClose(opened), 0) << c.path;
  }
  EXPECT_TRUE(m.KeyExists(kHkeyCurrentUser, "Software\\Norvane\\Other"));
  // The loop closed each handle it opened, so the one from the first create is left.
  EXPECT_EQ(m.OpenKeys(), 1);
  EXPECT_EQ(m.RegClose(key), 0);
  EXPECT_EQ(m.OpenKeys(), 0);
}

// A create can fail on its path or on its base handle, and either way the outputs, the tree and
// the handle count must stay as they were.
TEST_F(ModelRegistry, RefusedCreatesLeaveTheKeyUntouched) {
  // 42 and 7 are markers: finding them unchanged at the end shows that no refused call wrote its
  // outputs.
  RegKey key = 42;
  DWord disposition = 7;
  // A path must not start with a backslash, though it may end with one.
  EXPECT_EQ(m.RegCreate(kHkeyCurrentUser, "\\Software", kKeyAllAccess, &key, &disposition),
            static_cast<Status>(kErrorBadPathname));
  EXPECT_EQ(m.RegCreate(kNoKey, "Software", kKeyAllAccess, &key, &disposition),
            static_cast<Status>(kErrorInvalidHandle));
  // 0x1234 is neither a predefined root nor a handle the model has given out.
  EXPECT_EQ(m.RegCreate(0x1234, "Software", kKeyAllAccess, &key, &disposition),
            static_cast<Status>(kErrorInvalidHandle));
  EXPECT_EQ(key, 42u);
  EXPECT_EQ(disposition, 7u);
  // The refused path named this key too, so it would show if a create had begun before its checks.
  EXPECT_FALSE(m.KeyExists(kHkeyCurrentUser, "Software"));
  EXPECT_EQ(m.OpenKeys(), 0);
}

// An open handle can stand where a root does, and the path is then taken from that key on.
TEST_F(ModelRegistry, KeysOpenBelowAnOpenKey) {
  const RegKey software = Create(kHkeyCurrentUser, "Software");
  DWord disposition = 0;
  // "Norvane" is missing directly below the handle, so this create needs the handle's right to add
  // a sub-key, which full access includes.
  const RegKey maker = Create(software, "Norvane\\Halvard", &disposition);
  EXPECT_EQ(disposition, kRegCreatedNewKey);
  EXPECT_TRUE(m.KeyExists(kHkeyCurrentUser, "Software\\Norvane\\Halvard"));
  RegKey opened = kNoKey;
  // The base's path and the new part are both matched without regard to case.
  EXPECT_EQ(m.RegOpen(software, "norvane", kKeyRead, &opened), 0);
  EXPECT_EQ(m.OpenKeys(), 3);
  // The order does not matter: closing a handle leaves those opened below it alone.
  for (RegKey key : {opened, maker, software}) EXPECT_EQ(m.RegClose(key), 0);
  // A closed handle is no base any more.
  EXPECT_EQ(m.RegOpen(software, "Norvane", kKeyRead, &opened), static_cast<Status>(kErrorInvalidHandle));
  // The first close removed the handle, so a second one is an error and not a quiet success.
  EXPECT_EQ(m.RegClose(software), static_cast<Status>(kErrorInvalidHandle));
  EXPECT_EQ(m.RegClose(kNoKey), static_cast<Status>(kErrorInvalidHandle));
  EXPECT_EQ(m.RegClose(kHkeyLocalMachine), 0);  // predefined roots close quietly
  EXPECT_EQ(m.OpenKeys(), 0);
}

// Unlike a create, an open of a missing path must not make any of its levels.
TEST_F(ModelRegistry, OpenCreatesNothing) {
  RegKey key = 42;
  EXPECT_EQ(m.RegOpen(kHkeyLocalMachine, "Software\\Missing", kKeyRead, &key),
            static_cast<Status>(kErrorFileNotFound));
  EXPECT_EQ(key, 42u);
  // Even the first level is absent: the open stops at the first part it cannot find.
  EXPECT_FALSE(m.KeyExists(kHkeyLocalMachine, "Software"));
  // Set-up calls give out no handle, so the count of 1 below comes from the open alone.
  m.AddKey(kHkeyLocalMachine, "Software\\Present");
  EXPECT_EQ(m.RegOpen(kHkeyLocalMachine, "SOFTWARE\\present", kKeyAllAccess, &key), 0);
  EXPECT_EQ(m.OpenKeys(), 1);
  EXPECT_EQ(m.RegClose(key), 0);
}

TEST_F(ModelRegistry, QueryReportsTypeAndStoredSize) {
  m.SetString(kHkeyCurrentUser, "K", "Sz", "abc");
  m.SetString(kHkeyCurrentUser, "K", "Expand", "%windir%", kRegExpandSz);
  m.SetDword(kHkeyCurrentUser, "K", "Number", 0x01020304);
  m.SetValue(kHkeyCurrentUser, "K", "Bin", kRegBinary, {1, 2, 3});
  // Given as raw bytes, so the stored size is the number of bytes listed here: 5.
  m.SetValue(kHkeyCurrentUser, "K", "Multi", kRegMultiSz, {'a', 0, 'b', 0, 0});
  m.SetValue(kHkeyCurrentUser, "K", "Empty", kRegSz, {});
  // The empty name is the key's default value, kept and found like a named one.
  m.SetValue(kHkeyCurrentUser, "K", "", kRegSz, {'d', 0});
  const RegKey key = Create(kHkeyCurrentUser, "K");
  struct Case {
    const char* name;
    DWord type;
    DWord size;
  };
  const Case cases[] = {
      {"Sz", kRegSz, 4},      {"EXPAND", kRegExpandSz, 9}, {"number", kRegDword, 4},
      {"Bin", kRegBinary, 3}, {"Multi", kRegMultiSz, 5},   {"Empty", kRegSz, 0},
      {"", kRegSz, 2},
  };
  for (const Case& c : cases) {
    // 99 and 1000 are start values that no case expects, so a call that left an output unwritten
    // would show. With no buffer, the 1000 is not taken as room.
    DWord type = 99;
    DWord size = 1000;
    EXPECT_EQ(m.RegQuery(key, c.name, &type, nullptr, &size), 0) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(size, c.size) << c.name;
  }
  std::uint8_t number[4] = {};
  DWord size = sizeof number;
  EXPECT_EQ(m.RegQuery(key, "Number", nullptr, number, &size), 0);
  // 0x01020304 comes back low byte first.
  EXPECT_EQ(Bytes(number, number + 4), (Bytes{4, 3, 2, 1}));

  DWord type = 99;
  size = 1000;
  // For a missing value the type keeps its 99, as checked next.
  EXPECT_EQ(m.RegQuery(key, "Missing", &type, nullptr, &size), static_cast<Status>(kErrorFileNotFound));
  EXPECT_EQ(type, 99u);
  // With all three outputs null the query just tells whether the value exists.
  EXPECT_EQ(m.RegQuery(key, "Sz", nullptr, nullptr, nullptr), 0);
  // A buffer without a size is refused, since the call could not know how much room there is.
  EXPECT_EQ(m.RegQuery(key, "Sz", nullptr, number, nullptr), static_cast<Status>(kErrorInvalidParameter));
  EXPECT_EQ(m.RegClose(key), 0);
}

TEST_F(ModelRegistry, QueryFillsBuffersAsTheAnsiCallDoes) {
  const Bytes nine = {'C', ':', '\\', 'W', 'I', 'N', 'D', 'O', 'W'};  // no terminator
  m.SetValue(kHkeyCurrentUser, "K", "Bare", kRegSz, nine);
  m.SetValue(kHkeyCurrentUser, "K", "BareBin", kRegBinary, nine);
  m.SetString(kHkeyCurrentUser, "K", "Sz", "abc");
  const RegKey key = Create(kHkeyCurrentUser, "K");
  struct Case {
    const char* name;
    DWord room;
    Status status;
    DWord size;     // reported
    Bytes buffer;   // the buffer afterwards, of `room` + 2 bytes first filled with 0xEE
  };
  const Bytes e2 = {0xEE, 0xEE};
  // Takes the bytes by value, so the shared array is still unchanged for the next row.
  auto with = [](Bytes bytes, std::initializer_list<std::uint8_t> tail) {
    bytes.insert(bytes.end(), tail);
    return bytes;
  };
  const Case cases[] = {
      {"Bare", 9, 0, 9, with(nine, {0xEE, 0xEE})},             // exactly the size: no zero
      {"Bare", 10, 0, 9, with(nine, {0, 0xEE, 0xEE})},         // room for a zero: one added
      {"Bare", 8, static_cast<Status>(kErrorMoreData), 9, Bytes(10, 0xEE)},
      {"BareBin", 10, 0, 9, with(nine, {0xEE, 0xEE, 0xEE})},   // binary data gets no zero
      {"Sz", 4, 0, 4, {'a', 'b', 'c', 0, 0xEE, 0xEE}},
      {"Sz", 6, 0, 4, {'a', 'b', 'c', 0, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"Sz", 3, static_cast<Status>(kErrorMoreData), 4, Bytes(5, 0xEE)},
      {"Sz", 0, static_cast<Status>(kErrorMoreData), 4, e2},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.name) + " in " + std::to_string(c.room) + " bytes";
    // The two bytes beyond the room the call is told of are there to catch a write past it.
    Bytes buffer(c.room + 2, 0xEE);
    // Goes in as the room and comes back as the stored size, so it must be set anew for each case.
    DWord size = c.room;
    DWord type = 0;
    EXPECT_EQ(m.RegQuery(key, c.name, &type, buffer.data(), &size), c.status) << label;
    EXPECT_EQ(size, c.size) << label;
    // Checked for failing rows as well: the type is reported even when the data does not fit.
    EXPECT_EQ(type, std::string(c.name) == "BareBin" ? kRegBinary : kRegSz) << label;
    EXPECT_EQ(buffer, c.buffer) << label;
  }
  EXPECT_EQ(m.RegClose(key), 0);
}

// Tries a key value that was never a handle and one that was, until it was closed.
TEST_F(ModelRegistry, BadHandlesAreRefused) {
  const RegKey key = Create(kHkeyCurrentUser, "K");
  // An ASSERT, because the rest of the test means nothing if the handle is still open.
  ASSERT_EQ(m.RegClose(key), 0);
  DWord size = 0;
  for (RegKey bad : {kNoKey, key}) {
    EXPECT_EQ(m.RegQuery(bad, "v", nullptr, nullptr, &size), static_cast<Status>(kErrorInvalidHandle));
    EXPECT_EQ(m.RegFlush(bad), static_cast<Status>(kErrorInvalidHandle));
  }
  // An empty path stores the value on the hive itself, and the query below reads it through the
  // root without opening anything.
  m.SetString(kHkeyCurrentUser, "", "AtRoot", "x");
  EXPECT_EQ(m.RegQuery(kHkeyCurrentUser, "AtRoot", nullptr, nullptr, &size), 0);
  EXPECT_EQ(size, 2u);
}

// The rights asked for at the open decide what the handle can do later, even for a user who may do
// everything.
TEST_F(ModelRegistry, QueryNeedsTheRightToQuery) {
  m.SetString(kHkeyCurrentUser, "K", "v", "x");
  RegKey key = kNoKey;
  // Opening for writing succeeds, but 0x20006 lacks the query bit 0x0001, so the query after it is
  // denied although the value exists.
  ASSERT_EQ(m.RegOpen(kHkeyCurrentUser, "K", 0x20006 /* KEY_WRITE */, &key), 0);
  DWord size = 0;
  EXPECT_EQ(m.RegQuery(key, "v", nullptr, nullptr, &size), static_cast<Status>(kErrorAccessDenied));
  EXPECT_EQ(m.RegClose(key), 0);
  // The same query works here because the generic right is mapped to KEY_READ, which has the query
  // bit. Without the mapping the handle would have no specific rights at all.
  ASSERT_EQ(m.RegOpen(kHkeyCurrentUser, "K", 0x80000000u /* GENERIC_READ */, &key), 0);
  EXPECT_EQ(m.RegQuery(key, "v", nullptr, nullptr, &size), 0);
  EXPECT_EQ(m.RegClose(key), 0);
}

// The standard user is refused on two grounds: asking for a right to write, and creating a missing
// key whatever access is asked. Rows that do neither pass, a create of an existing key among them.
TEST_F(ModelRegistry, StandardUserMayOnlyReadTheMachine) {
  m.SetString(kHkeyLocalMachine, "Software\\Norvane\\Halvard", "PinwellForce", "1");
  m.SetStandardUser(true);
  struct Case {
    const char* name;
    RegKey root;
    const char* path;
    DWord access;
    bool create;
    Status status;
  };
  const Status denied = static_cast<Status>(kErrorAccessDenied);
  // The access 0x0002 shows that a single write bit is enough to be refused. "Create missing,
  // read" is denied for the creation alone. "Open missing, full access" gives 2, file not found,
  // because a missing key is reported before the rights are checked. The last row makes the same
  // path in the current user's hive, which has no such limit.
  const Case cases[] = {
      {"create existing, full access", kHkeyLocalMachine, "Software\\Norvane\\Halvard", kKeyAllAccess, true, denied},
      {"open existing, full access", kHkeyLocalMachine, "Software\\Norvane\\Halvard", kKeyAllAccess, false, denied},
      {"open existing, set value only", kHkeyLocalMachine, "Software\\Norvane", 0x0002, false, denied},
      {"open existing, generic write", kHkeyLocalMachine, "Software", 0x40000000u, false, denied},
      {"create missing, read", kHkeyLocalMachine, "Software\\Missing", kKeyRead, true, denied},
      {"open missing, full access", kHkeyLocalMachine, "Software\\Missing", kKeyAllAccess, false, 2},
      {"create existing, read", kHkeyLocalMachine, "Software\\Norvane\\Halvard", kKeyRead, true, 0},
      {"open existing, read", kHkeyLocalMachine, "Software\\Norvane\\Halvard", kKeyRead, false, 0},
      {"current user, create", kHkeyCurrentUser, "Software\\Norvane\\Halvard", kKeyAllAccess, true, 0},
  };
  for (const Case& c : cases) {
    // Reset for each case, so a handle from an earlier row cannot pass for one given by this call.
    RegKey key = kNoKey;
    const Status status = c.create ? m.RegCreate(c.root, c.path, c.access, &key, nullptr)
                                   : m.RegOpen(c.root, c.path, c.access, &key);
    EXPECT_EQ(status, c.status) << c.name;
    // A handle is given exactly when the call succeeds.
    EXPECT_EQ(key != kNoKey, status == 0) << c.name;
    if (key != kNoKey) {
      EXPECT_EQ(m.RegClose(key), 0) << c.name;
    }
  }
  // Neither the refused create nor the failed open of this path may have made it.
  EXPECT_FALSE(m.KeyExists(kHkeyLocalMachine, "Software\\Missing"));

  // Below a machine key opened for reading, the same rules hold.
  RegKey software = kNoKey;
  ASSERT_EQ(m.RegOpen(kHkeyLocalMachine, "Software", kKeyRead, &software), 0);
  RegKey key = kNoKey;
  // The key exists, so this is refused for the write rights asked, not for creating.
  EXPECT_EQ(m.RegCreate(software, "Norvane", kKeyAllAccess, &key, nullptr), denied);
  // Here reading is all that is asked, and the refusal comes from having to create the key.
  EXPECT_EQ(m.RegCreate(software, "New", kKeyRead, &key, nullptr), denied);
  ASSERT_EQ(m.RegOpen(software, "Norvane\\Halvard", kKeyRead, &key), 0);
  DWord size = 0;
  EXPECT_EQ(m.RegQuery(key, "PinwellForce", nullptr, nullptr, &size), 0);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(m.RegClose(key), 0);
  EXPECT_EQ(m.RegClose(software), 0);

  // Lifting the limit works on the next call; the model need not be set up again.
  m.SetStandardUser(false);
  EXPECT_EQ(m.RegCreate(kHkeyLocalMachine, "Software\\Norvane\\Halvard", kKeyAllAccess, &key, nullptr), 0);
  EXPECT_EQ(m.RegClose(key), 0);
}

// The base handle's rights matter for adding a key below it, but not for opening one that is
// there.
TEST_F(ModelRegistry, CreatingBelowAReadOnlyHandleIsRefused) {
  m.AddKey(kHkeyCurrentUser, "Software\\Present");
  RegKey software = kNoKey;
  ASSERT_EQ(m.RegOpen(kHkeyCurrentUser, "Software", kKeyRead, &software), 0);
  RegKey key = kNoKey;
  // "New" would be a direct child of the handle, and KEY_READ does not include the right to create
  // one.
  EXPECT_EQ(m.RegCreate(software, "New", kKeyAllAccess, &key, nullptr),
            static_cast<Status>(kErrorAccessDenied));
  // Nothing has to be created, so the base's rights are not asked for, and the new handle gets
  // full access although the base can just read.
  EXPECT_EQ(m.RegCreate(software, "Present", kKeyAllAccess, &key, nullptr), 0);
  EXPECT_EQ(m.RegClose(key), 0);
  EXPECT_EQ(m.RegClose(software), 0);
}

// Two handles whose paths differ in case lead to one key, and their flushes add up there.
TEST_F(ModelRegistry, FlushesAreCountedPerKey) {
  const RegKey first = Create(kHkeyCurrentUser, "A\\B");
  const RegKey second = Create(kHkeyCurrentUser, "a\\b");
  EXPECT_EQ(m.RegFlush(first), 0);
  EXPECT_EQ(m.RegFlush(second), 0);
  EXPECT_EQ(m.RegFlush(kHkeyCurrentUser), 0);
  EXPECT_EQ(m.Flushes(kHkeyCurrentUser, "A\\B"), 2);
  // A flush counts for the key itself and is not passed on to its parent.
  EXPECT_EQ(m.Flushes(kHkeyCurrentUser, "A"), 0);
  EXPECT_EQ(m.Flushes(kHkeyCurrentUser, ""), 1);
  // This key does not exist in the other hive, and 0 is the answer for that too.
  EXPECT_EQ(m.Flushes(kHkeyLocalMachine, "A\\B"), 0);
  // Calls counts by operation, across all keys: two flushes of "A\B" and one of the root.
  EXPECT_EQ(m.Calls(Op::RegFlush), 3);
  EXPECT_EQ(m.RegClose(first), 0);
  EXPECT_EQ(m.RegClose(second), 0);
}

// A fault set by FailCall must replace the whole call: its error comes back, while outputs, keys,
// flush counts and handles stay as they were. A call without a fault follows in most parts to show
// that the operation works again.
TEST_F(ModelRegistry, FaultsReturnTheirErrorAndDoNothingElse) {
  m.SetString(kHkeyCurrentUser, "K", "v", "x");
  RegKey key = 42;
  DWord disposition = 7;
  // The number picks the call to fail, counted from here: 1 is the next RegCreate.
  m.FailCall(Op::RegCreate, 1, kErrorAccessDenied);
  EXPECT_EQ(m.RegCreate(kHkeyCurrentUser, "New", kKeyAllAccess, &key, &disposition),
            static_cast<Status>(kErrorAccessDenied));
  EXPECT_EQ(key, 42u);
  EXPECT_EQ(disposition, 7u);
  EXPECT_FALSE(m.KeyExists(kHkeyCurrentUser, "New"));
  EXPECT_EQ(m.LastError(), kErrorSuccess);  // registry calls return their status

  m.FailCall(Op::RegOpen, 1, kErrorAccessDenied);
  EXPECT_EQ(m.RegOpen(kHkeyCurrentUser, "K", kKeyRead, &key), static_cast<Status>(kErrorAccessDenied));
  key = Create(kHkeyCurrentUser, "K");

  // The second query from here fails, so the size query goes through and the read after it does
  // not.
  m.FailCall(Op::RegQuery, 2, kErrorInvalidData);
  DWord type = 0;
  std::uint8_t data[8] = {};
  DWord size = sizeof data;
  EXPECT_EQ(m.RegQuery(key, "v", &type, nullptr, &size), 0);
  // The size query has put the stored size here, so the full room is set again. Its being
  // unchanged after the fault is what the test checks.
  size = sizeof data;
  EXPECT_EQ(m.RegQuery(key, "v", &type, data, &size), static_cast<Status>(kErrorInvalidData));
  EXPECT_EQ(size, sizeof data);
  EXPECT_EQ(data[0], 0);

  m.FailCall(Op::RegFlush, 1, kErrorAccessDenied);
  EXPECT_EQ(m.RegFlush(key), static_cast<Status>(kErrorAccessDenied));
  // The refused flush was not counted on the key, though Calls would count it as a call.
  EXPECT_EQ(m.Flushes(kHkeyCurrentUser, "K"), 0);

  // The failed close leaves the handle open, as the count of 1 shows, so the same handle can be
  // closed again and this time goes.
  m.FailCall(Op::RegClose, 1, kErrorInvalidHandle);
  EXPECT_EQ(m.RegClose(key), static_cast<Status>(kErrorInvalidHandle));
  EXPECT_EQ(m.OpenKeys(), 1);
  EXPECT_EQ(m.RegClose(key), 0);
  EXPECT_EQ(m.OpenKeys(), 0);

  // Failed calls count too: one faulted create and the one made through the fixture give 2, just
  // as the faulted close and the real one do.
  EXPECT_EQ(m.Calls(Op::RegCreate), 2);
  EXPECT_EQ(m.Calls(Op::RegOpen), 1);
  EXPECT_EQ(m.Calls(Op::RegQuery), 2);
  EXPECT_EQ(m.Calls(Op::RegClose), 2);
}

}  // namespace
}  // namespace pinwell::model
