#include <stdexcept>

#include "win32/Handles.h"
#include "win32support/Win32Support.h"

namespace pinwell::win32test {

void Fail(const std::string& what, const std::string& path) {
  const DWORD error = ::GetLastError();
  throw std::runtime_error(what + " failed for \"" + path + "\", error " + std::to_string(error));
}

void MakeFolder(const std::string& path) {
  if (!::CreateDirectoryA(path.c_str(), nullptr)) {
    Fail("CreateDirectoryA", path);
  }
}

void MakeFolders(const std::string& path) {
  if (IsFolder(path)) {
    return;
  }
  const size_t cut = path.find_last_of('\\');
  if (cut != std::string::npos && cut > 2) {
    MakeFolders(path.substr(0, cut));
  }
  MakeFolder(path);
}

void RemoveTree(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return;
  }
  ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    if (!::DeleteFileA(path.c_str())) {
      Fail("DeleteFileA", path);
    }
    return;
  }
  for (const std::string& name : ListFolder(path)) {
    RemoveTree(path + "\\" + name);
  }
  if (!::RemoveDirectoryA(path.c_str())) {
    Fail("RemoveDirectoryA", path);
  }
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry{};
  win32::UniqueFind search(::FindFirstFileA((folder + "\\*.*").c_str(), &entry));
  if (!search) {
    return names;
  }
  do {
    const std::string name = entry.cFileName;
    if (name != "." && name != "..") {
      names.push_back(name);
    }
  } while (::FindNextFileA(search.get(), &entry));
  return names;
}

void WriteFile(const std::string& path, const std::string& content, DWORD attributes,
               const FILETIME* write_time) {
  {
    win32::UniqueFile file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      Fail("CreateFileA", path);
    }
    DWORD written = 0;
    if (!::WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written,
                     nullptr) ||
        written != content.size()) {
      Fail("WriteFile", path);
    }
    if (write_time != nullptr && !::SetFileTime(file.get(), nullptr, nullptr, write_time)) {
      Fail("SetFileTime", path);
    }
  }
  if (attributes != 0 && !::SetFileAttributesA(path.c_str(), attributes)) {
    Fail("SetFileAttributesA", path);
  }
}

std::optional<std::string> ReadFile(const std::string& path) {
  win32::UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       0, nullptr));
  if (!file) {
    return std::nullopt;
  }
  std::string content;
  char chunk[4096];
  DWORD got = 0;
  while (::ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) {
    content.append(chunk, got);
  }
  return content;
}

std::optional<AliasedFolder> PrefixAliases() {
  AliasedFolder aliases{"C:\\pinwell-aliases\\folder", "E:\\pinwell-aliases\\folder",
                        "C:\\pinwell-aliases\\link"};
  for (const std::string* name : {&aliases.folder, &aliases.by_drive, &aliases.by_link}) {
    if (!IsFolder(*name + "\\inner")) {
      return std::nullopt;
    }
  }
  return aliases;
}

}  // namespace pinwell::win32test
