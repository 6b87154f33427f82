// The form: a fixed-size tool window built from its stored description,
// owned by the application's hidden window. A derived form declares its parts
// as members and names its event handlers in MethodAddress.
#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "win32/WindowsApi.h"
#include "win32/ui/Components.h"
#include "win32/ui/FormDescription.h"

namespace pinwell::ui {

class TApplication;

class TForm : public TObject {
 public:
  explicit TForm(const FormDescription& description);
  ~TForm() override;

  HWND Handle() const { return handle_; }

  // Builds the window and its parts (hidden), then raises the creation event.
  // An error from the creation event is shown in the application's error box
  // and creation goes on.
  void Create(TApplication& application);
  // Places the window centred on the virtual screen, shows and activates it,
  // and gives the keyboard focus to the first part in tab order.
  void Show();
  // Closing the main form ends the application.
  void CloseForm();
  // Detaches the form from its window and destroys the window with its
  // controls' windows, so that no message reaches parts already gone.
  void DestroyHandle();

  // Keyboard handling the message loop gives the form first: Tab and Shift+Tab
  // move the focus along the tab order, Enter presses a focused button. true
  // when the message was used.
  bool HandleDialogKey(const MSG& message);

  void AddComponent(TComponent* component) { components_.push_back(component); }

 protected:
  // The handler the description names, or an empty one.
  virtual TNotifyEvent MethodAddress(std::string_view name) = 0;

  // MethodAddress for a derived form from its table of handlers.
  template <typename Form>
  static TNotifyEvent FindMethod(Form* form, std::string_view name,
                                 std::initializer_list<std::pair<std::string_view, void (Form::*)(TObject*)>>
                                     methods) {
    for (const auto& [method_name, method] : methods) {
      if (method_name == name) return [form, method](TObject* sender) { (form->*method)(sender); };
    }
    return {};
  }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Dispatch(UINT message, WPARAM wparam, LPARAM lparam);
  void RegisterWindowClass(HINSTANCE instance) const;
  void BuildParts(const BuildContext& context);
  TComponent* Find(std::string_view name, PartKind kind) const;
  TWinControl* ControlById(int id) const;
  std::vector<TWinControl*> TabStops() const;
  void FocusFirst();
  void SelectNext(bool backwards);
  void Raise(const TNotifyEvent& event, TObject* sender);

  const FormDescription& description_;
  TApplication* application_ = nullptr;
  std::vector<TComponent*> components_;  // the derived form's members, in declaration order
  UniqueFont font_;
  HWND handle_ = nullptr;
  HWND saved_focus_ = nullptr;
  bool shown_ = false;
};

}  // namespace pinwell::ui
