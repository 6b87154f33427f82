// One run at a time for one user in one session: a second Pinwell32 started
// while one runs (a Run value and a logon script both set, say) waits for the
// first to end, so that the two never copy and prune the same folder at once.
#pragma once

#include <string>

#include "Platform.h"

namespace pinwell {

// How long a second run waits at most: five minutes, more than a run over a
// slow share takes; after that it gives up and does nothing (see StartupRun's
// GiveUp).
inline constexpr DWord kRunLockWaitMs = 5 * 60 * 1000;

// The session's lock for user: "Local\Pinwell32 <user>".
std::string RunLockName(const std::string& user);

// Takes the lock of the USERNAME user for its lifetime, waiting up to wait_ms
// while another run holds it.
class RunLock {
 public:
  explicit RunLock(Platform& platform, DWord wait_ms = kRunLockWaitMs);
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  ~RunLock();

  bool held() const { return lock_ != kNoLock; }
  // Why it is not held: 258 when the wait ran out.
  DWord error() const { return error_; }

 private:
  Platform& platform_;
  LockHandle lock_ = kNoLock;
  DWord error_ = 0;
};

}  // namespace pinwell
