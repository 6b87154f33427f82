// The benchmark's bare loop for a user folder that is already exact: the two
// wide listings that Pinwell32.exe makes with PinwellSkipUnchanged on, on the
// "\\?\" form of the two folders, each reference entry compared with the
// user's entry of its name (upper-cased) by size, last-write time and the
// read-only, hidden and system marks, a copy with its one retry for each that
// differs, and each user entry judged against the reference listing, in a
// console program without a window.
//
// With --log it also writes what Pinwell32.exe's run log says of each entry
// ("NAME is up to date in User folder", or the "Copying" line) and, at the
// end, sets those lines as the text of a multi-line edit control of the log
// view's style and font and shows its window (class SteadyLoopLog): what
// showing the run's lines costs the platform, whoever shows them.
//
//   steady_loop.exe [--log] REFERENCE-FOLDER USER-FOLDER
#include <cwchar>
#include <map>
#include <set>
#include <string>

#include "LoopNames.h"
#include "win32/WindowsApi.h"

namespace {

constexpr DWORD kMarks = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool Same(const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
  const DWORD kinds = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  return (a.dwFileAttributes & kinds) == 0 && (b.dwFileAttributes & kinds) == 0 &&
         a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow &&
         a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime &&
         a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime &&
         (a.dwFileAttributes & kMarks) == (b.dwFileAttributes & kMarks);
}

// The class of the window that shows the lines, which the benchmark's timer
// waits for.
constexpr wchar_t kWindowClass[] = L"SteadyLoopLog";

// Shows text in a window of its own, in an edit control of the log view's
// style and font, the text set before the window is shown, as Pinwell32.exe
// sets its log; the window stays a moment for the timer to see it.
void ShowInLogView(const std::wstring& text) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = ::DefWindowProcW;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  window_class.lpszClassName = kWindowClass;
  ::RegisterClassExW(&window_class);
  HWND window = ::CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"steady_loop",
                                  WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS, 0, 0, 571, 346,
                                  nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  HWND memo =
      ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                        WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                            ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL,
                        40, 88, 489, 185, window, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  HDC screen = ::GetDC(nullptr);
  const int height = -::MulDiv(8, ::GetDeviceCaps(screen, LOGPIXELSY), 96);
  ::ReleaseDC(nullptr, screen);
  HFONT font = ::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH, L"MS Sans Serif");
  ::SendMessageW(memo, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  ::SendMessageW(memo, EM_SETLIMITTEXT, 0, 0);
  ::SetWindowTextW(memo, text.c_str());
  ::ShowWindow(window, SW_SHOWNORMAL);
  ::UpdateWindow(window);
  ::Sleep(300);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool log = argc == 4 && std::wcscmp(argv[1], L"--log") == 0;
  if (argc != (log ? 4 : 3)) return 2;
  const std::wstring reference_folder = argv[argc - 2];
  const std::wstring user_folder = argv[argc - 1];
  const std::wstring reference = L"\\\\?\\" + reference_folder;
  const std::wstring user = L"\\\\?\\" + user_folder;
  std::wstring lines = L"Reference Quick Launch Folder:\r\n " + reference_folder +
                       L"\r\nUser Quick Launch Folder:\r\n " + user_folder + L"\r\n";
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
      if (own != user_entries.end() && Same(entry, own->second)) {
        if (log) lines += std::wstring(entry.cFileName) + L" is up to date in User folder\r\n";
        continue;
      }
      if (log) {
        lines += std::wstring(L"Copying ") + entry.cFileName +
                 L" from Reference folder to User folder\r\n";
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
  if (log) ShowInLogView(lines);
  return 0;
}
