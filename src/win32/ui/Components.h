// The parts a form is made of: labels, the memo, the push button and the
// timer, each a thin object over one Win32 control (or one SetTimer timer).
// The form creates their windows from its stored description.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win32/Handles.h"
#include "win32/WindowsApi.h"
#include "win32/ui/FormDescription.h"
#include "win32/ui/Rules.h"

namespace pinwell::ui {

class TForm;

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// An event handler; its argument is the object that raised the event.
using TNotifyEvent = std::function<void(TObject* sender)>;

struct GdiFontTraits {
  using Handle = HFONT;
  static Handle Empty() noexcept { return nullptr; }
  static void Close(Handle handle) noexcept { ::DeleteObject(handle); }
};
using UniqueFont = win32::UniqueHandle<GdiFontTraits>;

// A font of the given face and LOGFONT height: regular, default character set.
UniqueFont MakeFont(const char* face, int height);

// What a part needs from its form while it is built.
struct BuildContext {
  HINSTANCE instance;
  HWND parent;
  HFONT font;       // the form's font
  Scaling scaling;  // from the 96 dpi layout to the screen
};

// A part of a form. It registers itself with its owner under its name, which
// the owner's description uses to find it.
class TComponent : public TObject {
 public:
  TComponent(TForm& owner, const char* name, PartKind kind);

  const std::string& Name() const { return name_; }
  PartKind Kind() const { return kind_; }

  // Creates the part from its description.
  virtual void Load(const PartDescription& part, const BuildContext& context) = 0;
  // Called once, just before the form is first shown.
  virtual void BeforeFirstShow() {}

 private:
  std::string name_;
  PartKind kind_;
};

// A part with a child window of its own.
class TWinControl : public TComponent {
 public:
  using TComponent::TComponent;
  ~TWinControl() override;

  HWND Handle() const { return handle_; }
  int Id() const { return id_; }
  bool IsTabStop() const { return tab_order_ >= 0; }
  int TabOrder() const { return tab_order_; }

 protected:
  void CreateHandle(const PartDescription& part, const BuildContext& context, DWORD ex_style,
                    const char* window_class, DWORD style, const char* text, const Box& box);
  // Destroys the control's window, if it still has one.
  void DestroyHandle();

 private:
  HWND handle_ = nullptr;
  int id_ = 0;
  int tab_order_ = -1;
};

// One line of text that sizes itself to the text, the left edge kept. The
// text is drawn as it is: "&" is no mnemonic marker.
class TLabel : public TWinControl {
 public:
  TLabel(TForm& owner, const char* name) : TWinControl(owner, name, PartKind::Label) {}

  void Load(const PartDescription& part, const BuildContext& context) override;
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

 private:
  std::string caption_;
  HFONT font_ = nullptr;  // the form's, not owned
};

// The read-only multi-line text box with both scroll bars and no text limit of
// its own. Until the form is first shown its lines are only kept, and then put
// into the control at once, so that a long log costs no redrawing.
class TMemo : public TWinControl {
 public:
  TMemo(TForm& owner, const char* name) : TWinControl(owner, name, PartKind::Memo) {}
  // The control goes before the font it draws with.
  ~TMemo() override { DestroyHandle(); }

  void Load(const PartDescription& part, const BuildContext& context) override;
  void BeforeFirstShow() override;

  void Add(const std::string& line);
  void Clear();

 private:
  UniqueFont font_;
  bool deferred_ = true;
  std::vector<std::string> lines_;
};

class TButton : public TWinControl {
 public:
  TButton(TForm& owner, const char* name) : TWinControl(owner, name, PartKind::Button) {}

  void Load(const PartDescription& part, const BuildContext& context) override;

  TNotifyEvent OnClick;
};

// A periodic timer on the owner's window (SetTimer); its ticks come through
// the message loop.
class TTimer : public TComponent {
 public:
  TTimer(TForm& owner, const char* name) : TComponent(owner, name, PartKind::Timer) {}
  ~TTimer() override;

  void Load(const PartDescription& part, const BuildContext& context) override;
  int Id() const { return id_; }
  // Starts or stops the timer; a state it already has changes nothing. false
  // when the system has no timer left, the timer then staying disabled.
  [[nodiscard]] bool SetEnabled(bool enabled);

  TNotifyEvent OnTimer;

 private:
  HWND window_ = nullptr;
  int id_ = 0;
  UINT interval_ = 1000;
  bool enabled_ = false;
};

}  // namespace pinwell::ui
