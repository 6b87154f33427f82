// An in-memory Windows that answers every Platform call as Windows does.
// Whole-run tests and the native half of the contract suite run on it; the
// contract suite holds its answers to the real calls' (under Wine here).
//
// What it models:
// - Files: drive-letter volumes (C: at the start) holding folders and files
//   with attributes, contents (whose length listings give as the size) and
//   last-write times; each volume has a file system, and a FAT-type one keeps
//   those times to 2 seconds. Names are UTF-8
//   (set-up may spell a lone surrogate in generalized UTF-8, see
//   ModelState.h's Units; such a name lists as one that does not convert);
//   they keep the case they were created in and are found without regard to
//   case (each UTF-16 unit upper-cased by Unicode's simple mapping, as the
//   file system's upcase table does); a folder lists in NTFS's order. Paths
//   resolve as Win32 resolves them: relative to the one current folder, "."
//   and "..", "/" and doubled separators, trailing dots and spaces, the
//   260-unit limit of the plain form, refused characters; a "\\?\X:\" path
//   is taken as written, up to 32,767 units. Searches use FindFirstFileW's
//   wildcard language. Another process's open handle on a file, with its sharing.
//   Aliases: a second drive letter for a drive's root or one of its folders
//   (as `subst` or a Wine prefix's dosdevices link makes one), and folder
//   links (junctions, directory symbolic links) that lead to another folder
//   (their own attributes, with the reparse-point mark, in listings and
//   GetFileAttributesW).
//   Every file and folder has an identity (its volume's serial number and a
//   file index of its own) and a final path (from its own drive, through
//   folders alone) that the names reaching it share. A current folder longer
//   than MAX_PATH - 2 is refused, as Windows refuses it.
//   Moves (a rename on one volume, a copy and a removal to another) and the
//   removal of empty folders and of links.
// - Registry: HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, keys with
//   case-insensitive names, values as typed raw bytes (enumerated in the order
//   of their folded names), handles that carry the
//   rights they were granted, and a standard user who may only read the
//   machine hive.
// - Process: environment variables (names without regard to case), the
//   command line, a local time that stands still until set, and named locks
//   that another process may hold.
// - Event log: the events written, kept in order for inspection.
// - Faults and accounting: calls counted per operation, faults aimed at a
//   call's number or at the path it touches (the first, the nth or every call
//   there), open searches and keys counted.
//
//   Network shares: "\\server\share" (and "\\?\UNC\server\share") paths
//   reach the folder a share serves; a server that does not answer gives 53,
//   a share its server does not have 67.
//
//   Short 8.3 names where set-up gives them: listings report them, and a
//   search of one exact name, or any call's path, reaches an entry by its
//   short name too (a copy onto another entry's short name writes over that
//   entry, as Windows does).
//
// What it leaves out, since the program never meets it: short names made by
// the file system, short names in wildcard searches, device names, file
// links, the "." and ".." of a second drive letter's root that names a
// folder, streams, free space, file access rights beyond read-only, one
// current folder per drive, times other than the last write, real clock
// times, key enumeration, registry views and ACLs beyond the
// standard user's, and the environment's dynamic variables.
//
// Every setter below is for test set-up and bypasses the rules (attributes,
// sharing, access rights) that the Platform calls obey; set-up paths resolve
// like the calls' paths (relative ones against the current folder) but have
// no length limit, and a set-up that cannot be done (a path through a file, a
// missing drive) throws std::invalid_argument. Set-up is not counted as calls.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/WinConstants.h"
#include "sync/Platform.h"

namespace pinwell::model {

// The Platform operations, for counting calls and injecting faults.
enum class Op {
  FindFirst,
  FindNext,
  FindEnd,
  GetAttributes,
  SetAttributes,
  MakeDirectory,
  ChangeDirectory,
  RemoveFile,
  CopyOver,
  RegCreate,
  RegOpen,
  RegQuery,
  RegFlush,
  RegClose,
  EnvironmentValue,
  CommandLine,
  FullPathName,
  FileIdentity,
  FinalPathName,
  WriteEvent,
  ExpandEnvironment,
  MoveEntry,
  RemoveFolder,
  RegEnumerateValue,
  // GetLocalTime: counted; it never fails, so no fault takes it.
  LocalTimeNow,
  TakeLock,
  ReleaseLock,
  FileSystemName,
  // GetLastError itself: counted; a fault makes that one call report the
  // fault's error instead of the stored code.
  LastError,
};

// How often a fault aimed at a path acts: on the first call that touches the
// path, or on every one.
enum class Repeat { Once, EveryCall };

class WindowsModel : public Platform {
 public:
  // A machine with drive C: holding only its root, the current folder C:\,
  // an empty registry with both roots, an empty environment and the command
  // line "C:\Pinwell32.exe".
  WindowsModel();
  ~WindowsModel() override;

  // --- Set-up and inspection: files --------------------------------------
  void AddDrive(char letter);
  // A second drive letter that names the existing folder (a drive's root or
  // any folder on it): a path on it reaches what the same path below the
  // folder reaches. The letter must be free.
  void AddDriveAlias(char letter, const std::string& folder);
  // A folder link at path (parents created), an entry that leads to the
  // existing folder target: a path through it reaches what the same path
  // below target reaches. Listings show it with the folder and reparse-point
  // attributes. Nothing may stand at path yet.
  void AddFolderLink(const std::string& path, const std::string& target);
  // A network share "\\server\share" that serves the existing folder: a path
  // below it reaches what the same path below the folder reaches, as a Wine
  // prefix's dosdevices/unc/server/share link makes one. Its server answers
  // from then on; a server nobody set up does not answer (53), and one that
  // answers has only the shares set up on it (67 for another).
  void AddShare(const std::string& server, const std::string& share, const std::string& folder);
  // Whether the server answers: one that does not (a laptop off the network,
  // a server down) gives 53 for every path on it.
  void SetServerAnswers(const std::string& server, bool answers);
  // The code every path on a server that does not answer gives: 53 as
  // Windows answers (the default); under Wine, 66 in a prefix without a
  // dosdevices\unc folder, 3 in one with it.
  void SetUnansweredServerError(DWord error);
  // A drive letter mapped to the share "\\server\share" (which need not be
  // set up): a path on it reaches what the same path below the share
  // reaches, and gives the share's codes while its server does not answer.
  // The letter must be free.
  void AddNetworkDrive(char letter, const std::string& server, const std::string& share);
  // Gives the existing entry at path the short name short_name (an 8.3
  // name no other entry of its folder bears), as SetFileShortNameW does.
  void SetShortName(const std::string& path, const std::string& short_name);
  // The file system of the volume of drive, a drive's own and not a second
  // letter ("NTFS" at the start), as GetVolumeInformationByHandleW names it.
  // A FAT-type one ("FAT", "FAT12", "FAT16", "FAT32") keeps last-write times
  // to 2 seconds: each time written there from then on is rounded up to
  // them, as FAT stores it.
  void SetFileSystem(char drive, const std::string& name);
  // Creates a folder and every missing parent.
  void AddFolder(const std::string& path);
  // Creates or replaces a file (parents created); attributes as stored.
  void AddFile(const std::string& path, const std::string& content,
               DWord attributes = win::kAttrArchive);
  bool Exists(const std::string& path) const;
  bool IsFolder(const std::string& path) const;
  // Content of a file; throws std::out_of_range when it is not a file.
  std::string Content(const std::string& path) const;
  // Attributes as stored, or kInvalidFileAttributes.
  DWord AttributesOf(const std::string& path) const;
  void SetAttributesForTest(const std::string& path, DWord attributes);
  // Last-write time, in FILETIME units (100 ns since 1601): each write takes
  // the model's clock, which advances by a second and 100 ns with each; a
  // copy or a move takes the source's (as its volume keeps it).
  std::uint64_t WriteTime(const std::string& path) const;
  // Sets it, as SetFileTime does (as the volume keeps it).
  void SetWriteTimeForTest(const std::string& path, std::uint64_t time);
  // Names in the folder in enumeration order, without "." and "..".
  std::vector<std::string> List(const std::string& folder) const;
  // Another process holds the file open for reading and writing with the given
  // sharing, until Release. A copy from it needs share_read; a copy onto it
  // always fails (the copy opens its destination exclusively, so it clashes
  // with any holder); a deletion always fails (no delete sharing is offered).
  // Attributes can still be read and set. A later HoldOpen replaces the hold.
  void HoldOpen(const std::string& path, bool share_read, bool share_write);
  void Release(const std::string& path);
  // How a move to another volume ends whose source is read-only: see MoveEntry.
  void SetMoveDoneWithSourceLeft(bool done);
  // The current folder, as an absolute path without a trailing "\" (but "C:\"),
  // "." and ".." resolved, in the case it was given in (as GetCurrentDirectory
  // returns it), the drive letter upper-cased.
  std::string CurrentDirectory() const;
  void SetCurrentDirectoryForTest(const std::string& path);
  // The local date and time that LocalTimeNow gives (2026-12-20 18:30:12 at
  // the start); it stands still until set again.
  void SetLocalTimeForTest(const DateTime& now);

  // --- Set-up and inspection: registry -----------------------------------
  void AddKey(RegKey root, const std::string& sub_key);
  // Stores a value of any type with exactly these bytes (key created).
  void SetValue(RegKey root, const std::string& sub_key, const std::string& name, DWord type,
                const std::vector<std::uint8_t>& data);
  // A REG_SZ (or the given string type) stored as Windows stores strings:
  // UTF-16LE with its terminating zero unit.
  void SetString(RegKey root, const std::string& sub_key, const std::string& name,
                 const std::string& value, DWord type = win::kRegSz);
  void SetDword(RegKey root, const std::string& sub_key, const std::string& name, DWord value);
  bool KeyExists(RegKey root, const std::string& sub_key) const;
  // Number of RegFlush calls that reached the key (root-relative path).
  int Flushes(RegKey root, const std::string& sub_key) const;
  // A standard user: under HKEY_LOCAL_MACHINE keys may be opened for reading
  // only; any open asking for write access, and any creation, gives 5.
  void SetStandardUser(bool standard);

  // --- Set-up: process ---------------------------------------------------
  void SetEnv(const std::string& name, const std::string& value);
  void UnsetEnv(const std::string& name);
  void SetCommandLine(const std::string& line);
  // Another process holds the named lock (names compare as written), until
  // ReleaseLockForTest: TakeLock then fails at once with 258, the clock
  // standing still however long it would wait.
  void HoldLockForTest(const std::string& name);
  void ReleaseLockForTest(const std::string& name);
  // Locks TakeLock gave and ReleaseLock has not taken back.
  int HeldLocks() const;

  // --- Inspection: event log ---------------------------------------------
  struct WrittenEvent {
    EventType type;
    DWord id;
    std::vector<std::string> strings;
  };
  // Every event written so far, in order.
  const std::vector<WrittenEvent>& Events() const;

  // --- Faults and accounting ---------------------------------------------
  // A fault makes a call fail with error, doing nothing else: a Reg* call
  // returns error, any other call returns its failure value (CommandLine: "")
  // and leaves error for LastError(). Several faults may be pending at once;
  // where two meet one call, the one set first takes it (one set for that
  // call's number is used up with it, one aimed at its path waits for the
  // next call on the path).
  //
  // The nth call of op from now (1 = the next one) fails. For sweeps over
  // every call of a run.
  void FailCall(Op op, int nth, DWord error);
  // The first call of op (or, with Repeat::EveryCall, every call) that
  // touches path fails. Paths compare as the file system compares them: a
  // file path resolved as the calls resolve it (relative ones against the
  // current folder now), without regard to case; a last component with
  // wildcards takes every name it matches in that folder, and a search
  // pattern written the same way. What a call touches: its path (both of
  // CopyOver's); FindFirst its pattern, as written (so "...\*.*" takes that
  // listing and no look-up of one name in the folder); FindNext its search's
  // pattern and the path of the entry it would give; FindEnd its search's
  // pattern, as written; MoveEntry both of its paths;
  // RegCreate and RegOpen the key opened, as "HKEY_CURRENT_USER\Software\..."
  // (RegFlush, RegClose and RegEnumerateValue likewise); RegQuery the key's
  // path followed by the value's name; EnvironmentValue the variable's name;
  // ExpandEnvironment the whole text given, as written. CommandLine,
  // LocalTimeNow, TakeLock, ReleaseLock, WriteEvent and LastError touch none (throws
  // std::invalid_argument, as does an aim that cannot be resolved).
  void FailCall(Op op, const std::string& path, DWord error, Repeat repeat = Repeat::Once);
  // The nth call of op from now that touches path (1 = the next one) fails,
  // for a situation met only at a later call on one path (the read that
  // follows a test of the same value). Calls on the path count whichever
  // fault takes them.
  void FailCall(Op op, const std::string& path, int nth, DWord error);
  // Faults set that no call has taken yet: 0 shows every fault was aimed
  // where the calls went.
  int UnusedFaults() const;
  // Calls of op so far.
  int Calls(Op op) const;
  // Searches and registry keys handed out and not yet closed.
  int OpenSearches() const;
  int OpenKeys() const;
  // The code LastError() reports until a call fails (as SetLastError sets it).
  void SetLastErrorForTest(DWord code);

  // --- Platform ------------------------------------------------------------
  SearchHandle FindFirst(const std::string& pattern, FindEntry* entry) override;
  bool FindNext(SearchHandle search, FindEntry* entry) override;
  bool FindEnd(SearchHandle search) override;
  DWord GetAttributes(const std::string& path) override;
  bool SetAttributes(const std::string& path, DWord attributes) override;
  bool MakeDirectory(const std::string& path) override;
  // A folder whose plain path (without a trailing "\") is longer than
  // MAX_PATH - 2 units is refused with 206, in the "\\?\" form too, as
  // Windows refuses it in a process that is not long-path aware.
  bool ChangeDirectory(const std::string& path) override;
  bool RemoveFile(const std::string& path) override;
  bool CopyOver(const std::string& source, const std::string& destination,
                bool fail_if_exists) override;
  // Links followed; nothing is held, so a file held open by another process
  // answers too.
  bool FileIdentity(const std::string& path, FileId* id) override;
  // The path of the node that path reaches, spelt from its own drive with the
  // names as created, without the drive letters or links that led to it.
  bool FinalPathName(const std::string& path, std::string* final_path) override;
  // The file system SetFileSystem gave the volume that path reaches, links
  // and shares followed.
  bool FileSystemName(const std::string& path, std::string* name) override;
  // A rename on one volume; to another a copy (contents, attributes, write
  // time) and the source's removal, refused for a folder (17). A read-only
  // source is copied and then cannot be deleted: the move fails with 5 and
  // leaves the copy, as Wine's does, or, after SetMoveDoneWithSourceLeft, is
  // reported done with the source left, as Windows documents it. A source
  // held open by another process cannot move (32).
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
  // Values in the order of their names folded, not in the order stored.
  RegResult RegEnumerateValue(RegKey key, DWord index, std::string* name, DWord* type,
                              std::uint8_t* data, DWord* size) override;
  DWord EnvironmentValue(const std::string& name, char* buffer, DWord size) override;
  std::string CommandLine() override;
  // Textual, like the real call: no folder need exist. "\\server\share"
  // paths are resolved below their share, "\\?\" paths taken as they are; a
  // path or a result of 32,767 units or more is refused with 206.
  DWord FullPathName(const std::string& path, char* buffer, DWord size) override;
  // Over the variables SetEnv gave, as ExpandEnvironmentStringsW expands.
  bool ExpandEnvironment(const std::string& text, std::string* expanded) override;
  DateTime LocalTimeNow() override;
  LockHandle TakeLock(const std::string& name, DWord wait_ms) override;
  bool ReleaseLock(LockHandle lock) override;
  // Keeps the event. An insertion string longer than 31,839 UTF-16 units is
  // refused with 87, as ReportEventW's documentation states the limit (Wine
  // takes any length).
  bool WriteEvent(EventType type, DWord event_id, const std::vector<std::string>& strings) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pinwell::model
