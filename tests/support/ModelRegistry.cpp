// The model's registry: two hives of keys with case-insensitive names, values
// kept as raw typed bytes, handles with the rights they were granted, and the
// standard user's read-only view of HKEY_LOCAL_MACHINE.
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "support/ModelState.h"
#include "sync/Unicode.h"

namespace pinwell::model {
namespace detail {
namespace {

// Registry access rights.
constexpr DWord kKeyQueryValue = 0x0001;
// OpenOrCreate asks this of the base handle when the first missing key lies directly below it.
constexpr DWord kKeyCreateSubKey = 0x0004;
// Any one of these bits makes the standard user's open or create under HKEY_LOCAL_MACHINE fail.
// The bit 0x20000 is left out although kKeyWrite has it: KEY_READ carries it too, so adding it
// here would refuse plain reads as well.
constexpr DWord kKeyWriteRights = 0x0002 | 0x0004 | 0x0020 | 0x10000 | 0x40000 | 0x80000;
constexpr DWord kKeyWrite = 0x20006;
constexpr DWord kGenericRead = 0x80000000u;
constexpr DWord kGenericWrite = 0x40000000u;
constexpr DWord kGenericAll = 0x10000000u;

// GiveValue may add a zero unit to these types; data of other types is given byte for byte.
bool IsStringType(DWord type) {
  return type == win::kRegSz || type == win::kRegExpandSz || type == win::kRegMultiSz;
}

// The specific rights an access mask asks for, generic rights mapped.
DWord SpecificAccess(DWord access) {
  // The generic bits lie above this mask and are dropped, then added back below as specific
  // rights. GENERIC_READ alone leaves 0 here and ends as kKeyRead, so later tests of a handle's
  // access need to look at specific bits alone.
  DWord specific = access & 0x00FFFFFFu;
  if (access & kGenericRead) specific |= win::kKeyRead;
  if (access & kGenericWrite) specific |= kKeyWrite;
  if (access & kGenericAll) specific |= win::kKeyAllAccess;
  return specific;
}

// Registry calls hand their error back as the result and do not go through Fail, as the
// environment calls do.
RegResult Code(DWord error) { return static_cast<RegResult>(error); }

// A found value's type, size and data, as RegQueryValueExW and RegEnumValueW
// give them.
RegResult GiveValue(const KeyNode::Value& value, DWord* type, std::uint8_t* data, DWord* size) {
  const auto stored = static_cast<DWord>(value.data.size());
  // The type is given before the room is checked, so a caller whose buffer is too small still
  // learns it.
  if (type != nullptr) *type = value.type;
  if (data == nullptr) {
    if (size != nullptr) *size = stored;
    return Code(win::kErrorSuccess);
  }
  // With a buffer, size must not be null; both callers check that first. The room has to be read
  // before the stored size overwrites it.
  const DWord room = *size;
  *size = stored;
  // Nothing is copied in part: the buffer stays as it was, and size already tells how much is
  // needed.
  if (stored > room) return Code(win::kErrorMoreData);
  // An empty value's data pointer may be null, which memcpy must not be given even for 0 bytes.
  if (stored > 0) std::memcpy(data, value.data.data(), stored);
  // A string stored without its zero unit gets one when the buffer has room
  // for it; the size reported stays the stored size.
  if (IsStringType(value.type) && stored >= 2 && stored % 2 == 0 && stored + 2 <= room &&
      (value.data[stored - 1] != 0 || value.data[stored - 2] != 0)) {
    // The two letters "ab" stored as 61 00 62 00 in a buffer of 6 get bytes 4 and 5 set to zero
    // while size says 4. In a buffer of 5 nothing is added, and the call still succeeds.
    data[stored] = 0;
    data[stored + 1] = 0;
  }
  return Code(win::kErrorSuccess);
}

}  // namespace

// Splits a path at its backslashes. A leading one is refused; doubled and trailing ones give no
// empty parts. An empty path succeeds with no parts, which callers take as the base key itself.
// Parts are appended, so the caller passes an empty vector.
bool SplitKeyPath(std::string_view sub_key, std::vector<std::string>* parts) {
  if (!sub_key.empty() && sub_key.front() == '\\') return false;
  std::size_t start = 0;
  // With "<=" an empty path or one ending in a backslash takes one more pass, which finds end
  // equal to start and adds nothing. The step to end + 1 then ends the loop.
  while (start <= sub_key.size()) {
    std::size_t end = sub_key.find('\\', start);
    if (end == std::string_view::npos) end = sub_key.size();
    if (end > start) parts->emplace_back(sub_key.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

// Returns the child of that name in any case, making it if needed. An existing child keeps its
// first spelling. Each node is allocated on its own, so the pointers that open handles hold stay
// valid as siblings are added.
KeyNode* KeyNode::AddChild(const std::string& child_name) {
  auto& slot = children[Fold(child_name)];
  if (!slot) {
    slot = std::make_unique<KeyNode>();
    slot->name = child_name;
  }
  return slot.get();
}

}  // namespace detail

using detail::Code;
using detail::Fold;
using detail::KeyNode;
using detail::SplitKeyPath;

// Null means the key is no predefined root; Resolve and RegClose tell roots from handles by this.
KeyNode* WindowsModel::Impl::Hive(RegKey root) {
  if (root == kHkeyCurrentUser) return &current_user;
  if (root == kHkeyLocalMachine) return &local_machine;
  return nullptr;
}

std::optional<WindowsModel::Impl::OpenKey> WindowsModel::Impl::Resolve(RegKey key) {
  // A root needs no opening and has no entry in keys, so it answers as a handle with full access.
  // The standard user's limits are therefore not in its access; OpenOrCreate applies them.
  if (KeyNode* hive = Hive(key)) return OpenKey{hive, key, win::kKeyAllAccess, {hive->name}};
  const auto it = keys.find(key);
  // Handles already closed and numbers never given out both end here; callers turn this into
  // kErrorInvalidHandle.
  if (it == keys.end()) return std::nullopt;
  return it->second;
}

// Looks a key up for the inspection calls, with no rights checked. The root must be a hive: an
// open handle gives null.
KeyNode* WindowsModel::Impl::FindKey(RegKey root, const std::string& sub_key) {
  KeyNode* key = Hive(root);
  std::vector<std::string> parts;
  if (key == nullptr || !SplitKeyPath(sub_key, &parts)) return nullptr;
  for (const std::string& part : parts) {
    key = key->Child(part);
    if (key == nullptr) return nullptr;
  }
  return key;
}

// For set-up, so it checks no rights, and a test can fill HKEY_LOCAL_MACHINE even as the standard
// user. A bad root or path throws, since it is a mistake in the test and not an answer of the
// registry.
KeyNode* WindowsModel::Impl::MakeKeys(RegKey root, const std::string& sub_key) {
  KeyNode* key = Hive(root);
  std::vector<std::string> parts;
  if (key == nullptr || !SplitKeyPath(sub_key, &parts)) {
    throw std::invalid_argument("model: bad key: " + sub_key);
  }
  for (const std::string& part : parts) key = key->AddChild(part);
  return key;
}

// The full path a call aims at, hive name first. Opening "B" below a handle on "A" gives the same
// parts as "A\B" below the root. A bad handle or path gives no aims; the call itself reports that
// error later.
detail::Aims WindowsModel::Impl::KeyAims(RegKey key, std::string_view sub_key) {
  const std::optional<OpenKey> open = Resolve(key);
  std::vector<std::string> parts;
  if (!open || !SplitKeyPath(sub_key, &parts)) return {};
  std::vector<std::string> aim = open->path;
  aim.insert(aim.end(), parts.begin(), parts.end());
  return {aim};
}

// The value's name goes last as one part and is not split, since a value name may hold
// backslashes.
detail::Aims WindowsModel::Impl::ValueAims(RegKey key, const std::string& name) {
  const std::optional<OpenKey> open = Resolve(key);
  if (!open) return {};
  std::vector<std::string> aim = open->path;
  aim.push_back(name);
  return {aim};
}

// The order of the checks decides which error wins. The tree, the handles, *key and *disposition
// change only after the last check, so a refused call leaves no trace.
RegResult WindowsModel::Impl::OpenOrCreate(RegKey root, const std::string& sub_key, DWord access,
                                           RegKey* key, DWord* disposition, bool create) {
  if (key == nullptr) return Code(win::kErrorInvalidParameter);
  const std::optional<OpenKey> base = Resolve(root);
  if (!base) return Code(win::kErrorInvalidHandle);
  std::vector<std::string> parts;
  if (!SplitKeyPath(sub_key, &parts)) return Code(win::kErrorBadPathname);
  // The hive is carried from handle to handle, so the limit also holds below a machine key opened
  // earlier.
  const bool read_only_hive = standard_user && base->hive == kHkeyLocalMachine;
  const DWord wanted = detail::SpecificAccess(access);

  KeyNode* node = base->key;
  // Counts the parts that exist already. For "A\B\C" with just "A" there, the walk stops with
  // present at 1 and node on "A", and the loop further down adds "B" and "C".
  std::size_t present = 0;
  while (present < parts.size()) {
    KeyNode* child = node->Child(parts[present]);
    if (child == nullptr) break;
    node = child;
    ++present;
  }
  const bool missing = present < parts.size();
  // This comes before the checks of rights, so opening a missing machine key for writing says "not
  // found", not "denied".
  if (missing && !create) return Code(win::kErrorFileNotFound);
  if (missing) {
    // Creating needs the right to add a sub-key where the creation starts.
    const bool may_create =
        !read_only_hive && (present > 0 || (base->access & detail::kKeyCreateSubKey) != 0);
    // The base's rights count just when its own child is missing. With present above 0 the
    // creation starts at a key the walk reached, for which no handle says what is allowed.
    if (!may_create) return Code(win::kErrorAccessDenied);
  }
  // This applies to existing keys as well, for RegOpen and RegCreate alike.
  if (read_only_hive && (wanted & detail::kKeyWriteRights) != 0) {
    return Code(win::kErrorAccessDenied);
  }
  for (std::size_t i = present; i < parts.size(); ++i) node = node->AddChild(parts[i]);

  // Each success gives a new handle, even for a key that is open already.
  const RegKey handle = NewHandle();
  std::vector<std::string> path = base->path;
  path.insert(path.end(), parts.begin(), parts.end());
  // The handle gets the rights it asked for, not cut down to the base's: below a base opened for
  // reading, an existing child can be opened with full access.
  keys[handle] = OpenKey{node, base->hive, wanted, std::move(path)};
  *key = handle;
  if (disposition != nullptr) {
    *disposition = missing ? win::kRegCreatedNewKey : win::kRegOpenedExistingKey;
  }
  return Code(win::kErrorSuccess);
}

// --- Set-up and inspection -----------------------------------------------------

void WindowsModel::AddKey(RegKey root, const std::string& sub_key) {
  impl_->MakeKeys(root, sub_key);
}

void WindowsModel::SetValue(RegKey root, const std::string& sub_key, const std::string& name,
                            DWord type, const std::vector<std::uint8_t>& data) {
  KeyNode* key = impl_->MakeKeys(root, sub_key);
  // Replaces a value of the same name in any case, with its spelling and type. The bytes are kept
  // as given, so a test can store a string without its zero.
  key->values[Fold(name)] = KeyNode::Value{name, type, data};
}

void WindowsModel::SetString(RegKey root, const std::string& sub_key, const std::string& name,
                             const std::string& value, DWord type) {
  // Stored as Windows stores strings: UTF-16LE units, then a zero unit.
  std::vector<std::uint8_t> data;
  for (const char16_t unit : detail::Units(value)) {
    // The low byte goes first: "A", 0x0041, becomes 41 00.
    data.push_back(static_cast<std::uint8_t>(unit));
    data.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  data.insert(data.end(), {0, 0});
  SetValue(root, sub_key, name, type, data);
}

void WindowsModel::SetDword(RegKey root, const std::string& sub_key, const std::string& name,
                            DWord value) {
  // Low byte first, whatever the host's byte order: 0x01020304 is stored as 4, 3, 2, 1.
  const std::vector<std::uint8_t> data = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  SetValue(root, sub_key, name, win::kRegDword, data);
}

bool WindowsModel::KeyExists(RegKey root, const std::string& sub_key) const {
  return impl_->FindKey(root, sub_key) != nullptr;
}

// A missing key gives 0, as does one not flushed; KeyExists tells them apart.
int WindowsModel::Flushes(RegKey root, const std::string& sub_key) const {
  const KeyNode* key = impl_->FindKey(root, sub_key);
  return key == nullptr ? 0 : key->flushes;
}

// Read at each open or create, so handles already open keep the rights they were granted.
void WindowsModel::SetStandardUser(bool standard) { impl_->standard_user = standard; }

// --- Platform ----------------------------------------------------------------------

RegResult WindowsModel::RegCreate(RegKey root, const std::string& sub_key, DWord access,
                                  RegKey* key, DWord* disposition) {
  const auto aims = [&] { return impl_->KeyAims(root, sub_key); };
  // The fault comes before any check or change, so it wins over bad arguments and leaves the
  // outputs alone.
  if (const auto fault = impl_->Enter(Op::RegCreate, aims)) return Code(*fault);
  return impl_->OpenOrCreate(root, sub_key, access, key, disposition, true);
}

RegResult WindowsModel::RegOpen(RegKey root, const std::string& sub_key, DWord access,
                                RegKey* key) {
  const auto aims = [&] { return impl_->KeyAims(root, sub_key); };
  if (const auto fault = impl_->Enter(Op::RegOpen, aims)) return Code(*fault);
  return impl_->OpenOrCreate(root, sub_key, access, key, nullptr, false);
}

RegResult WindowsModel::RegQuery(RegKey key, const std::string& name, DWord* type,
                                 std::uint8_t* data, DWord* size) {
  const auto aims = [&] { return impl_->ValueAims(key, name); };
  if (const auto fault = impl_->Enter(Op::RegQuery, aims)) return Code(*fault);
  // Refused before the handle is looked at, so this error wins over a bad handle.
  if (data != nullptr && size == nullptr) return Code(win::kErrorInvalidParameter);
  const std::optional<Impl::OpenKey> open = impl_->Resolve(key);
  if (!open) return Code(win::kErrorInvalidHandle);
  // A size query reports 0 unless it finds the value; a failed read leaves
  // the buffer's size as it was. (On failure NT writes an arbitrary type;
  // the model leaves it.)
  if (data == nullptr && size != nullptr) *size = 0;
  // Checked before the lookup, so a handle without the right gets the same answer whether or not
  // the value exists.
  if ((open->access & detail::kKeyQueryValue) == 0) return Code(win::kErrorAccessDenied);
  const auto found = open->key->values.find(Fold(name));
  if (found == open->key->values.end()) return Code(win::kErrorFileNotFound);
  return detail::GiveValue(found->second, type, data, size);
}

RegResult WindowsModel::RegEnumerateValue(RegKey key, DWord index, std::string* name, DWord* type,
                                          std::uint8_t* data, DWord* size) {
  // Aims at the key, because the value's name is not known until the index is looked up.
  const auto aims = [&] { return impl_->KeyAims(key, ""); };
  if (const auto fault = impl_->Enter(Op::RegEnumerateValue, aims)) return Code(*fault);
  if (name == nullptr || (data != nullptr && size == nullptr)) {
    return Code(win::kErrorInvalidParameter);
  }
  const std::optional<Impl::OpenKey> open = impl_->Resolve(key);
  if (!open) return Code(win::kErrorInvalidHandle);
  if ((open->access & detail::kKeyQueryValue) == 0) return Code(win::kErrorAccessDenied);
  // Indexes start at 0; a caller counts up until this answer. An empty key gives it at once.
  if (index >= open->key->values.size()) return Code(win::kErrorNoMoreItems);
  auto it = open->key->values.begin();
  std::advance(it, index);
  // The name and data as a query of it by that name gives them.
  const KeyNode::Value& value = it->second;
  if (!ToUtf16(value.name)) return Code(win::kErrorNoUnicodeTranslation);
  *name = value.name;
  // The name is already set here, so a caller whose buffer is too small gets the name, type and
  // needed size along with kErrorMoreData.
  return detail::GiveValue(value, type, data, size);
}

RegResult WindowsModel::RegFlush(RegKey key) {
  if (const auto fault = impl_->Enter(Op::RegFlush, [&] { return impl_->KeyAims(key, ""); })) {
    return Code(*fault);
  }
  const std::optional<Impl::OpenKey> open = impl_->Resolve(key);
  if (!open) return Code(win::kErrorInvalidHandle);
  // Counted on the key, not the handle, so flushes through several handles of one key add up. No
  // access right is asked for.
  ++open->key->flushes;
  return Code(win::kErrorSuccess);
}

RegResult WindowsModel::RegClose(RegKey key) {
  if (const auto fault = impl_->Enter(Op::RegClose, [&] { return impl_->KeyAims(key, ""); })) {
    return Code(*fault);
  }
  // Closing a predefined root succeeds and changes nothing.
  if (impl_->Hive(key) != nullptr) return Code(win::kErrorSuccess);
  // Just the handle goes; the key and its values stay in the tree. A second close of the same
  // handle finds nothing to erase and fails.
  if (impl_->keys.erase(key) == 0) return Code(win::kErrorInvalidHandle);
  return Code(win::kErrorSuccess);
}

}  // namespace pinwell::model
