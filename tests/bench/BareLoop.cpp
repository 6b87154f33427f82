// The start-up run's file work and nothing else, for the benchmark under Wine:
// the same wide listings, copies with their one retry, regular-file tests and
// deletions that Pinwell32.exe makes, on the "\\?\" form of the two folders,
// in a console program without a window.
//
//   bare_loop.exe REFERENCE-FOLDER USER-FOLDER
#include <cwchar>
#include <string>

#include "win32/WindowsApi.h"

namespace {

bool IsDotEntry(const wchar_t* name) {
  return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const std::wstring reference = std::wstring(L"\\\\?\\") + argv[1];
  const std::wstring user = std::wstring(L"\\\\?\\") + argv[2];
  WIN32_FIND_DATAW entry{};

  HANDLE listing = ::FindFirstFileW((reference + L"\\*.*").c_str(), &entry);
  if (listing != INVALID_HANDLE_VALUE) {
    do {
      if (IsDotEntry(entry.cFileName)) continue;
      const std::wstring source = reference + L"\\" + entry.cFileName;
      const std::wstring destination = user + L"\\" + entry.cFileName;
      if (!::CopyFileW(source.c_str(), destination.c_str(), FALSE)) {
        ::SetFileAttributesW(destination.c_str(), 0);
        ::CopyFileW(source.c_str(), destination.c_str(), FALSE);
      }
    } while (::FindNextFileW(listing, &entry));
    ::FindClose(listing);
  }

  listing = ::FindFirstFileW((user + L"\\*.*").c_str(), &entry);
  if (listing != INVALID_HANDLE_VALUE) {
    do {
      if (IsDotEntry(entry.cFileName)) continue;
      WIN32_FIND_DATAW counterpart{};
      HANDLE check = ::FindFirstFileW((reference + L"\\" + entry.cFileName).c_str(), &counterpart);
      const bool regular = check != INVALID_HANDLE_VALUE &&
                           (counterpart.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
      if (check != INVALID_HANDLE_VALUE) ::FindClose(check);
      if (regular) continue;
      const std::wstring extra = user + L"\\" + entry.cFileName;
      ::SetFileAttributesW(extra.c_str(), 0);
      // As the run does: a deletion is checked, and a refused one restored.
      if (!::DeleteFileW(extra.c_str()) ||
          ::GetFileAttributesW(extra.c_str()) != INVALID_FILE_ATTRIBUTES) {
        ::SetFileAttributesW(extra.c_str(), entry.dwFileAttributes);
      }
    } while (::FindNextFileW(listing, &entry));
    ::FindClose(listing);
  }
  return 0;
}
