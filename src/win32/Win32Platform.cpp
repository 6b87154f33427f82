#include "win32/Win32Platform.h"

#include <cstring>
#include <vector>

#include "win32/Handles.h"
#include "win32/Wide.h"
#include "win32/WindowsApi.h"

namespace pinwell {
namespace {

using win32::Wide;

// The program's "no search" and Windows' invalid handle are mapped explicitly, here and the other
// way round in FindFirst, so neither value need equal the other.
HANDLE ToFind(SearchHandle search) {
  return search == kNoSearch ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(search);
}

HKEY ToKey(RegKey key) { return reinterpret_cast<HKEY>(key); }

void Fill(const WIN32_FIND_DATAW& data, FindEntry* entry) {
  const std::wstring_view name(data.cFileName);
  if (auto utf8 = win32::Narrow(name)) {
    entry->name = std::move(*utf8);
    entry->name_converts = true;
  } else {
    entry->name = win32::ShownText(name);
    entry->name_converts = false;
  }
  entry->attributes = data.dwFileAttributes;
  // Short names are of the OEM code page's characters: they always convert.
  entry->short_name = win32::Narrow(std::wstring_view(data.cAlternateFileName)).value_or("");
  entry->size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  entry->last_write = (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                      data.ftLastWriteTime.dwLowDateTime;
}

// A wide value read whole through a call that answers as GetEnvironmentVariableW
// and GetFullPathNameW do; nullopt when the call gives 0.
template <typename Call>
std::optional<std::wstring> WholeWide(Call call) {
  std::vector<wchar_t> buffer(MAX_PATH + 1, L'\0');
  DWORD length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
  while (length > buffer.size()) {
    buffer.assign(length, L'\0');
    length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
  }
  // A value that fits is reported without its terminator, so its length is below the buffer's
  // size: the first buffer of 261 units holds at most 260. An empty value and a failure both end
  // as nullopt; a caller that must tell them apart needs the recorded error.
  if (length == 0 || length >= buffer.size()) return std::nullopt;
  return std::wstring(buffer.data(), length);
}

// Gives a UTF-8 value as GetEnvironmentVariableW and GetFullPathNameW give
// theirs, counted in bytes: its length when it fits in size bytes with its
// terminator, else the size it needs.
DWord ToBuffer(const std::string& value, char* buffer, DWord size) {
  const auto length = static_cast<DWord>(value.size());
  // A five-byte value needs size 6 and then returns 5; with size 5 it returns 6 and the buffer is
  // left untouched.
  if (length >= size) return length + 1;
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return length;
}

// Opens a file or folder to read what it is: attributes only, every sharing
// mode, so that a file another process holds opens all the same and the open
// blocks nobody.
win32::UniqueFile OpenToRead(const std::wstring& path) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened. Links are followed, since no
  // flag asks for the link itself, so the handle is that of the target.
  return win32::UniqueFile(::CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

// The system call is evaluated as the argument, so its error is read before anything else runs.
// The code is stored after a success too, when it means nothing; read it only after a failure.
template <typename Result>
Result Win32Platform::Keep(Result result) {
  last_error_ = ::GetLastError();
  return result;
}

// Windows was never called here, so its own last error would be stale; this sets one and passes
// back the failure value the caller chose.
template <typename Result>
Result Win32Platform::Untranslatable(Result result) {
  last_error_ = win::kErrorNoUnicodeTranslation;
  return result;
}

std::optional<std::wstring> Win32Platform::PathArgument(const std::string& path) {
  auto wide = Wide(path);
  if (!wide) {
    last_error_ = win::kErrorNoUnicodeTranslation;
  } else if (wide->size() > win::kMaxPathUnits) {
    // Windows refuses such a path; Wine would wrap its length and work on
    // the shorter path that is left.
    last_error_ = win::kErrorFilenameExcedRange;
    wide.reset();
  }
  return wide;
}

SearchHandle Win32Platform::FindFirst(const std::string& pattern, FindEntry* entry) {
  const auto wide = PathArgument(pattern);
  if (!wide) return kNoSearch;
  WIN32_FIND_DATAW data{};
  HANDLE search = Keep(::FindFirstFileW(wide->c_str(), &data));
  if (search == INVALID_HANDLE_VALUE) return kNoSearch;
  Fill(data, entry);
  return reinterpret_cast<SearchHandle>(search);
}

// False means either the end of the listing or a real failure. LastError separates them:
// ERROR_NO_MORE_FILES is the ordinary end.
bool Win32Platform::FindNext(SearchHandle search, FindEntry* entry) {
  WIN32_FIND_DATAW data{};
  if (!Keep(::FindNextFileW(ToFind(search), &data))) return false;
  Fill(data, entry);
  return true;
}

bool Win32Platform::FindEnd(SearchHandle search) {
  return Keep(::FindClose(ToFind(search))) != FALSE;
}

DWord Win32Platform::GetAttributes(const std::string& path) {
  const auto wide = PathArgument(path);
  if (!wide) return win::kInvalidFileAttributes;
  return Keep(::GetFileAttributesW(wide->c_str()));
}

bool Win32Platform::SetAttributes(const std::string& path, DWord attributes) {
  const auto wide = PathArgument(path);
  if (!wide) return false;
  return Keep(::SetFileAttributesW(wide->c_str(), attributes)) != FALSE;
}

bool Win32Platform::MakeDirectory(const std::string& path) {
  const auto wide = PathArgument(path);
  if (!wide) return false;
  return Keep(::CreateDirectoryW(wide->c_str(), nullptr)) != FALSE;
}

bool Win32Platform::ChangeDirectory(const std::string& path) {
  const auto wide = PathArgument(path);
  if (!wide) return false;
  return Keep(::SetCurrentDirectoryW(wide->c_str())) != FALSE;
}

bool Win32Platform::RemoveFile(const std::string& path) {
  const auto wide = PathArgument(path);
  if (!wide) return false;
  return Keep(::DeleteFileW(wide->c_str())) != FALSE;
}

bool Win32Platform::CopyOver(const std::string& source, const std::string& destination,
                             bool fail_if_exists) {
  const auto wide_source = PathArgument(source);
  if (!wide_source) return false;
  const auto wide_destination = PathArgument(destination);
  if (!wide_destination) return false;
  return Keep(::CopyFileW(wide_source->c_str(), wide_destination->c_str(),
                          fail_if_exists ? TRUE : FALSE)) != FALSE;
}

bool Win32Platform::FileIdentity(const std::string& path, FileId* id) {
  const auto wide = PathArgument(path);
  if (!wide) return false;
  const win32::UniqueFile file = Keep(OpenToRead(*wide));
  if (!file) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!Keep(::GetFileInformationByHandle(file.get(), &info))) return false;
  id->volume_serial = info.dwVolumeSerialNumber;
  id->file_index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

bool Win32Platform::FinalPathName(const std::string& path, std::string* final_path) {
  const auto wide = PathArgument(path);
  if (!wide) return false;
  const win32::UniqueFile file = Keep(OpenToRead(*wide));
  if (!file) return false;
  // Room for the longest path there is, in its "\\?\UNC\" form, so that one
  // call answers. (Wine fails with 234 past MAX_PATH whatever the room.)
  std::vector<wchar_t> buffer(32767 + 16, L'\0');
  const DWORD length =
      Keep(::GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS));
  if (length == 0 || length >= buffer.size()) return false;
  auto utf8 = win32::Narrow(std::wstring_view(buffer.data(), length));
  if (!utf8) return Untranslatable(false);
  *final_path = std::move(*utf8);
  return true;
}

bool Win32Platform::FileSystemName(const std::string& path, std::string* name) {
  const auto wide = Wide(path);
  if (!wide) return Untranslatable(false);
  const win32::UniqueFile file = Keep(OpenToRead(*wide));
  if (!file) return false;
  wchar_t buffer[MAX_PATH + 1] = {};
  if (!Keep(::GetVolumeInformationByHandleW(file.get(), nullptr, 0, nullptr, nullptr, nullptr,
                                            buffer, MAX_PATH + 1))) {
    return false;
  }
  auto utf8 = win32::Narrow(buffer);
  if (!utf8) return Untranslatable(false);
  *name = std::move(*utf8);
  return true;
}

bool Win32Platform::MoveEntry(const std::string& source, const std::string& destination) {
  const auto wide_source = PathArgument(source);
  if (!wide_source) return false;
  const auto wide_destination = PathArgument(destination);
  if (!wide_destination) return false;
  return Keep(::MoveFileExW(wide_source->c_str(), wide_destination->c_str(),
                            MOVEFILE_COPY_ALLOWED)) != FALSE;
}

bool Win32Platform::RemoveFolder(const std::string& path) {
  const auto wide = PathArgument(path);
  if (!wide) return false;
  return Keep(::RemoveDirectoryW(wide->c_str())) != FALSE;
}

// Holds the code of the latest call that recorded one. Registry methods do not update it, so after
// those use their returned result.
DWord Win32Platform::LastError() { return last_error_; }

// Opens the key or creates it, and disposition tells which. On success the caller owns the key and
// must pass it to RegClose; on failure neither output is written.
RegResult Win32Platform::RegCreate(RegKey root, const std::string& sub_key, DWord access,
                                   RegKey* key, DWord* disposition) {
  const auto wide = Wide(sub_key);
  if (!wide) return static_cast<RegResult>(win::kErrorNoUnicodeTranslation);
  HKEY opened = nullptr;
  DWORD how = 0;
  const LONG result = ::RegCreateKeyExW(ToKey(root), wide->c_str(), 0, nullptr,
                                        REG_OPTION_NON_VOLATILE, access, nullptr, &opened, &how);
  if (result == ERROR_SUCCESS) {
    *key = reinterpret_cast<RegKey>(opened);
    if (disposition != nullptr) *disposition = how;
  }
  return result;
}

// Unlike RegCreate, a missing key is an error and nothing is made.
RegResult Win32Platform::RegOpen(RegKey root, const std::string& sub_key, DWord access,
                                 RegKey* key) {
  const auto wide = Wide(sub_key);
  if (!wide) return static_cast<RegResult>(win::kErrorNoUnicodeTranslation);
  HKEY opened = nullptr;
  const LONG result = ::RegOpenKeyExW(ToKey(root), wide->c_str(), 0, access, &opened);
  if (result == ERROR_SUCCESS) *key = reinterpret_cast<RegKey>(opened);
  return result;
}

// Only the name is converted. The data passes through as raw bytes, so string values arrive as
// UTF-16, and size counts bytes: "abc" with its terminator takes 8.
RegResult Win32Platform::RegQuery(RegKey key, const std::string& name, DWord* type,
                                  std::uint8_t* data, DWord* size) {
  const auto wide = Wide(name);
  if (!wide) return static_cast<RegResult>(win::kErrorNoUnicodeTranslation);
  // DWORD is unsigned long here and DWord unsigned int: same width, other type.
  // Both start from the caller's values, so what the call leaves alone stays.
  DWORD stored_type = type != nullptr ? *type : 0;
  DWORD stored_size = size != nullptr ? *size : 0;
  const LONG result = ::RegQueryValueExW(ToKey(key), wide->c_str(), nullptr,
                                         type != nullptr ? &stored_type : nullptr, data,
                                         size != nullptr ? &stored_size : nullptr);
  // Written back on failure too: after ERROR_MORE_DATA the caller finds in size how much room to
  // offer next time.
  if (type != nullptr) *type = stored_type;
  if (size != nullptr) *size = stored_size;
  return result;
}

RegResult Win32Platform::RegFlush(RegKey key) { return ::RegFlushKey(ToKey(key)); }

RegResult Win32Platform::RegClose(RegKey key) { return ::RegCloseKey(ToKey(key)); }

RegResult Win32Platform::RegEnumerateValue(RegKey key, DWord index, std::string* name, DWord* type,
                                           std::uint8_t* data, DWord* size) {
  // A value's name has at most 16,383 characters.
  std::vector<wchar_t> buffer(16384, L'\0');
  // On entry the room with the terminator counted, on return the name's length without it; hence
  // the view below uses length as it is.
  DWORD length = static_cast<DWORD>(buffer.size());
  DWORD stored_type = type != nullptr ? *type : 0;
  DWORD stored_size = size != nullptr ? *size : 0;
  const LONG result = ::RegEnumValueW(ToKey(key), index, buffer.data(), &length, nullptr,
                                      type != nullptr ? &stored_type : nullptr, data,
                                      size != nullptr ? &stored_size : nullptr);
  if (type != nullptr) *type = stored_type;
  if (size != nullptr) *size = stored_size;
  // ERROR_MORE_DATA goes on, because the name buffer has full room and the shortage is in the
  // caller's data buffer. The name is still handed out and the code returned, so the caller can
  // retry the same index.
  if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) return result;
  auto utf8 = win32::Narrow(std::wstring_view(buffer.data(), length));
  if (!utf8) return static_cast<RegResult>(win::kErrorNoUnicodeTranslation);
  *name = std::move(*utf8);
  return result;
}

DWord Win32Platform::EnvironmentValue(const std::string& name, char* buffer, DWord size) {
  const auto wide_name = Wide(name);
  if (!wide_name) return Untranslatable(DWord{0});
  // Read into a wide buffer of its own because the caller's size counts UTF-8 bytes, not units: a
  // hundred "é" are 100 units but 200 bytes.
  const auto value = WholeWide([&](wchar_t* into, DWORD length) {
    return Keep(::GetEnvironmentVariableW(wide_name->c_str(), into, length));
  });
  if (!value) {
    // The system call gives 0 for an unset variable and for an empty one; the recorded error
    // decides. Unset leaves the caller's buffer alone.
    if (last_error_ == ERROR_ENVVAR_NOT_FOUND) return 0;
    // Set to "": the buffer becomes "", or, without room, one byte is asked for.
    return ToBuffer(std::string(), buffer, size);
  }
  const auto utf8 = win32::Narrow(*value);
  if (!utf8) return Untranslatable(DWord{0});
  return ToBuffer(*utf8, buffer, size);
}

std::string Win32Platform::CommandLine() {
  const std::wstring_view line = ::GetCommandLineW();
  // A line that holds a lone surrogate still counts its arguments as written.
  return win32::Narrow(line).value_or(win32::ShownText(line));
}

DWord Win32Platform::FullPathName(const std::string& path, char* buffer, DWord size) {
  const auto wide = PathArgument(path);
  if (!wide) return 0;
  const auto full = WholeWide([&](wchar_t* into, DWORD length) {
    return Keep(::GetFullPathNameW(wide->c_str(), length, into, nullptr));
  });
  if (!full) return 0;
  const auto utf8 = win32::Narrow(*full);
  if (!utf8) return Untranslatable(DWord{0});
  return ToBuffer(*utf8, buffer, size);
}

bool Win32Platform::ExpandEnvironment(const std::string& text, std::string* expanded) {
  const auto wide = Wide(text);
  if (!wide) return Untranslatable(false);
  // The call answers with the size it needs, its terminator counted, whether
  // or not that fits; 0 on failure.
  std::vector<wchar_t> buffer(MAX_PATH + 1, L'\0');
  DWORD needed = Keep(
      ::ExpandEnvironmentStringsW(wide->c_str(), buffer.data(), static_cast<DWORD>(buffer.size())));
  // A result equal to the buffer's size fits, as the terminator is already in the count; this
  // differs from WholeWide's calls.
  while (needed > buffer.size()) {
    buffer.assign(needed, L'\0');
    needed = Keep(::ExpandEnvironmentStringsW(wide->c_str(), buffer.data(),
                                              static_cast<DWORD>(buffer.size())));
  }
  if (needed == 0) return false;
  // Built from the pointer alone, the view stops at the terminator, which needed counts and the
  // text must not hold.
  const auto utf8 = win32::Narrow(std::wstring_view(buffer.data()));
  if (!utf8) return Untranslatable(false);
  *expanded = *utf8;
  return true;
}

Platform::DateTime Win32Platform::LocalTimeNow() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  // The values are matched by position, so they must keep the order of DateTime's fields.
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

LockHandle Win32Platform::TakeLock(const std::string& name, DWord wait_ms) {
  const auto wide = Wide(name);
  if (!wide) return Untranslatable(kNoLock);
  HANDLE mutex = Keep(::CreateMutexW(nullptr, FALSE, wide->c_str()));
  if (mutex == nullptr) return kNoLock;
  const DWORD waited = ::WaitForSingleObject(mutex, wait_ms);
  // Abandoned: its holder ended without releasing it; the lock is ours now.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    return reinterpret_cast<LockHandle>(mutex);
  }
  last_error_ = waited == WAIT_TIMEOUT ? win::kWaitTimeout : ::GetLastError();
  ::CloseHandle(mutex);
  return kNoLock;
}

bool Win32Platform::ReleaseLock(LockHandle lock) {
  HANDLE mutex = reinterpret_cast<HANDLE>(lock);
  if (!Keep(::ReleaseMutex(mutex))) return false;
  return Keep(::CloseHandle(mutex)) != FALSE;
}

bool Win32Platform::WriteEvent(EventType type, DWord event_id,
                               const std::vector<std::string>& strings) {
  std::vector<std::wstring> texts;
  texts.reserve(strings.size());
  for (const std::string& text : strings) texts.push_back(win32::WideText(text));
  std::vector<LPCWSTR> inserts;
  inserts.reserve(texts.size());
  for (const std::wstring& text : texts) inserts.push_back(text.c_str());

  // The source the package registers in the Application log; unregistered,
  // the event is still written, only shown without its message.
  const win32::UniqueEventSource source(Keep(::RegisterEventSourceW(nullptr, L"Pinwell32")));
  if (!source) return false;
  return Keep(::ReportEventW(source.get(), static_cast<WORD>(type), 0, event_id, nullptr,
                             static_cast<WORD>(inserts.size()), 0,
                             inserts.empty() ? nullptr : inserts.data(), nullptr)) != FALSE;
}

}  // namespace pinwell
