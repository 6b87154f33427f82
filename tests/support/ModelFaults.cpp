// The model's faults and accounting: every Platform call is counted, and a
// pending fault, aimed at a call number or at what the call touches, makes
// the call fail with the fault's code before it does anything.
#include <algorithm>
#include <stdexcept>

#include "support/ModelState.h"

namespace pinwell::model {
namespace detail {
namespace {

enum class Family { Files, Registry, Environment, None };

Family FamilyOf(Op op) {
  switch (op) {
    case Op::FindFirst:
    case Op::FindNext:
    case Op::FindEnd:
    case Op::GetAttributes:
    case Op::SetAttributes:
    case Op::MakeDirectory:
    case Op::ChangeDirectory:
    case Op::RemoveFile:
    case Op::CopyOver:
    case Op::FullPathName:
    case Op::FileIdentity:
    case Op::FinalPathName:
    case Op::MoveEntry:
    case Op::FileSystemName:
    case Op::RemoveFolder: return Family::Files;
    case Op::RegCreate:
    case Op::RegOpen:
    case Op::RegQuery:
    case Op::RegFlush:
    case Op::RegClose:
    case Op::RegEnumerateValue: return Family::Registry;
    case Op::EnvironmentValue:
    case Op::ExpandEnvironment: return Family::Environment;
    case Op::CommandLine:
    case Op::WriteEvent:
    case Op::LocalTimeNow:
    case Op::TakeLock:
    case Op::ReleaseLock:
    case Op::LastError: return Family::None;
  }
  return Family::None;
}

bool SameName(std::string_view a, std::string_view b) { return Fold(a) == Fold(b); }

// Whether a fault's aim takes a path a call touches: the same components
// without regard to case, where the aim's last one may be a wildcard mask for
// the call's. A search's own pattern is matched as it is written: a mask
// aimed at a listing takes no look-up of one name in that folder.
bool Hits(const std::vector<std::string>& aim, const std::vector<std::string>& touched,
          bool as_written) {
  if (aim.empty() || aim.size() != touched.size()) return false;
  for (std::size_t i = 0; i + 1 < aim.size(); ++i) {
    if (!SameName(aim[i], touched[i])) return false;
  }
  const std::string& mask = aim.back();
  const std::string& name = touched.back();
  if (SameName(mask, name)) return true;
  return !as_written && HasWildcard(mask) && !HasWildcard(name) && Pattern(mask).Matches(name);
}

// A registry aim: a root's full name, then the levels; a value's name last.
std::vector<std::string> RegistryAim(const std::string& path) {
  std::vector<std::string> aim;
  if (!SplitKeyPath(path, &aim) || aim.empty() ||
      !(SameName(aim.front(), "HKEY_CURRENT_USER") ||
        SameName(aim.front(), "HKEY_LOCAL_MACHINE"))) {
    throw std::invalid_argument(
        "model: a registry fault names HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE first: " + path);
  }
  return aim;
}

}  // namespace
}  // namespace detail

bool WindowsModel::Impl::HasFaultsFor(Op op) const {
  return std::any_of(faults.begin(), faults.end(), [&](const Fault& f) { return f.op == op; });
}

bool WindowsModel::Impl::PathFaultsFor(Op op) const {
  return std::any_of(faults.begin(), faults.end(),
                     [&](const Fault& f) { return f.op == op && !f.aim.empty(); });
}

// The call takes the first pending fault that aims at it. Faults set for its
// call number are all used up by it (two act as one); another fault aimed at
// the same path waits for the next call that touches it. A fault still
// letting calls on its path through counts this one, whoever takes it.
std::optional<DWord> WindowsModel::Impl::TakeFault(Op op, int call, const detail::Aims& aims) {
  std::optional<DWord> error;
  for (auto it = faults.begin(); it != faults.end();) {
    Fault& fault = *it;
    bool used_up = false;
    if (fault.op == op && fault.aim.empty()) {
      used_up = fault.call == call;
      if (used_up && !error) error = fault.error;
    } else if (fault.op == op && (!error || fault.pass > 0)) {
      // FindFirst and FindEnd touch a search's pattern alone.
      const bool as_written = op == Op::FindFirst || op == Op::FindEnd;
      const bool hit = std::any_of(aims.begin(), aims.end(), [&](const auto& touched) {
        return detail::Hits(fault.aim, touched, as_written);
      });
      if (hit && fault.pass > 0) {
        --fault.pass;  // counted, whichever fault takes the call
      } else if (hit) {
        error = fault.error;
        fault.met = true;
        used_up = !fault.every_call;
      }
    }
    it = used_up ? faults.erase(it) : it + 1;
  }
  return error;
}

void WindowsModel::FailCall(Op op, int nth, DWord error) {
  if (nth < 1) throw std::invalid_argument("model: FailCall counts from 1");
  Impl::Fault fault;
  fault.op = op;
  fault.call = impl_->calls[static_cast<std::size_t>(op)] + nth;
  fault.error = error;
  impl_->faults.push_back(std::move(fault));
}

void WindowsModel::FailCall(Op op, const std::string& path, int nth, DWord error) {
  if (nth < 1) throw std::invalid_argument("model: FailCall counts from 1");
  FailCall(op, path, error);
  impl_->faults.back().pass = nth - 1;
}

void WindowsModel::FailCall(Op op, const std::string& path, DWord error, Repeat repeat) {
  Impl::Fault fault;
  fault.op = op;
  switch (detail::FamilyOf(op)) {
    case detail::Family::Files: fault.aim = impl_->ParseForTest(path).Aim(); break;
    case detail::Family::Registry: fault.aim = detail::RegistryAim(path); break;
    case detail::Family::Environment:
      if (path.empty()) throw std::invalid_argument("model: no variable named");
      fault.aim = {path};
      break;
    case detail::Family::None:
      throw std::invalid_argument("model: this call touches no path; fail it by its number");
  }
  fault.every_call = repeat == Repeat::EveryCall;
  fault.error = error;
  impl_->faults.push_back(std::move(fault));
}

int WindowsModel::UnusedFaults() const {
  return static_cast<int>(std::count_if(impl_->faults.begin(), impl_->faults.end(),
                                        [](const Impl::Fault& f) { return !f.met; }));
}

int WindowsModel::Calls(Op op) const { return impl_->calls[static_cast<std::size_t>(op)]; }

int WindowsModel::OpenSearches() const { return static_cast<int>(impl_->searches.size()); }

int WindowsModel::OpenKeys() const { return static_cast<int>(impl_->keys.size()); }

void WindowsModel::SetLastErrorForTest(DWord code) { impl_->last_error = code; }

DWord WindowsModel::LastError() {
  if (const auto fault = impl_->Enter(Op::LastError)) return *fault;
  return impl_->last_error;
}

}  // namespace pinwell::model
