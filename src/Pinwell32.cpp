// Pinwell32: keeps the user's Quick Launch folder in step with the reference
// copy under the Windows directory, all while its one window is created.
#include "PinwellGUI.h"
#include "win32/WindowsApi.h"
#include "win32/ui/Application.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*command_line*/, int /*show*/) {
  pinwell::ui::TApplication application;
  application.Initialize();
  application.CreateForm(Form1);
  application.Run();
  return 0;
}
