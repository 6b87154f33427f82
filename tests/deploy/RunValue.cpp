// Runs the command line held by a value of the machine's Run key as it stands,
// the way a logon starts it: CreateProcessA with no separate program name, so
// the quotes and arguments in the value decide what runs. Waits for the
// process to end.
//
//   run_value.exe NAME [SECONDS]
//
// Exit code: the started program's own; 101 when the value is missing or not
// a string, 102 when the process cannot be started, 103 when it has not ended
// after SECONDS (default 60; it is then terminated).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "win32/WindowsApi.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: run_value.exe NAME [SECONDS]\n");
    return 2;
  }
  const DWORD seconds = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 60;

  const char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  DWORD type = 0, size = 0;
  if (::RegGetValueA(HKEY_LOCAL_MACHINE, kRun, argv[1], RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr,
                     &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    std::printf("no string value %s under HKLM\\%s\n", argv[1], kRun);
    return 101;
  }
  std::vector<char> line(size + 1, '\0');
  if (::RegGetValueA(HKEY_LOCAL_MACHINE, kRun, argv[1], RRF_RT_REG_SZ, nullptr, line.data(),
                     &size) != ERROR_SUCCESS) {
    std::printf("cannot read %s\n", argv[1]);
    return 101;
  }
  std::printf("running: %s\n", line.data());
  std::fflush(stdout);

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    std::printf("CreateProcessA failed: %lu\n", ::GetLastError());
    return 102;
  }
  ::CloseHandle(process.hThread);
  int result = 103;
  if (::WaitForSingleObject(process.hProcess, seconds * 1000) == WAIT_OBJECT_0) {
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    result = static_cast<int>(code);
    std::printf("exit code %lu\n", code);
  } else {
    ::TerminateProcess(process.hProcess, 1);
    std::printf("still running after %lu s: terminated\n", seconds);
  }
  ::CloseHandle(process.hProcess);
  return result;
}
