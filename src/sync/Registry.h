// The registry accessor the lookups use: one current root, at most one open
// key, every open asking for full access and creating what is missing, string
// reads that raise RunError on a value of the wrong type, and a flush on every
// close when lazy writing is off.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform.h"

namespace pinwell {

// A string value's stored bytes as text: UTF-16LE units cut at the first
// zero; nullopt when they have no UTF-8 form.
std::optional<std::string> StoredText(const std::uint8_t* data, std::size_t size);

class RegistryAccessor {
 public:
  explicit RegistryAccessor(Platform& platform);
  RegistryAccessor(const RegistryAccessor&) = delete;
  RegistryAccessor& operator=(const RegistryAccessor&) = delete;
  // Closes the open key, if any.
  ~RegistryAccessor();

  // Selecting another root closes the open key; the same root changes nothing.
  void SetRoot(RegKey root);
  void SetLazyWrite(bool lazy) { lazy_write_ = lazy; }
  // Read-only: OpenKey opens only existing keys, for reading, and creates
  // nothing; no close flushes. For runs that must leave the registry as
  // they found it (the plan, the restore).
  void SetReadOnly(bool read_only) { read_only_ = read_only; }

  // Opens root\path with full access, creating every missing level. When full
  // access is refused, opens an existing key for reading instead, creating
  // nothing. On success the previous key is closed; on failure it stays open.
  // Returns 0 or the code of the open that failed (2: the key is missing).
  RegResult OpenKey(const std::string& path);
  // Opens an existing root\path for reading only, creating nothing; view_access
  // may add a registry view (KEY_WOW64_64KEY). Same results as OpenKey.
  RegResult OpenKeyForReading(const std::string& path, DWord view_access = 0);

  // The answer of a size-only query of name on the open key: 0 when it holds
  // name, of any type and size, 2 when it does not, another code when the
  // query failed; 6 when no key is open.
  RegResult QueryValue(const std::string& name);
  // True when the open key holds name, of any type and size.
  bool ValueExists(const std::string& name) { return QueryValue(name) == 0; }
  // The string value name of the open key, as stored (UTF-16LE, read as
  // UTF-8) and cut at its first zero. Size zero reads as "". Throws RunError
  // for a type other than REG_SZ or REG_EXPAND_SZ, and when the data cannot be
  // read or has no UTF-8 form.
  std::string ReadString(const std::string& name);
  // The same read for a value that must never stop the run: 0 with the text
  // in *value and its type in *type, or the code of what failed: 13 for a
  // type other than REG_SZ or REG_EXPAND_SZ holding data, the read's own code,
  // 1113 for a text with no UTF-8 form.
  RegResult TryReadString(const std::string& name, std::string* value, DWord* type);

  // RegEnumValueW on the open key: the index-th value's name, type and data,
  // read whole. 0, 259 past the last value, 6 when no key is open, or the
  // code of the read that failed.
  RegResult EnumValue(DWord index, std::string* name, DWord* type, std::vector<std::uint8_t>* data);
  // The REG_DWORD value name of the open key: 0, 2 when it is missing, 13
  // (ERROR_INVALID_DATA) for another type or size, or the code of the read
  // that failed; 6 when no key is open.
  RegResult ReadDword(const std::string& name, DWord* value);

  // Flushes the key when lazy writing is off, then closes it.
  void CloseKey();

 private:
  Platform& platform_;
  RegKey root_ = kHkeyCurrentUser;
  RegKey key_ = kNoKey;
  bool lazy_write_ = true;
  bool read_only_ = false;

  // Makes opened the open key, closing the previous one.
  void Hold(RegKey opened);
  // What a string read found: the text, or the wrong type, or a failed read
  // with its code.
  enum class Read { kText, kWrongType, kFailed };
  Read ReadText(const std::string& name, std::string* value, DWord* type, RegResult* code);
};

}  // namespace pinwell
