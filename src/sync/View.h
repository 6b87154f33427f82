// What the start-up run writes to: the window's four status lines, its run
// log and its auto-close timer. The window implements it; tests use a
// recording view.
#pragma once

#include <string>

namespace pinwell {

class View {
 public:
  View() = default;
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  virtual ~View() = default;

  // Status lines are numbered 1 to 4 (Label1 to Label4).
  virtual void SetStatus(int line, const std::string& text) = 0;
  virtual std::string Status(int line) const = 0;

  // The run log: append one line at the end; clear every line, the initial
  // empty one included. Neither ever fails.
  virtual void AppendLog(const std::string& line) = 0;
  virtual void ClearLog() = 0;

  // Arms or disarms the auto-close timer. Setting the state it already has does
  // nothing. May throw RunError when the platform has no timer left.
  virtual void SetAutoClose(bool enabled) = 0;
};

}  // namespace pinwell
