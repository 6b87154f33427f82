// The in-memory Windows. Paths are resolved textually first, as Win32 does
// before it touches the file system ("." and ".." removed, separators
// collapsed, a relative path put under the current folder), then walked
// through the folder tree with case-insensitive names. Each call then checks
// its situations in the order the real call meets them, so that where two
// rules apply the model gives the code Windows gives.
#include "support/WindowsModel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace pinwell::model {
namespace {

using win::kAttrArchive;
using win::kAttrDirectory;
using win::kAttrHidden;
using win::kAttrNormal;
using win::kAttrReadOnly;
using win::kAttrSystem;

// The "A" calls convert a path into the thread's fixed Unicode buffer of
// MAX_PATH + 1 characters, so a path of up to 260 characters passes and a
// longer one is refused with ERROR_FILENAME_EXCED_RANGE (206). CopyFileA
// converts its destination into a buffer of its own size instead; the long
// name then fails where the destination is opened, whose failed path
// conversion Windows reports as ERROR_PATH_NOT_FOUND (3). Wine gives the same
// codes (its 3 for a long destination whose folders are missing).
constexpr std::size_t kMaxPath = 260;

// Attributes SetFileAttributesA can change (temporary, offline and
// not-content-indexed besides the four the program uses).
constexpr DWord kSettableAttributes =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive | 0x100 | 0x1000 | 0x2000;

// Registry access rights.
constexpr DWord kKeyQueryValue = 0x0001;
constexpr DWord kKeyCreateSubKey = 0x0004;
constexpr DWord kKeyWriteRights = 0x0002 | 0x0004 | 0x0020 | 0x10000 | 0x40000 | 0x80000;
constexpr DWord kKeyWrite = 0x20006;
constexpr DWord kGenericRead = 0x80000000u;
constexpr DWord kGenericWrite = 0x40000000u;
constexpr DWord kGenericAll = 0x10000000u;

constexpr std::size_t kOpCount = static_cast<std::size_t>(Op::LastError) + 1;

// --- Names ---------------------------------------------------------------

// Code page 1252 bytes 0x80-0x9F as Unicode; the other bytes are Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The upper-case Unicode character of one code page 1252 byte, as NTFS's
// upcase table gives it for the letters of that code page.
char16_t UpcaseCp1252(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 'a' && byte <= 'z') return static_cast<char16_t>(byte - 0x20);
  if (byte >= 0x80 && byte <= 0x9F) {
    switch (byte) {
      case 0x83: return 0x0191;  // f with hook
      case 0x9A: return 0x0160;  // s caron
      case 0x9C: return 0x0152;  // oe
      case 0x9E: return 0x017D;  // z caron
      default: return kCp1252High[byte - 0x80];
    }
  }
  if (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7) return static_cast<char16_t>(byte - 0x20);
  if (byte == 0xFF) return 0x0178;  // y diaeresis
  return byte;
}

// A name's key for case-insensitive lookup; ordering by it is the NTFS order
// (a comparison of upper-cased UTF-16 units).
std::u16string Fold(std::string_view name) {
  std::u16string folded;
  folded.reserve(name.size());
  for (char c : name) folded.push_back(UpcaseCp1252(c));
  return folded;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsWildcard(char c) { return c == '*' || c == '?'; }

// Characters no file name may hold; wildcards are checked apart.
bool IsRefusedInName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|';
}

bool HasRefusedCharacter(std::string_view name, bool wildcards_allowed) {
  return std::any_of(name.begin(), name.end(), [&](char c) {
    return IsRefusedInName(c) || (!wildcards_allowed && IsWildcard(c));
  });
}

// --- Wildcard matching -----------------------------------------------------

// FindFirstFileA's pattern language: "*.*" means every name; otherwise "?"
// is DOS_QM (one character, or none before a dot or at the end), "*" before
// a dot is DOS_STAR (any run that stays before the name's last dot), and a
// dot before "*" or "?" is DOS_DOT (a dot, or nothing at the end of the
// name). Short 8.3 names do not exist in the model, so nothing matches by one.
enum class Token : char { Star, DosStar, DosQm, DosDot, Literal };

struct PatternChar {
  Token token;
  char16_t folded;
};

std::vector<PatternChar> CompilePattern(std::string_view mask) {
  std::vector<PatternChar> pattern;
  if (mask == "*.*") mask = "*";
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const char c = mask[i];
    const char next = i + 1 < mask.size() ? mask[i + 1] : '\0';
    if (c == '*') {
      pattern.push_back({next == '.' ? Token::DosStar : Token::Star, 0});
    } else if (c == '?') {
      pattern.push_back({Token::DosQm, 0});
    } else if (c == '.' && IsWildcard(next)) {
      pattern.push_back({Token::DosDot, 0});
    } else {
      pattern.push_back({Token::Literal, UpcaseCp1252(c)});
    }
  }
  return pattern;
}

bool MatchFrom(const std::vector<PatternChar>& pattern, std::size_t p, const std::u16string& name,
               std::size_t n, std::size_t last_dot) {
  if (p == pattern.size()) return n == name.size();
  const PatternChar& pc = pattern[p];
  switch (pc.token) {
    case Token::Star:
      for (std::size_t k = n; k <= name.size(); ++k) {
        if (MatchFrom(pattern, p + 1, name, k, last_dot)) return true;
      }
      return false;
    case Token::DosStar: {
      const std::size_t limit = last_dot == std::u16string::npos ? name.size() : last_dot;
      for (std::size_t k = n; k <= std::max(n, limit); ++k) {
        if (MatchFrom(pattern, p + 1, name, k, last_dot)) return true;
      }
      return false;
    }
    case Token::DosQm:
      if (n == name.size() || name[n] == u'.') return MatchFrom(pattern, p + 1, name, n, last_dot);
      return MatchFrom(pattern, p + 1, name, n + 1, last_dot);
    case Token::DosDot:
      if (n == name.size()) return MatchFrom(pattern, p + 1, name, n, last_dot);
      return name[n] == u'.' && MatchFrom(pattern, p + 1, name, n + 1, last_dot);
    case Token::Literal:
      return n < name.size() && name[n] == pc.folded &&
             MatchFrom(pattern, p + 1, name, n + 1, last_dot);
  }
  return false;
}

bool Matches(const std::vector<PatternChar>& pattern, std::string_view name) {
  const std::u16string folded = Fold(name);
  return MatchFrom(pattern, 0, folded, 0, folded.rfind(u'.'));
}

// --- The file tree -------------------------------------------------------

struct FileNode {
  std::string name;  // as created
  bool folder = false;
  DWord attributes = 0;
  std::string content;
  std::uint64_t write_time = 0;
  std::map<std::u16string, std::unique_ptr<FileNode>> children;  // in NTFS order
  struct Hold {
    bool share_read;
    bool share_write;
  };
  std::optional<Hold> hold;

  FileNode* Child(std::string_view child_name) const {
    const auto it = children.find(Fold(child_name));
    return it == children.end() ? nullptr : it->second.get();
  }
};

// A file's stored attributes: NORMAL only alone, and never the folder bit.
DWord FileAttributes(DWord requested) {
  const DWord kept = requested & kSettableAttributes;
  return kept == 0 ? kAttrNormal : kept;
}

DWord FolderAttributes(DWord requested) { return kAttrDirectory | (requested & kSettableAttributes); }

// A path after textual resolution: drive, components as typed, and whether it
// ended in a separator.
struct ParsedPath {
  char drive = 'C';
  std::vector<std::string> parts;
  bool trailing_separator = false;
};

// A parsed path walked through the tree. parent is the folder that holds or
// would hold the leaf (null for a drive root); node is the leaf when present.
struct Located {
  ParsedPath path;
  FileNode* parent = nullptr;
  FileNode* node = nullptr;
  bool IsRoot() const { return path.parts.empty(); }
};

// --- The registry --------------------------------------------------------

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
  KeyNode* AddChild(const std::string& child_name) {
    auto& slot = children[Fold(child_name)];
    if (!slot) {
      slot = std::make_unique<KeyNode>();
      slot->name = child_name;
    }
    return slot.get();
  }
};

// The components of a sub-key path. Runs of backslashes count as one and
// trailing ones are dropped (Windows accepts "a\b\"); a leading backslash is
// refused with ERROR_BAD_PATHNAME.
bool SplitKeyPath(std::string_view sub_key, std::vector<std::string>* parts) {
  if (!sub_key.empty() && sub_key.front() == '\\') return false;
  std::size_t start = 0;
  while (start <= sub_key.size()) {
    std::size_t end = sub_key.find('\\', start);
    if (end == std::string_view::npos) end = sub_key.size();
    if (end > start) parts->emplace_back(sub_key.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

bool IsStringType(DWord type) {
  return type == win::kRegSz || type == win::kRegExpandSz || type == win::kRegMultiSz;
}

// The specific rights an access mask asks for, generic rights mapped.
DWord SpecificAccess(DWord access) {
  DWord specific = access & 0x00FFFFFFu;
  if (access & kGenericRead) specific |= win::kKeyRead;
  if (access & kGenericWrite) specific |= kKeyWrite;
  if (access & kGenericAll) specific |= win::kKeyAllAccess;
  return specific;
}

}  // namespace

// --- State -----------------------------------------------------------------

struct WindowsModel::Impl {
  std::map<char, std::unique_ptr<FileNode>> drives;
  char current_drive = 'C';
  std::vector<std::string> current_parts;
  std::uint64_t clock = 0;
  DWord last_error = win::kErrorSuccess;

  struct Search {
    std::vector<FindEntry> entries;
    std::size_t next = 1;
  };
  std::map<SearchHandle, Search> searches;

  struct OpenKey {
    KeyNode* key;
    RegKey hive;   // the predefined root the key lies under
    DWord access;  // specific rights granted
  };
  std::map<RegKey, OpenKey> keys;
  KeyNode current_user;
  KeyNode local_machine;
  bool standard_user = false;

  std::uintptr_t next_handle = 0x100;

  std::map<std::u16string, std::pair<std::string, std::string>> environment;
  std::string command_line = "C:\\Pinwell32.exe";

  std::array<int, kOpCount> calls{};
  struct Fault {
    Op op;
    int call;  // the call number (as counted in calls) that fails
    DWord error;
  };
  std::vector<Fault> faults;

  std::uintptr_t NewHandle() {
    const std::uintptr_t handle = next_handle;
    next_handle += 4;
    return handle;
  }

  std::uint64_t Tick() { return ++clock; }

  // Counts a call of op and tells whether a pending fault takes it.
  std::optional<DWord> Enter(Op op) {
    const int call = ++calls[static_cast<std::size_t>(op)];
    std::optional<DWord> error;
    for (auto it = faults.begin(); it != faults.end();) {
      if (it->op == op && it->call == call) {
        if (!error) error = it->error;
        it = faults.erase(it);
      } else {
        ++it;
      }
    }
    return error;
  }

  // Fails a file call: keeps the code for LastError().
  template <typename T>
  T Fail(DWord error, T result) {
    last_error = error;
    return result;
  }

  // --- Paths -------------------------------------------------------------

  // Resolves path textually. Returns 0 or the code the calls give for a path
  // they cannot even form.
  DWord Parse(std::string_view text, ParsedPath* out) const {
    if (text.empty()) return win::kErrorPathNotFound;
    if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) return kErrorBadNetPath;
    ParsedPath parsed;
    std::string_view rest = text;
    const bool has_drive = text.size() >= 2 && text[1] == ':' &&
                           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
    if (has_drive) {
      parsed.drive = static_cast<char>(text[0] & ~0x20);
      rest = text.substr(2);
      // "D:name" is relative to the current folder when it is on D:, to D:\ otherwise.
      if ((rest.empty() || !IsSeparator(rest[0])) && parsed.drive == current_drive) {
        parsed.parts = current_parts;
      }
    } else {
      parsed.drive = current_drive;
      if (!IsSeparator(rest[0])) parsed.parts = current_parts;
    }
    parsed.trailing_separator = !rest.empty() && IsSeparator(rest.back());
    std::size_t start = 0;
    while (start < rest.size()) {
      std::size_t end = start;
      while (end < rest.size() && !IsSeparator(rest[end])) ++end;
      std::string part(rest.substr(start, end - start));
      start = end + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (!parsed.parts.empty()) parsed.parts.pop_back();
        continue;
      }
      // The last component loses its trailing dots and spaces ("name." is "name").
      if (end == rest.size()) {
        while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
        if (part.empty()) continue;
      }
      parsed.parts.push_back(std::move(part));
    }
    if (parsed.parts.empty()) parsed.trailing_separator = false;
    *out = std::move(parsed);
    return win::kErrorSuccess;
  }

  // Walks a parsed path: every component but the last must be a folder.
  DWord Walk(ParsedPath parsed, Located* out) const {
    const auto drive = drives.find(parsed.drive);
    if (drive == drives.end()) return win::kErrorPathNotFound;
    Located located;
    FileNode* folder = drive->second.get();
    if (parsed.parts.empty()) {
      located.node = folder;
    } else {
      for (std::size_t i = 0; i + 1 < parsed.parts.size(); ++i) {
        folder = folder->Child(parsed.parts[i]);
        if (folder == nullptr || !folder->folder) return win::kErrorPathNotFound;
      }
      located.parent = folder;
      located.node = folder->Child(parsed.parts.back());
    }
    located.path = std::move(parsed);
    *out = std::move(located);
    return win::kErrorSuccess;
  }

  // What every file call does with its path before its own checks: the
  // length limit, textual resolution, refused characters and the walk.
  DWord Locate(const std::string& path, Located* out) const {
    if (path.size() > kMaxPath) return win::kErrorFilenameExcedRange;
    ParsedPath parsed;
    if (const DWord error = Parse(path, &parsed)) return error;
    for (const std::string& part : parsed.parts) {
      if (HasRefusedCharacter(part, false)) return kErrorInvalidName;
    }
    return Walk(std::move(parsed), out);
  }

  // The same for set-up: no length limit, and failure throws.
  Located LocateForTest(const std::string& path) const {
    ParsedPath parsed;
    Located located;
    if (Parse(path, &parsed) != 0 || Walk(std::move(parsed), &located) != 0) {
      throw std::invalid_argument("model: no such place: " + path);
    }
    return located;
  }

  // Set-up: the node at path, or null when it or its folder is missing.
  FileNode* Peek(const std::string& path) const {
    ParsedPath parsed;
    Located located;
    if (Parse(path, &parsed) != 0 || Walk(std::move(parsed), &located) != 0) return nullptr;
    return located.node;
  }

  // Set-up: the folder of the first `count` components of parsed, created
  // with every missing parent.
  FileNode* MakeFolders(const ParsedPath& parsed, std::size_t count, const std::string& path) {
    const auto drive = drives.find(parsed.drive);
    if (drive == drives.end()) throw std::invalid_argument("model: no drive for: " + path);
    FileNode* folder = drive->second.get();
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& part = parsed.parts[i];
      FileNode* child = folder->Child(part);
      if (child == nullptr) child = AddChild(folder, part, true);
      if (!child->folder) throw std::invalid_argument("model: a file is in the way: " + path);
      folder = child;
    }
    return folder;
  }

  FileNode* AddChild(FileNode* folder, const std::string& name, bool is_folder) {
    auto node = std::make_unique<FileNode>();
    node->name = name;
    node->folder = is_folder;
    node->attributes = is_folder ? kAttrDirectory : kAttrArchive;
    node->write_time = Tick();
    FileNode* added = node.get();
    folder->children[Fold(name)] = std::move(node);
    folder->write_time = Tick();
    return added;
  }

  ParsedPath ParseForTest(const std::string& path) const {
    ParsedPath parsed;
    if (Parse(path, &parsed) != 0) throw std::invalid_argument("model: bad path: " + path);
    return parsed;
  }

  std::string FullPath(const ParsedPath& path) const {
    std::string text{path.drive, ':', '\\'};
    for (std::size_t i = 0; i < path.parts.size(); ++i) {
      if (i > 0) text += '\\';
      text += path.parts[i];
    }
    return text;
  }

  // --- Registry ------------------------------------------------------------

  KeyNode* Hive(RegKey root) {
    if (root == kHkeyCurrentUser) return &current_user;
    if (root == kHkeyLocalMachine) return &local_machine;
    return nullptr;
  }

  // An open key: a predefined root (all rights, its own hive) or a handle.
  std::optional<OpenKey> Resolve(RegKey key) {
    if (KeyNode* hive = Hive(key)) return OpenKey{hive, key, win::kKeyAllAccess};
    const auto it = keys.find(key);
    if (it == keys.end()) return std::nullopt;
    return it->second;
  }

  KeyNode* FindKey(RegKey root, const std::string& sub_key) {
    KeyNode* key = Hive(root);
    std::vector<std::string> parts;
    if (key == nullptr || !SplitKeyPath(sub_key, &parts)) return nullptr;
    for (const std::string& part : parts) {
      key = key->Child(part);
      if (key == nullptr) return nullptr;
    }
    return key;
  }

  KeyNode* MakeKeys(RegKey root, const std::string& sub_key) {
    KeyNode* key = Hive(root);
    std::vector<std::string> parts;
    if (key == nullptr || !SplitKeyPath(sub_key, &parts)) {
      throw std::invalid_argument("model: bad key: " + sub_key);
    }
    for (const std::string& part : parts) key = key->AddChild(part);
    return key;
  }

  // Shared by RegCreate and RegOpen: opens base\sub_key, creating the
  // missing levels when create is set.
  Status OpenOrCreate(RegKey root, const std::string& sub_key, DWord access, RegKey* key,
                      DWord* disposition, bool create) {
    if (key == nullptr) return static_cast<Status>(win::kErrorInvalidParameter);
    const std::optional<OpenKey> base = Resolve(root);
    if (!base) return static_cast<Status>(kErrorInvalidHandle);
    std::vector<std::string> parts;
    if (!SplitKeyPath(sub_key, &parts)) return static_cast<Status>(win::kErrorBadPathname);
    const bool read_only_hive = standard_user && base->hive == kHkeyLocalMachine;
    const DWord wanted = SpecificAccess(access);

    KeyNode* node = base->key;
    std::size_t present = 0;
    while (present < parts.size()) {
      KeyNode* child = node->Child(parts[present]);
      if (child == nullptr) break;
      node = child;
      ++present;
    }
    const bool missing = present < parts.size();
    if (missing && !create) return static_cast<Status>(win::kErrorFileNotFound);
    if (missing) {
      // Creating needs the right to add a sub-key where the creation starts.
      const bool may_create =
          !read_only_hive && (present > 0 || (base->access & kKeyCreateSubKey) != 0);
      if (!may_create) return static_cast<Status>(win::kErrorAccessDenied);
    }
    if (read_only_hive && (wanted & kKeyWriteRights) != 0) {
      return static_cast<Status>(win::kErrorAccessDenied);
    }
    for (std::size_t i = present; i < parts.size(); ++i) node = node->AddChild(parts[i]);

    const RegKey handle = NewHandle();
    keys[handle] = OpenKey{node, base->hive, wanted};
    *key = handle;
    if (disposition != nullptr) {
      *disposition = missing ? win::kRegCreatedNewKey : win::kRegOpenedExistingKey;
    }
    return static_cast<Status>(win::kErrorSuccess);
  }
};

// --- Construction ----------------------------------------------------------

WindowsModel::WindowsModel() : impl_(std::make_unique<Impl>()) {
  AddDrive('C');
  impl_->current_user.name = "HKEY_CURRENT_USER";
  impl_->local_machine.name = "HKEY_LOCAL_MACHINE";
}

WindowsModel::~WindowsModel() = default;

// --- Set-up and inspection: files --------------------------------------------

void WindowsModel::AddDrive(char letter) {
  const bool is_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  if (!is_letter) throw std::invalid_argument("model: not a drive letter");
  const char drive = static_cast<char>(letter & ~0x20);
  auto& root = impl_->drives[drive];
  if (root) return;
  root = std::make_unique<FileNode>();
  root->name = std::string{drive, ':', '\\'};
  root->folder = true;
  root->attributes = kAttrDirectory;
  root->write_time = impl_->Tick();
}

void WindowsModel::AddFolder(const std::string& path) {
  const ParsedPath parsed = impl_->ParseForTest(path);
  impl_->MakeFolders(parsed, parsed.parts.size(), path);
}

void WindowsModel::AddFile(const std::string& path, const std::string& content, DWord attributes) {
  const ParsedPath parsed = impl_->ParseForTest(path);
  if (parsed.parts.empty()) throw std::invalid_argument("model: a drive root is no file: " + path);
  FileNode* folder = impl_->MakeFolders(parsed, parsed.parts.size() - 1, path);
  const std::string& name = parsed.parts.back();
  FileNode* file = folder->Child(name);
  if (file == nullptr) {
    file = impl_->AddChild(folder, name, false);
  } else if (file->folder) {
    throw std::invalid_argument("model: a folder is in the way: " + path);
  }
  file->content = content;
  file->attributes = FileAttributes(attributes);
  file->write_time = impl_->Tick();
}

bool WindowsModel::Exists(const std::string& path) const { return impl_->Peek(path) != nullptr; }

bool WindowsModel::IsFolder(const std::string& path) const {
  const FileNode* node = impl_->Peek(path);
  return node != nullptr && node->folder;
}

std::string WindowsModel::Content(const std::string& path) const {
  const FileNode* node = impl_->Peek(path);
  if (node == nullptr || node->folder) throw std::out_of_range("model: not a file: " + path);
  return node->content;
}

DWord WindowsModel::AttributesOf(const std::string& path) const {
  const FileNode* node = impl_->Peek(path);
  return node == nullptr ? win::kInvalidFileAttributes : node->attributes;
}

void WindowsModel::SetAttributesForTest(const std::string& path, DWord attributes) {
  FileNode* node = impl_->LocateForTest(path).node;
  if (node == nullptr) throw std::invalid_argument("model: missing: " + path);
  node->attributes = node->folder ? FolderAttributes(attributes) : FileAttributes(attributes);
}

std::uint64_t WindowsModel::WriteTime(const std::string& path) const {
  FileNode* node = impl_->LocateForTest(path).node;
  if (node == nullptr) throw std::invalid_argument("model: missing: " + path);
  return node->write_time;
}

std::vector<std::string> WindowsModel::List(const std::string& folder) const {
  FileNode* node = impl_->LocateForTest(folder).node;
  if (node == nullptr || !node->folder) throw std::invalid_argument("model: not a folder: " + folder);
  std::vector<std::string> names;
  for (const auto& [key, child] : node->children) names.push_back(child->name);
  return names;
}

void WindowsModel::HoldOpen(const std::string& path, bool share_read, bool share_write) {
  FileNode* node = impl_->LocateForTest(path).node;
  if (node == nullptr || node->folder) throw std::invalid_argument("model: not a file: " + path);
  node->hold = FileNode::Hold{share_read, share_write};
}

void WindowsModel::Release(const std::string& path) {
  FileNode* node = impl_->LocateForTest(path).node;
  if (node == nullptr) throw std::invalid_argument("model: missing: " + path);
  node->hold.reset();
}

std::string WindowsModel::CurrentDirectory() const {
  ParsedPath current;
  current.drive = impl_->current_drive;
  current.parts = impl_->current_parts;
  return impl_->FullPath(current);
}

void WindowsModel::SetCurrentDirectoryForTest(const std::string& path) {
  const Located located = impl_->LocateForTest(path);
  if (located.node == nullptr || !located.node->folder) {
    throw std::invalid_argument("model: not a folder: " + path);
  }
  impl_->current_drive = located.path.drive;
  impl_->current_parts = located.path.parts;
}

// --- Set-up and inspection: registry -------------------------------------------

void WindowsModel::AddKey(RegKey root, const std::string& sub_key) { impl_->MakeKeys(root, sub_key); }

void WindowsModel::SetValue(RegKey root, const std::string& sub_key, const std::string& name,
                            DWord type, const std::vector<std::uint8_t>& data) {
  KeyNode* key = impl_->MakeKeys(root, sub_key);
  key->values[Fold(name)] = KeyNode::Value{name, type, data};
}

void WindowsModel::SetString(RegKey root, const std::string& sub_key, const std::string& name,
                             const std::string& value, DWord type) {
  std::vector<std::uint8_t> data(value.begin(), value.end());
  data.push_back(0);
  SetValue(root, sub_key, name, type, data);
}

void WindowsModel::SetDword(RegKey root, const std::string& sub_key, const std::string& name,
                            DWord value) {
  const std::vector<std::uint8_t> data = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  SetValue(root, sub_key, name, win::kRegDword, data);
}

bool WindowsModel::KeyExists(RegKey root, const std::string& sub_key) const {
  return impl_->FindKey(root, sub_key) != nullptr;
}

int WindowsModel::Flushes(RegKey root, const std::string& sub_key) const {
  const KeyNode* key = impl_->FindKey(root, sub_key);
  return key == nullptr ? 0 : key->flushes;
}

void WindowsModel::SetStandardUser(bool standard) { impl_->standard_user = standard; }

// --- Set-up: process ---------------------------------------------------------

void WindowsModel::SetEnv(const std::string& name, const std::string& value) {
  impl_->environment[Fold(name)] = {name, value};
}

void WindowsModel::UnsetEnv(const std::string& name) { impl_->environment.erase(Fold(name)); }

void WindowsModel::SetCommandLine(const std::string& line) { impl_->command_line = line; }

// --- Faults and accounting -----------------------------------------------------

void WindowsModel::FailCall(Op op, int nth, DWord error) {
  if (nth < 1) throw std::invalid_argument("model: FailCall counts from 1");
  impl_->faults.push_back({op, impl_->calls[static_cast<std::size_t>(op)] + nth, error});
}

int WindowsModel::Calls(Op op) const { return impl_->calls[static_cast<std::size_t>(op)]; }

int WindowsModel::OpenSearches() const { return static_cast<int>(impl_->searches.size()); }

int WindowsModel::OpenKeys() const { return static_cast<int>(impl_->keys.size()); }

// --- Platform: files -------------------------------------------------------------

SearchHandle WindowsModel::FindFirst(const std::string& pattern, FindEntry* entry) {
  if (const auto fault = impl_->Enter(Op::FindFirst)) return impl_->Fail(*fault, kNoSearch);
  if (pattern.size() > kMaxPath) return impl_->Fail(win::kErrorFilenameExcedRange, kNoSearch);
  ParsedPath parsed;
  if (const DWord error = impl_->Parse(pattern, &parsed)) return impl_->Fail(error, kNoSearch);
  // Nothing after the last separator (a drive root, or "folder\") names nothing to find.
  if (parsed.parts.empty() || parsed.trailing_separator) {
    return impl_->Fail(win::kErrorFileNotFound, kNoSearch);
  }
  const std::string mask = parsed.parts.back();
  parsed.parts.pop_back();
  for (const std::string& part : parsed.parts) {
    if (HasRefusedCharacter(part, false)) return impl_->Fail(kErrorInvalidName, kNoSearch);
  }
  if (HasRefusedCharacter(mask, true)) return impl_->Fail(kErrorInvalidName, kNoSearch);

  // The folder searched: missing (or below a file) gives 3, a file in its place 267.
  Located folder;
  if (impl_->Walk(std::move(parsed), &folder) != 0 || folder.node == nullptr) {
    return impl_->Fail(win::kErrorPathNotFound, kNoSearch);
  }
  if (!folder.node->folder) return impl_->Fail(win::kErrorDirectory, kNoSearch);

  Impl::Search search;
  if (std::none_of(mask.begin(), mask.end(), IsWildcard)) {
    if (const FileNode* found = folder.node->Child(mask)) {
      search.entries.push_back({found->name, found->attributes});
    }
  } else {
    const std::vector<PatternChar> compiled = CompilePattern(mask);
    if (!folder.IsRoot()) {
      for (const char* dots : {".", ".."}) {
        if (Matches(compiled, dots)) search.entries.push_back({dots, folder.node->attributes});
      }
    }
    for (const auto& [key, child] : folder.node->children) {
      if (Matches(compiled, child->name)) search.entries.push_back({child->name, child->attributes});
    }
  }
  if (search.entries.empty()) return impl_->Fail(win::kErrorFileNotFound, kNoSearch);
  if (entry != nullptr) *entry = search.entries.front();
  const SearchHandle handle = impl_->NewHandle();
  impl_->searches[handle] = std::move(search);
  return handle;
}

bool WindowsModel::FindNext(SearchHandle search, FindEntry* entry) {
  if (const auto fault = impl_->Enter(Op::FindNext)) return impl_->Fail(*fault, false);
  const auto it = impl_->searches.find(search);
  if (it == impl_->searches.end()) return impl_->Fail(kErrorInvalidHandle, false);
  Impl::Search& open = it->second;
  if (open.next >= open.entries.size()) return impl_->Fail(win::kErrorNoMoreFiles, false);
  if (entry != nullptr) *entry = open.entries[open.next];
  ++open.next;
  return true;
}

bool WindowsModel::FindEnd(SearchHandle search) {
  if (const auto fault = impl_->Enter(Op::FindEnd)) return impl_->Fail(*fault, false);
  if (impl_->searches.erase(search) == 0) return impl_->Fail(kErrorInvalidHandle, false);
  return true;
}

DWord WindowsModel::GetAttributes(const std::string& path) {
  constexpr DWord kFailed = win::kInvalidFileAttributes;
  if (const auto fault = impl_->Enter(Op::GetAttributes)) return impl_->Fail(*fault, kFailed);
  Located located;
  if (const DWord error = impl_->Locate(path, &located)) return impl_->Fail(error, kFailed);
  if (located.node == nullptr) return impl_->Fail(win::kErrorFileNotFound, kFailed);
  if (located.path.trailing_separator && !located.node->folder) {
    return impl_->Fail(kErrorInvalidName, kFailed);
  }
  return located.node->attributes;
}

bool WindowsModel::SetAttributes(const std::string& path, DWord attributes) {
  if (const auto fault = impl_->Enter(Op::SetAttributes)) return impl_->Fail(*fault, false);
  Located located;
  if (const DWord error = impl_->Locate(path, &located)) return impl_->Fail(error, false);
  FileNode* node = located.node;
  if (node == nullptr) return impl_->Fail(win::kErrorFileNotFound, false);
  if (located.path.trailing_separator && !node->folder) return impl_->Fail(kErrorInvalidName, false);
  node->attributes = node->folder ? FolderAttributes(attributes) : FileAttributes(attributes);
  return true;
}

bool WindowsModel::MakeDirectory(const std::string& path) {
  if (const auto fault = impl_->Enter(Op::MakeDirectory)) return impl_->Fail(*fault, false);
  Located located;
  if (const DWord error = impl_->Locate(path, &located)) return impl_->Fail(error, false);
  // A drive root cannot be created: Windows answers ERROR_ACCESS_DENIED.
  if (located.IsRoot()) return impl_->Fail(win::kErrorAccessDenied, false);
  if (located.node != nullptr) return impl_->Fail(win::kErrorAlreadyExists, false);
  impl_->AddChild(located.parent, located.path.parts.back(), true);
  return true;
}

bool WindowsModel::ChangeDirectory(const std::string& path) {
  if (const auto fault = impl_->Enter(Op::ChangeDirectory)) return impl_->Fail(*fault, false);
  Located located;
  if (const DWord error = impl_->Locate(path, &located)) return impl_->Fail(error, false);
  if (located.node == nullptr) return impl_->Fail(win::kErrorFileNotFound, false);
  if (!located.node->folder) return impl_->Fail(win::kErrorDirectory, false);
  impl_->current_drive = located.path.drive;
  impl_->current_parts = located.path.parts;
  return true;
}

bool WindowsModel::RemoveFile(const std::string& path) {
  if (const auto fault = impl_->Enter(Op::RemoveFile)) return impl_->Fail(*fault, false);
  Located located;
  if (const DWord error = impl_->Locate(path, &located)) return impl_->Fail(error, false);
  const FileNode* node = located.node;
  if (node == nullptr) return impl_->Fail(win::kErrorFileNotFound, false);
  if (node->folder) return impl_->Fail(win::kErrorAccessDenied, false);
  if (located.path.trailing_separator) return impl_->Fail(kErrorInvalidName, false);
  // The deletion opens the file first (sharing), then marks it (read-only).
  if (node->hold) return impl_->Fail(win::kErrorSharingViolation, false);
  if (node->attributes & kAttrReadOnly) return impl_->Fail(win::kErrorAccessDenied, false);
  located.parent->children.erase(Fold(node->name));
  located.parent->write_time = impl_->Tick();
  return true;
}

bool WindowsModel::CopyOver(const std::string& source, const std::string& destination,
                            bool fail_if_exists) {
  if (const auto fault = impl_->Enter(Op::CopyOver)) return impl_->Fail(*fault, false);
  // The source is opened first, for reading, sharing reading and writing.
  Located from;
  if (const DWord error = impl_->Locate(source, &from)) return impl_->Fail(error, false);
  const FileNode* original = from.node;
  if (original == nullptr) return impl_->Fail(win::kErrorFileNotFound, false);
  if (original->folder) return impl_->Fail(win::kErrorAccessDenied, false);
  if (from.path.trailing_separator) return impl_->Fail(kErrorInvalidName, false);
  if (original->hold && !original->hold->share_read) {
    return impl_->Fail(win::kErrorSharingViolation, false);
  }

  // Then the destination, for writing, sharing nothing: it clashes with any
  // other holder, the source's own open included when both are one file.
  if (destination.size() > kMaxPath) return impl_->Fail(win::kErrorPathNotFound, false);
  Located to;
  if (const DWord error = impl_->Locate(destination, &to)) return impl_->Fail(error, false);
  if (to.IsRoot()) return impl_->Fail(win::kErrorAccessDenied, false);
  FileNode* target = to.node;
  if (target != nullptr) {
    if (fail_if_exists) return impl_->Fail(win::kErrorFileExists, false);
    if (target->folder) return impl_->Fail(win::kErrorAccessDenied, false);
    if (to.path.trailing_separator) return impl_->Fail(kErrorInvalidName, false);
    if (target->attributes & kAttrReadOnly) return impl_->Fail(win::kErrorAccessDenied, false);
    // An overwrite may not drop a hidden or system mark.
    const DWord marks = target->attributes & (kAttrHidden | kAttrSystem);
    if ((marks & ~original->attributes) != 0) return impl_->Fail(win::kErrorAccessDenied, false);
    if (target->hold || target == original) return impl_->Fail(win::kErrorSharingViolation, false);
  } else {
    if (to.path.trailing_separator) return impl_->Fail(kErrorInvalidName, false);
    target = impl_->AddChild(to.parent, to.path.parts.back(), false);
  }
  target->content = original->content;
  target->attributes = original->attributes;
  target->write_time = original->write_time;
  return true;
}

DWord WindowsModel::LastError() {
  if (const auto fault = impl_->Enter(Op::LastError)) return *fault;
  return impl_->last_error;
}

// --- Platform: registry ------------------------------------------------------------

Status WindowsModel::RegCreate(RegKey root, const std::string& sub_key, DWord access, RegKey* key,
                               DWord* disposition) {
  if (const auto fault = impl_->Enter(Op::RegCreate)) return static_cast<Status>(*fault);
  return impl_->OpenOrCreate(root, sub_key, access, key, disposition, true);
}

Status WindowsModel::RegOpen(RegKey root, const std::string& sub_key, DWord access, RegKey* key) {
  if (const auto fault = impl_->Enter(Op::RegOpen)) return static_cast<Status>(*fault);
  return impl_->OpenOrCreate(root, sub_key, access, key, nullptr, false);
}

Status WindowsModel::RegQuery(RegKey key, const std::string& name, DWord* type, std::uint8_t* data,
                              DWord* size) {
  if (const auto fault = impl_->Enter(Op::RegQuery)) return static_cast<Status>(*fault);
  const std::optional<Impl::OpenKey> open = impl_->Resolve(key);
  if (!open) return static_cast<Status>(kErrorInvalidHandle);
  if ((open->access & kKeyQueryValue) == 0) return static_cast<Status>(win::kErrorAccessDenied);
  if (data != nullptr && size == nullptr) return static_cast<Status>(win::kErrorInvalidParameter);
  const auto found = open->key->values.find(Fold(name));
  if (found == open->key->values.end()) return static_cast<Status>(win::kErrorFileNotFound);
  const KeyNode::Value& value = found->second;
  const auto stored = static_cast<DWord>(value.data.size());
  if (type != nullptr) *type = value.type;
  if (data == nullptr) {
    if (size != nullptr) *size = stored;
    return static_cast<Status>(win::kErrorSuccess);
  }
  const DWord room = *size;
  *size = stored;
  if (stored > room) return static_cast<Status>(win::kErrorMoreData);
  if (stored > 0) std::memcpy(data, value.data.data(), stored);
  // A string stored without its zero gets one when the buffer has room for
  // it; the size reported stays the stored size.
  if (IsStringType(value.type) && stored > 0 && stored < room && value.data.back() != 0) {
    data[stored] = 0;
  }
  return static_cast<Status>(win::kErrorSuccess);
}

Status WindowsModel::RegFlush(RegKey key) {
  if (const auto fault = impl_->Enter(Op::RegFlush)) return static_cast<Status>(*fault);
  const std::optional<Impl::OpenKey> open = impl_->Resolve(key);
  if (!open) return static_cast<Status>(kErrorInvalidHandle);
  ++open->key->flushes;
  return static_cast<Status>(win::kErrorSuccess);
}

Status WindowsModel::RegClose(RegKey key) {
  if (const auto fault = impl_->Enter(Op::RegClose)) return static_cast<Status>(*fault);
  // Closing a predefined root succeeds and changes nothing.
  if (impl_->Hive(key) != nullptr) return static_cast<Status>(win::kErrorSuccess);
  if (impl_->keys.erase(key) == 0) return static_cast<Status>(kErrorInvalidHandle);
  return static_cast<Status>(win::kErrorSuccess);
}

// --- Platform: process ---------------------------------------------------------------

DWord WindowsModel::EnvironmentValue(const std::string& name, char* buffer, DWord size) {
  if (const auto fault = impl_->Enter(Op::EnvironmentValue)) return impl_->Fail(*fault, DWord{0});
  const auto found = impl_->environment.find(Fold(name));
  if (found == impl_->environment.end()) return impl_->Fail(win::kErrorEnvVarNotFound, DWord{0});
  const std::string& value = found->second.second;
  const auto length = static_cast<DWord>(value.size());
  if (length >= size) return length + 1;
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return length;
}

std::string WindowsModel::CommandLine() {
  if (const auto fault = impl_->Enter(Op::CommandLine)) return impl_->Fail(*fault, std::string());
  return impl_->command_line;
}

// --- Platform: full paths ------------------------------------------------------------

namespace {

// "\\server\share\rest" resolved below its share: separators collapsed,
// "." and ".." removed, the last part's trailing dots and spaces dropped.
std::string UncFullPath(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 2;
  while (start <= text.size()) {
    std::size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    std::string part(text.substr(start, end - start));
    if (end == text.size()) {
      while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
    }
    if (part == "..") {
      if (parts.size() > 2) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  std::string full = "\\\\";
  for (std::size_t i = 0; i < parts.size(); ++i) full += (i > 0 ? "\\" : "") + parts[i];
  if (parts.size() > 2 && IsSeparator(text.back())) full += '\\';
  return full;
}

}  // namespace

DWord WindowsModel::FullPathName(const std::string& path, char* buffer, DWord size) {
  if (const auto fault = impl_->Enter(Op::FullPathName)) return impl_->Fail(*fault, DWord{0});
  if (path.size() > kMaxPath) return impl_->Fail(win::kErrorFilenameExcedRange, DWord{0});
  std::string full;
  ParsedPath parsed;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    full = UncFullPath(path);
  } else if (const DWord error = impl_->Parse(path, &parsed)) {
    return impl_->Fail(error, DWord{0});
  } else {
    full = impl_->FullPath(parsed) + (parsed.trailing_separator ? "\\" : "");
  }
  if (full.size() >= kMaxPath) return impl_->Fail(win::kErrorFilenameExcedRange, DWord{0});
  const auto length = static_cast<DWord>(full.size());
  if (length >= size) return length + 1;
  std::memcpy(buffer, full.c_str(), full.size() + 1);
  return length;
}

}  // namespace pinwell::model
