/*
 * Builds, lists and removes folder trees and files straight through the wide Win32 calls, and
 * finds out how Wine maps Windows paths to Linux ones. Paths are UTF-8 and pass through W on their
 * way to a call. Set-up steps that fail throw through Fail, which reads the thread's last error,
 * so no other Win32 call may come between the failure and it. Lookups instead answer with false,
 * an empty list or nullopt. The share and mount functions are built on the folder and file
 * functions here.
 */
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "win32/Handles.h"
#include "win32/Wide.h"
#include "win32support/Win32Support.h"

namespace pinwell::win32test {
namespace {

// A UTF-8 path as the wide calls take it; a long one in its "\\?\" form, so
// that set-up reaches folders of any length.
std::wstring W(const std::string& path) {
  const bool absolute = path.size() > 2 && path[1] == ':' && path[2] == '\\';
  // The "\\?\" form turns off path normalisation, so a path with '/' or without a drive letter is
  // passed as it is. The size is in UTF-8 bytes, never fewer than the UTF-16 units, so 240 is
  // reached before CreateDirectoryW's own limit of 248.
  const bool long_path = path.size() >= 240 && absolute && path.find('/') == std::string::npos;
  const auto wide = win32::Wide(long_path ? "\\\\?\\" + path : path);
  if (!wide) throw std::runtime_error("not UTF-8: " + path);
  return *wide;
}

}  // namespace

void Fail(const std::string& what, const std::string& path) {
  // Taken first, because building the message could change it.
  const DWORD error = ::GetLastError();
  throw std::runtime_error(what + " failed for \"" + path + "\", error " + std::to_string(error));
}

void MakeFolder(const std::string& path) {
  if (!::CreateDirectoryW(W(path).c_str(), nullptr)) {
    Fail("CreateDirectoryW", path);
  }
}

void MakeFolders(const std::string& path) {
  if (IsFolder(path)) {
    return;
  }
  const size_t cut = path.find_last_of('\\');
  // For "C:\a" the cut is 2, so the recursion stops before asking for the drive itself; for
  // "C:\a\b" it is 4 and "C:\a" is made first.
  if (cut != std::string::npos && cut > 2) {
    MakeFolders(path.substr(0, cut));
  }
  // Test programs run at the same time share some levels (a prefix's
  // dosdevices\unc and its servers): one made by another meanwhile will do.
  if (::CreateDirectoryW(W(path).c_str(), nullptr)) return;
  const DWORD error = ::GetLastError();
  // IsFolder makes a call of its own that can replace the last error, so the saved one is put back
  // before Fail reads it. A file of this name still counts as a failure.
  if (error == ERROR_ALREADY_EXISTS && IsFolder(path)) return;
  ::SetLastError(error);
  Fail("CreateDirectoryW", path);
}

void RemoveTree(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(W(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return;
  }
  ::SetFileAttributesW(W(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    if (!::DeleteFileW(W(path).c_str())) {
      Fail("DeleteFileW", path);
    }
    return;
  }
  // The listing is complete and its search handle closed before the first removal, so deleting
  // neither disturbs the search nor meets a handle open on the folder.
  for (const std::string& name : ListFolder(path)) {
    RemoveTree(path + "\\" + name);
  }
  if (!::RemoveDirectoryW(W(path).c_str())) {
    Fail("RemoveDirectoryW", path);
  }
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(W(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so a missing path would pass
  // the second test alone.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry{};
  win32::UniqueFind search(::FindFirstFileW(W(folder + "\\*.*").c_str(), &entry));
  if (!search) {
    return names;
  }
  // FindFirstFileW has already filled the first entry, hence the test at the end.
  do {
    const std::string name = win32::ShownText(entry.cFileName);
    if (name != "." && name != "..") {
      names.push_back(name);
    }
  } while (::FindNextFileW(search.get(), &entry));
  return names;
}

void WriteFile(const std::string& path, const std::string& content, DWORD attributes,
               const FILETIME* write_time) {
  {
    win32::UniqueFile file(::CreateFileW(W(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      Fail("CreateFileW", path);
    }
    DWORD written = 0;
    // Content of 4 GiB or more has its size cut by the cast; the comparison with the full size
    // then turns the short write into a failure.
    if (!::WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written,
                     nullptr) ||
        written != content.size()) {
      Fail("WriteFile", path);
    }
    // Set after the content, since writing would update the time again.
    if (write_time != nullptr && !::SetFileTime(file.get(), nullptr, nullptr, write_time)) {
      Fail("SetFileTime", path);
    }
  }
  if (attributes != 0 && !::SetFileAttributesW(W(path).c_str(), attributes)) {
    Fail("SetFileAttributesW", path);
  }
}

std::optional<std::string> ReadFile(const std::string& path) {
  win32::UniqueFile file(::CreateFileW(W(path).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       0, nullptr));
  if (!file) {
    return std::nullopt;
  }
  std::string content;
  char chunk[4096];
  DWORD got = 0;
  // Reads until nothing more comes instead of asking for the size: files under /proc, which
  // LinuxDevice reads, report a size of 0.
  while (::ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) {
    content.append(chunk, got);
  }
  return content;
}

std::optional<AliasedFolder> PrefixAliases() {
  AliasedFolder aliases{"C:\\pinwell-aliases\\folder", "E:\\pinwell-aliases\\folder",
                        "C:\\pinwell-aliases\\link"};
  for (const std::string* name : {&aliases.folder, &aliases.by_drive, &aliases.by_link}) {
    // Looking for "inner" through each name shows that it reaches the prepared folder, not just
    // that something has that name.
    if (!IsFolder(*name + "\\inner")) {
      return std::nullopt;
    }
  }
  return aliases;
}

std::optional<PrefixShare> MakePrefixShare(const std::string& server, const std::string& share) {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix == nullptr || prefix[0] != '/' || !IsFolder("Z:\\")) return std::nullopt;
  std::string unc_folder = std::string("Z:") + prefix + "/dosdevices/unc";
  std::replace(unc_folder.begin(), unc_folder.end(), '/', '\\');
  if (!IsFolder(unc_folder.substr(0, unc_folder.size() - 4))) return std::nullopt;
  const auto lower = [](std::string name) {
    // Only ASCII letters change, so the bytes of other UTF-8 characters stay whole.
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return name;
  };
  PrefixShare made{"\\\\" + lower(server) + "\\" + lower(share),
                   unc_folder + "\\" + lower(server) + "\\" + lower(share)};
  // Clears what an earlier run may have left, so that the share starts empty.
  RemoveTree(made.local);
  MakeFolders(made.local);
  return made;
}

void RemovePrefixShare(const PrefixShare& share) { RemoveTree(share.local); }

std::string MakeNewFolder(const std::string& parent, const std::string& stem) {
  for (int n = 0;; ++n) {
    std::string folder = parent + "\\" + stem;
    if (n > 0) folder.append(1, '-').append(std::to_string(n));
    // Creating is also the test for a free name: of two programs trying "stem-1" at once, only one
    // succeeds and the other goes on to "stem-2".
    if (::CreateDirectoryW(W(folder).c_str(), nullptr)) return folder;
    // Any other error would repeat for each number, so it ends the loop by throwing.
    if (::GetLastError() != ERROR_ALREADY_EXISTS) Fail("CreateDirectoryW", folder);
  }
}

std::optional<std::string> LinuxName(const std::string& path) {
  using UnixFileName = char*(CDECL*)(const wchar_t*);
  // Through void*: a function pointer of another type, as GetProcAddress gives them.
  const auto unix_file_name = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (unix_file_name == nullptr) return std::nullopt;
  char* name = unix_file_name(W(path).c_str());
  if (name == nullptr) return std::nullopt;
  // Copied before the buffer, which Wine allocates on the process heap for the caller to free, is
  // released.
  std::string linux_path = name;
  ::HeapFree(::GetProcessHeap(), 0, name);
  return linux_path;
}

std::optional<std::string> LinuxDevice(const std::string& path) {
  const std::optional<std::string> linux_path = LinuxName(path);
  const std::optional<std::string> mounts = ReadFile("Z:\\proc\\self\\mountinfo");
  if (!linux_path || !mounts) return std::nullopt;
  // Each line: id, parent id, major:minor, root, mount point (spaces and
  // the like as \ooo), then options.
  std::optional<std::string> device;
  size_t best = 0;
  size_t start = 0;
  while (start < mounts->size()) {
    size_t end = mounts->find('\n', start);
    if (end == std::string::npos) end = mounts->size();
    std::vector<std::string> fields;
    for (size_t at = start; at < end && fields.size() < 5;) {
      // On the last field of a line find may return a space in a later line or npos; the minimum
      // keeps the field within this line.
      const size_t space = std::min(mounts->find(' ', at), end);
      fields.push_back(mounts->substr(at, space - at));
      at = space + 1;
    }
    start = end + 1;
    if (fields.size() < 5) continue;
    std::string point;
    for (size_t i = 0; i < fields[4].size(); ++i) {
      // "/mnt/my\040disk" becomes "/mnt/my disk": octal 040 is 32, a space, and the three digits
      // are skipped.
      if (fields[4][i] == '\\' && i + 3 < fields[4].size()) {
        point += static_cast<char>(std::stoi(fields[4].substr(i + 1, 3), nullptr, 8));
        i += 3;
      } else {
        point += fields[4][i];
      }
    }
    // The added "/" keeps "/dev" from matching "/devices". The root needs its own test, as "/"
    // plus "/" would match no ordinary path.
    const bool above = point == "/" || *linux_path == point ||
                       linux_path->compare(0, point.size() + 1, point + "/") == 0;
    // With equal lengths the later line wins, since a later mount on the same point covers the
    // earlier one.
    if (above && point.size() >= best) {
      best = point.size();
      device = fields[2];
    }
  }
  return device;
}

}  // namespace pinwell::win32test
