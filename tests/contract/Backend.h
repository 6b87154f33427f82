// What the contract suite needs besides the Platform under test: a scratch
// folder and registry key of its own, and set-up and inspection that bypass
// the Platform. One implementation sits on the in-memory model, one on the
// real Win32 calls; the suite holds both to the same answers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/ForwardingPlatform.h"
#include "sync/Platform.h"

namespace pinwell::contract {

class Backend {
 public:
  Backend() = default;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;
  // Releases held files, removes the scratch folder and key, restores the
  // current folder and the environment variables the case set.
  virtual ~Backend() = default;

  virtual Platform& platform() = 0;

  // --- Files -------------------------------------------------------------
  // An absolute path of an empty folder made for this case, without a
  // trailing "\".
  virtual std::string Scratch() = 0;
  virtual void MakeFolder(const std::string& path) = 0;
  // Creates a file holding content with these attributes. Every file made
  // gets a last-write time of its own, distinct from any other's.
  virtual void MakeFile(const std::string& path, const std::string& content, DWord attributes) = 0;
  // The short 8.3 name of the file at path, whose long name is not of that
  // form: the one the file system made for it, or, on the model, which makes
  // none, proposed, given to it. "" where the file system makes none.
  virtual std::string ShortName(const std::string& path, const std::string& proposed) = 0;
  // Makes an empty file in folder whose name is a lone surrogate (U+D800)
  // followed by tail, a name no UTF-8 can spell; false where the file
  // system refuses such a name.
  virtual bool MakeLoneSurrogateFile(const std::string& folder, const std::string& tail) = 0;
  // The content of a file that nobody holds without share-read.
  virtual std::string ReadFile(const std::string& path) = 0;
  virtual DWord Attributes(const std::string& path) = 0;
  virtual std::uint64_t WriteTime(const std::string& path) = 0;
  // Somebody else keeps path open for reading and writing with this sharing
  // until Release or the end of the case.
  virtual void HoldOpen(const std::string& path, bool share_read, bool share_write) = 0;
  virtual void Release(const std::string& path) = 0;
  // Somebody else holds the named lock until ReleaseHeldLock or the end of
  // the case (one at a time).
  virtual void HoldLock(const std::string& name) = 0;
  virtual void ReleaseHeldLock() = 0;
  virtual std::string CurrentDirectory() = 0;
  // Another drive than the scratch folder's, as "D:", whose root holds at
  // least one entry and which keeps no current folder of its own during the
  // case; empty where there is none.
  virtual std::string OtherDrive() = 0;
  // A drive letter that names no drive, as "Q:".
  virtual std::string MissingDrive() = 0;

  // --- Aliases and handles -------------------------------------------------
  // One folder under three names: as made, through a second drive letter
  // and through a folder link. It holds the folder "inner" and the file
  // "file.txt" and must be left as it is (other cases share it).
  struct AliasedFolder {
    std::string folder, by_drive, by_link;
  };
  // nullopt where the backend has none.
  virtual std::optional<AliasedFolder> Aliases() = 0;
  // A mark that a handle left open moves: the values of the next few handles
  // the process would give out, summed (freed handles are given out again),
  // or on the model, which hands out no file handles, the number of open
  // searches and keys.
  virtual std::uintptr_t HandleMark() = 0;

  // --- Network shares ------------------------------------------------------
  // A share of this case's own, "\\server\share", serving an empty folder
  // that set-up reaches by its local name. nullopt where the backend has none.
  struct Share {
    std::string unc, local;
  };
  virtual std::optional<Share> MakeShare() = 0;

  // --- Registry ----------------------------------------------------------
  // A sub-key path under HKEY_CURRENT_USER that is this case's alone; it
  // does not exist at the start. The same path under HKEY_LOCAL_MACHINE is
  // the case's alone too. Both go at the end of the case; the keys above them
  // stay, since other test programs use them at the same time.
  virtual std::string ScratchKey() = 0;
  // Stores a value with exactly these bytes, creating the key. A value set
  // outside the scratch key is deleted at the end of the case.
  virtual void SetValue(RegKey root, const std::string& sub_key, const std::string& name,
                        DWord type, const std::vector<std::uint8_t>& data) = 0;
  virtual bool KeyExists(RegKey root, const std::string& sub_key) = 0;
  // Makes the process a standard user (no write access under
  // HKEY_LOCAL_MACHINE). false where the backend cannot.
  virtual bool DropUserRights() = 0;

  // --- Process -----------------------------------------------------------
  virtual void SetEnv(const std::string& name, const std::string& value) = 0;
  // The program path the process was started with, as its command line
  // holds it (without quotes).
  virtual std::string ProgramPath() = 0;

  // --- The last error -----------------------------------------------------
  // Sets the thread's last error, as SetLastError does.
  virtual void SetLastErrorCode(DWord code) = 0;

  // --- Where the backend is not Windows ------------------------------------
  // Running on Wine, whose answers differ from Windows' in a few places.
  virtual bool UnderWine() = 0;
  // Wine runs as root, which lets it write and delete read-only files.
  virtual bool WineAsRoot() = 0;
};

// What the last error holds before each call of the suite: a code no call
// gives, so that a call that leaves the last error alone shows it, and no case
// passes on the code a call before it left.
inline constexpr DWord kJunkError = 0xDEADBEEFu;

// The Platform under test as the suite calls it: each call forwards to the
// backend's Platform once the last error is set to kJunkError. LastError()
// itself forwards untouched.
class JunkingPlatform final : public ForwardingPlatform {
 public:
  explicit JunkingPlatform(Backend& backend)
      : ForwardingPlatform(backend.platform()), backend_(backend) {}

 private:
  void BeforeCall() override { backend_.SetLastErrorCode(kJunkError); }

  Backend& backend_;
};

struct BackendFactory {
  std::string name;
  std::function<std::unique_ptr<Backend>()> make;
};

// Names the backend in GoogleTest's messages.
inline void PrintTo(const BackendFactory& factory, std::ostream* out) { *out << factory.name; }

}  // namespace pinwell::contract
