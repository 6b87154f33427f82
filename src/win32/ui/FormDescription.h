// A form's stored description: its settings and its parts, held as data and
// turned into windows by TForm. Positions and sizes are client-area pixels at
// 96 dpi; the form scales them to the screen when it is built.
#pragma once

#include <span>

namespace pinwell::ui {

enum class PartKind { Label, Memo, Button, Timer };

struct FontDescription {
  const char* face = "MS Sans Serif";
  int height = -11;  // LOGFONT height at 96 dpi: negative for a character height
};

struct PartDescription {
  PartKind kind;
  const char* name;     // the form's member it fills in
  int id;               // control ID, or timer ID
  int left = 0;
  int top = 0;
  int width = 0;        // labels size themselves to their text
  int height = 0;
  const char* text = "";  // caption, or the memo's initial text
  int tab_order = -1;     // -1: not a tab stop
  const FontDescription* font = nullptr;  // null: the form's font
  const char* event = nullptr;  // handler of the click or the tick, by name
  int interval = 0;             // timers: milliseconds
  bool enabled = true;          // timers: running from the start
};

struct FormDescription {
  const char* class_name;
  const char* caption;
  int left;  // the stored position; the form is centred when shown
  int top;
  int client_width;
  int client_height;
  FontDescription font;
  const char* on_create;  // handler of the creation event, by name
  std::span<const PartDescription> parts;  // in creation order
};

}  // namespace pinwell::ui
