#include "RunLock.h"

#include <cstdint>
#include <cstdio>

#include "Unicode.h"

namespace pinwell {
namespace {

constexpr char kLockPrefix[] = "Local\\Pinwell32 ";

// FNV-1a, 64 bits, over the name's UTF-8 bytes.
std::uint64_t Digest(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

}  // namespace

std::string RunLockName(const std::string& user) {
  std::string escaped;
  for (const char c : user) {
    switch (c) {
      case '\\': escaped += "%5C"; break;
      case '%': escaped += "%25"; break;
      case '#': escaped += "%23"; break;
      default: escaped += c;
    }
  }
  if (ToUtf16(escaped).value_or(std::u16string(escaped.size(), u' ')).size() <= kRunLockNameUnits) {
    return kLockPrefix + escaped;
  }
  char digest[24];
  std::snprintf(digest, sizeof digest, "#%016llx", static_cast<unsigned long long>(Digest(user)));
  return kLockPrefix + std::string(digest);
}

RunLock::RunLock(Platform& platform, const std::string& user, DWord read_error, DWord wait_ms)
    : platform_(platform) {
  // Taken under another name than the user's other runs take it, it would
  // keep none of them apart. A name that is not set is "" for every run.
  if (read_error != 0 && read_error != win::kErrorEnvVarNotFound) {
    error_ = read_error;
    unnamed_ = true;
    return;
  }
  lock_ = platform_.TakeLock(RunLockName(user), wait_ms);
  if (lock_ == kNoLock) error_ = platform_.LastError();
}

RunLock::~RunLock() {
  if (lock_ != kNoLock) platform_.ReleaseLock(lock_);
}

}  // namespace pinwell
