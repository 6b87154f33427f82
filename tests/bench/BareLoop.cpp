// The start-up run's file work and nothing else, for the benchmark under Wine:
// the same wide listings, copies with their one retry, counterpart checks and
// deletions that Pinwell32.exe makes, on the "\\?\" form of the two folders,
// in a console program without a window. Each user entry is judged, as the
// run judges it, against the reference listing in hand: the upper-cased long
// and short names of its files; then, as the run does, each planned deletion
// is confirmed by one search of its name in the reference before any is made.
// With --per-entry, every user entry is judged by one search of its
// counterpart instead, as the run did before, so that the benchmark shows what
// those searches cost.
//
//   bare_loop.exe [--per-entry] REFERENCE-FOLDER USER-FOLDER
#include <cwchar>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "LoopNames.h"
#include "win32/WindowsApi.h"

namespace {

// True when a search finds path and it is not a folder.
bool IsRegularFile(const std::wstring& path) {
  WIN32_FIND_DATAW found{};
  HANDLE check = ::FindFirstFileW(path.c_str(), &found);
  if (check == INVALID_HANDLE_VALUE) return false;
  ::FindClose(check);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool per_entry = argc == 4 && std::wcscmp(argv[1], L"--per-entry") == 0;
  if (argc != (per_entry ? 4 : 3)) return 2;
  const std::wstring reference = std::wstring(L"\\\\?\\") + argv[argc - 2];
  const std::wstring user = std::wstring(L"\\\\?\\") + argv[argc - 1];
  WIN32_FIND_DATAW entry{};
  std::set<std::wstring> reference_files;

  HANDLE listing = ::FindFirstFileW((reference + L"\\*.*").c_str(), &entry);
  if (listing != INVALID_HANDLE_VALUE) {
    do {
      if (IsDotEntry(entry.cFileName)) continue;
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        reference_files.insert(Upper(entry.cFileName));
        if (entry.cAlternateFileName[0] != L'\0') {
          reference_files.insert(Upper(entry.cAlternateFileName));
        }
      }
      const std::wstring source = reference + L"\\" + entry.cFileName;
      const std::wstring destination = user + L"\\" + entry.cFileName;
      if (!::CopyFileW(source.c_str(), destination.c_str(), FALSE)) {
        ::SetFileAttributesW(destination.c_str(), 0);
        ::CopyFileW(source.c_str(), destination.c_str(), FALSE);
      }
    } while (::FindNextFileW(listing, &entry));
    ::FindClose(listing);
  }

  // The plan: each extra's name and marks.
  std::vector<std::pair<std::wstring, DWORD>> plan;
  listing = ::FindFirstFileW((user + L"\\*.*").c_str(), &entry);
  if (listing != INVALID_HANDLE_VALUE) {
    do {
      if (IsDotEntry(entry.cFileName)) continue;
      const bool regular = per_entry ? IsRegularFile(reference + L"\\" + entry.cFileName)
                                     : reference_files.count(Upper(entry.cFileName)) != 0;
      if (!regular) plan.emplace_back(entry.cFileName, entry.dwFileAttributes);
    } while (::FindNextFileW(listing, &entry));
    ::FindClose(listing);
  }
  // Judged from the listing, each deletion is confirmed by its own search;
  // one that the reference holds after all means none.
  if (!per_entry) {
    for (const auto& [name, attributes] : plan) {
      if (IsRegularFile(reference + L"\\" + name)) return 1;
    }
  }
  for (const auto& [name, attributes] : plan) {
    const std::wstring extra = user + L"\\" + name;
    ::SetFileAttributesW(extra.c_str(), 0);
    // As the run does: a deletion is checked, and a refused one restored.
    if (!::DeleteFileW(extra.c_str()) ||
        ::GetFileAttributesW(extra.c_str()) != INVALID_FILE_ATTRIBUTES) {
      ::SetFileAttributesW(extra.c_str(), attributes);
    }
  }
  return 0;
}
