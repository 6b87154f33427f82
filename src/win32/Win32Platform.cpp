#include "win32/Win32Platform.h"

#include "win32/Wide.h"
#include "win32/WindowsApi.h"

namespace pinwell {
namespace {

HANDLE ToFind(SearchHandle search) {
  return search == kNoSearch ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(search);
}

HKEY ToKey(RegKey key) { return reinterpret_cast<HKEY>(key); }

void Fill(const WIN32_FIND_DATAA& data, FindEntry* entry) {
  entry->name = data.cFileName;
  entry->attributes = data.dwFileAttributes;
}

}  // namespace

template <typename Result>
Result Win32Platform::Keep(Result result) {
  last_error_ = ::GetLastError();
  return result;
}

SearchHandle Win32Platform::FindFirst(const std::string& pattern, FindEntry* entry) {
  WIN32_FIND_DATAA data{};
  HANDLE search = Keep(::FindFirstFileA(pattern.c_str(), &data));
  if (search == INVALID_HANDLE_VALUE) return kNoSearch;
  Fill(data, entry);
  return reinterpret_cast<SearchHandle>(search);
}

bool Win32Platform::FindNext(SearchHandle search, FindEntry* entry) {
  WIN32_FIND_DATAA data{};
  if (!Keep(::FindNextFileA(ToFind(search), &data))) return false;
  Fill(data, entry);
  return true;
}

bool Win32Platform::FindEnd(SearchHandle search) {
  return Keep(::FindClose(ToFind(search))) != FALSE;
}

DWord Win32Platform::GetAttributes(const std::string& path) {
  return Keep(::GetFileAttributesA(path.c_str()));
}

bool Win32Platform::SetAttributes(const std::string& path, DWord attributes) {
  return Keep(::SetFileAttributesA(path.c_str(), attributes)) != FALSE;
}

bool Win32Platform::MakeDirectory(const std::string& path) {
  return Keep(::CreateDirectoryA(path.c_str(), nullptr)) != FALSE;
}

bool Win32Platform::ChangeDirectory(const std::string& path) {
  return Keep(::SetCurrentDirectoryA(path.c_str())) != FALSE;
}

bool Win32Platform::RemoveFile(const std::string& path) {
  return Keep(::DeleteFileA(path.c_str())) != FALSE;
}

bool Win32Platform::CopyOver(const std::string& source, const std::string& destination,
                             bool fail_if_exists) {
  return Keep(::CopyFileA(source.c_str(), destination.c_str(), fail_if_exists ? TRUE : FALSE)) !=
         FALSE;
}

DWord Win32Platform::LastError() { return last_error_; }

RegResult Win32Platform::RegCreate(RegKey root, const std::string& sub_key, DWord access,
                                   RegKey* key, DWord* disposition) {
  HKEY opened = nullptr;
  DWORD how = 0;
  const LONG result = ::RegCreateKeyExA(ToKey(root), sub_key.c_str(), 0, nullptr,
                                        REG_OPTION_NON_VOLATILE, access, nullptr, &opened, &how);
  if (result == ERROR_SUCCESS) {
    *key = reinterpret_cast<RegKey>(opened);
    if (disposition != nullptr) *disposition = how;
  }
  return result;
}

RegResult Win32Platform::RegOpen(RegKey root, const std::string& sub_key, DWord access,
                                 RegKey* key) {
  HKEY opened = nullptr;
  const LONG result = ::RegOpenKeyExA(ToKey(root), sub_key.c_str(), 0, access, &opened);
  if (result == ERROR_SUCCESS) *key = reinterpret_cast<RegKey>(opened);
  return result;
}

RegResult Win32Platform::RegQuery(RegKey key, const std::string& name, DWord* type,
                                  std::uint8_t* data, DWord* size) {
  // DWORD is unsigned long here and DWord unsigned int: same width, other type.
  // Both start from the caller's values, so what the call leaves alone stays.
  DWORD stored_type = type != nullptr ? *type : 0;
  DWORD stored_size = size != nullptr ? *size : 0;
  const LONG result = ::RegQueryValueExA(ToKey(key), name.c_str(), nullptr,
                                         type != nullptr ? &stored_type : nullptr, data,
                                         size != nullptr ? &stored_size : nullptr);
  if (type != nullptr) *type = stored_type;
  if (size != nullptr) *size = stored_size;
  return result;
}

RegResult Win32Platform::RegFlush(RegKey key) { return ::RegFlushKey(ToKey(key)); }

RegResult Win32Platform::RegClose(RegKey key) { return ::RegCloseKey(ToKey(key)); }

DWord Win32Platform::EnvironmentValue(const std::string& name, char* buffer, DWord size) {
  return Keep(::GetEnvironmentVariableA(name.c_str(), buffer, size));
}

std::string Win32Platform::CommandLine() { return ::GetCommandLineA(); }

DWord Win32Platform::FullPathName(const std::string& path, char* buffer, DWord size) {
  return Keep(::GetFullPathNameA(path.c_str(), size, buffer, nullptr));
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
  HANDLE source = Keep(::RegisterEventSourceW(nullptr, L"Pinwell32"));
  if (source == nullptr) return false;
  const BOOL reported = Keep(::ReportEventW(source, static_cast<WORD>(type), 0, event_id, nullptr,
                                            static_cast<WORD>(inserts.size()), 0,
                                            inserts.empty() ? nullptr : inserts.data(), nullptr));
  ::DeregisterEventSource(source);
  return reported != FALSE;
}

}  // namespace pinwell
