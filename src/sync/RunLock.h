// One run at a time for one user in one session: a second Pinwell32 started
// while one runs (a Run value and a logon script both set, say) waits for the
// first to end, so that the two never copy and prune the same folder at once.
#pragma once

#include <cstddef>
#include <string>

#include "Platform.h"

namespace pinwell {

// How long a second run waits at most: five minutes, more than a run over a
// slow share takes; after that it gives up and does nothing (see StartupRun's
// GiveUp).
inline constexpr DWord kRunLockWaitMs = 5 * 60 * 1000;

// The session's lock for user, the user name as the run reads it:
// "Local\Pinwell32 " and the name in a form that any name gives, for no
// object's name may hold a backslash past its namespace: "\", "%" and "#"
// written as "%5C", "%25" and "%23". A name whose form would be longer than
// kRunLockNameUnits is named by a digest of it instead ("#" and 16 hex
// digits), within the MAX_PATH characters that an object's name may have.
std::string RunLockName(const std::string& user);

// The most UTF-16 units RunLockName spells out a name in.
inline constexpr std::size_t kRunLockNameUnits = 200;

// Takes the lock of user for its lifetime, waiting up to wait_ms while
// another run holds it. user is the user name as the run read it; read_error
// is the code of that read (ReadEnvironmentValue's): one that failed, other
// than a name not set (203), means that no lock can be named for the run:
// none is taken, and error() gives the code.
class RunLock {
 public:
  RunLock(Platform& platform, const std::string& user, DWord read_error = 0,
          DWord wait_ms = kRunLockWaitMs);
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  ~RunLock();

  bool held() const { return lock_ != kNoLock; }
  // Why it is not held: 258 when the wait ran out, the code of the lock's
  // making otherwise, or read_error.
  DWord error() const { return error_; }
  // The lock could not be named: the user name could not be read.
  bool unnamed() const { return unnamed_; }

 private:
  Platform& platform_;
  LockHandle lock_ = kNoLock;
  DWord error_ = 0;
  bool unnamed_ = false;
};

}  // namespace pinwell
