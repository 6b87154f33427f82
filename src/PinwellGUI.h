// The main window: built from the table of its parts, it runs the start-up
// run while it is created and shows what the run wrote.
#pragma once

#include <cstddef>
#include <string>

#include "sync/StartupRun.h"
#include "sync/View.h"
#include "win32/Win32Platform.h"
#include "win32/ui/Form.h"

class TForm1 : public pinwell::ui::Form, public pinwell::View {
 public:
  // The parts, in creation order: the rows of the form's table.
  enum : std::size_t { Label1, Label2, Label3, Label4, Memo1, Close, Timer1 };

  TForm1();

  // The event handlers; each takes the window that raised the event.
  void FormCreate(HWND sender);
  bool VVCopyFile(const std::string& source, const std::string& destination);
  void Timer1Timer(HWND sender);
  void CloseClick(HWND sender);

  // pinwell::View: the status lines, the run log and the auto-close timer.
  void SetStatus(int line, const std::string& text) override;
  std::string Status(int line) const override;
  void AppendLog(const std::string& line) override;
  void ClearLog() override;
  void SetAutoClose(bool enabled) override;

 private:
  void OnCreate() override { FormCreate(handle()); }
  void OnClick(std::size_t part) override;
  void OnTimer(std::size_t part) override;

  // The platform the run works on, and the run, which keeps the start-up state.
  pinwell::Win32Platform platform_;
  pinwell::StartupRun run_{platform_, *this};
};
