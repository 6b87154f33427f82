// The start-up run's file work and nothing else, for the benchmark under Wine:
// the same listings, copies with their one retry, regular-file tests and
// deletions that Pinwell32.exe makes, in a console program without a window.
//
//   bare_loop.exe REFERENCE-FOLDER USER-FOLDER
#include <cstring>
#include <string>

#include "win32/WindowsApi.h"

namespace {

bool IsDotEntry(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string reference = argv[1];
  const std::string user = argv[2];
  WIN32_FIND_DATAA entry{};

  HANDLE listing = ::FindFirstFileA((reference + "\\*.*").c_str(), &entry);
  if (listing != INVALID_HANDLE_VALUE) {
    do {
      if (IsDotEntry(entry.cFileName)) continue;
      const std::string source = reference + "\\" + entry.cFileName;
      const std::string destination = user + "\\" + entry.cFileName;
      if (!::CopyFileA(source.c_str(), destination.c_str(), FALSE)) {
        ::SetFileAttributesA(destination.c_str(), 0);
        ::CopyFileA(source.c_str(), destination.c_str(), FALSE);
      }
    } while (::FindNextFileA(listing, &entry));
    ::FindClose(listing);
  }

  listing = ::FindFirstFileA((user + "\\*.*").c_str(), &entry);
  if (listing != INVALID_HANDLE_VALUE) {
    do {
      if (IsDotEntry(entry.cFileName)) continue;
      WIN32_FIND_DATAA counterpart{};
      HANDLE check = ::FindFirstFileA((reference + "\\" + entry.cFileName).c_str(), &counterpart);
      const bool regular = check != INVALID_HANDLE_VALUE &&
                           (counterpart.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
      if (check != INVALID_HANDLE_VALUE) ::FindClose(check);
      if (regular) continue;
      const std::string extra = user + "\\" + entry.cFileName;
      ::SetFileAttributesA(extra.c_str(), 0);
      ::DeleteFileA(extra.c_str());
    } while (::FindNextFileA(listing, &entry));
    ::FindClose(listing);
  }
  return 0;
}
