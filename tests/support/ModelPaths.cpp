// The model's names and paths. A path is resolved textually first, as Win32
// does before it touches the file system ("." and ".." removed, separators
// collapsed, a relative path put under the current folder), then walked
// through the folder tree with case-insensitive names.
#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "support/ModelState.h"
#include "sync/Unicode.h"

namespace pinwell::model {
namespace detail {
namespace {

// The cast matters where char is signed: a UTF-8 byte of 0x80 or more would be negative and pass
// for a control character. "*" and "?" are left to IsWildcard, because a search mask may hold
// them.
bool IsRefusedInName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|';
}

}  // namespace

// A strict conversion is tried first; the loop below serves text that it refuses, such as a name
// with a lone surrogate.
std::u16string Units(std::string_view name) {
  if (auto utf16 = ToUtf16(name)) return std::move(*utf16);
  // Generalized UTF-8: the three-byte form of any unit, surrogates included.
  std::u16string units;
  for (std::size_t i = 0; i < name.size();) {
    const auto lead = static_cast<unsigned char>(name[i]);
    // The bytes ED A0 80 give 0xD000 | 0x0800 | 0, the lone surrogate 0xD800. The bound keeps the
    // two bytes that follow inside the name; a sequence cut short falls through and ends as stray
    // bytes.
    if ((lead & 0xF0) == 0xE0 && i + 2 < name.size()) {
      units.push_back(static_cast<char16_t>(
          ((lead & 0x0F) << 12) | ((static_cast<unsigned char>(name[i + 1]) & 0x3F) << 6) |
          (static_cast<unsigned char>(name[i + 2]) & 0x3F)));
      i += 3;
    } else if (const auto piece = ToUtf16(name.substr(i, lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 4))) {
      units += *piece;
      i += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 4;
    } else {
      units.push_back(lead);  // a stray byte stands for itself
      ++i;
    }
  }
  return units;
}

// Folding goes unit by unit, so the length stays that of Units. Map keys and looked-up names must
// both pass through here, or names differing only in case would not meet.
std::u16string Fold(std::string_view name) {
  std::u16string folded = Units(name);
  for (char16_t& unit : folded) unit = UpcaseUnit(unit);
  return folded;
}

// A name without a strict UTF-16 form is given as Shown makes it, and the third field is then
// false to tell the two apart. Folders report size 0.
FindEntry EntryOf(const FileNode& node) {
  const std::uint64_t size = node.folder ? 0 : node.content.size();
  if (ToUtf16(node.name)) {
    return {node.name, node.attributes, true, node.short_name, size, node.write_time};
  }
  return {Shown(Units(node.name)), node.attributes, false, node.short_name, size, node.write_time};
}

// The long name wins over another child's short name. The scan runs only when short_named_children
// is set, and it passes over empty short names, which would otherwise match an empty child_name.
FileNode* FileNode::Found(std::string_view child_name) const {
  if (FileNode* child = Child(child_name)) return child;
  if (!short_named_children) return nullptr;
  const std::u16string folded = Fold(child_name);
  for (const auto& [key, child] : children) {
    if (!child->short_name.empty() && Fold(child->short_name) == folded) return child.get();
  }
  return nullptr;
}

bool HasWildcard(std::string_view name) {
  return std::any_of(name.begin(), name.end(), IsWildcard);
}

bool HasRefusedCharacter(std::string_view name, bool wildcards_allowed) {
  return std::any_of(name.begin(), name.end(), [&](char c) {
    return IsRefusedInName(c) || (!wildcards_allowed && IsWildcard(c));
  });
}

// The root is one element and each component another: "C:\a\b" gives "C:", "a", "b". A share takes
// precedence over the drive, and names keep the case they were written in.
std::vector<std::string> ParsedPath::Aim() const {
  std::vector<std::string> aim{share.empty() ? std::string{drive, ':'} : "\\\\" + share};
  aim.insert(aim.end(), parts.begin(), parts.end());
  return aim;
}

}  // namespace detail

using detail::IsSeparator;
using detail::Located;
using detail::ParsedPath;

namespace {

// The "server\share" that rest starts with, split where is_separator says,
// kept as "server\share"; false when either name is missing. rest is left
// after them.
template <typename IsSeparatorFn>
bool TakeShare(std::string_view* rest, IsSeparatorFn is_separator, std::string* share) {
  std::string names[2];
  std::size_t at = 0;
  for (std::string& name : names) {
    const std::size_t start = at;
    while (at < rest->size() && !is_separator((*rest)[at])) ++at;
    if (at == start) return false;
    name = std::string(rest->substr(start, at - start));
    // This steps over the separator between server and share. With "server" alone, at becomes 7
    // while the size is 6, so the second round finds an empty name and returns false before substr
    // could throw.
    if (&name == &names[0]) ++at;
  }
  *share = names[0] + "\\" + names[1];
  *rest = rest->substr(at);
  // What remains still starts with its separator: "server\share\a" leaves "\a". On failure neither
  // rest nor share has been changed.
  return true;
}

bool IsBackslash(char c) { return c == '\\'; }

// "\\?\X:\a\b": the drive and the components exactly as written, split at
// backslashes alone; "\\?\UNC\server\share\a" likewise on its share.
DWord ParseExtended(std::string_view text, ParsedPath* out) {
  std::string_view rest = text.substr(4);
  ParsedPath parsed;
  if (rest.rfind("UNC\\", 0) == 0) {
    rest = rest.substr(4);
    if (!TakeShare(&rest, IsBackslash, &parsed.share)) return win::kErrorBadNetPath;
  } else {
    const bool has_drive =
        rest.size() >= 2 && rest[1] == ':' &&
        ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
    // "C:" and "C:\a" pass, but "C:a" is refused, since an extended path is never taken relative
    // to the current folder.
    if (!has_drive || (rest.size() > 2 && rest[2] != '\\')) return win::kErrorInvalidName;
    // Clearing bit 0x20 makes an ASCII letter upper case ('c' 0x63 becomes 'C' 0x43). It is right
    // only for letters, which has_drive has just established.
    parsed.drive = static_cast<char>(rest[0] & ~0x20);
    rest = rest.substr(2);
  }
  // A lone "\" is the root itself and does not count as a trailing separator.
  parsed.trailing_separator = rest.size() > 1 && rest.back() == '\\';
  std::size_t start = 1;
  while (start < rest.size()) {
    const std::size_t end = std::min(rest.find('\\', start), rest.size());
    // Empty pieces between doubled backslashes are skipped, but "." and ".." are kept as ordinary
    // names here, unlike in Parse.
    if (end > start) parsed.parts.emplace_back(rest.substr(start, end - start));
    start = end + 1;
  }
  *out = std::move(parsed);
  return win::kErrorSuccess;
}

}  // namespace

// Works on the text and the current folder alone, so a path that parses need not exist. out is
// written only on success.
DWord WindowsModel::Impl::Parse(std::string_view text, ParsedPath* out) const {
  if (text.empty()) return win::kErrorPathNotFound;
  // This must come before the share test: "\\?\" also starts with two separators and would be read
  // as a server named "?".
  if (detail::IsExtended(text)) return ParseExtended(text, out);
  ParsedPath parsed;
  std::string_view rest = text;
  const bool has_drive = text.size() >= 2 && text[1] == ':' &&
                         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
  if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
    // "\\server\share\a": the share, then components as on a drive.
    rest = text.substr(2);
    if (!TakeShare(&rest, IsSeparator, &parsed.share)) return win::kErrorBadNetPath;
  } else if (has_drive) {
    parsed.drive = static_cast<char>(text[0] & ~0x20);
    rest = text.substr(2);
    // "D:name" is relative to the current folder when it is on D:, to D:\ otherwise.
    if ((rest.empty() || !IsSeparator(rest[0])) && parsed.drive == current_drive &&
        current_share.empty()) {
      // The share must be empty as well as the drive equal, because current_parts lie below the
      // share when one is set. With D:\work current, "D:x" becomes D:\work\x.
      parsed.parts = current_parts;
    }
  } else {
    // Relative to the current folder, or to its drive's or share's root.
    parsed.drive = current_drive;
    parsed.share = current_share;
    // rest is the whole text here and not empty, so rest[0] exists. A leading separator keeps the
    // current drive or share but starts at its root.
    if (!IsSeparator(rest[0])) parsed.parts = current_parts;
  }
  parsed.trailing_separator = !rest.empty() && IsSeparator(rest.back());
  std::size_t start = 0;
  while (start < rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string part(rest.substr(start, end - start));
    // Moved on before the tests below, so that each continue goes to the next component.
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the root ".." does nothing, so "C:\..\a" is C:\a. Server and share are not among the
      // parts and cannot be climbed out of.
      if (!parsed.parts.empty()) parsed.parts.pop_back();
      continue;
    }
    // The last component loses its trailing dots and spaces ("name." is "name").
    if (end == rest.size()) {
      while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
      // A last part such as "..." is trimmed to nothing and dropped: "C:\a\..." is C:\a.
      if (part.empty()) continue;
    }
    parsed.parts.push_back(std::move(part));
  }
  // A root has no trailing separator of its own; otherwise FullPathName would turn "C:\" into
  // "C:\\".
  if (parsed.parts.empty()) parsed.trailing_separator = false;
  *out = std::move(parsed);
  return win::kErrorSuccess;
}

// The server is checked before the share, so an unknown or silent server gives
// unanswered_server_error, and only an answering one can give kErrorBadNetName.
DWord WindowsModel::Impl::RootOf(const ParsedPath& parsed, FileNode** root) const {
  if (!parsed.share.empty()) {
    const std::string server = parsed.share.substr(0, parsed.share.find('\\'));
    const auto answers = servers.find(detail::Fold(server));
    if (answers == servers.end() || !answers->second) return unanswered_server_error;
    const auto share = shares.find(detail::Fold(parsed.share));
    if (share == shares.end()) return win::kErrorBadNetName;
    *root = detail::Followed(share->second.get());
    return win::kErrorSuccess;
  }
  // A mapped letter hides a local drive of the same letter. The copy carries the share, so the
  // second call takes the branch above.
  if (const auto mapped = network_drives.find(parsed.drive); mapped != network_drives.end()) {
    ParsedPath on_share = parsed;
    on_share.share = mapped->second;
    return RootOf(on_share, root);
  }
  const auto drive = drives.find(parsed.drive);
  if (drive == drives.end()) return win::kErrorPathNotFound;
  *root = detail::Followed(drive->second.get());
  return win::kErrorSuccess;
}

// Succeeds even when the last component is missing: node is then null and parent is the folder
// that would hold it. Callers must test node.
DWord WindowsModel::Impl::Walk(ParsedPath parsed, Located* out) const {
  FileNode* folder = nullptr;
  if (const DWord error = RootOf(parsed, &folder)) return error;
  Located located;
  if (parsed.parts.empty()) {
    located.node = folder;
  } else {
    for (std::size_t i = 0; i + 1 < parsed.parts.size(); ++i) {
      folder = detail::Followed(folder->Found(parsed.parts[i]));
      // A missing folder and a file in a folder's place give the same error.
      if (folder == nullptr || !folder->folder) return win::kErrorPathNotFound;
    }
    located.parent = folder;
    located.node = detail::Followed(folder->Found(parsed.parts.back()));
  }
  // Moved only now, since the walk above reads its parts. The path keeps a mapped drive's letter,
  // not its share.
  located.path = std::move(parsed);
  *out = std::move(located);
  return win::kErrorSuccess;
}

DWord WindowsModel::Impl::Locate(const std::string& path, Located* out) const {
  if (!ToUtf16(path)) return win::kErrorNoUnicodeTranslation;
  const std::size_t limit = detail::IsExtended(path) ? detail::kMaxLongPath : detail::kMaxPath;
  // The limit counts UTF-16 units of the path as written, before "." and ".." are removed.
  if (detail::Units(path).size() > limit) return win::kErrorFilenameExcedRange;
  ParsedPath parsed;
  if (const DWord error = Parse(path, &parsed)) return error;
  for (const std::string& part : parsed.parts) {
    if (detail::HasRefusedCharacter(part, false)) return win::kErrorInvalidName;
  }
  return Walk(std::move(parsed), out);
}

// A path that does not parse is left out, so there may be fewer aims than paths.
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

// Skips Locate's length and character checks. A missing last component does not throw; it leaves
// node null.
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

// The root brings its own backslash, so separators are added only between parts: "C:\", "C:\a",
// "C:\a\b".
std::string WindowsModel::Impl::FullPath(const ParsedPath& path) const {
  std::string text =
      path.share.empty() ? std::string{path.drive, ':', '\\'} : "\\\\" + path.share + "\\";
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
  current.share = impl_->current_share;
  current.parts = impl_->current_parts;
  const std::string full = impl_->FullPath(current);
  // A share's root without its last backslash, as GetCurrentDirectory gives it.
  return !current.share.empty() && current.parts.empty() ? full.substr(0, full.size() - 1) : full;
}

void WindowsModel::SetCurrentDirectoryForTest(const std::string& path) {
  const Located located = impl_->LocateForTest(path);
  if (located.node == nullptr || !located.node->folder) {
    throw std::invalid_argument("model: not a folder: " + path);
  }
  // Reached only after the checks, so a refused path leaves the current folder as it was. The
  // three fields change together because Parse reads them together; a drive path also clears an
  // earlier share.
  impl_->current_drive = located.path.drive;
  impl_->current_share = located.path.share;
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
      // The first two parts are server and share, which ".." may not remove: "\\s\d\..\a" stays
      // "\\s\d\a".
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

// Returns the length without the terminator, the size needed with it when the buffer is too small,
// or 0 on failure.
DWord WindowsModel::FullPathName(const std::string& path, char* buffer, DWord size) {
  if (const auto fault = impl_->Enter(Op::FullPathName, [&] { return impl_->AimsOf({path}); })) {
    return impl_->Fail(*fault, DWord{0});
  }
  if (!ToUtf16(path)) return impl_->Fail(win::kErrorNoUnicodeTranslation, DWord{0});
  if (detail::Units(path).size() >= detail::kMaxLongPath) {
    return impl_->Fail(win::kErrorFilenameExcedRange, DWord{0});
  }
  std::string full;
  ParsedPath parsed;
  if (detail::IsExtended(path)) {
    full = path;  // taken as it is
  } else if (path.size() >= 2 && detail::IsSeparator(path[0]) && detail::IsSeparator(path[1])) {
    full = UncFullPath(path);
  } else if (const DWord error = impl_->Parse(path, &parsed)) {
    return impl_->Fail(error, DWord{0});
  } else {
    full = impl_->FullPath(parsed) + (parsed.trailing_separator ? "\\" : "");
  }
  // Checked again because a relative path grows by the current folder.
  if (detail::Units(full).size() >= detail::kMaxLongPath) {
    return impl_->Fail(win::kErrorFilenameExcedRange, DWord{0});
  }
  const auto length = static_cast<DWord>(full.size());
  // "C:\a" has 4 bytes: a size of 4 returns 5 and writes nothing, a size of 5 copies it with its
  // terminator and returns 4.
  if (length >= size) return length + 1;
  std::memcpy(buffer, full.c_str(), full.size() + 1);
  return length;
}

}  // namespace pinwell::model
