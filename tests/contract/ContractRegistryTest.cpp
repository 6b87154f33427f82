// RegCreateKeyExW, RegOpenKeyExW, RegQueryValueExW, RegFlushKey and
// RegCloseKey: keys and their handles, access rights, and values read as
// stored, strings as UTF-16LE bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contract/Contract.h"

namespace pinwell::contract {
namespace {

using namespace pinwell::win;
using ByteVector = std::vector<std::uint8_t>;

// The registry calls hand back their code as the result, not through the last error, so the codes
// are cast to the result type once here and compared directly.
constexpr RegResult kDenied = static_cast<RegResult>(kErrorAccessDenied);
constexpr RegResult kBadHandle = static_cast<RegResult>(kErrorInvalidHandle);
constexpr RegResult kNotFound = static_cast<RegResult>(kErrorFileNotFound);

// --- Keys ----------------------------------------------------------------------

TEST_P(Contract, CreateKeyMakesEveryLevelAndTellsDisposition) {
  const std::string path = B().ScratchKey() + "\\One\\Two";
  RegKey key = kNoKey;
  DWord disposition = 0;
  ASSERT_EQ(P().RegCreate(kHkeyCurrentUser, path, kKeyAllAccess, &key, &disposition), 0);
  EXPECT_EQ(disposition, kRegCreatedNewKey);
  EXPECT_NE(key, kNoKey);
  EXPECT_EQ(P().RegFlush(key), 0);
  EXPECT_TRUE(B().KeyExists(kHkeyCurrentUser, B().ScratchKey() + "\\One"));

  struct Case {
    const char* name;
    std::string sub_key;
    DWord disposition;
  };
  // The first four paths lead to keys the call above made, so they open; only the last names
  // something new. Trailing backslashes are dropped: "One\Other\" must make the key "One\Other",
  // as checked after the loop.
  const Case again[] = {
      {"same path", path, kRegOpenedExistingKey},
      {"trailing backslashes", path + "\\\\\\", kRegOpenedExistingKey},
      {"other case", B().ScratchKey() + "\\ONE\\two", kRegOpenedExistingKey},
      {"a level above", B().ScratchKey() + "\\One", kRegOpenedExistingKey},
      {"new sibling, trailing backslash", B().ScratchKey() + "\\One\\Other\\", kRegCreatedNewKey},
  };
  for (const Case& c : again) {
    RegKey opened = kNoKey;
    // Reset so that the answer of the case before cannot pass for this one.
    disposition = 0;
    ASSERT_EQ(P().RegCreate(kHkeyCurrentUser, c.sub_key, kKeyAllAccess, &opened, &disposition), 0)
        << c.name;
    EXPECT_EQ(disposition, c.disposition) << c.name;
    // The first handle is still open here, so a second open of the same key has to give a
    // different handle, and each is closed by itself.
    EXPECT_NE(opened, key) << c.name;
    EXPECT_EQ(P().RegClose(opened), 0) << c.name;
  }
  EXPECT_TRUE(B().KeyExists(kHkeyCurrentUser, B().ScratchKey() + "\\One\\Other"));
  EXPECT_EQ(P().RegClose(key), 0);
}

// An empty sub-key opens the key itself, through a handle of its own.
TEST_P(Contract, CreateKeyWithAnEmptySubKeyOpensTheKeyItself) {
  RegKey key = kNoKey;
  ASSERT_EQ(P().RegCreate(kHkeyCurrentUser, B().ScratchKey(), kKeyAllAccess, &key, nullptr), 0);
  RegKey itself = kNoKey;
  DWord disposition = 0;
  ASSERT_EQ(P().RegCreate(key, "", kKeyAllAccess, &itself, &disposition), 0);
  EXPECT_NE(itself, key);
  EXPECT_EQ(P().RegClose(itself), 0);
  EXPECT_EQ(P().RegClose(key), 0);
  // The skip stands after the handle checks and the closes, so Wine still runs those and leaves no
  // key open; only the disposition check is left out.
  PINWELL_SKIP_ON_WINE("it reports the key opened so as created (" << disposition << ")");
  EXPECT_EQ(disposition, kRegOpenedExistingKey);
}

// A refused creation leaves the caller's handle and disposition as they were.
TEST_P(Contract, RefusedCreatesLeaveTheKeyUntouched) {
  const std::string leading = std::string(1, '\\').append(B().ScratchKey());
  struct Case {
    const char* name;
    RegKey root;
    std::string sub_key;
    RegResult result;
  };
  const Case cases[] = {
      {"leading backslash", kHkeyCurrentUser, leading, static_cast<RegResult>(kErrorBadPathname)},
      {"no key", kNoKey, B().ScratchKey(), kBadHandle},
      {"no such handle", 0x1234, B().ScratchKey(), kBadHandle},
  };
  for (const Case& c : cases) {
    // 42 and 7 are marks to recognise afterwards; a call that cleared its outputs on failure would
    // turn them into 0 and fail the checks.
    RegKey key = 42;
    DWord disposition = 7;
    EXPECT_EQ(P().RegCreate(c.root, c.sub_key, kKeyAllAccess, &key, &disposition), c.result)
        << c.name;
    EXPECT_EQ(key, 42u) << c.name;
    EXPECT_EQ(disposition, 7u) << c.name;
  }
  // This relies on the scratch key not existing when the test starts, so no set-up may create it
  // here.
  EXPECT_FALSE(B().KeyExists(kHkeyCurrentUser, B().ScratchKey()));
}

// Opening finds a key without regard to case, and a failed open neither makes the key nor changes
// the caller's handle.
TEST_P(Contract, OpenKeyCreatesNothing) {
  // Storing a value through B() also makes the keys on its path, so no separate creation is needed
  // before the open.
  B().SetValue(kHkeyCurrentUser, B().ScratchKey() + "\\Present", "v", kRegSz, Utf16Bytes("x"));
  RegKey key = kNoKey;
  ASSERT_EQ(P().RegOpen(kHkeyCurrentUser, B().ScratchKey() + "\\Present", kKeyRead, &key), 0);
  DWord type = 0;
  DWord size = 0;
  EXPECT_EQ(P().RegQuery(key, "v", &type, nullptr, &size), 0);
  // "x" is stored without a terminator: one UTF-16 unit, 2 bytes. The size query reports what is
  // stored and counts no zero that a read might add.
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(P().RegClose(key), 0);
  ASSERT_EQ(P().RegOpen(kHkeyCurrentUser, B().ScratchKey() + "\\PRESENT", kKeyAllAccess, &key), 0);
  EXPECT_EQ(P().RegClose(key), 0);

  key = 42;
  EXPECT_EQ(P().RegOpen(kHkeyCurrentUser, B().ScratchKey() + "\\Absent", kKeyRead, &key),
            kNotFound);
  EXPECT_EQ(key, 42u);
  EXPECT_FALSE(B().KeyExists(kHkeyCurrentUser, B().ScratchKey() + "\\Absent"));
}

TEST_P(Contract, KeysOpenBelowAnOpenKey) {
  RegKey base = kNoKey;
  ASSERT_EQ(P().RegCreate(kHkeyCurrentUser, B().ScratchKey(), kKeyAllAccess, &base, nullptr), 0);
  RegKey maker = kNoKey;
  DWord disposition = 0;
  ASSERT_EQ(P().RegCreate(base, "Norvane\\Halvard", kKeyAllAccess, &maker, &disposition), 0);
  EXPECT_EQ(disposition, kRegCreatedNewKey);
  EXPECT_TRUE(B().KeyExists(kHkeyCurrentUser, B().ScratchKey() + "\\Norvane\\Halvard"));
  RegKey opened = kNoKey;
  ASSERT_EQ(P().RegOpen(base, "norvane", kKeyRead, &opened), 0);
  // Closing does not change the variables, so base still holds the old handle value, which the
  // next checks use as a stale handle.
  for (RegKey key : {opened, maker, base}) EXPECT_EQ(P().RegClose(key), 0);
  // A closed handle is no base any more, and closes no second time.
  EXPECT_EQ(P().RegOpen(base, "Norvane", kKeyRead, &opened), kBadHandle);
  EXPECT_EQ(P().RegClose(base), kBadHandle);
  EXPECT_EQ(P().RegClose(kNoKey), kBadHandle);
  EXPECT_EQ(P().RegClose(kHkeyLocalMachine), 0);  // predefined roots close quietly
}

// Creating a sub-key needs KEY_CREATE_SUB_KEY on the handle it starts from.
TEST_P(Contract, CreatingBelowAReadOnlyHandleIsRefused) {
  PINWELL_SKIP_ON_WINE("it creates a sub-key below a handle opened for reading");
  B().SetValue(kHkeyCurrentUser, B().ScratchKey() + "\\Present", "v", kRegSz, Utf16Bytes("x"));
  RegKey base = kNoKey;
  ASSERT_EQ(P().RegOpen(kHkeyCurrentUser, B().ScratchKey(), kKeyRead, &base), 0);
  RegKey key = kNoKey;
  EXPECT_EQ(P().RegCreate(base, "New", kKeyAllAccess, &key, nullptr), kDenied);
  EXPECT_FALSE(B().KeyExists(kHkeyCurrentUser, B().ScratchKey() + "\\New"));
  // An existing key opens: the right to create is not needed.
  ASSERT_EQ(P().RegCreate(base, "Present", kKeyAllAccess, &key, nullptr), 0);
  EXPECT_EQ(P().RegClose(key), 0);
  EXPECT_EQ(P().RegClose(base), 0);
}

// The access asked for at the open decides what the handle may do later: the same value in the
// same key is refused through one handle and answered through the other.
TEST_P(Contract, QueryNeedsTheRightToQuery) {
  B().SetValue(kHkeyCurrentUser, B().ScratchKey(), "v", kRegSz, Utf16Bytes("x"));
  RegKey key = kNoKey;
  // The write mask carries no right to query, and even a call that asks only for the size needs
  // that right.
  ASSERT_EQ(P().RegOpen(kHkeyCurrentUser, B().ScratchKey(), 0x20006 /* KEY_WRITE */, &key), 0);
  DWord size = 0;
  EXPECT_EQ(P().RegQuery(key, "v", nullptr, nullptr, &size), kDenied);
  EXPECT_EQ(P().RegClose(key), 0);
  ASSERT_EQ(P().RegOpen(kHkeyCurrentUser, B().ScratchKey(), 0x80000000u /* GENERIC_READ */, &key),
            0);
  EXPECT_EQ(P().RegQuery(key, "v", nullptr, nullptr, &size), 0);
  EXPECT_EQ(P().RegClose(key), 0);
}

// For a standard user the refusal comes when the handle is asked for, not at a later write, so a
// caller that only reads machine keys has to ask for read access and no more.
TEST_P(Contract, StandardUserMayOnlyReadTheMachine) {
  const std::string path = B().ScratchKey() + "\\Machine";
  // The rights go first; B() still puts the machine values in place afterwards, and the calls
  // through P() are the ones held to the standard user's rights.
  if (!B().DropUserRights()) {
    GTEST_SKIP() << "the model's alone: the Wine prefix's owner may write all of "
                    "HKEY_LOCAL_MACHINE, so a standard user's refusal cannot be shown";
  }
  // The explicit length 2 keeps the terminator, so "1" and its zero are stored as 4 bytes, the
  // size read back at the end.
  B().SetValue(kHkeyLocalMachine, path + "\\Halvard", "PinwellForce", kRegSz,
               Utf16Bytes(std::string("1\0", 2)));
  struct Case {
    const char* name;
    RegKey root;
    std::string path;
    DWord access;
    bool create;
    RegResult result;
  };
  // The codes depend on what is missing. Opening "\Missing" with full access reports not found,
  // since there is no key to refuse, while creating it is denied even for reading, since a new key
  // would have to be made. Creating an existing key with read access succeeds because it only
  // opens it.
  const Case cases[] = {
      {"create existing, full access", kHkeyLocalMachine, path + "\\Halvard", kKeyAllAccess, true,
       kDenied},
      {"open existing, full access", kHkeyLocalMachine, path + "\\Halvard", kKeyAllAccess, false,
       kDenied},
      {"open existing, set value only", kHkeyLocalMachine, path, 0x0002, false, kDenied},
      {"open existing, generic write", kHkeyLocalMachine, "Software", 0x40000000u, false, kDenied},
      {"create missing, read", kHkeyLocalMachine, path + "\\Missing", kKeyRead, true, kDenied},
      {"open missing, full access", kHkeyLocalMachine, path + "\\Missing", kKeyAllAccess, false,
       kNotFound},
      {"create existing, read", kHkeyLocalMachine, path + "\\Halvard", kKeyRead, true, 0},
      {"open existing, read", kHkeyLocalMachine, path + "\\Halvard", kKeyRead, false, 0},
      {"current user, create", kHkeyCurrentUser, B().ScratchKey() + "\\Halvard", kKeyAllAccess,
       true, 0},
  };
  for (const Case& c : cases) {
    RegKey key = kNoKey;
    const RegResult result = c.create ? P().RegCreate(c.root, c.path, c.access, &key, nullptr)
                                      : P().RegOpen(c.root, c.path, c.access, &key);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(key != kNoKey, result == 0) << c.name;
    // The close looks at the handle, not at the result, so an unexpected success is not left open.
    if (key != kNoKey) {
      EXPECT_EQ(P().RegClose(key), 0) << c.name;
    }
  }
  EXPECT_FALSE(B().KeyExists(kHkeyLocalMachine, path + "\\Missing"));

  // Below a machine key opened for reading, the same rules hold.
  RegKey base = kNoKey;
  ASSERT_EQ(P().RegOpen(kHkeyLocalMachine, path, kKeyRead, &base), 0);
  RegKey key = kNoKey;
  // The first is refused for the access asked, though the key exists; the second for making a key,
  // though only reading is asked.
  EXPECT_EQ(P().RegCreate(base, "Halvard", kKeyAllAccess, &key, nullptr), kDenied);
  EXPECT_EQ(P().RegCreate(base, "New", kKeyRead, &key, nullptr), kDenied);
  ASSERT_EQ(P().RegOpen(base, "Halvard", kKeyRead, &key), 0);
  DWord size = 0;
  EXPECT_EQ(P().RegQuery(key, "PinwellForce", nullptr, nullptr, &size), 0);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(P().RegClose(key), 0);
  EXPECT_EQ(P().RegClose(base), 0);
}

// --- Values --------------------------------------------------------------------

// A size query reports the stored type and size; a read into a buffer one
// byte larger gets exactly the stored bytes.
TEST_P(Contract, QueryReportsTheStoredTypeAndSize) {
  struct Case {
    const char* name;   // as stored
    const char* asked;  // as queried
    DWord type;
    ByteVector data;
  };
  // The explicit lengths keep the embedded zeros, at which a plain literal would end: "a\0b\0\0"
  // is 5 units, 10 bytes. Values with no data still keep their type.
  const Case cases[] = {
      {"sz", "SZ", kRegSz, Utf16Bytes(std::string("abc\0", 4))},
      {"expand", "EXPAND", kRegExpandSz, Utf16Bytes(std::string("%X%\0", 4))},
      {"dword", "Dword", kRegDword, {4, 3, 2, 1}},
      {"binary", "binary", kRegBinary, {0xDE, 0xAD, 0xBE}},
      {"multi", "multi", kRegMultiSz, Utf16Bytes(std::string("a\0b\0\0", 5))},
      {"empty dword", "empty dword", kRegDword, {}},
      {"empty sz", "empty sz", kRegSz, {}},
      {"", "", kRegSz, Utf16Bytes(std::string("d\0", 2))},  // the key's default value
  };
  for (const auto& c : cases) {
    B().SetValue(kHkeyCurrentUser, B().ScratchKey(), c.name, c.type, c.data);
  }
  RegKey key = kNoKey;
  ASSERT_EQ(P().RegCreate(kHkeyCurrentUser, B().ScratchKey(), kKeyAllAccess, &key, nullptr), 0);
  for (const auto& c : cases) {
    const std::string label = std::string("\"") + c.name + "\"";
    // Without a buffer the incoming size means nothing: 1000 must be replaced, by 0 for the empty
    // values. Both start values differ from what the cases expect, so an output left unwritten
    // shows.
    DWord type = 99;
    DWord size = 1000;
    ASSERT_EQ(P().RegQuery(key, c.asked, &type, nullptr, &size), 0) << label;
    EXPECT_EQ(type, c.type) << label;
    EXPECT_EQ(size, c.data.size()) << label;
    // One spare byte is too little for a zero unit of two bytes, so even a string gets back just
    // what is stored. It also keeps the buffer from being empty for values without data, where
    // data() could be null and turn the read into a size query.
    ByteVector data(c.data.size() + 1, 0xFF);
    size = static_cast<DWord>(data.size());
    ASSERT_EQ(P().RegQuery(key, c.asked, &type, data.data(), &size), 0) << label;
    ASSERT_EQ(size, c.data.size()) << label;
    EXPECT_EQ(ByteVector(data.begin(), data.begin() + size), c.data) << label;
  }

  // A missing value: a size query reports 0, a read leaves the size given.
  // (The type is not promised: NT writes an arbitrary one, Wine REG_NONE.)
  DWord type = 99;
  DWord size = 1000;
  EXPECT_EQ(P().RegQuery(key, "missing", &type, nullptr, &size), kNotFound);
  EXPECT_EQ(size, 0u);
  std::uint8_t buffer[8] = {};
  size = sizeof buffer;
  EXPECT_EQ(P().RegQuery(key, "missing", &type, buffer, &size), kNotFound);
  EXPECT_EQ(size, sizeof buffer);
  // Neither type, data nor size wanted: only whether the value is there.
  EXPECT_EQ(P().RegQuery(key, "sz", nullptr, nullptr, nullptr), 0);
  std::uint8_t data[8] = {};
  EXPECT_EQ(P().RegQuery(key, "sz", nullptr, data, nullptr),
            static_cast<RegResult>(kErrorInvalidParameter));
  EXPECT_EQ(P().RegClose(key), 0);
}

// What a read leaves in the buffer: "room" bytes offered, followed by two
// guard bytes, all 0xEE before the call. Strings are UTF-16LE, so a zero
// added to one stored without its terminator is a whole unit.
TEST_P(Contract, QueryFillsBuffersAsTheWideCallDoes) {
  const ByteVector bare = Utf16Bytes("C:\\WINDOW");  // 18 bytes, stored without a terminator
  B().SetValue(kHkeyCurrentUser, B().ScratchKey(), "Bare", kRegSz, bare);
  B().SetValue(kHkeyCurrentUser, B().ScratchKey(), "BareBin", kRegBinary, bare);
  B().SetValue(kHkeyCurrentUser, B().ScratchKey(), "Sz", kRegSz,
               Utf16Bytes(std::string("abc\0", 4)));
  RegKey key = kNoKey;
  ASSERT_EQ(P().RegCreate(kHkeyCurrentUser, B().ScratchKey(), kKeyAllAccess, &key, nullptr), 0);
  const auto with = [](ByteVector bytes, std::initializer_list<std::uint8_t> tail) {
    bytes.insert(bytes.end(), tail);
    return bytes;
  };
  const ByteVector abc = Utf16Bytes(std::string("abc\0", 4));
  const RegResult more = static_cast<RegResult>(kErrorMoreData);
  struct Case {
    const char* name;
    DWord room;
    RegResult result;
    DWord size;         // reported
    ByteVector buffer;  // afterwards
  };
  // A zero the call adds is not counted in the size: "Bare" with 20 bytes of room fills 20 and
  // reports 18. When the data does not fit, the size becomes the one needed and no byte is copied:
  // room for 16 leaves all 18 marks. With room 0 the buffer pointer is still given, so it is a
  // read that fails, not a size query.
  const Case cases[] = {
      {"Bare", 18, 0, 18, with(bare, {0xEE, 0xEE})},                 // exactly the size: no zero
      {"Bare", 20, 0, 18, with(bare, {0, 0, 0xEE, 0xEE})},           // room for a zero unit: added
      {"BareBin", 20, 0, 18, with(bare, {0xEE, 0xEE, 0xEE, 0xEE})},  // binary data gets no zero
      {"Sz", 8, 0, 8, with(abc, {0xEE, 0xEE})},
      {"Sz", 10, 0, 8, with(abc, {0xEE, 0xEE, 0xEE, 0xEE})},
      {"Bare", 16, more, 18, ByteVector(18, 0xEE)},
      {"Sz", 6, more, 8, ByteVector(8, 0xEE)},
      {"Sz", 0, more, 8, ByteVector(2, 0xEE)},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.name) + " in " + std::to_string(c.room) + " bytes";
    // The two extra bytes are not counted in the size given, so a write into them is an overrun
    // the comparison shows.
    ByteVector buffer(c.room + 2, 0xEE);
    DWord size = c.room;
    DWord type = 0;
    EXPECT_EQ(P().RegQuery(key, c.name, &type, buffer.data(), &size), c.result) << label;
    EXPECT_EQ(size, c.size) << label;
    // The type is reported even when the data does not fit.
    EXPECT_EQ(type, std::string(c.name) == "BareBin" ? kRegBinary : kRegSz) << label;
    EXPECT_EQ(buffer, c.buffer) << label;
  }
  EXPECT_EQ(P().RegClose(key), 0);
}

TEST_P(Contract, BadHandlesAreRefused) {
  RegKey key = kNoKey;
  ASSERT_EQ(P().RegCreate(kHkeyCurrentUser, B().ScratchKey(), kKeyAllAccess, &key, nullptr), 0);
  // The key itself stays in the registry; only the handle ends, so the refusals below come from
  // the handle.
  ASSERT_EQ(P().RegClose(key), 0);
  for (RegKey bad : {kNoKey, key}) {
    DWord size = 0;
    EXPECT_EQ(P().RegQuery(bad, "v", nullptr, nullptr, &size), kBadHandle) << bad;
    EXPECT_EQ(P().RegFlush(bad), kBadHandle) << bad;
  }
}

// A predefined root is an open key of its own: its values can be read
// through it directly.
TEST_P(Contract, PredefinedRootsReadTheirOwnValues) {
  // This value lies in the root itself, outside the scratch key, so its name takes the last part
  // of the scratch key's path to keep it distinct.
  const std::string name =
      "PinwellContractAtRoot " + B().ScratchKey().substr(B().ScratchKey().rfind('\\') + 1);
  B().SetValue(kHkeyCurrentUser, "", name, kRegSz, Utf16Bytes(std::string("x\0", 2)));
  DWord size = 0;
  EXPECT_EQ(P().RegQuery(kHkeyCurrentUser, name, nullptr, nullptr, &size), 0);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(P().RegFlush(kHkeyCurrentUser), 0);
}

}  // namespace
}  // namespace pinwell::contract
