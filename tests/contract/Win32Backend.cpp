// The contract suite on the real Win32 calls (run under Wine here). Set-up
// uses the Win32 calls directly, in this process: a file held open here is
// refused to the Platform exactly as one held by another process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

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
    held_.push_back(std::move(file));
  }

  std::string CurrentDirectory() override {
    char buffer[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryA(sizeof buffer, buffer);
    return buffer;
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
  }

  bool KeyExists(RegKey root, const std::string& sub_key) override {
    UniqueRegKey key;
    return ::RegOpenKeyExA(reinterpret_cast<HKEY>(root), sub_key.c_str(), 0, KEY_READ,
                           key.put()) == ERROR_SUCCESS;
  }

  // Wine keeps no access rights on its registry: every process may write
  // under HKEY_LOCAL_MACHINE, so a standard user cannot be shown.
  bool DropUserRights() override { return false; }

  void SetEnv(const std::string& name, const std::string& value) override {
    if (!::SetEnvironmentVariableA(name.c_str(), value.c_str())) Fail("SetEnvironmentVariableA", name);
    variables_.push_back(name);
  }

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
  std::vector<UniqueFile> held_;
  std::vector<std::string> variables_;
};

INSTANTIATE_TEST_SUITE_P(Win32, Contract,
                         ::testing::Values(BackendFactory{
                             "Win32", [] { return std::make_unique<Win32Backend>(); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pinwell::contract
