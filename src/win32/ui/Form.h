// A form: a fixed-size tool window built from the table of its parts, each a
// standard system control (a timer: a SetTimer timer on the form's window).
// The table is laid out in pixels at 96 dpi; the form scales it to the screen.
// A derived form binds the events by overriding OnCreate, OnClick and OnTimer.
// Its texts are UTF-8, in the table and through its operations alike.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "win32/Handles.h"
#include "win32/WindowsApi.h"
#include "win32/ui/Window.h"

namespace pinwell::ui {

enum class PartKind { Label, Memo, Button, Timer };

// One row of a form's table. Part i has control (or timer) ID kFirstPartId + i.
struct Part {
  PartKind kind;
  int left = 0;
  int top = 0;
  int width = 0;  // a label sizes itself to its text
  int height = 0;
  const char* text = "";  // UTF-8; a memo's is its one initial line
  DWORD style = 0;        // the control's own style bits
  DWORD ex_style = 0;
  int tab_order = -1;   // -1: not a tab stop; the others count from 0
  int font_height = 0;  // 0: the form's font; else the LOGFONT height of a font of its own
  UINT interval = 0;    // a timer's, in milliseconds; every timer starts disabled
};

struct FormTable {
  const char* class_name;
  const char* caption;
  int client_width;
  int client_height;
  const char* font_face;        // the form's font, also that of the parts' own fonts
  int font_height;              // LOGFONT height
  std::span<const Part> parts;  // in creation order
};

inline constexpr std::size_t kFirstPartId = 1001;

struct GdiFontTraits {
  using Handle = HFONT;
  static Handle Empty() noexcept { return nullptr; }
  static void Close(Handle handle) noexcept { ::DeleteObject(handle); }
};
using UniqueFont = win32::UniqueHandle<GdiFontTraits>;

class Form : public Window {
 public:
  // Builds the window, hidden, with its parts, owned by owner. Throws when the
  // system refuses the window.
  void Create(HWND owner);
  // Puts the memos' lines into their controls, centres the window on the
  // virtual screen, shows and activates it, and focuses the first tab stop.
  void Show();
  // What the message loop gives the form first: Tab and Shift+Tab move the
  // focus along the tab order, Enter clicks a focused button. true when used.
  bool HandleDialogKey(const MSG& message);

 protected:
  explicit Form(const FormTable& table) : table_(table), parts_(table.parts.size()) {}
  // The window and its controls go before the fonts they draw with.
  ~Form() override { Destroy(); }

  HWND PartWindow(std::size_t part) const { return parts_[part].handle; }
  // A label's text; the label fits itself to it, its left edge kept.
  void SetText(std::size_t part, const std::string& text);
  std::string Text(std::size_t part) const;
  // A memo's lines: one appended at the end, or all cleared. Until the form is
  // first shown they are only kept, so that a long log costs no redrawing.
  void AddLine(std::size_t part, const std::string& line);
  void ClearLines(std::size_t part);
  // Starts or stops a timer; a state it already has changes nothing. false
  // when the system has no timer left, the timer then staying stopped.
  [[nodiscard]] bool SetEnabled(std::size_t part, bool enabled);

  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  friend class TApplication;  // raises the creation event

  // The events: the form built, a button clicked, a timer's tick.
  virtual void OnCreate() = 0;
  virtual void OnClick(std::size_t part) = 0;
  virtual void OnTimer(std::size_t part) = 0;

  struct Built {
    HWND handle = nullptr;
    UniqueFont font;                  // its own, when the table gives it one
    std::vector<std::wstring> lines;  // a memo's, until the form is first shown
    bool enabled = false;             // a timer's state
  };

  HFONT FontOf(std::size_t part) const;
  std::size_t PartAt(HWND window) const;  // the number of parts for none
  std::vector<HWND> TabStops() const;
  void FocusFirst();
  void MoveFocus(bool backwards);

  const FormTable& table_;
  std::vector<Built> parts_;
  UniqueFont font_;
  bool shown_ = false;
  HWND saved_focus_ = nullptr;
};

}  // namespace pinwell::ui
