// The model's event log: ReportEventW's answers, and the events kept in order.
#include "support/ModelState.h"
#include "sync/Unicode.h"

namespace pinwell::model {
namespace {

// ReportEventW's limit on one insertion string, in UTF-16 units.
constexpr std::size_t kMaxInsertionUnits = 31839;

std::size_t Units(const std::string& text) {
  const auto utf16 = ToUtf16(text);
  return utf16 ? utf16->size() : text.size();
}

}  // namespace

const std::vector<WindowsModel::WrittenEvent>& WindowsModel::Events() const {
  return impl_->events;
}

bool WindowsModel::WriteEvent(EventType type, DWord event_id,
                              const std::vector<std::string>& strings) {
  if (const auto fault = impl_->Enter(Op::WriteEvent)) return impl_->Fail(*fault, false);
  for (const std::string& text : strings) {
    if (Units(text) > kMaxInsertionUnits) return impl_->Fail(win::kErrorInvalidParameter, false);
  }
  impl_->events.push_back({type, event_id, strings});
  return true;
}

}  // namespace pinwell::model
