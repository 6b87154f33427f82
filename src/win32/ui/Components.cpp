/*
 * Builds a form's labels, memo, buttons and timer over Win32 controls that take and return text
 * through the ANSI calls. A part registers with its owner on construction and gets its window, or
 * its timer settings, only in Load, which scales the layout through the BuildContext. Caption
 * changes and timer starts need what Load stored. The memo has two phases: until BeforeFirstShow
 * its lines gather in a vector, afterwards they go straight into the control.
 */
#include "win32/ui/Components.h"

#include "win32/ui/Form.h"

namespace pinwell::ui {

// The height goes to GDI unchanged, so a negative value means character height and a positive one
// cell height. The returned UniqueFont owns the font and deletes it.
UniqueFont MakeFont(const char* face, int height) {
  return UniqueFont(::CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                                  face));
}

TComponent::TComponent(TForm& owner, const char* name, PartKind kind)
    : name_(name), kind_(kind) {
  // The owner receives the pointer while the derived part is still under construction, so at this
  // point it may store it but must not call Load.
  owner.AddComponent(this);
}

TWinControl::~TWinControl() { DestroyHandle(); }

void TWinControl::DestroyHandle() {
  // Destroying the parent window destroys its children too, so the handle may already be dead
  // here. Clearing it afterwards makes a second call harmless, as when ~TMemo runs before
  // ~TWinControl.
  if (handle_ != nullptr && ::IsWindow(handle_)) ::DestroyWindow(handle_);
  handle_ = nullptr;
}

void TWinControl::CreateHandle(const PartDescription& part, const BuildContext& context, DWORD ex_style,
                               const char* window_class, DWORD style, const char* text, const Box& box) {
  id_ = part.id;
  // Stored before IsTabStop reads it: order 0 gives the control WS_TABSTOP, while -1 leaves it
  // out.
  tab_order_ = part.tab_order;
  if (IsTabStop()) style |= WS_TABSTOP;
  handle_ = ::CreateWindowExA(ex_style, window_class, text, WS_CHILD | WS_VISIBLE | style, box.left, box.top,
                              box.width, box.height, context.parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(part.id)), context.instance, nullptr);
}

// --- TLabel ------------------------------------------------------------------

void TLabel::Load(const PartDescription& part, const BuildContext& context) {
  // Must be set before SetCaption, which measures the text with this font. The control starts
  // empty because SetCaption supplies both its text and its final size.
  font_ = context.font;
  const Box box = context.scaling(Box{part.left, part.top, part.width, part.height});
  CreateHandle(part, context, 0, "STATIC", SS_LEFT | SS_NOPREFIX, "", box);
  ::SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  SetCaption(part.text);
}

void TLabel::SetCaption(const std::string& caption) {
  caption_ = caption;
  ::SetWindowTextA(Handle(), caption_.c_str());
  // An empty label keeps the height of one line.
  const std::string measured = caption_.empty() ? std::string(" ") : caption_;
  RECT bounds{0, 0, 0, 0};
  HDC dc = ::GetDC(nullptr);
  // The old font is selected back before the DC is released, so the label's font is not left
  // selected in a screen DC.
  HGDIOBJ previous = ::SelectObject(dc, font_);
  ::DrawTextA(dc, measured.c_str(), static_cast<int>(measured.size()), &bounds,
              DT_CALCRECT | DT_LEFT | DT_EXPANDTABS | DT_NOPREFIX);
  ::SelectObject(dc, previous);
  ::ReleaseDC(nullptr, dc);
  ::SetWindowPos(Handle(), nullptr, 0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- TMemo -------------------------------------------------------------------

void TMemo::Load(const PartDescription& part, const BuildContext& context) {
  const Box box = context.scaling(Box{part.left, part.top, part.width, part.height});
  CreateHandle(part, context, WS_EX_CLIENTEDGE, "EDIT",
               ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL, "", box);
  HFONT font = context.font;
  if (part.font != nullptr) {
    // A memo with a font of its own keeps it in font_, since the control only borrows the handle
    // it is sent.
    font_ = MakeFont(part.font->face, context.scaling(part.font->height));
    font = font_.get();
  }
  ::SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // 0: the largest text the control allows.
  ::SendMessageA(Handle(), EM_SETLIMITTEXT, 0, 0);
  // Replaces whatever was gathered before, so lines added ahead of Load are lost.
  lines_ = SplitLines(part.text);
}

void TMemo::BeforeFirstShow() {
  if (!deferred_) return;
  // From here on Add and Clear act on the control; a second call returns at the check above and
  // cannot overwrite the live text.
  deferred_ = false;
  ::SetWindowTextA(Handle(), JoinLines(lines_).c_str());
  lines_.clear();
  lines_.shrink_to_fit();
}

void TMemo::Add(const std::string& line) {
  if (deferred_) {
    lines_.push_back(line);
    return;
  }
  const std::string text = line + "\r\n";
  // An empty selection at the end of the text turns the replacement into an append; FALSE keeps it
  // out of the undo buffer.
  const auto end = static_cast<WPARAM>(::GetWindowTextLengthA(Handle()));
  ::SendMessageA(Handle(), EM_SETSEL, end, static_cast<LPARAM>(end));
  ::SendMessageA(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void TMemo::Clear() {
  if (deferred_) {
    lines_.clear();
    return;
  }
  ::SetWindowTextA(Handle(), "");
}

// --- TButton -----------------------------------------------------------------

void TButton::Load(const PartDescription& part, const BuildContext& context) {
  const Box box = context.scaling(Box{part.left, part.top, part.width, part.height});
  CreateHandle(part, context, 0, "BUTTON", BS_PUSHBUTTON, part.text, box);
  ::SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(context.font), FALSE);
}

// --- TTimer ------------------------------------------------------------------

TTimer::~TTimer() {
  // The window may be gone before the part, and its timers with it.
  if (enabled_ && ::IsWindow(window_)) ::KillTimer(window_, static_cast<UINT_PTR>(id_));
}

void TTimer::Load(const PartDescription& part, const BuildContext& context) {
  window_ = context.parent;
  id_ = part.id;
  interval_ = static_cast<UINT>(part.interval);
  // A timer described as running that finds no system timer left starts
  // disabled; the form's own code decides whether that is an error.
  if (part.enabled) (void)SetEnabled(true);
}

bool TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return true;
  if (enabled) {
    if (::SetTimer(window_, static_cast<UINT_PTR>(id_), interval_, nullptr) == 0) return false;
  } else {
    ::KillTimer(window_, static_cast<UINT_PTR>(id_));
  }
  // Reached only when the system call for starting did not fail, so a refused start leaves the
  // flag false and can be tried again.
  enabled_ = enabled;
  return true;
}

}  // namespace pinwell::ui
