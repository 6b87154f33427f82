// Set-up and inspection on the real (wide) Win32 calls, names in UTF-8, for
// the Windows test programs (the contract suite's Win32 backend and the
// end-to-end tests): folder trees,
// files, listings and registry keys, made and read directly, not through the
// Platform under test.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "win32/WindowsApi.h"

namespace pinwell::win32test {

// Throws std::runtime_error naming `what`, `path` and the thread's last error.
[[noreturn]] void Fail(const std::string& what, const std::string& path);

// --- Files and folders -----------------------------------------------------
// One folder; its parent must exist.
void MakeFolder(const std::string& path);
// The folder and every missing folder above it.
void MakeFolders(const std::string& path);
// Removes a file, or a folder with all it holds, read-only and hidden entries
// too; nothing when the path does not exist.
void RemoveTree(const std::string& path);
bool IsFolder(const std::string& path);
// Names in `folder` in the order FindFirstFileW/FindNextFileW give them,
// without "." and ".."; empty when the folder cannot be listed.
std::vector<std::string> ListFolder(const std::string& folder);

// Creates or replaces a file with `content`. `attributes` other than 0 are set
// afterwards; `write_time`, when given, becomes its last-write time.
void WriteFile(const std::string& path, const std::string& content, DWORD attributes = 0,
               const FILETIME* write_time = nullptr);
// The whole content; nothing when the file cannot be opened. Shares reading
// and writing, so a file held open by the test itself can be read.
std::optional<std::string> ReadFile(const std::string& path);

// --- The test prefix's aliases -----------------------------------------------
// The folder that `scripts/wine-run.sh --aliases` leaves in the Wine prefix
// (ctest runs it before the tests that need it) under three names: as it is,
// through the second drive letter E: on drive_c, and through a Linux symbolic
// link to it. It holds the folder "inner" and the file "file.txt".
struct AliasedFolder {
  std::string folder, by_drive, by_link;
};
// nullopt when the prefix lacks any of the three names.
std::optional<AliasedFolder> PrefixAliases();

// --- Network shares in the test prefix ---------------------------------------

// Wine serves "\\server\share" from the prefix's dosdevices/unc/server/share.
// A share made here is a folder there, which also has a local name through
// Z:, Wine's drive for the Linux root; both reach one folder.
struct PrefixShare {
  std::string unc;    // "\\server\share"
  std::string local;  // the same folder as "Z:\...\dosdevices\unc\server\share"
};
// Makes share on server, empty, names in lower case as the prefix keeps
// them. The caller names them so that they are its own alone; the prefix's
// dosdevices\unc and the server's folder are shared and left to stay.
// nullopt when the prefix cannot be found (no WINEPREFIX, or no Z:).
std::optional<PrefixShare> MakePrefixShare(const std::string& server, const std::string& share);
// Removes the share made by MakePrefixShare, with all it holds.
void RemovePrefixShare(const PrefixShare& share);

// --- Linux file systems under Wine --------------------------------------------

// A new, empty folder in `parent`, made by this call and so the caller's own:
// "stem", or "stem-1", "stem-2"... when another has the name (programs in
// other Wine prefixes share a folder such as Z:\dev\shm, and their process
// ids repeat this one's). Throws when it cannot be made.
std::string MakeNewFolder(const std::string& parent, const std::string& stem);
// The Linux name that Wine gives a Windows path; nullopt off Wine.
std::optional<std::string> LinuxName(const std::string& path);
// The Linux file system that holds `path`, as its device ("major:minor", the
// st_dev of its files) in /proc/self/mountinfo: the mount whose point is the
// longest one above the path's Linux name as Wine gives it. nullopt off Wine
// or when the mounts cannot be read.
std::optional<std::string> LinuxDevice(const std::string& path);

// --- Registry --------------------------------------------------------------
bool KeyExists(HKEY root, const std::string& path);
// Creates the key where missing and sets the value to exactly `size` bytes of
// `data` (strings as UTF-16LE): a string without a terminating zero is kept
// without one.
void WriteValue(HKEY root, const std::string& key, const std::string& name, DWORD type,
                const void* data, DWORD size);
// Deletes a key with all its subkeys; nothing when it does not exist.
void RemoveKeyTree(HKEY root, const std::string& path);

}  // namespace pinwell::win32test
