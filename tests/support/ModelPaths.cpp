// The model's names and paths. A path is resolved textually first, as Win32
// does before it touches the file system ("." and ".." removed, separators
// collapsed, a relative path put under the current folder), then walked
// through the folder tree with case-insensitive names.
#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "support/ModelState.h"

namespace pinwell::model {
namespace detail {
namespace {

// Code page 1252 bytes 0x80-0x9F as Unicode; the other bytes are Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsRefusedInName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|';
}

}  // namespace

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

std::u16string Fold(std::string_view name) {
  std::u16string folded;
  folded.reserve(name.size());
  for (char c : name) folded.push_back(UpcaseCp1252(c));
  return folded;
}

bool HasWildcard(std::string_view name) {
  return std::any_of(name.begin(), name.end(), IsWildcard);
}

bool HasRefusedCharacter(std::string_view name, bool wildcards_allowed) {
  return std::any_of(name.begin(), name.end(), [&](char c) {
    return IsRefusedInName(c) || (!wildcards_allowed && IsWildcard(c));
  });
}

std::vector<std::string> ParsedPath::Aim() const {
  std::vector<std::string> aim{std::string{drive, ':'}};
  aim.insert(aim.end(), parts.begin(), parts.end());
  return aim;
}

}  // namespace detail

using detail::IsSeparator;
using detail::Located;
using detail::ParsedPath;

DWord WindowsModel::Impl::Parse(std::string_view text, ParsedPath* out) const {
  if (text.empty()) return win::kErrorPathNotFound;
  if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
    return win::kErrorBadNetPath;
  }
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

DWord WindowsModel::Impl::Walk(ParsedPath parsed, Located* out) const {
  const auto drive = drives.find(parsed.drive);
  if (drive == drives.end()) return win::kErrorPathNotFound;
  Located located;
  FileNode* folder = detail::Followed(drive->second.get());
  if (parsed.parts.empty()) {
    located.node = folder;
  } else {
    for (std::size_t i = 0; i + 1 < parsed.parts.size(); ++i) {
      folder = detail::Followed(folder->Child(parsed.parts[i]));
      if (folder == nullptr || !folder->folder) return win::kErrorPathNotFound;
    }
    located.parent = folder;
    located.node = detail::Followed(folder->Child(parsed.parts.back()));
  }
  located.path = std::move(parsed);
  *out = std::move(located);
  return win::kErrorSuccess;
}

DWord WindowsModel::Impl::Locate(const std::string& path, Located* out) const {
  if (path.size() > detail::kMaxPath) return win::kErrorFilenameExcedRange;
  ParsedPath parsed;
  if (const DWord error = Parse(path, &parsed)) return error;
  for (const std::string& part : parsed.parts) {
    if (detail::HasRefusedCharacter(part, false)) return win::kErrorInvalidName;
  }
  return Walk(std::move(parsed), out);
}

detail::Aims WindowsModel::Impl::AimsOf(std::initializer_list<std::string_view> paths) const {
  detail::Aims aims;
  for (std::string_view path : paths) {
    ParsedPath parsed;
    if (Parse(path, &parsed) == win::kErrorSuccess) aims.push_back(parsed.Aim());
  }
  return aims;
}

ParsedPath WindowsModel::Impl::ParseForTest(const std::string& path) const {
  ParsedPath parsed;
  if (Parse(path, &parsed) != 0) throw std::invalid_argument("model: bad path: " + path);
  return parsed;
}

Located WindowsModel::Impl::LocateForTest(const std::string& path) const {
  Located located;
  if (Walk(ParseForTest(path), &located) != 0) {
    throw std::invalid_argument("model: no such place: " + path);
  }
  return located;
}

detail::FileNode* WindowsModel::Impl::Peek(const std::string& path) const {
  ParsedPath parsed;
  Located located;
  if (Parse(path, &parsed) != 0 || Walk(std::move(parsed), &located) != 0) return nullptr;
  return located.node;
}

std::string WindowsModel::Impl::FullPath(const ParsedPath& path) const {
  std::string text{path.drive, ':', '\\'};
  for (std::size_t i = 0; i < path.parts.size(); ++i) {
    if (i > 0) text += '\\';
    text += path.parts[i];
  }
  return text;
}

// --- The current folder ------------------------------------------------------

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

// --- Full paths ----------------------------------------------------------------

namespace {

// "\\server\share\rest" resolved below its share: separators collapsed,
// "." and ".." removed, the last part's trailing dots and spaces dropped.
std::string UncFullPath(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 2;
  while (start <= text.size()) {
    std::size_t end = start;
    while (end < text.size() && !detail::IsSeparator(text[end])) ++end;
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
  if (parts.size() > 2 && detail::IsSeparator(text.back())) full += '\\';
  return full;
}

}  // namespace

DWord WindowsModel::FullPathName(const std::string& path, char* buffer, DWord size) {
  if (const auto fault = impl_->Enter(Op::FullPathName, [&] { return impl_->AimsOf({path}); })) {
    return impl_->Fail(*fault, DWord{0});
  }
  if (path.size() > detail::kMaxPath) return impl_->Fail(win::kErrorFilenameExcedRange, DWord{0});
  std::string full;
  ParsedPath parsed;
  if (path.size() >= 2 && detail::IsSeparator(path[0]) && detail::IsSeparator(path[1])) {
    full = UncFullPath(path);
  } else if (const DWord error = impl_->Parse(path, &parsed)) {
    return impl_->Fail(error, DWord{0});
  } else {
    full = impl_->FullPath(parsed) + (parsed.trailing_separator ? "\\" : "");
  }
  if (full.size() >= detail::kMaxPath) {
    return impl_->Fail(win::kErrorFilenameExcedRange, DWord{0});
  }
  const auto length = static_cast<DWord>(full.size());
  if (length >= size) return length + 1;
  std::memcpy(buffer, full.c_str(), full.size() + 1);
  return length;
}

}  // namespace pinwell::model
