// The contract suite on the real Win32 calls (run under Wine here). Set-up
// uses the Win32 calls directly, in this process: a file held open here is
// refused to the Platform exactly as one held by another process.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "contract/Contract.h"
#include "win32/Handles.h"
#include "win32/Win32Platform.h"
#include "win32/WindowsApi.h"

namespace pinwell::contract {
namespace {

using win32::UniqueFile;
using win32::UniqueFind;
using win32::UniqueRegKey;

constexpr const char* kKeyBase = "Software\\PinwellContractTest";

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " failed for \"" + path + "\", error " +
                           std::to_string(::GetLastError()));
}

void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA data{};
  UniqueFind search(::FindFirstFileA((folder + "\\*").c_str(), &data));
  if (search) {
    do {
      const std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        ::DeleteFileA(path.c_str());
      }
    } while (::FindNextFileA(search.get(), &data));
  }
  search.reset();
  ::RemoveDirectoryA(folder.c_str());
}

void RemoveKeyTree(HKEY root, const std::string& sub_key) {
  {
    UniqueRegKey key;
    if (::RegOpenKeyExA(root, sub_key.c_str(), 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS) {
      return;
    }
    char name[256];
    // Always the first child: each is gone before the next look.
    for (;;) {
      DWORD length = sizeof name;
      if (::RegEnumKeyExA(key.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS) {
        break;
      }
      RemoveKeyTree(key.get(), name);
    }
  }
  ::RegDeleteKeyA(root, sub_key.c_str());
}

std::string UniqueSuffix() {
  static int counter = 0;
  return std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount()) + "-" +
         std::to_string(++counter);
}

class Win32Backend final : public Backend {
 public:
  Win32Backend() {
    char buffer[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryA(sizeof buffer, buffer);
    start_directory_ = buffer;
    ::GetTempPathA(sizeof buffer, buffer);
    const std::string suffix = UniqueSuffix();
    scratch_ = std::string(buffer) + "PinwellContract-" + suffix;
    if (!::CreateDirectoryA(scratch_.c_str(), nullptr)) Fail("CreateDirectoryA", scratch_);
    scratch_key_ = std::string(kKeyBase) + "\\" + suffix;
  }

  ~Win32Backend() override {
    held_.clear();
    ::SetCurrentDirectoryA(start_directory_.c_str());
    RemoveTree(scratch_);
    RemoveKeyTree(HKEY_CURRENT_USER, scratch_key_);
    ::RegDeleteKeyA(HKEY_CURRENT_USER, kKeyBase);  // only when no other run uses it
    for (const std::string& name : variables_) ::SetEnvironmentVariableA(name.c_str(), nullptr);
    for (const auto& [variable, value] : drive_folders_) {
      ::SetEnvironmentVariableA(variable.c_str(), value.c_str());
    }
    for (const ValueSet& value : values_outside_) {
      UniqueRegKey key;
      if (::RegOpenKeyExA(reinterpret_cast<HKEY>(value.root), value.sub_key.c_str(), 0,
                          KEY_SET_VALUE, key.put()) == ERROR_SUCCESS) {
        ::RegDeleteValueA(key.get(), value.name.c_str());
      }
    }
  }

  Platform& platform() override { return platform_; }

  std::string Scratch() override { return scratch_; }

  void MakeFolder(const std::string& path) override {
    if (!::CreateDirectoryA(path.c_str(), nullptr)) Fail("CreateDirectoryA", path);
  }

  void MakeFile(const std::string& path, const std::string& content, DWord attributes) override {
    {
      UniqueFile file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!file) Fail("CreateFileA", path);
      DWORD written = 0;
      if (!::WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written,
                       nullptr) ||
          written != content.size()) {
        Fail("WriteFile", path);
      }
      // One second apart from 1 January 2001 on, so that no two files share
      // a write time, whatever the clock's resolution.
      static ULONGLONG next_time = 126227808000000000ULL;
      next_time += 10000000ULL;
      FILETIME time{static_cast<DWORD>(next_time), static_cast<DWORD>(next_time >> 32)};
      if (!::SetFileTime(file.get(), nullptr, nullptr, &time)) Fail("SetFileTime", path);
    }
    if (!::SetFileAttributesA(path.c_str(), attributes)) Fail("SetFileAttributesA", path);
  }

  std::string ReadFile(const std::string& path) override {
    UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) Fail("CreateFileA", path);
    std::string content;
    char chunk[4096];
    DWORD got = 0;
    while (::ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) {
      content.append(chunk, got);
    }
    return content;
  }

  DWord Attributes(const std::string& path) override {
    return ::GetFileAttributesA(path.c_str());
  }

  std::uint64_t WriteTime(const std::string& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
      Fail("GetFileAttributesExA", path);
    }
    return (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
           data.ftLastWriteTime.dwLowDateTime;
  }

  void HoldOpen(const std::string& path, bool share_read, bool share_write) override {
    const DWORD share = (share_read ? FILE_SHARE_READ : 0) | (share_write ? FILE_SHARE_WRITE : 0);
    UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (!file) Fail("CreateFileA", path);
    held_.emplace_back(path, std::move(file));
  }

  void Release(const std::string& path) override {
    for (auto& [held_path, file] : held_) {
      if (held_path == path) file.reset();
    }
  }

  std::string CurrentDirectory() override {
    char buffer[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryA(sizeof buffer, buffer);
    return buffer;
  }

  std::string OtherDrive() override {
    char drives[128] = {};
    const DWORD length = ::GetLogicalDriveStringsA(sizeof drives, drives);
    if (length == 0 || length >= sizeof drives) return {};
    for (const char* root = drives; *root != '\0'; root += std::strlen(root) + 1) {
      if (std::toupper(static_cast<unsigned char>(root[0])) ==
              std::toupper(static_cast<unsigned char>(scratch_[0])) ||
          ::GetDriveTypeA(root) != DRIVE_FIXED) {
        continue;
      }
      WIN32_FIND_DATAA data{};
      UniqueFind search(::FindFirstFileA((std::string(root) + "*").c_str(), &data));
      if (!search) continue;
      // The drive's own current folder, kept in the variable "=D:", is
      // dropped for the case so that "D:name" starts at the root.
      const std::string drive(root, 2);
      const std::string variable = "=" + drive;
      char current[MAX_PATH + 1] = {};
      if (::GetEnvironmentVariableA(variable.c_str(), current, sizeof current) > 0) {
        drive_folders_.emplace_back(variable, current);
        ::SetEnvironmentVariableA(variable.c_str(), nullptr);
      }
      return drive;
    }
    return {};
  }

  std::string MissingDrive() override {
    const DWORD present = ::GetLogicalDrives();
    for (char letter = 'Q'; letter <= 'Y'; ++letter) {
      if ((present & (1u << (letter - 'A'))) == 0) return std::string{letter, ':'};
    }
    throw std::runtime_error("no free drive letter from Q: to Y:");
  }

  std::string ScratchKey() override { return scratch_key_; }

  void SetValue(RegKey root, const std::string& sub_key, const std::string& name, DWord type,
                const std::vector<std::uint8_t>& data) override {
    UniqueRegKey key;
    if (::RegCreateKeyExA(reinterpret_cast<HKEY>(root), sub_key.c_str(), 0, nullptr,
                          REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.put(),
                          nullptr) != ERROR_SUCCESS) {
      Fail("RegCreateKeyExA", sub_key);
    }
    // For a string whose last byte is not zero, RegSetValueExA adds one when
    // the byte after the data is zero (a forgotten terminator, it assumes): a
    // non-zero byte there keeps exactly the bytes given.
    std::vector<std::uint8_t> bytes = data;
    bytes.push_back(0xFF);
    if (::RegSetValueExA(key.get(), name.c_str(), 0, type, bytes.data(),
                         static_cast<DWORD>(data.size())) != ERROR_SUCCESS) {
      Fail("RegSetValueExA", name);
    }
    if (root != kHkeyCurrentUser || sub_key.rfind(scratch_key_, 0) != 0) {
      values_outside_.push_back({root, sub_key, name});
    }
  }

  bool KeyExists(RegKey root, const std::string& sub_key) override {
    UniqueRegKey key;
    return ::RegOpenKeyExA(reinterpret_cast<HKEY>(root), sub_key.c_str(), 0, KEY_READ,
                           key.put()) == ERROR_SUCCESS;
  }

  // The Wine prefix's machine hive belongs to the user who runs the tests,
  // who may write all of it, so a standard user cannot be shown.
  bool DropUserRights() override { return false; }

  void SetEnv(const std::string& name, const std::string& value) override {
    if (!::SetEnvironmentVariableA(name.c_str(), value.c_str())) Fail("SetEnvironmentVariableA", name);
    variables_.push_back(name);
  }

  void SetLastErrorCode(DWord code) override { ::SetLastError(code); }

  std::string ProgramPath() override {
    char buffer[MAX_PATH + 1] = {};
    ::GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return buffer;
  }

  bool UnderWine() override {
    return ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
  }

  // scripts/wine-run.sh says so when it could not drop to its test user.
  bool WineAsRoot() override {
    const char* flag = std::getenv("PINWELL_WINE_AS_ROOT");
    return UnderWine() && flag != nullptr && std::string(flag) == "1";
  }

 private:
  Win32Platform platform_;
  std::string start_directory_;
  std::string scratch_;
  std::string scratch_key_;
  struct ValueSet {
    RegKey root;
    std::string sub_key;
    std::string name;
  };

  std::vector<std::pair<std::string, UniqueFile>> held_;  // path, handle
  std::vector<std::string> variables_;
  std::vector<ValueSet> values_outside_;
  std::vector<std::pair<std::string, std::string>> drive_folders_;  // "=D:", its value
};

INSTANTIATE_TEST_SUITE_P(Win32, Contract,
                         ::testing::Values(BackendFactory{
                             "Win32", [] { return std::make_unique<Win32Backend>(); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pinwell::contract
