#include "PinwellGUI.h"

#include <memory>
#include <stdexcept>

#include "sync/RunError.h"
#include "sync/StartupRun.h"
#include "win32/Win32Platform.h"
#include "win32/ui/Application.h"

using pinwell::ui::FontDescription;
using pinwell::ui::FormDescription;
using pinwell::ui::PartDescription;
using pinwell::ui::PartKind;

TForm1* Form1 = nullptr;

namespace {

// The form's stored description; positions in pixels at 96 dpi.
constexpr FontDescription kMemoFont{"MS Sans Serif", -8};

constexpr PartDescription kParts[] = {
    {.kind = PartKind::Label, .name = "Label1", .id = 1001, .left = 40, .top = 16, .text = "Label1"},
    {.kind = PartKind::Label, .name = "Label2", .id = 1002, .left = 40, .top = 32, .text = "Label2"},
    {.kind = PartKind::Label, .name = "Label3", .id = 1003, .left = 40, .top = 48, .text = "Label2"},
    {.kind = PartKind::Label, .name = "Label4", .id = 1004, .left = 40, .top = 64, .text = "Label2"},
    {.kind = PartKind::Memo, .name = "Memo1", .id = 1005, .left = 40, .top = 88, .width = 489, .height = 185,
     .text = "\r\n", .tab_order = 0, .font = &kMemoFont},
    {.kind = PartKind::Button, .name = "Close", .id = 1006, .left = 456, .top = 288, .width = 75, .height = 25,
     .text = "Close", .tab_order = 1, .event = "CloseClick"},
    {.kind = PartKind::Timer, .name = "Timer1", .id = 1, .event = "Timer1Timer", .interval = 1000,
     .enabled = false},
};

constexpr FormDescription kForm1{
    .class_name = "TForm1",
    .caption = "Pinwell32",
    .left = 225,
    .top = 192,
    .client_width = 565,
    .client_height = 320,
    .font = {"MS Sans Serif", -11},
    .on_create = "FormCreate",
    .parts = kParts,
};

// The start-up state and the platform it ran on, kept for the whole process.
std::unique_ptr<pinwell::Win32Platform> Platform;
std::unique_ptr<pinwell::StartupRun> Startup;

}  // namespace

TForm1::TForm1() : TForm(kForm1) {}

pinwell::ui::TNotifyEvent TForm1::MethodAddress(std::string_view name) {
  return FindMethod<TForm1>(this, name,
                            {{"FormCreate", &TForm1::FormCreate},
                             {"Timer1Timer", &TForm1::Timer1Timer},
                             {"CloseClick", &TForm1::CloseClick}});
}

void TForm1::FormCreate(pinwell::ui::TObject* /*sender*/) {
  Platform = std::make_unique<pinwell::Win32Platform>();
  Startup = std::make_unique<pinwell::StartupRun>(*Platform, *this);
  Startup->Run([this](const std::string& source, const std::string& destination) {
    return VVCopyFile(source, destination);
  });
}

bool TForm1::VVCopyFile(const std::string& source, const std::string& destination) {
  return pinwell::CopyWithRetry(*Platform, *this, source, destination);
}

void TForm1::Timer1Timer(pinwell::ui::TObject* /*sender*/) { pinwell::ui::Application->Terminate(); }

void TForm1::CloseClick(pinwell::ui::TObject* /*sender*/) { pinwell::ui::Application->Terminate(); }

pinwell::ui::TLabel& TForm1::StatusLabel(int line) {
  return const_cast<pinwell::ui::TLabel&>(static_cast<const TForm1*>(this)->StatusLabel(line));
}

const pinwell::ui::TLabel& TForm1::StatusLabel(int line) const {
  switch (line) {
    case 1: return Label1;
    case 2: return Label2;
    case 3: return Label3;
    case 4: return Label4;
    default: throw std::out_of_range("status lines are numbered 1 to 4");
  }
}

void TForm1::SetStatus(int line, const std::string& text) { StatusLabel(line).SetCaption(text); }

std::string TForm1::Status(int line) const { return StatusLabel(line).Caption(); }

void TForm1::AppendLog(const std::string& line) { Memo1.Add(line); }

void TForm1::ClearLog() { Memo1.Clear(); }

void TForm1::SetAutoClose(bool enabled) {
  if (!Timer1.SetEnabled(enabled)) throw pinwell::RunError(pinwell::text::kNoTimers);
}
