// A view that keeps what the run writes: the four status lines with the
// window's initial texts, the run log starting as one empty line, and the
// auto-close timer. It can be told to have no timer left.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sync/RunError.h"
#include "sync/View.h"

namespace pinwell::testing {

class RecordingView : public View {
 public:
  void SetStatus(int line, const std::string& text) override {
    if (line < 1 || line > 4) {
      ADD_FAILURE() << "status line " << line << " does not exist";
      return;
    }
    status_[line - 1] = text;
  }
  std::string Status(int line) const override {
    if (line < 1 || line > 4) {
      ADD_FAILURE() << "status line " << line << " does not exist";
      return {};
    }
    return status_[line - 1];
  }
  void AppendLog(const std::string& line) override { log_.push_back(line); }
  void ClearLog() override { log_.clear(); }
  void SetAutoClose(bool enabled) override {
    if (enabled && no_timer_left_) throw RunError(text::kNoTimers);
    if (enabled && !timer_enabled_) ++times_enabled_;
    timer_enabled_ = enabled;
  }

  const std::vector<std::string>& log() const { return log_; }
  bool timer_enabled() const { return timer_enabled_; }
  // How often the timer went from disabled to enabled.
  int times_enabled() const { return times_enabled_; }
  void SetNoTimerLeft() { no_timer_left_ = true; }

 private:
  std::string status_[4] = {"Label1", "Label2", "Label2", "Label2"};
  std::vector<std::string> log_{""};
  bool timer_enabled_ = false;
  int times_enabled_ = 0;
  bool no_timer_left_ = false;
};

}  // namespace pinwell::testing
