// The contract suite on the real Win32 calls (run under Wine here). Set-up
// uses the Win32 calls directly, in this process: a file held open here is
// refused to the Platform exactly as one held by another process.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "contract/Contract.h"
#include "win32/Handles.h"
#include "win32/Wide.h"
#include "win32/Win32Platform.h"
#include "win32/WindowsApi.h"
#include "win32support/Win32Support.h"

namespace pinwell::contract {
namespace {

using win32::UniqueFile;
using win32::UniqueFind;
using win32::UniqueRegKey;
using win32test::Fail;

constexpr const char* kKeyBase = "Software\\PinwellContractTest";

std::string UniqueSuffix() {
  static int counter = 0;
  return std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount()) + "-" +
         std::to_string(++counter);
}

// A thread of its own that holds a named lock until it is destroyed: a
// mutex's owner is a thread, so this process's other threads wait for it as
// another process's would.
class LockHolder {
 public:
  explicit LockHolder(const std::string& name) : name_(win32::WideText(name)) {
    thread_ = ::CreateThread(nullptr, 0, &LockHolder::Hold, this, 0, nullptr);
    if (thread_ == nullptr) Fail("CreateThread", "a lock holder");
    ::WaitForSingleObject(held_, INFINITE);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  ~LockHolder() {
    ::SetEvent(release_);
    ::WaitForSingleObject(thread_, INFINITE);
    ::CloseHandle(thread_);
    ::CloseHandle(held_);
    ::CloseHandle(release_);
  }

 private:
  static DWORD WINAPI Hold(void* self) {
    auto* holder = static_cast<LockHolder*>(self);
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, holder->name_.c_str());
    if (mutex != nullptr) ::WaitForSingleObject(mutex, INFINITE);
    ::SetEvent(holder->held_);
    ::WaitForSingleObject(holder->release_, INFINITE);
    if (mutex != nullptr) {
      ::ReleaseMutex(mutex);
      ::CloseHandle(mutex);
    }
    return 0;
  }

  std::wstring name_;
  HANDLE held_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread_ = nullptr;
};

class Win32Backend final : public Backend {
 public:
  Win32Backend() {
    char buffer[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryA(sizeof buffer, buffer);
    start_directory_ = buffer;
    ::GetTempPathA(sizeof buffer, buffer);
    const std::string suffix = UniqueSuffix();
    scratch_ = std::string(buffer) + "PinwellContract-" + suffix;
    win32test::MakeFolder(scratch_);
    scratch_key_ = std::string(kKeyBase) + "\\" + suffix;
  }

  ~Win32Backend() override {
    held_.clear();
    for (const std::wstring& name : unspelt_) ::DeleteFileW(name.c_str());
    ::SetCurrentDirectoryA(start_directory_.c_str());
    // A throw here would end the whole test program; the leftover is
    // reported against the case instead.
    try {
      win32test::RemoveTree(scratch_);
    } catch (const std::exception& error) {
      ADD_FAILURE() << "cannot remove the scratch folder: " << error.what();
    }
    // Only this process's own keys go: the parent kKeyBase stays, since the
    // other test programs that run at the same time in the prefix create
    // their keys below it (deleted under one of them, it fails with 1018).
    win32test::RemoveKeyTree(HKEY_CURRENT_USER, scratch_key_);
    win32test::RemoveKeyTree(HKEY_LOCAL_MACHINE, scratch_key_);
    for (const std::string& name : variables_) ::SetEnvironmentVariableA(name.c_str(), nullptr);
    for (const auto& [variable, value] : drive_folders_) {
      ::SetEnvironmentVariableA(variable.c_str(), value.c_str());
    }
    if (share_) {
      try {
        win32test::RemovePrefixShare(*share_);
      } catch (const std::exception& error) {
        ADD_FAILURE() << "cannot remove the share: " << error.what();
      }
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

  void MakeFolder(const std::string& path) override { win32test::MakeFolder(path); }

  void MakeFile(const std::string& path, const std::string& content, DWord attributes) override {
    // One second apart from 1 January 2001 on, so that no two files share a
    // write time, whatever the clock's resolution.
    static ULONGLONG next_time = 126227808000000000ULL;
    next_time += 10000000ULL;
    const FILETIME time{static_cast<DWORD>(next_time), static_cast<DWORD>(next_time >> 32)};
    win32test::WriteFile(path, content, attributes, &time);
  }

  std::string ShortName(const std::string& path, const std::string&) override {
    const std::wstring wide = win32::WideText(path);
    wchar_t buffer[MAX_PATH * 4] = {};
    const DWORD length = ::GetShortPathNameW(wide.c_str(), buffer, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4) Fail("GetShortPathNameW", path);
    const std::wstring short_path(buffer, length);
    const std::string name = win32::ShownText(short_path.substr(short_path.rfind(L'\\') + 1));
    return name == path.substr(path.rfind('\\') + 1) ? std::string() : name;
  }
  bool MakeLoneSurrogateFile(const std::string& folder, const std::string& tail) override {
    const std::wstring name =
        win32::WideText(folder) + L"\\" + wchar_t{0xD800} + win32::WideText(tail);
    const UniqueFile file(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_ARCHIVE, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return false;
    // No UTF-8 path names it: deleted by its wide name before the scratch folder.
    unspelt_.push_back(name);
    return true;
  }
  std::string ReadFile(const std::string& path) override {
    std::optional<std::string> content = win32test::ReadFile(path);
    if (!content) {
      Fail("CreateFileA", path);
    }
    return *content;
  }

  DWord Attributes(const std::string& path) override {
    return ::GetFileAttributesW(win32::WideText(path).c_str());
  }

  std::uint64_t WriteTime(const std::string& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(win32::WideText(path).c_str(), GetFileExInfoStandard, &data)) {
      Fail("GetFileAttributesExW", path);
    }
    return (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
           data.ftLastWriteTime.dwLowDateTime;
  }

  void HoldOpen(const std::string& path, bool share_read, bool share_write) override {
    const DWORD share = (share_read ? FILE_SHARE_READ : 0) | (share_write ? FILE_SHARE_WRITE : 0);
    UniqueFile file(::CreateFileW(win32::WideText(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  share, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) Fail("CreateFileW", path);
    held_.emplace_back(path, std::move(file));
  }

  void Release(const std::string& path) override {
    for (auto& [held_path, file] : held_) {
      if (held_path == path) file.reset();
    }
  }

  void HoldLock(const std::string& name) override {
    lock_holder_ = std::make_unique<LockHolder>(name);
  }
  void ReleaseHeldLock() override { lock_holder_.reset(); }

  std::string CurrentDirectory() override {
    wchar_t buffer[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryW(MAX_PATH + 1, buffer);
    return win32::ShownText(buffer);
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

  std::optional<AliasedFolder> Aliases() override {
    const auto aliases = win32test::PrefixAliases();
    if (!aliases) return std::nullopt;
    return AliasedFolder{aliases->folder, aliases->by_drive, aliases->by_link};
  }

  std::optional<Share> MakeShare() override {
    // The share is this case's alone; the server's folder is shared and stays.
    share_ = win32test::MakePrefixShare("pinwellsrv", "share-" + UniqueSuffix());
    if (!share_) return std::nullopt;
    return Share{share_->unc, share_->local};
  }

  // The free handle slots come back in the order that they were freed, so the
  // next few handles a call takes are these probes' own: one it keeps takes one.
  std::uintptr_t HandleMark() override {
    HANDLE probes[8] = {};
    std::uintptr_t mark = 0;
    for (HANDLE& probe : probes) {
      probe = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
      if (probe == nullptr) Fail("CreateEventW", "a handle mark");
      mark += reinterpret_cast<std::uintptr_t>(probe);
    }
    for (HANDLE probe : probes) ::CloseHandle(probe);
    return mark;
  }

  std::string ScratchKey() override { return scratch_key_; }

  void SetValue(RegKey root, const std::string& sub_key, const std::string& name, DWord type,
                const std::vector<std::uint8_t>& data) override {
    win32test::WriteValue(reinterpret_cast<HKEY>(root), sub_key, name, type, data.data(),
                          static_cast<DWORD>(data.size()));
    if (root != kHkeyCurrentUser || sub_key.rfind(scratch_key_, 0) != 0) {
      values_outside_.push_back({root, sub_key, name});
    }
  }

  bool KeyExists(RegKey root, const std::string& sub_key) override {
    return win32test::KeyExists(reinterpret_cast<HKEY>(root), sub_key);
  }

  // The Wine prefix's machine hive belongs to the user who runs the tests,
  // who may write all of it, so a standard user cannot be shown.
  bool DropUserRights() override { return false; }

  void SetEnv(const std::string& name, const std::string& value) override {
    if (!::SetEnvironmentVariableW(win32::WideText(name).c_str(), win32::WideText(value).c_str()))
      Fail("SetEnvironmentVariableW", name);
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

  std::optional<win32test::PrefixShare> share_;
  std::vector<std::pair<std::string, UniqueFile>> held_;  // path, handle
  std::unique_ptr<LockHolder> lock_holder_;
  std::vector<std::wstring> unspelt_;  // files named by no UTF-8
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
