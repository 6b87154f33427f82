#include "FileRules.h"

#include "RunError.h"

namespace pinwell {

EntryKind LookUpEntry(Platform& platform, const std::string& path, DWord* error) {
  FindEntry entry;
  const Search search(platform, path, &entry);
  if (!search.started()) {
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
  const auto last = path.find_last_of("\\:");
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

bool ForceDirectories(Platform& platform, const std::string& path) {
  if (path.empty()) throw RunError(text::kCannotCreateDir);
  std::string folder = path;
  if (folder.back() == '\\') folder.pop_back();
  const std::string parent = ExtractFilePath(folder);
  if (folder.size() < 3 || IsFolder(platform, folder) || parent == folder) return true;
  return ForceDirectories(platform, parent) && platform.MakeDirectory(folder);
}

}  // namespace pinwell
