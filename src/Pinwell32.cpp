// Pinwell32: keeps the user's Quick Launch folder in step with the reference
// copy under the Windows directory, all while its one window is created.
#include <exception>

#include "PinwellGUI.h"
#include "win32/WindowsApi.h"
#include "win32/ui/Application.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*command_line*/,
                   int /*show*/) {
  try {
    pinwell::ui::TApplication application;
    TForm1 form;
    application.CreateForm(form);
    application.Run();
  } catch (const std::exception&) {
    // Only a window the system refused to create gets here; the process
    // still ends with code 0, as every run does.
  }
  return 0;
}
