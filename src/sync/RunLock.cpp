#include "RunLock.h"

#include "Lookups.h"

namespace pinwell {

std::string RunLockName(const std::string& user) { return "Local\\Pinwell32 " + user; }

RunLock::RunLock(Platform& platform, DWord wait_ms) : platform_(platform) {
  std::string user;
  ReadEnvironmentValue(platform_, &user, "USERNAME");
  lock_ = platform_.TakeLock(RunLockName(user), wait_ms);
  if (lock_ == kNoLock) error_ = platform_.LastError();
}

RunLock::~RunLock() {
  if (lock_ != kNoLock) platform_.ReleaseLock(lock_);
}

}  // namespace pinwell
