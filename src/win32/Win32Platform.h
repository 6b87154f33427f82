// The platform interface over the real Win32 calls: each operation is the one
// wide ("W") call (or call sequence) it names, its answer passed back
// unchanged, its names and texts converted between UTF-8 and UTF-16 here,
// strictly.
#pragma once

#include <optional>
#include <string>

#include "sync/Platform.h"

namespace pinwell {

class Win32Platform final : public Platform {
 public:
  Win32Platform() = default;

  SearchHandle FindFirst(const std::string& pattern, FindEntry* entry) override;
  bool FindNext(SearchHandle search, FindEntry* entry) override;
  bool FindEnd(SearchHandle search) override;
  DWord GetAttributes(const std::string& path) override;
  bool SetAttributes(const std::string& path, DWord attributes) override;
  bool MakeDirectory(const std::string& path) override;
  bool ChangeDirectory(const std::string& path) override;
  bool RemoveFile(const std::string& path) override;
  bool CopyOver(const std::string& source, const std::string& destination,
                bool fail_if_exists) override;
  bool FileIdentity(const std::string& path, FileId* id) override;
  bool FinalPathName(const std::string& path, std::string* final_path) override;
  bool FileSystemName(const std::string& path, std::string* name) override;
  bool MoveEntry(const std::string& source, const std::string& destination) override;
  bool RemoveFolder(const std::string& path) override;
  DWord LastError() override;

  RegResult RegCreate(RegKey root, const std::string& sub_key, DWord access, RegKey* key,
                      DWord* disposition) override;
  RegResult RegOpen(RegKey root, const std::string& sub_key, DWord access, RegKey* key) override;
  RegResult RegQuery(RegKey key, const std::string& name, DWord* type, std::uint8_t* data,
                     DWord* size) override;
  RegResult RegFlush(RegKey key) override;
  RegResult RegClose(RegKey key) override;
  RegResult RegEnumerateValue(RegKey key, DWord index, std::string* name, DWord* type,
                              std::uint8_t* data, DWord* size) override;

  DWord EnvironmentValue(const std::string& name, char* buffer, DWord size) override;
  std::string CommandLine() override;
  DWord FullPathName(const std::string& path, char* buffer, DWord size) override;
  bool ExpandEnvironment(const std::string& text, std::string* expanded) override;
  DateTime LocalTimeNow() override;
  LockHandle TakeLock(const std::string& name, DWord wait_ms) override;
  bool ReleaseLock(LockHandle lock) override;

  bool WriteEvent(EventType type, DWord event_id, const std::vector<std::string>& strings) override;

 private:
  // GetLastError() taken right after each call, so that nothing the C++
  // runtime does afterwards (allocations, string copies) can change it.
  template <typename Result>
  Result Keep(Result result);
  // Fails a call whose name or text has no UTF-16 (or UTF-8) form.
  template <typename Result>
  Result Untranslatable(Result result);
  // A path as the wide calls take it; nullopt, with the code for LastError(),
  // when it has no UTF-16 form (1113) or is longer than any Windows path
  // (206), so that it never reaches the file system.
  std::optional<std::wstring> PathArgument(const std::string& path);

  DWord last_error_ = 0;
};

}  // namespace pinwell
