// Times one program for the benchmark under Wine, from its start:
//
//   bench_timer.exe exit PROGRAM [ARGS...]          until it has ended
//   bench_timer.exe window[:CLASS] PROGRAM [ARGS...]
//                    until its window of CLASS (TForm1 when not given) is
//                    shown, then waits for it to end
//
// Prints the time in milliseconds. Pinwell32.exe does all of its work while
// its window is created and shows the window only then, so "window" times
// its run without the window's fixed time to close.
#include <cstdio>
#include <string>

#include "win32/Handles.h"
#include "win32/WindowsApi.h"

namespace {

struct Search {
  DWORD process;
  std::string class_name;
  bool found;
};

BOOL CALLBACK FindShownForm(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  char name[32] = {};
  ::GetClassNameA(window, name, sizeof name);
  if (owner == search->process && ::IsWindowVisible(window) &&
      std::string(name) == search->class_name) {
    search->found = true;
    return FALSE;
  }
  return TRUE;
}

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_timer exit|window PROGRAM [ARGS...]\n");
    return 2;
  }
  const std::string argument = argv[1];
  const std::size_t colon = argument.find(':');
  const std::string mode = argument.substr(0, colon);
  const std::string class_name = colon == std::string::npos ? "TForm1" : argument.substr(colon + 1);
  std::string command_line = std::string("\"") + argv[2] + "\"";
  for (int i = 3; i < argc; ++i) command_line += std::string(" \"") + argv[i] + "\"";

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  LARGE_INTEGER begin;
  ::QueryPerformanceCounter(&begin);
  if (!::CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
    std::fprintf(stderr, "cannot start %s: %lu\n", argv[2], ::GetLastError());
    return 1;
  }
  pinwell::win32::UniqueFile process(started.hProcess);
  pinwell::win32::UniqueFile thread(started.hThread);

  LARGE_INTEGER end;
  if (mode == "window") {
    Search search{started.dwProcessId, class_name, false};
    while (!search.found) {
      if (::WaitForSingleObject(process.get(), 1) == WAIT_OBJECT_0) {
        std::fprintf(stderr, "%s ended without showing its window\n", argv[2]);
        return 1;
      }
      ::EnumWindows(FindShownForm, reinterpret_cast<LPARAM>(&search));
    }
    ::QueryPerformanceCounter(&end);
  }
  if (::WaitForSingleObject(process.get(), 600000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.get(), 1);
    std::fprintf(stderr, "%s did not end\n", argv[2]);
    return 1;
  }
  if (mode != "window") ::QueryPerformanceCounter(&end);
  std::printf("%.1f\n", Milliseconds(begin, end));
  return 0;
}
