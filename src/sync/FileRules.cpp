#include "FileRules.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "RunError.h"
#include "Unicode.h"
#include "WholeValue.h"

namespace pinwell {
namespace {

// A full path folded for comparison, without a trailing backslash.
std::u16string Folded(const std::string& path) {
  // Dropping the backslash lets a root compare like other folders: "C:\" becomes "C:", and "C:\a"
  // then has its backslash right after that prefix.
  std::u16string folded = FoldedName(path);
  if (!folded.empty() && folded.back() == u'\\') folded.pop_back();
  return folded;
}

// A name folded by the case rule, as UTF-8 (each unit upper-cased stays a
// unit of its kind, so a name that converts folds to one that converts);
// nullopt when it does not convert. An ASCII name, the common case, is folded
// byte by byte.
std::optional<std::string> FoldedUtf8(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) return ToUtf8(FoldedName(name));
    c = static_cast<char>(UpcaseUnit(byte));
  }
  return folded;
}

}  // namespace

EntryKind LookUpEntry(Platform& platform, const std::string& path, DWord* error) {
  FindEntry entry;
  const Search search(platform, path, &entry);
  if (!search.started()) {
    // Read straight after the failed search, before another platform call can replace the code. A
    // missing parent folder gives a code other than 2 and so counts as unreadable, not missing.
    const DWord code = platform.LastError();
    if (error != nullptr) *error = code;
    return code == win::kErrorFileNotFound ? EntryKind::kMissing : EntryKind::kUnreadable;
  }
  return (entry.attributes & win::kAttrDirectory) != 0 ? EntryKind::kFolder : EntryKind::kFile;
}

bool IsFolderOwnFile(const FindEntry& entry) {
  constexpr DWord kHiddenSystem = win::kAttrHidden | win::kAttrSystem;
  if ((entry.attributes & win::kAttrDirectory) != 0) return false;
  if ((entry.attributes & kHiddenSystem) == kHiddenSystem) return true;
  if (!entry.name_converts) return false;
  const std::u16string name = FoldedName(entry.name);
  return name == u"DESKTOP.INI" || name == u"THUMBS.DB";
}

void ListedEntries::Add(const FindEntry& entry) {
  ++count_;
  if (CountsAsFile(entry)) ++files_;
  if (!entry.name_converts) return;
  const bool folder = (entry.attributes & win::kAttrDirectory) != 0;
  AddName(entry.name, folder);
  if (!entry.short_name.empty()) AddName(entry.short_name, folder);
}

void ListedEntries::AddName(std::string_view name, bool folder) {
  const auto folded = FoldedUtf8(name);
  if (!folded) return;
  if (folded->size() > kLongestInBlock) {
    long_names_.emplace_back(*folded, folder);
    return;
  }
  if (kBlockSize - used_ < folded->size()) {
    blocks_.push_back(std::make_unique<char[]>(kBlockSize));
    used_ = 0;
  }
  std::copy(folded->begin(), folded->end(), blocks_.back().get() + used_);
  Span span{};
  span.block = static_cast<std::uint32_t>(blocks_.size() - 1);
  span.folder = folder ? 1 : 0;
  span.start = static_cast<std::uint16_t>(used_);
  span.size = static_cast<std::uint16_t>(folded->size());
  spans_.push_back(span);
  used_ += folded->size();
}

void ListedEntries::Seal() {
  std::sort(spans_.begin(), spans_.end(),
            [this](const Span& a, const Span& b) { return Name(a) < Name(b); });
  std::sort(long_names_.begin(), long_names_.end());
}

EntryKind ListedEntries::Find(std::string_view name) const {
  const auto folded = FoldedUtf8(name);
  if (!folded) return EntryKind::kMissing;
  const std::string_view key = *folded;
  if (key.size() > kLongestInBlock) {
    const auto found = std::lower_bound(long_names_.begin(), long_names_.end(), key,
                                        [](const std::pair<std::string, bool>& held,
                                           std::string_view k) { return held.first < k; });
    if (found == long_names_.end() || found->first != key) return EntryKind::kMissing;
    return found->second ? EntryKind::kFolder : EntryKind::kFile;
  }
  const auto found =
      std::lower_bound(spans_.begin(), spans_.end(), key,
                       [this](const Span& span, std::string_view k) { return Name(span) < k; });
  if (found == spans_.end() || Name(*found) != key) return EntryKind::kMissing;
  return found->folder != 0 ? EntryKind::kFolder : EntryKind::kFile;
}

bool IsRegularFile(Platform& platform, const std::string& path) {
  return LookUpEntry(platform, path) == EntryKind::kFile;
}

bool IsFolder(Platform& platform, const std::string& path) {
  const DWord attributes = platform.GetAttributes(path);
  return attributes != win::kInvalidFileAttributes && (attributes & win::kAttrDirectory) != 0;
}

std::string ExtractFilePath(const std::string& path) {
  // The separator stays on the result: "C:\a\b" gives "C:\a\" and "C:a" gives "C:".
  const auto last = path.find_last_of("\\:");
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

bool IsRelativePath(const std::string& path) {
  const bool drive = path.size() >= 3 && path[1] == ':' && path[2] == '\\' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  const bool network = path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
  return !drive && !network;
}

bool IsFullPath(const std::string& path) {
  if (path.rfind("\\\\", 0) != 0) return !IsRelativePath(path);
  // A server's name, then a share's, neither empty.
  const auto server_end = path.find('\\', 2);
  // With "\\s\x" the separator is at 3 and the share starts at 4; "\\s\" fails because nothing
  // follows it.
  return server_end != std::string::npos && server_end > 2 && server_end + 1 < path.size() &&
         path[server_end + 1] != '\\';
}

bool NeedsCurrentDrive(const std::string& path) {
  const auto separator = [&](std::size_t at) {
    return at < path.size() && (path[at] == '\\' || path[at] == '/');
  };
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (drive) return !separator(2);
  return separator(0) && !separator(1);
}

bool FitsCurrentFolder(const std::string& full) {
  // SetCurrentDirectoryW's limit: MAX_PATH with the trailing backslash that
  // it adds and the terminator.
  constexpr std::size_t kMaxCurrentFolder = 260 - 2;
  std::string_view folder = full;
  if (folder.size() > 3 && folder.back() == '\\') folder.remove_suffix(1);
  const auto units = ToUtf16(folder);
  return units && units->size() <= kMaxCurrentFolder;
}

bool ResolveFullPath(Platform& platform, const std::string& path, std::string* full, DWord* error) {
  const auto resolved = ReadWholeValue(
      [&](char* buffer, DWord size) { return platform.FullPathName(path, buffer, size); });
  if (!resolved) {
    *error = platform.LastError();
    return false;
  }
  *full = *resolved;
  return true;
}

bool IsSameOrInside(const std::string& inner, const std::string& outer) {
  const std::u16string in = Folded(inner);
  const std::u16string out = Folded(outer);
  // The unit after the prefix must be a backslash, or "C:\ab" would count as inside "C:\a".
  return in == out ||
         (in.size() > out.size() && in.compare(0, out.size(), out) == 0 && in[out.size()] == u'\\');
}

bool IsResolvedPath(const std::string& path) {
  if (IsRelativePath(path) || path.find('/') != std::string::npos) return false;
  // The check above guarantees at least two characters, so path[1] exists. Names start after "C:\"
  // or after the two leading backslashes.
  const std::size_t start = path[1] == ':' ? 3 : 2;
  std::size_t at = start;
  while (at < path.size()) {
    const std::size_t end = std::min(path.find('\\', at), path.size());
    const std::string_view name(path.data() + at, end - at);
    if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ') {
      return false;
    }
    at = end + 1;
  }
  // A trailing backslash ends the loop without yielding an empty name, so it is caught here:
  // "C:\a\" fails, while "C:\" has length 3, equal to start, and passes.
  return path.back() != '\\' || path.size() == start;
}

std::string ExtendedPath(const std::string& full) {
  // Already in that form, or a device path, which has no other.
  if (full.rfind("\\\\?\\", 0) == 0 || full.rfind("\\\\.\\", 0) == 0) return full;
  if (full.rfind("\\\\", 0) == 0) return "\\\\?\\UNC\\" + full.substr(2);
  return "\\\\?\\" + full;
}

namespace {

// The walk of folder creation: one trailing backslash dropped; done when the
// path is shorter than 3 characters, an existing folder, or its own parent;
// otherwise the parent first and, when make and the parent succeeded, the
// folder itself. An empty path raises the platform's error. The code of the
// creation that failed goes to *error when given.
bool WalkFolders(Platform& platform, const std::string& path, bool make, DWord* error) {
  if (path.empty()) throw RunError(text::kCannotCreateDir);
  std::string folder = path;
  if (folder.back() == '\\') folder.pop_back();
  const std::string parent = ExtractFilePath(folder);
  if (folder.size() < 3 || IsFolder(platform, folder) || parent == folder) return true;
  if (!WalkFolders(platform, parent, make, error)) return false;
  if (!make || platform.MakeDirectory(folder)) return true;
  if (error != nullptr) *error = platform.LastError();
  return false;
}

}  // namespace

bool ForceDirectories(Platform& platform, const std::string& path, DWord* error) {
  return WalkFolders(platform, path, true, error);
}

void CheckFolderCreation(Platform& platform, const std::string& path) {
  WalkFolders(platform, path, false, nullptr);
}

}  // namespace pinwell
