// The benchmark's bare loop for a user folder that is already exact: the two
// wide listings that Pinwell32.exe makes with PinwellSkipUnchanged on, on the
// "\\?\" form of the two folders, each reference entry compared with the
// user's entry of its name (upper-cased) by size, last-write time and the
// read-only, hidden and system marks, a copy with its one retry for each that
// differs, and each user entry judged against the reference listing, in a
// console program without a window.
//
//   steady_loop.exe REFERENCE-FOLDER USER-FOLDER
#include <cwchar>
#include <map>
#include <set>
#include <string>

#include "win32/WindowsApi.h"

namespace {

constexpr DWORD kMarks = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool IsDotEntry(const wchar_t* name) {
  return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0;
}

std::wstring Upper(const wchar_t* name) {
  std::wstring upper(name);
  ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  return upper;
}

bool Same(const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
  const DWORD kinds = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  return (a.dwFileAttributes & kinds) == 0 && (b.dwFileAttributes & kinds) == 0 &&
         a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow &&
         a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime &&
         a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime &&
         (a.dwFileAttributes & kMarks) == (b.dwFileAttributes & kMarks);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const std::wstring reference = std::wstring(L"\\\\?\\") + argv[1];
  const std::wstring user = std::wstring(L"\\\\?\\") + argv[2];
  WIN32_FIND_DATAW entry{};

  // The user folder first, as the run lists it before the copy.
  std::map<std::wstring, WIN32_FIND_DATAW> user_entries;
  HANDLE listing = ::FindFirstFileW((user + L"\\*.*").c_str(), &entry);
  if (listing != INVALID_HANDLE_VALUE) {
    do {
      if (!IsDotEntry(entry.cFileName)) user_entries[Upper(entry.cFileName)] = entry;
    } while (::FindNextFileW(listing, &entry));
    ::FindClose(listing);
  }

  std::set<std::wstring> reference_files;
  listing = ::FindFirstFileW((reference + L"\\*.*").c_str(), &entry);
  if (listing != INVALID_HANDLE_VALUE) {
    do {
      if (IsDotEntry(entry.cFileName)) continue;
      const std::wstring name = Upper(entry.cFileName);
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) reference_files.insert(name);
      const auto own = user_entries.find(name);
      if (own != user_entries.end() && Same(entry, own->second)) continue;
      const std::wstring source = reference + L"\\" + entry.cFileName;
      const std::wstring destination = user + L"\\" + entry.cFileName;
      if (!::CopyFileW(source.c_str(), destination.c_str(), FALSE)) {
        ::SetFileAttributesW(destination.c_str(), 0);
        ::CopyFileW(source.c_str(), destination.c_str(), FALSE);
      }
    } while (::FindNextFileW(listing, &entry));
    ::FindClose(listing);
  }

  // The prune's judgement of each user entry, from the listing in hand.
  for (const auto& [name, found] : user_entries) {
    if (reference_files.count(name) != 0) continue;
    const std::wstring extra = user + L"\\" + found.cFileName;
    ::SetFileAttributesW(extra.c_str(), 0);
    if (!::DeleteFileW(extra.c_str()) ||
        ::GetFileAttributesW(extra.c_str()) != INVALID_FILE_ATTRIBUTES) {
      ::SetFileAttributesW(extra.c_str(), found.dwFileAttributes);
    }
  }
  return 0;
}
