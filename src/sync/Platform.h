// The thin interface between the synchronisation run and Windows.
//
// One operation per Win32 call that the program relies on, with the call's own
// answer and nothing added: the rules the program builds on top (what a
// "regular file" is, folder creation with parents, the registry accessor, the
// argument count) live in the sync code and are tested once against the
// in-memory model. A failing call leaves its code for LastError(), exactly as
// GetLastError() would return it right after the Win32 call.
//
// All strings are UTF-8: the platform converts every name and text to and from
// Windows' UTF-16 strictly (no best fit, no replacement character), so that
// no name is ever taken for another. A name or text that does not convert is
// never passed on as another: a call given one fails with
// kErrorNoUnicodeTranslation, and a listing marks an entry whose name does not
// convert. Paths are passed whole; a path in its "\\?\" form reaches the
// file system as it is, without the 260-character limit of the plain form. A
// path longer than any Windows path (kMaxPathUnits) fails every file call with
// kErrorFilenameExcedRange and never reaches the file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pinwell {

using DWord = std::uint32_t;
using RegResult = std::int32_t;  // a Win32 error code as returned by the Reg* calls

// Win32 values the program uses, written out so that no <windows.h> is needed.
// (The tests' further values are in tests/support/WinConstants.h.)
namespace win {
inline constexpr DWord kInvalidFileAttributes = 0xFFFFFFFFu;
inline constexpr DWord kAttrHidden = 0x02;
inline constexpr DWord kAttrSystem = 0x04;
inline constexpr DWord kAttrDirectory = 0x10;
inline constexpr DWord kAttrReparsePoint = 0x400;

inline constexpr DWord kErrorSuccess = 0;
inline constexpr DWord kErrorFileNotFound = 2;
inline constexpr DWord kErrorPathNotFound = 3;
inline constexpr DWord kErrorAccessDenied = 5;
inline constexpr DWord kErrorInvalidHandle = 6;
inline constexpr DWord kErrorInvalidData = 13;
inline constexpr DWord kErrorNoMoreFiles = 18;
// A file or folder of the name stands already (a copy's, a creation's, a move's).
inline constexpr DWord kErrorFileExists = 80;
// A share that cannot be reached: the remote computer is not available, the
// network path is not found, the network is busy, the device is not there,
// an unexpected network error, the network name is gone, the network
// resource's type is wrong (Wine's answer for an unknown server), the network
// name is not found, no network or a wrong network path, no network, the
// network or the host cannot be reached, the connection was aborted.
inline constexpr DWord kErrorRemNotList = 51;
inline constexpr DWord kErrorBadNetPath = 53;
inline constexpr DWord kErrorNetworkBusy = 54;
inline constexpr DWord kErrorDevNotExist = 55;
inline constexpr DWord kErrorUnexpectedNetworkError = 59;
inline constexpr DWord kErrorNetNameDeleted = 64;
inline constexpr DWord kErrorBadDevType = 66;
inline constexpr DWord kErrorBadNetName = 67;
inline constexpr DWord kErrorNoNetOrBadPath = 1203;
inline constexpr DWord kErrorNoNetwork = 1222;
inline constexpr DWord kErrorNetworkUnreachable = 1231;
inline constexpr DWord kErrorHostUnreachable = 1232;
inline constexpr DWord kErrorConnectionAborted = 1236;
// A share that answers and refuses the user: network access denied, a wrong
// password, not authenticated, a logon failure, an account restricted, at
// these hours, from this workstation, its password expired, disabled, not
// granted this logon, its password to be changed, locked out.
inline constexpr DWord kErrorNetworkAccessDenied = 65;
inline constexpr DWord kErrorInvalidPassword = 86;
inline constexpr DWord kErrorNotAuthenticated = 1244;
inline constexpr DWord kErrorLogonFailure = 1326;
inline constexpr DWord kErrorAccountRestriction = 1327;
inline constexpr DWord kErrorInvalidLogonHours = 1328;
inline constexpr DWord kErrorInvalidWorkstation = 1329;
inline constexpr DWord kErrorPasswordExpired = 1330;
inline constexpr DWord kErrorAccountDisabled = 1331;
inline constexpr DWord kErrorLogonTypeNotGranted = 1385;
inline constexpr DWord kErrorPasswordMustChange = 1907;
inline constexpr DWord kErrorAccountLockedOut = 1909;
// A path that is not a full one where one must be given.
inline constexpr DWord kErrorBadPathname = 161;
// A path longer than any Windows path, or one too long for the call.
inline constexpr DWord kErrorFilenameExcedRange = 206;
inline constexpr DWord kErrorAlreadyExists = 183;
inline constexpr DWord kErrorEnvVarNotFound = 203;
inline constexpr DWord kErrorMoreData = 234;
// A wait that ran out (WAIT_TIMEOUT).
inline constexpr DWord kWaitTimeout = 258;
inline constexpr DWord kErrorNoMoreItems = 259;
// A name or text with no UTF-8 (or no UTF-16) form.
inline constexpr DWord kErrorNoUnicodeTranslation = 1113;

// The most UTF-16 units a Windows path holds, in its "\\?\" form too.
inline constexpr std::size_t kMaxPathUnits = 32767;

// Registry value types.
inline constexpr DWord kRegSz = 1;
inline constexpr DWord kRegExpandSz = 2;
inline constexpr DWord kRegDword = 4;

// Access masks.
inline constexpr DWord kKeyRead = 0x20019;
inline constexpr DWord kKeyAllAccess = 0xF003F;
// The 64-bit registry view, asked for by a 32-bit process on 64-bit Windows;
// 32-bit Windows ignores it.
inline constexpr DWord kKeyWow6464Key = 0x0100;
}  // namespace win

// A registry key handle as the platform gives it out. The predefined roots
// have their Win32 values; 0 is "no key".
using RegKey = std::uintptr_t;
inline constexpr RegKey kNoKey = 0;
inline constexpr RegKey kHkeyCurrentUser = 0x80000001u;
inline constexpr RegKey kHkeyLocalMachine = 0x80000002u;

// A directory search handle; kNoSearch is INVALID_HANDLE_VALUE's role.
using SearchHandle = std::uintptr_t;
inline constexpr SearchHandle kNoSearch = 0;

// A named lock as the platform gives it out; kNoLock is "none".
using LockHandle = std::uintptr_t;
inline constexpr LockHandle kNoLock = 0;

// An event's type in the Application log, with its Win32 value.
enum class EventType : std::uint16_t { kError = 0x0001, kWarning = 0x0002, kInformation = 0x0004 };

// What one enumeration step reports of an entry.
struct FindEntry {
  std::string name;      // the long name (cFileName)
  DWord attributes = 0;  // dwFileAttributes
  // False when the name holds what no UTF-8 can (a lone surrogate, which file
  // systems allow): name is then only what can be shown of it, and must not
  // be used as a path.
  bool name_converts = true;
  // The short 8.3 name (cAlternateFileName), which a search of a name also
  // matches; "" when the entry has none besides its long name.
  std::string short_name;
  // The size in bytes (nFileSizeHigh and nFileSizeLow) and the last-write
  // time (ftLastWriteTime: 100-nanosecond units since 1601, UTC).
  std::uint64_t size = 0;
  std::uint64_t last_write = 0;
};

class Platform {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  virtual ~Platform() = default;

  // --- Files and folders -------------------------------------------------

  // FindFirstFileW: starts a search for pattern and fills *entry with the
  // first match. Returns kNoSearch on failure (nothing matched, or the folder
  // could not be read; LastError() tells which).
  virtual SearchHandle FindFirst(const std::string& pattern, FindEntry* entry) = 0;
  // FindNextFileW: the next match of the search. false on failure; after the
  // last match LastError() is kErrorNoMoreFiles, any other code means the
  // listing was cut short.
  virtual bool FindNext(SearchHandle search, FindEntry* entry) = 0;
  // FindClose: ends a search. false when the handle is not an open search.
  virtual bool FindEnd(SearchHandle search) = 0;

  // GetFileAttributesW: the attributes of path, or kInvalidFileAttributes
  // when it cannot be read (missing, or refused).
  virtual DWord GetAttributes(const std::string& path) = 0;
  // SetFileAttributesW: replaces the attributes of path. false when the path
  // is missing or refused; 0 acts as FILE_ATTRIBUTE_NORMAL.
  virtual bool SetAttributes(const std::string& path, DWord attributes) = 0;
  // CreateDirectoryW: creates one folder whose parent exists. false when it
  // exists already, its parent is missing, or creation is refused.
  virtual bool MakeDirectory(const std::string& path) = 0;
  // SetCurrentDirectoryW: makes path the process's current folder. false when
  // it is not an existing, reachable folder; the current folder then stays.
  virtual bool ChangeDirectory(const std::string& path) = 0;
  // DeleteFileW: deletes one file. false when it is missing, a folder,
  // read-only, in use, or refused.
  virtual bool RemoveFile(const std::string& path) = 0;
  // CopyFileW: copies source to destination, replacing an existing
  // destination unless fail_if_exists. false when the copy did not happen;
  // a destination it could not replace is left as it was.
  virtual bool CopyOver(const std::string& source, const std::string& destination,
                        bool fail_if_exists) = 0;
  // What a file or folder is, whatever name reached it: two names of one
  // folder (another drive letter, a link or junction, a short name) give one
  // identity, two folders two.
  struct FileId {
    DWord volume_serial = 0;
    std::uint64_t file_index = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
  };
  // CreateFileW (read-attributes access only, every sharing mode,
  // FILE_FLAG_BACKUP_SEMANTICS, so that a folder opens and nothing is locked
  // or changed) and GetFileInformationByHandle, the handle always closed: the
  // volume serial number and file index of path, links followed. false when
  // it cannot be opened (2 or 3 when it is missing).
  virtual bool FileIdentity(const std::string& path, FileId* id) = 0;
  // CreateFileW (as FileIdentity opens) and GetFinalPathNameByHandleW
  // (FILE_NAME_NORMALIZED, VOLUME_NAME_DOS), the handle always closed: the
  // path the file system itself gives the file or folder at path, drive
  // letters, links and junctions followed to the folder they lead to, in its
  // "\\?\" form ("\\?\C:\a", "\\?\UNC\server\share\a"). false when it
  // cannot be opened (2 or 3 when it is missing) or its path not read.
  virtual bool FinalPathName(const std::string& path, std::string* final_path) = 0;
  // CreateFileW (as FileIdentity opens) and GetVolumeInformationByHandleW,
  // the handle always closed: the name of the file system of the volume that
  // holds path ("NTFS", "FAT32", "exFAT"), links followed. false when it
  // cannot be opened (2 or 3 when it is missing) or its volume not read.
  virtual bool FileSystemName(const std::string& path, std::string* name) = 0;
  // MoveFileExW with MOVEFILE_COPY_ALLOWED (never MOVEFILE_REPLACE_EXISTING):
  // moves the file source to destination, which must not exist yet, keeping
  // its contents, attributes and times; to another volume by a copy and the
  // source's deletion. false when it did not move (183 when destination
  // exists); the source is then where it was.
  virtual bool MoveEntry(const std::string& source, const std::string& destination) = 0;
  // RemoveDirectoryW: removes one empty folder, or a folder link itself (not
  // what it leads to). false when it is missing, not empty (145), not a
  // folder, read-only or refused.
  virtual bool RemoveFolder(const std::string& path) = 0;
  // GetLastError: the code left by the latest failed call above.
  virtual DWord LastError() = 0;

  // --- Registry ------------------------------------------------------------

  // RegCreateKeyExW (non-volatile): opens root\sub_key with access, creating
  // every missing level. On success *key is the new handle and *disposition,
  // when given, says whether it was created or opened; otherwise the error code
  // is returned and *key is untouched.
  virtual RegResult RegCreate(RegKey root, const std::string& sub_key, DWord access, RegKey* key,
                              DWord* disposition) = 0;
  // RegOpenKeyExW: opens an existing root\sub_key with access, creating
  // nothing. Returns the error code; *key is untouched on failure.
  virtual RegResult RegOpen(RegKey root, const std::string& sub_key, DWord access, RegKey* key) = 0;
  // RegQueryValueExW: the type and stored size of value name of key, and its
  // data when data is given, as stored: strings as UTF-16LE bytes. size is in: the buffer's size,
  // out: the stored size. With data null only type and size are reported. A buffer too small gives
  // 234 (ERROR_MORE_DATA). A missing value gives kErrorFileNotFound.
  virtual RegResult RegQuery(RegKey key, const std::string& name, DWord* type, std::uint8_t* data,
                             DWord* size) = 0;
  // RegFlushKey: writes the key to storage. Returns the error code.
  virtual RegResult RegFlush(RegKey key) = 0;
  // RegCloseKey: releases the handle. Returns the error code.
  virtual RegResult RegClose(RegKey key) = 0;
  // RegEnumValueW: the index-th value of key (from 0, in the key's own
  // order): its whole name in *name, its type, and its data and size as
  // RegQuery gives them (data null: type and size only; a buffer too small:
  // 234). 259 (ERROR_NO_MORE_ITEMS) past the last value; a name with no
  // UTF-8 form gives kErrorNoUnicodeTranslation.
  virtual RegResult RegEnumerateValue(RegKey key, DWord index, std::string* name, DWord* type,
                                      std::uint8_t* data, DWord* size) = 0;

  // --- Process -------------------------------------------------------------

  // GetEnvironmentVariableW: copies the UTF-8 value of name into buffer (size
  // bytes) and returns its length in bytes without the terminator. When the value
  // does not fit, returns the size needed including the terminator and leaves
  // the buffer untouched. Returns 0 for a missing variable (LastError() 203)
  // and for one set to "", and 0 with kErrorNoUnicodeTranslation for a value
  // that has no UTF-8 form.
  virtual DWord EnvironmentValue(const std::string& name, char* buffer, DWord size) = 0;
  // GetCommandLineW: the whole command line, the program's own path included.
  virtual std::string CommandLine() = 0;

  // GetFullPathNameW: path made absolute against the current folder, "." and
  // ".." resolved and separators collapsed, without touching the file system,
  // whatever its length. Copies it into buffer (size bytes, UTF-8) and returns
  // its length without the terminator; when it does not fit, returns the size
  // needed including the terminator and leaves the buffer's content
  // unspecified. 0 when the path cannot be resolved (LastError() tells why:
  // 206 when it is longer than the 32,767 characters of any Windows path).
  virtual DWord FullPathName(const std::string& path, char* buffer, DWord size) = 0;
  // ExpandEnvironmentStringsW: text with every "%name%" whose variable is set
  // replaced by its value, names without regard to case; a name that is not
  // set stays as written, "%" signs and all, and a "%" without its closing one
  // stays too. false when the text or its expansion cannot be had (too long,
  // or with no UTF-8 form; LastError() tells why), *expanded then untouched.
  virtual bool ExpandEnvironment(const std::string& text, std::string* expanded) = 0;

  // A local date and time, to the second, as SYSTEMTIME holds it.
  struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    friend bool operator==(const DateTime&, const DateTime&) = default;
  };
  // GetLocalTime: the local date and time now. Never fails.
  virtual DateTime LocalTimeNow() = 0;

  // CreateMutexW (named, not owned at its creation) and WaitForSingleObject
  // for up to wait_ms milliseconds: takes the named lock, waiting while
  // another process holds it. A lock whose holder ended without releasing it
  // is taken too. kNoLock when it is not taken: 258 (kWaitTimeout) when the
  // wait ran out, or the code of the mutex's creation (a name another kind
  // of object has, 6; access refused, 5). "Local\" names are the session's.
  virtual LockHandle TakeLock(const std::string& name, DWord wait_ms) = 0;
  // ReleaseMutex and CloseHandle: lets go of a lock TakeLock gave. false for
  // anything else (6).
  virtual bool ReleaseLock(LockHandle lock) = 0;

  // --- Event log -----------------------------------------------------------

  // RegisterEventSourceW for the source "Pinwell32", ReportEventW, then
  // DeregisterEventSource: one event of type with message event_id of the
  // source's message table, its insertion strings (UTF-8) in order. false when
  // the source could not be opened or the event was refused (an insertion
  // string longer than 31,839 UTF-16 units, among others); LastError() tells why.
  virtual bool WriteEvent(EventType type, DWord event_id,
                          const std::vector<std::string>& strings) = 0;
};

}  // namespace pinwell
