// The application object: its title and icon, its hidden window (which holds
// the task-bar button, so that the forms need none), the forms it owns, the
// message loop and the error box.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "win32/WindowsApi.h"
#include "win32/ui/Form.h"

namespace pinwell::ui {

class TApplication {
 public:
  TApplication() = default;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;
  ~TApplication();

  // Takes the title from the executable's file name, loads the icon MAINICON
  // and creates the hidden application window.
  void Initialize();

  // Creates a form and raises its creation event; the first form created
  // becomes the main form.
  template <typename Form>
  void CreateForm(Form*& reference) {
    auto form = std::make_unique<Form>();
    reference = form.get();
    form->Create(*this);
    if (main_form_ == nullptr) main_form_ = form.get();
    forms_.push_back(std::move(form));
  }

  // Shows the main form and runs the message loop until the application is
  // told to end; then destroys the forms.
  void Run();
  // Asks the message loop to end (quit request, exit code 0).
  void Terminate();
  // The modal error box: the message by the period rule, captioned with the
  // title, the error icon and one OK button.
  void ShowException(std::string_view message);

  HWND Handle() const { return handle_; }
  HINSTANCE Instance() const { return instance_; }
  TForm* MainForm() const { return main_form_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Dispatch(UINT message, WPARAM wparam, LPARAM lparam);
  void DestroyForms();

  std::string title_;
  HINSTANCE instance_ = nullptr;
  HICON icon_ = nullptr;
  HWND handle_ = nullptr;
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* main_form_ = nullptr;
};

// The one application object of the process.
extern TApplication* Application;

}  // namespace pinwell::ui
