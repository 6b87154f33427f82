#include "Registry.h"

#include <algorithm>
#include <vector>

#include "RunError.h"
#include "Unicode.h"

namespace pinwell {
namespace {

// The accessor's error texts name the value in place of "%s".
std::string WithValueName(const char* pattern, const std::string& name) {
  std::string message = pattern;
  const auto at = message.find("%s");
  if (at != std::string::npos) message.replace(at, 2, name);
  return message;
}

}  // namespace

std::optional<std::string> StoredText(const std::uint8_t* data, std::size_t size) {
  // Strings are stored as UTF-16LE units; an odd last byte is no unit.
  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  const auto zero = units.find(u'\0');
  if (zero != std::u16string::npos) units.resize(zero);
  return ToUtf8(units);
}

RegistryAccessor::RegistryAccessor(Platform& platform) : platform_(platform) {}

RegistryAccessor::~RegistryAccessor() { CloseKey(); }

void RegistryAccessor::SetRoot(RegKey root) {
  if (root == root_) return;
  CloseKey();
  root_ = root;
}

RegResult RegistryAccessor::OpenKey(const std::string& path) {
  if (read_only_) return OpenKeyForReading(path);
  RegKey opened = kNoKey;
  DWord disposition = 0;
  RegResult result = platform_.RegCreate(root_, path, win::kKeyAllAccess, &opened, &disposition);
  if (result == static_cast<RegResult>(win::kErrorAccessDenied)) {
    // A standard user may not open machine keys for writing; the look-ups only
    // read, so an existing key opened for reading serves them as well.
    result = platform_.RegOpen(root_, path, win::kKeyRead, &opened);
  }
  if (result == static_cast<RegResult>(win::kErrorSuccess)) Hold(opened);
  return result;
}

RegResult RegistryAccessor::OpenKeyForReading(const std::string& path, DWord view_access) {
  RegKey opened = kNoKey;
  const RegResult result = platform_.RegOpen(root_, path, win::kKeyRead | view_access, &opened);
  if (result == static_cast<RegResult>(win::kErrorSuccess)) Hold(opened);
  return result;
}

void RegistryAccessor::Hold(RegKey opened) {
  CloseKey();
  key_ = opened;
}

RegResult RegistryAccessor::QueryValue(const std::string& name) {
  if (key_ == kNoKey) return static_cast<RegResult>(win::kErrorInvalidHandle);
  DWord type = 0;
  DWord size = 0;
  return platform_.RegQuery(key_, name, &type, nullptr, &size);
}

RegistryAccessor::Read RegistryAccessor::ReadText(const std::string& name, std::string* value,
                                                  DWord* type, RegResult* code) {
  DWord size = 0;
  // Sizing the value is the first half of reading it: a value that was there
  // for the test and cannot be sized now is a failed read, not an empty one.
  *code = platform_.RegQuery(key_, name, type, nullptr, &size);
  if (*code != static_cast<RegResult>(win::kErrorSuccess)) return Read::kFailed;
  if (size == 0) {
    value->clear();
    return Read::kText;
  }
  if (*type != win::kRegSz && *type != win::kRegExpandSz) return Read::kWrongType;
  // Room for the stored bytes only: data stored without its terminating zero
  // is read to its stored size and no further.
  std::vector<std::uint8_t> data(size);
  DWord read_size = size;
  *code = platform_.RegQuery(key_, name, type, data.data(), &read_size);
  if (*code != static_cast<RegResult>(win::kErrorSuccess)) return Read::kFailed;
  if (read_size > size) {
    *code = static_cast<RegResult>(win::kErrorMoreData);
    return Read::kFailed;
  }
  // A text with no UTF-8 form cannot be read as what it is.
  auto text = StoredText(data.data(), read_size);
  if (!text) {
    *code = static_cast<RegResult>(win::kErrorNoUnicodeTranslation);
    return Read::kFailed;
  }
  *value = std::move(*text);
  return Read::kText;
}

std::string RegistryAccessor::ReadString(const std::string& name) {
  std::string value;
  DWord type = 0;
  RegResult code = 0;
  switch (ReadText(name, &value, &type, &code)) {
    case Read::kText: return value;
    case Read::kWrongType: throw RunError(WithValueName(text::kInvalidRegType, name));
    case Read::kFailed: break;
  }
  throw RunError(WithValueName(text::kRegGetDataFailed, name));
}

RegResult RegistryAccessor::TryReadString(const std::string& name, std::string* value,
                                          DWord* type) {
  RegResult code = 0;
  switch (ReadText(name, value, type, &code)) {
    case Read::kText: return 0;
    case Read::kWrongType: return static_cast<RegResult>(win::kErrorInvalidData);
    case Read::kFailed: break;
  }
  return code;
}

RegResult RegistryAccessor::EnumValue(DWord index, std::string* name, DWord* type,
                                      std::vector<std::uint8_t>* data) {
  if (key_ == kNoKey) return static_cast<RegResult>(win::kErrorInvalidHandle);
  // Sized first, then read; a value that grew in between is sized again.
  for (;;) {
    DWord size = 0;
    RegResult result = platform_.RegEnumerateValue(key_, index, name, type, nullptr, &size);
    if (result != static_cast<RegResult>(win::kErrorSuccess)) return result;
    data->assign(size, 0);
    DWord read_size = size;
    result = platform_.RegEnumerateValue(key_, index, name, type, data->data(), &read_size);
    if (result == static_cast<RegResult>(win::kErrorMoreData)) continue;
    if (result == static_cast<RegResult>(win::kErrorSuccess))
      data->resize(std::min(read_size, size));
    return result;
  }
}

RegResult RegistryAccessor::ReadDword(const std::string& name, DWord* value) {
  if (key_ == kNoKey) return static_cast<RegResult>(win::kErrorInvalidHandle);
  DWord type = 0;
  std::uint8_t data[4] = {};
  DWord size = sizeof data;
  const RegResult result = platform_.RegQuery(key_, name, &type, data, &size);
  // A value too large for a number is no number either.
  if (result == static_cast<RegResult>(win::kErrorMoreData)) {
    return static_cast<RegResult>(win::kErrorInvalidData);
  }
  if (result != static_cast<RegResult>(win::kErrorSuccess)) return result;
  if (type != win::kRegDword || size != sizeof data) {
    return static_cast<RegResult>(win::kErrorInvalidData);
  }
  *value = DWord{data[0]} | (DWord{data[1]} << 8) | (DWord{data[2]} << 16) | (DWord{data[3]} << 24);
  return result;
}

void RegistryAccessor::CloseKey() {
  if (key_ == kNoKey) return;
  if (!lazy_write_ && !read_only_) platform_.RegFlush(key_);
  platform_.RegClose(key_);
  key_ = kNoKey;
}

}  // namespace pinwell
