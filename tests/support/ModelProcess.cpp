// The model's process: environment variables with case-insensitive names, as
// GetEnvironmentVariableW answers for them (values in UTF-8), and the command line.
#include <cstring>

#include "support/ModelState.h"
#include "sync/Unicode.h"

namespace pinwell::model {

using detail::Fold;

void WindowsModel::SetEnv(const std::string& name, const std::string& value) {
  impl_->environment[Fold(name)] = {name, value};
}

void WindowsModel::UnsetEnv(const std::string& name) { impl_->environment.erase(Fold(name)); }

void WindowsModel::SetCommandLine(const std::string& line) { impl_->command_line = line; }

DWord WindowsModel::EnvironmentValue(const std::string& name, char* buffer, DWord size) {
  const auto aims = [&] { return detail::Aims{{name}}; };
  if (const auto fault = impl_->Enter(Op::EnvironmentValue, aims)) {
    return impl_->Fail(*fault, DWord{0});
  }
  const auto found = impl_->environment.find(Fold(name));
  if (found == impl_->environment.end()) return impl_->Fail(win::kErrorEnvVarNotFound, DWord{0});
  const std::string& value = found->second.second;
  // A value set up with a lone surrogate has no UTF-8 form to give.
  if (!ToUtf16(value)) return impl_->Fail(win::kErrorNoUnicodeTranslation, DWord{0});
  const auto length = static_cast<DWord>(value.size());
  if (length >= size) return length + 1;
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return length;
}

bool WindowsModel::ExpandEnvironment(const std::string& text, std::string* expanded) {
  if (const auto fault =
          impl_->Enter(Op::ExpandEnvironment, [&] { return detail::Aims{{text}}; })) {
    return impl_->Fail(*fault, false);
  }
  if (!ToUtf16(text)) return impl_->Fail(win::kErrorNoUnicodeTranslation, false);
  std::string result;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('%', at);
    const std::size_t close = open == std::string::npos ? open : text.find('%', open + 1);
    // Text up to a "%" with a closing one; the rest, a lone "%" too, as it is.
    if (close == std::string::npos) {
      result += text.substr(at);
      break;
    }
    result += text.substr(at, open - at);
    const std::string name = text.substr(open + 1, close - open - 1);
    const auto found =
        name.empty() ? impl_->environment.end() : impl_->environment.find(Fold(name));
    // A name that is not set stays as written, both "%" signs with it.
    if (found == impl_->environment.end()) {
      result += text.substr(open, close - open + 1);
    } else {
      if (!ToUtf16(found->second.second))
        return impl_->Fail(win::kErrorNoUnicodeTranslation, false);
      result += found->second.second;
    }
    at = close + 1;
  }
  // The call's buffer holds at most 32,767 units with the terminator.
  if (detail::Units(result).size() >= 32767)
    return impl_->Fail(win::kErrorInsufficientBuffer, false);
  *expanded = std::move(result);
  return true;
}

std::string WindowsModel::CommandLine() {
  if (const auto fault = impl_->Enter(Op::CommandLine)) return impl_->Fail(*fault, std::string());
  return impl_->command_line;
}

void WindowsModel::SetLocalTimeForTest(const DateTime& now) { impl_->local_time = now; }

Platform::DateTime WindowsModel::LocalTimeNow() {
  ++impl_->calls[static_cast<std::size_t>(Op::LocalTimeNow)];
  return impl_->local_time;
}

void WindowsModel::HoldLockForTest(const std::string& name) {
  impl_->locks_held_elsewhere[name] = true;
}

void WindowsModel::ReleaseLockForTest(const std::string& name) {
  impl_->locks_held_elsewhere.erase(name);
}

int WindowsModel::HeldLocks() const { return static_cast<int>(impl_->locks.size()); }

LockHandle WindowsModel::TakeLock(const std::string& name, DWord /*wait_ms*/) {
  if (const auto fault = impl_->Enter(Op::TakeLock)) return impl_->Fail(*fault, kNoLock);
  // A name of MAX_PATH characters at most, holding no backslash past its
  // namespace ("Local\\", "Global\\").
  if (detail::Units(name).size() > detail::kMaxPath) {
    return impl_->Fail(win::kErrorFilenameExcedRange, kNoLock);
  }
  std::string_view own = name;
  for (const std::string_view space : {"Local\\", "Global\\"}) {
    if (Fold(own.substr(0, space.size())) == Fold(space)) own.remove_prefix(space.size());
  }
  if (own.find('\\') != std::string_view::npos) {
    return impl_->Fail(win::kErrorPathNotFound, kNoLock);
  }
  if (impl_->locks_held_elsewhere.contains(name)) return impl_->Fail(win::kWaitTimeout, kNoLock);
  const LockHandle lock = ++impl_->next_lock;
  impl_->locks[lock] = name;
  return lock;
}

bool WindowsModel::ReleaseLock(LockHandle lock) {
  if (const auto fault = impl_->Enter(Op::ReleaseLock)) return impl_->Fail(*fault, false);
  if (impl_->locks.erase(lock) == 0) return impl_->Fail(win::kErrorInvalidHandle, false);
  return true;
}

}  // namespace pinwell::model
