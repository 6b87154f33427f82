/*
 * Builds the one window from a constant table and ties it to the start-up run. The header's
 * enumeration numbers the table's rows, so a row's position is the index by which clicks, timer
 * ticks and text calls find their part. While the window is being created the run starts, copies
 * through this form and writes back through its View methods. The button and the timer both end in
 * the same Terminate call.
 */
#include "PinwellGUI.h"

#include <iterator>
#include <stdexcept>

#include "sync/RunError.h"
#include "sync/RunEvent.h"
#include "win32/ui/Rules.h"

using pinwell::ui::Part;
using pinwell::ui::PartKind;

namespace {

// The form's table, in pixels at 96 dpi.
constexpr DWORD kLabelStyle = SS_LEFT | SS_NOPREFIX;  // "&" drawn as it is
// With ES_AUTOHSCROLL a multiline edit control does not wrap, so a long path stays on one line.
constexpr DWORD kMemoStyle =
    ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL;

// One row a part, in creation order.
// clang-format off
constexpr Part kParts[] = {
    {.kind = PartKind::Label, .left = 40, .top = 16, .text = "Label1", .style = kLabelStyle},
    {.kind = PartKind::Label, .left = 40, .top = 32, .text = "Label2", .style = kLabelStyle},
    {.kind = PartKind::Label, .left = 40, .top = 48, .text = "Label2", .style = kLabelStyle},
    {.kind = PartKind::Label, .left = 40, .top = 64, .text = "Label2", .style = kLabelStyle},
    {.kind = PartKind::Memo, .left = 40, .top = 88, .width = 489, .height = 185, .text = "",
     .style = kMemoStyle, .ex_style = WS_EX_CLIENTEDGE, .tab_order = 0, .font_height = -8},
    {.kind = PartKind::Button, .left = 456, .top = 288, .width = 75, .height = 25, .text = "Close",
     .style = BS_PUSHBUTTON, .tab_order = 1},
    {.kind = PartKind::Timer, .interval = 1000},
};
// clang-format on
static_assert(std::size(kParts) == TForm1::Timer1 + 1, "one row for every part");

constexpr pinwell::ui::FormTable kForm1{
    .class_name = "TForm1",
    .caption = "Pinwell32",
    .client_width = 565,
    .client_height = 320,
    .font_face = "MS Sans Serif",
    .font_height = -11,
    .parts = kParts,
};

std::size_t StatusLabel(int line) {
  if (line < 1 || line > 4) throw std::out_of_range("status lines are numbered 1 to 4");
  return TForm1::Label1 + static_cast<std::size_t>(line - 1);
}

}  // namespace

TForm1::TForm1() : Form(kForm1) {}

void TForm1::FormCreate(HWND /*sender*/) {
  try {
    run_.Run([this](const std::string& source, const std::string& destination) {
      return VVCopyFile(source, destination);
    });
  } catch (const std::exception& error) {
    // The error box's text goes to the Application log before the box shows it.
    pinwell::Report(platform_, pinwell::ErrorBoxEvent(pinwell::ui::ErrorBoxText(error.what())));
    // Rethrown unchanged: the catch only adds the event, and the caller still sees the failure.
    throw;
  }
}

bool TForm1::VVCopyFile(const std::string& source, const std::string& destination) {
  // Through the run's view, whose event counts the problem lines of the copy.
  return pinwell::CopyWithRetry(platform_, run_.view(), source, destination);
}

void TForm1::Timer1Timer(HWND /*sender*/) { pinwell::ui::Terminate(); }

void TForm1::CloseClick(HWND /*sender*/) { pinwell::ui::Terminate(); }

void TForm1::OnClick(std::size_t part) {
  if (part == Close) CloseClick(PartWindow(Close));
}

// A Windows timer is no window, so the form's handle serves as the sender.
void TForm1::OnTimer(std::size_t part) {
  if (part == Timer1) Timer1Timer(handle());
}

void TForm1::SetStatus(int line, const std::string& text) { SetText(StatusLabel(line), text); }

std::string TForm1::Status(int line) const { return Text(StatusLabel(line)); }

void TForm1::AppendLog(const std::string& line) { AddLine(Memo1, line); }

void TForm1::ClearLog() { ClearLines(Memo1); }

// The View call returns nothing, so a refused timer can reach the run only as an exception.
void TForm1::SetAutoClose(bool enabled) {
  if (!SetEnabled(Timer1, enabled)) throw pinwell::RunError(pinwell::text::kNoTimers);
}
