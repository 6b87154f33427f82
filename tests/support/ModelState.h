// The in-memory Windows' state and the helpers its parts share; only the
// model's own files include it. Where each part lives:
//   ModelPaths.cpp     names (case folding, refused characters), the path
//                      grammar, the walk through the tree, the current folder,
//                      full paths (GetFullPathNameW)
//   ModelSearch.cpp    the wildcard language and FindFirst/FindNext/FindClose
//   ModelFiles.cpp     the file tree's set-up and the other file calls
//   ModelAliases.cpp   second drive letters, folder links and file identities
//   ModelRegistry.cpp  keys, values, access rights and the Reg* calls
//   ModelProcess.cpp   the environment and the command line
//   ModelEventLog.cpp  the events written
//   ModelFaults.cpp    call counts, faults, open handles, the last error
//   WindowsModel.cpp   construction
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/WindowsModel.h"

namespace pinwell::model {
namespace detail {

// --- Names (ModelPaths.cpp) ------------------------------------------------

// A name as the file system holds it, UTF-16 units. Names are UTF-8; set-up
// may also spell a lone surrogate, which file systems allow and UTF-8 cannot
// hold, by its generalized UTF-8 form (ED A0 80 to ED BF BF), and such a name
// is listed as one that does not convert.
std::u16string Units(std::string_view name);
// A name's key for case-insensitive lookup: its units upper-cased as the file
// system's upcase table does. Ordering by it is the NTFS order.
std::u16string Fold(std::string_view name);
struct FileNode;
// What a listing gives of a node: its name itself, or, when it has no UTF-8
// form, what can be shown of it; its attributes and short name.
FindEntry EntryOf(const FileNode& node);

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }
inline bool IsWildcard(char c) { return c == '*' || c == '?'; }
bool HasWildcard(std::string_view name);
// A character no file name may hold (wildcards apart unless not allowed).
bool HasRefusedCharacter(std::string_view name, bool wildcards_allowed);

// --- Wildcards (ModelSearch.cpp) -----------------------------------------

// One FindFirstFileW mask, compiled once and matched against names.
class Pattern {
 public:
  explicit Pattern(std::string_view mask);
  bool Matches(std::string_view name) const;

 private:
  enum class Token : char { Star, DosStar, DosQm, DosDot, Literal };
  struct Char {
    Token token;
    char16_t folded;
  };
  bool MatchFrom(std::size_t p, const std::u16string& name, std::size_t n,
                 std::size_t last_dot) const;
  std::vector<Char> chars_;
};

// --- The file tree (ModelFiles.cpp) --------------------------------------

struct FileNode {
  std::string name;  // as created
  // Its short 8.3 name when set-up gave it one, as FindFirstFileW reports it.
  std::string short_name;
  // A folder some child of which was given a short name: only then does a
  // name that no child bears need a look at the short names.
  bool short_named_children = false;
  bool folder = false;
  DWord attributes = 0;
  std::string content;
  std::uint64_t write_time = 0;                                  // FILETIME units
  std::map<std::u16string, std::unique_ptr<FileNode>> children;  // in NTFS order
  // Another process's open of the file, with the sharing it granted.
  struct Hold {
    bool share_read;
    bool share_write;
  };
  std::optional<Hold> hold;
  // Its identity: its volume's serial number and its own index there.
  DWord volume_serial = 0;
  std::uint64_t file_index = 0;
  // A folder link (or a second drive letter's root): the folder it leads to.
  FileNode* link = nullptr;

  FileNode* Child(std::string_view child_name) const {
    const auto it = children.find(Fold(child_name));
    return it == children.end() ? nullptr : it->second.get();
  }
  // The child that child_name reaches, in a search or in any path: by its
  // name, or else by its short name.
  FileNode* Found(std::string_view child_name) const;
};

// Where a node leads: a link's folder, any other node itself (null stays null).
inline FileNode* Followed(FileNode* node) {
  return node != nullptr && node->link != nullptr ? node->link : node;
}

// The attributes SetFileAttributesW leaves on a file or a folder.
DWord FileAttributes(DWord requested);
DWord FolderAttributes(DWord requested);

// --- Paths (ModelPaths.cpp) ------------------------------------------------

// A path in its plain form reaches the file system only up to MAX_PATH (260)
// UTF-16 units; a longer one is refused with ERROR_FILENAME_EXCED_RANGE (206).
// A path in its "\\?\" form is taken as it is, up to the 32,767 units of any
// Windows path.
inline constexpr std::size_t kMaxPath = 260;
inline constexpr std::size_t kMaxLongPath = 32767;
// True for a path in its "\\\\?\\" form.
inline bool IsExtended(std::string_view path) { return path.rfind("\\\\?\\", 0) == 0; }

// A path after textual resolution: drive, components as typed, and whether it
// ended in a separator.
struct ParsedPath {
  char drive = 'C';
  // A network path's "server\share", as written; empty for a drive's path.
  std::string share;
  std::vector<std::string> parts;
  bool trailing_separator = false;

  // The path as a fault aims at it: the drive ("C:") or the share
  // ("\\server\share"), then each component.
  std::vector<std::string> Aim() const;
};

// A parsed path walked through the tree. parent is the folder that holds or
// would hold the leaf (null for a drive root); node is the leaf when present.
struct Located {
  ParsedPath path;
  FileNode* parent = nullptr;
  FileNode* node = nullptr;
  bool IsRoot() const { return path.parts.empty(); }
};

// --- The registry (ModelRegistry.cpp) --------------------------------------

struct KeyNode {
  std::string name;
  std::map<std::u16string, std::unique_ptr<KeyNode>> children;
  struct Value {
    std::string name;
    DWord type = 0;
    std::vector<std::uint8_t> data;
  };
  std::map<std::u16string, Value> values;
  int flushes = 0;

  KeyNode* Child(std::string_view child_name) const {
    const auto it = children.find(Fold(child_name));
    return it == children.end() ? nullptr : it->second.get();
  }
  KeyNode* AddChild(const std::string& child_name);
};

// The components of a sub-key path. Runs of backslashes count as one and
// trailing ones are dropped (Windows accepts "a\b\"); a leading backslash is
// refused (false), which the calls answer with ERROR_BAD_PATHNAME.
bool SplitKeyPath(std::string_view sub_key, std::vector<std::string>* parts);

// --- Faults (ModelFaults.cpp) ----------------------------------------------

// What a call touches, as faults aim at it: one path per argument that names
// something, each as its components (a file path's drive "C:" first, a key's
// root name first). Empty when the call names nothing it could resolve.
using Aims = std::vector<std::vector<std::string>>;

inline constexpr std::size_t kOpCount = static_cast<std::size_t>(Op::LastError) + 1;

}  // namespace detail

struct WindowsModel::Impl {
  using FileNode = detail::FileNode;
  using KeyNode = detail::KeyNode;
  using ParsedPath = detail::ParsedPath;
  using Located = detail::Located;

  // --- Files -------------------------------------------------------------
  std::map<char, std::unique_ptr<FileNode>> drives;
  // Network shares by their folded "server\share", each a root that leads to
  // the folder it serves; the servers that answer, by their folded name.
  std::map<std::u16string, std::unique_ptr<FileNode>> shares;
  std::map<std::u16string, bool> servers;  // server, whether it answers
  DWord unanswered_server_error = win::kErrorBadNetPath;
  // Drive letters mapped to shares, each to its "server\share".
  std::map<char, std::string> network_drives;
  char current_drive = 'C';
  std::string current_share;  // set when the current folder is on a share
  // How a move to another volume ends whose source cannot be deleted once
  // copied: failed with 5, the copy left (Wine), or done, the source left.
  bool move_done_with_source_left = false;
  std::vector<std::string> current_parts;
  // The time each write takes (FILETIME units, 2026-12-20 17:30:12 UTC at the
  // start), advanced by a second and 100 ns with every write, so that no two
  // writes share a time and none falls on a whole second.
  std::uint64_t clock = 134422614120000000ull;
  // The volumes' file systems by their serial numbers; "NTFS" where none is set.
  std::map<DWord, std::string> file_systems;
  std::uint64_t next_file_index = 0;

  struct Search {
    std::vector<FindEntry> entries;
    std::size_t next = 1;
    std::vector<std::string> pattern;  // the pattern searched, as faults aim at it
    std::vector<std::string> folder;   // the folder searched, likewise
  };
  std::map<SearchHandle, Search> searches;

  // --- Registry ----------------------------------------------------------
  struct OpenKey {
    KeyNode* key;
    RegKey hive;                    // the predefined root the key lies under
    DWord access;                   // specific rights granted
    std::vector<std::string> path;  // root name, then each level, as faults aim at it
  };
  std::map<RegKey, OpenKey> keys;
  KeyNode current_user;
  KeyNode local_machine;
  bool standard_user = false;

  // --- Process -----------------------------------------------------------
  std::map<std::u16string, std::pair<std::string, std::string>> environment;  // name, value
  std::string command_line = "C:\\Pinwell32.exe";
  Platform::DateTime local_time{2026, 12, 20, 18, 30, 12};
  std::map<std::string, bool> locks_held_elsewhere;  // by name
  std::map<LockHandle, std::string> locks;           // taken here, by handle
  LockHandle next_lock = 0;

  // --- Event log ---------------------------------------------------------
  std::vector<WrittenEvent> events;

  // --- Faults and accounting ---------------------------------------------
  DWord last_error = win::kErrorSuccess;
  std::array<int, detail::kOpCount> calls{};
  struct Fault {
    Op op = Op::LastError;
    int call = 0;                  // index form: the call number (as counted in calls) that fails
    std::vector<std::string> aim;  // path form: the path aimed at, as components
    bool every_call = false;       // path form: every matching call, not the first one alone
    int pass = 0;                  // path form: matching calls still to let through first
    bool met = false;              // some call has taken it
    DWord error = 0;
  };
  std::vector<Fault> faults;
  std::uintptr_t next_handle = 0x100;

  std::uintptr_t NewHandle() {
    const std::uintptr_t handle = next_handle;
    next_handle += 4;
    return handle;
  }
  std::uint64_t Tick() { return clock += 10000001; }
  // time as the volume of node keeps it: a FAT-type volume keeps last-write
  // times to 2 seconds, rounding up.
  std::uint64_t Kept(const FileNode& node, std::uint64_t time) const;
  // The file system of the volume that holds node.
  const std::string& FileSystemOf(const FileNode& node) const;

  // Counts a call of op and tells whether a pending fault takes it. aims()
  // gives what the call touches; it is asked only when a fault aims at paths.
  template <typename AimsFn>
  std::optional<DWord> Enter(Op op, AimsFn aims) {
    const int call = ++calls[static_cast<std::size_t>(op)];
    if (!HasFaultsFor(op)) return std::nullopt;
    return TakeFault(op, call, PathFaultsFor(op) ? aims() : detail::Aims{});
  }
  std::optional<DWord> Enter(Op op) {
    return Enter(op, [] { return detail::Aims{}; });
  }
  bool HasFaultsFor(Op op) const;
  bool PathFaultsFor(Op op) const;
  std::optional<DWord> TakeFault(Op op, int call, const detail::Aims& aims);

  // Fails a file or process call: keeps the code for LastError().
  template <typename T>
  T Fail(DWord error, T result) {
    last_error = error;
    return result;
  }

  // --- Paths (ModelPaths.cpp) ----------------------------------------------
  // Resolves path textually. Returns 0 or the code the calls give for a path
  // they cannot even form.
  DWord Parse(std::string_view text, ParsedPath* out) const;
  // The root a parsed path starts from: its drive's, or its share's (53 when
  // the server does not answer, 67 when it has no such share), followed.
  DWord RootOf(const ParsedPath& parsed, FileNode** root) const;
  // Walks a parsed path: every component but the last must be a folder.
  DWord Walk(ParsedPath parsed, Located* out) const;
  // What every file call does with its path before its own checks: the
  // length limit, textual resolution, refused characters and the walk.
  DWord Locate(const std::string& path, Located* out) const;
  // What a call on these paths touches, for faults; a path that does not
  // resolve touches nothing.
  detail::Aims AimsOf(std::initializer_list<std::string_view> paths) const;
  // Set-up: resolution without the length limit, throwing when it fails.
  ParsedPath ParseForTest(const std::string& path) const;
  Located LocateForTest(const std::string& path) const;
  // Set-up: the node at path, or null when it or its folder is missing.
  FileNode* Peek(const std::string& path) const;
  std::string FullPath(const ParsedPath& path) const;

  // --- The tree (ModelFiles.cpp) --------------------------------------------
  // Set-up: the folder of the first `count` components of parsed, created
  // with every missing parent.
  FileNode* MakeFolders(const ParsedPath& parsed, std::size_t count, const std::string& path);
  FileNode* AddChild(FileNode* folder, const std::string& name, bool is_folder);
  std::uint64_t NewFileIndex() { return ++next_file_index; }

  // --- Registry (ModelRegistry.cpp) -----------------------------------------
  KeyNode* Hive(RegKey root);
  // An open key: a predefined root (all rights, its own hive) or a handle.
  std::optional<OpenKey> Resolve(RegKey key);
  KeyNode* FindKey(RegKey root, const std::string& sub_key);
  KeyNode* MakeKeys(RegKey root, const std::string& sub_key);
  // What a call on key (and sub_key, or value name) touches, for faults.
  detail::Aims KeyAims(RegKey key, std::string_view sub_key);
  detail::Aims ValueAims(RegKey key, const std::string& name);
  // Shared by RegCreate and RegOpen: opens base\sub_key, creating the
  // missing levels when create is set.
  RegResult OpenOrCreate(RegKey root, const std::string& sub_key, DWord access, RegKey* key,
                         DWord* disposition, bool create);
};

}  // namespace pinwell::model
