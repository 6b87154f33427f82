// The application object: its title and icon, its window (which carries the
// task-bar button, so that the form needs none), the message loop and the
// error box.
#pragma once

#include <string>
#include <string_view>

#include "win32/WindowsApi.h"
#include "win32/ui/Form.h"
#include "win32/ui/Window.h"

namespace pinwell::ui {

class TApplication : public Window {
 public:
  // Takes the title from the executable's file name (its whole wide path, any
  // length), loads the icon MAINICON and creates the application's window, of
  // no size. Throws when the system refuses the window.
  TApplication();

  // Builds the form, hidden, then raises its creation event; an error from the
  // event is shown in the error box, and creation goes on. The form becomes
  // the main form.
  void CreateForm(Form& form);
  // Shows the main form with the task-bar button and runs the message loop
  // until the quit request; then destroys the form's window.
  void Run();
  // The modal error box: the UTF-8 message by the period rule, captioned with
  // the title, the error icon and one OK button.
  void ShowException(std::string_view message) const;

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

  std::string title_;  // UTF-8
  HICON icon_ = nullptr;
  Form* main_form_ = nullptr;
};

}  // namespace pinwell::ui
