/*
 * Answers questions about paths and creates folder chains for the rest of the run. Some rules work
 * on the text alone, such as whether a path is full, resolved or inside another; the others ask
 * the platform and turn its failures into a result, an error code or a RunError. Nothing is kept
 * between calls, so a look-up tells only what was true when it was made.
 */
#include "FileRules.h"

#include <algorithm>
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
// folder itself. An empty path raises the platform's error.
bool WalkFolders(Platform& platform, const std::string& path, bool make) {
  if (path.empty()) throw RunError(text::kCannotCreateDir);
  std::string folder = path;
  if (folder.back() == '\\') folder.pop_back();
  const std::string parent = ExtractFilePath(folder);
  if (folder.size() < 3 || IsFolder(platform, folder) || parent == folder) return true;
  // For "C:\a\b" with only the drive present, the calls go down to "C:", which is under 3
  // characters, then make "C:\a" and "C:\a\b" on the way back. For "abc\d" without "abc", the
  // parent ends up empty and the call throws before anything is made.
  return WalkFolders(platform, parent, make) && (!make || platform.MakeDirectory(folder));
}

}  // namespace

bool ForceDirectories(Platform& platform, const std::string& path) {
  return WalkFolders(platform, path, true);
}

void CheckFolderCreation(Platform& platform, const std::string& path) {
  // Without make the walk returns true or throws, so the result carries nothing and is dropped.
  WalkFolders(platform, path, false);
}

}  // namespace pinwell
