// The model's file tree: its set-up and inspection, and the file calls other
// than searches. Each call checks its situations in the order the real call
// meets them, so that where two rules apply the model gives the code Windows
// gives.
#include <stdexcept>

#include "support/ModelState.h"

namespace pinwell::model {
namespace detail {
namespace {

// Attributes SetFileAttributesW can change (temporary, offline and
// not-content-indexed besides the four the program uses).
constexpr DWord kSettableAttributes = win::kAttrReadOnly | win::kAttrHidden | win::kAttrSystem |
                                      win::kAttrArchive | 0x100 | 0x1000 | 0x2000;

}  // namespace

// NORMAL only alone, and never the folder bit.
DWord FileAttributes(DWord requested) {
  // Bits outside the mask are dropped without an error, so a request for NORMAL together with
  // read-only keeps read-only alone, while 0 or NORMAL by itself falls to the NORMAL branch.
  const DWord kept = requested & kSettableAttributes;
  return kept == 0 ? win::kAttrNormal : kept;
}

// The folder bit is put back whatever was asked, so a request of 0 gives a plain folder. NORMAL is
// not in the mask and falls away here too.
DWord FolderAttributes(DWord requested) {
  return win::kAttrDirectory | (requested & kSettableAttributes);
}

}  // namespace detail

using detail::FileNode;
using detail::Fold;
using detail::Located;
using detail::ParsedPath;
using win::kAttrHidden;
using win::kAttrReadOnly;
using win::kAttrSystem;

// Walks the first count components from the root and makes the folders that are missing; callers
// pass one less than the path has to stop at the parent. Below a newly made folder nothing exists
// yet, so a file can only be in the way before the first folder is made, and a throw leaves the
// tree as it was.
FileNode* WindowsModel::Impl::MakeFolders(const ParsedPath& parsed, std::size_t count,
                                          const std::string& path) {
  FileNode* folder = nullptr;
  if (RootOf(parsed, &folder) != 0) throw std::invalid_argument("model: no drive for: " + path);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& part = parsed.parts[i];
    // A link is stepped through at once, so that what is made below it lands in the folder it
    // leads to and not under the link's own node.
    FileNode* child = detail::Followed(folder->Child(part));
    if (child == nullptr) child = AddChild(folder, part, true);
    if (!child->folder) throw std::invalid_argument("model: a file is in the way: " + path);
    folder = child;
  }
  return folder;
}

// Puts a new node into folder, which owns it; the returned pointer is good until the entry is
// erased. An entry whose name folds to the same key would be replaced, so callers look for one
// first.
FileNode* WindowsModel::Impl::AddChild(FileNode* folder, const std::string& name, bool is_folder) {
  auto node = std::make_unique<FileNode>();
  node->name = name;
  node->folder = is_folder;
  node->attributes = is_folder ? win::kAttrDirectory : win::kAttrArchive;
  node->write_time = Tick();
  // The volume comes down from the parent and so from the drive's root, which is what lets
  // MoveEntry tell a rename from a copy to another volume.
  node->volume_serial = folder->volume_serial;
  node->file_index = NewFileIndex();
  FileNode* added = node.get();
  // The key is the folded name, for look-ups without regard to case, while node->name keeps the
  // spelling that List shows.
  folder->children[Fold(name)] = std::move(node);
  folder->write_time = Tick();
  return added;
}

// --- Set-up and inspection ---------------------------------------------------

void WindowsModel::AddDrive(char letter) {
  const bool is_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  if (!is_letter) throw std::invalid_argument("model: not a drive letter");
  // Clearing bit 0x20 makes an ASCII letter upper case: 'e' is 0x65 and becomes 0x45, 'E'. This
  // holds for letters alone, so the check must come first.
  const char drive = static_cast<char>(letter & ~0x20);
  // Indexing makes an empty slot for a new letter. A letter already in use, alias or not, keeps
  // its root and contents, so adding a drive twice changes nothing, where AddDriveAlias throws.
  auto& root = impl_->drives[drive];
  if (root) return;
  root = std::make_unique<FileNode>();
  root->name = std::string{drive, ':', '\\'};
  root->folder = true;
  root->attributes = win::kAttrDirectory;
  root->write_time = impl_->Tick();
  // For drive C, whose letter is 0x43, this gives 0x50570043.
  root->volume_serial = 0x50570000u | static_cast<unsigned char>(drive);  // one per volume
  root->file_index = impl_->NewFileIndex();
}

// Folders that exist already are left as they are, and a bare drive root makes nothing; a file
// anywhere along the path, the last component included, throws.
void WindowsModel::AddFolder(const std::string& path) {
  const ParsedPath parsed = impl_->ParseForTest(path);
  impl_->MakeFolders(parsed, parsed.parts.size(), path);
}

// Missing parent folders are made on the way. A file that stands there already is refilled in
// place, so it keeps its identity and any hold, and neither a hold nor a read-only mark stops
// set-up from doing so.
void WindowsModel::AddFile(const std::string& path, const std::string& content, DWord attributes) {
  const ParsedPath parsed = impl_->ParseForTest(path);
  if (parsed.parts.empty()) throw std::invalid_argument("model: a drive root is no file: " + path);
  FileNode* folder = impl_->MakeFolders(parsed, parsed.parts.size() - 1, path);
  const std::string& name = parsed.parts.back();
  // The entry is taken without following it: a link counts as a folder and is refused below.
  FileNode* file = folder->Child(name);
  if (file == nullptr) {
    file = impl_->AddChild(folder, name, false);
  } else if (file->folder) {
    throw std::invalid_argument("model: a folder is in the way: " + path);
  }
  file->content = content;
  file->attributes = detail::FileAttributes(attributes);
  file->write_time = impl_->Tick();
}

void WindowsModel::SetShortName(const std::string& path, const std::string& short_name) {
  const Located located = impl_->LocateForTest(path);
  if (located.node == nullptr) throw std::invalid_argument("model: missing: " + path);
  // A root has no parent, hence no neighbours whose names could clash.
  if (located.parent != nullptr && located.parent->Found(short_name) != nullptr) {
    throw std::invalid_argument("model: the short name is taken: " + short_name);
  }
  located.node->short_name = short_name;
}

// A path that cannot be reached, on a missing drive or a server that does not answer, is simply
// not there; unlike the set-up methods this does not throw.
bool WindowsModel::Exists(const std::string& path) const { return impl_->Peek(path) != nullptr; }

bool WindowsModel::IsFolder(const std::string& path) const {
  const FileNode* node = impl_->Peek(path);
  return node != nullptr && node->folder;
}

// Throws out_of_range for a missing path or a folder, so that an empty string can only mean an
// empty file.
std::string WindowsModel::Content(const std::string& path) const {
  const FileNode* node = impl_->Peek(path);
  if (node == nullptr || node->folder) throw std::out_of_range("model: not a file: " + path);
  return node->content;
}

// Inspection does not go through Enter, so it neither counts as a GetAttributes call nor uses up a
// fault set for one.
DWord WindowsModel::AttributesOf(const std::string& path) const {
  const FileNode* node = impl_->Peek(path);
  return node == nullptr ? win::kInvalidFileAttributes : node->attributes;
}

void WindowsModel::SetAttributesForTest(const std::string& path, DWord attributes) {
  FileNode* node = impl_->LocateForTest(path).node;
  if (node == nullptr) throw std::invalid_argument("model: missing: " + path);
  node->attributes =
      node->folder ? detail::FolderAttributes(attributes) : detail::FileAttributes(attributes);
}

std::uint64_t WindowsModel::WriteTime(const std::string& path) const {
  FileNode* node = impl_->LocateForTest(path).node;
  if (node == nullptr) throw std::invalid_argument("model: missing: " + path);
  return node->write_time;
}

// The names come in the order of their folded keys, not of their spelling: "by drive.txt" stands
// before "Inner".
std::vector<std::string> WindowsModel::List(const std::string& folder) const {
  FileNode* node = impl_->LocateForTest(folder).node;
  if (node == nullptr || !node->folder)
    throw std::invalid_argument("model: not a folder: " + folder);
  std::vector<std::string> names;
  for (const auto& [key, child] : node->children) names.push_back(child->name);
  return names;
}

// A file has one hold at most, and a second call replaces the first. Any hold stops RemoveFile,
// MoveEntry and an overwrite by CopyOver; reading the file as a copy's source is stopped only when
// share_read is false.
void WindowsModel::HoldOpen(const std::string& path, bool share_read, bool share_write) {
  FileNode* node = impl_->LocateForTest(path).node;
  if (node == nullptr || node->folder) throw std::invalid_argument("model: not a file: " + path);
  node->hold = FileNode::Hold{share_read, share_write};
}

// Chooses what MoveEntry answers when it has copied a file to another volume but cannot delete the
// read-only source: true if done is set, access denied if not.
void WindowsModel::SetMoveDoneWithSourceLeft(bool done) {
  impl_->move_done_with_source_left = done;
}

// Releasing a file that nobody holds is no error.
void WindowsModel::Release(const std::string& path) {
  FileNode* node = impl_->LocateForTest(path).node;
  if (node == nullptr) throw std::invalid_argument("model: missing: " + path);
  node->hold.reset();
}

// --- Platform ----------------------------------------------------------------------

DWord WindowsModel::GetAttributes(const std::string& path) {
  constexpr DWord kFailed = win::kInvalidFileAttributes;
  // The calls below start the same way: Enter counts the call and may hand back a fault, which is
  // answered before the path is walked, so a call failed by a test leaves the tree untouched.
  if (const auto fault = impl_->Enter(Op::GetAttributes, [&] { return impl_->AimsOf({path}); })) {
    return impl_->Fail(*fault, kFailed);
  }
  Located located;
  if (const DWord error = impl_->Locate(path, &located)) return impl_->Fail(error, kFailed);
  // Locate can succeed with no node: the parent folder was found and only the last component is
  // missing. MakeDirectory and CopyOver rely on this to create the entry in located.parent.
  if (located.node == nullptr) return impl_->Fail(win::kErrorFileNotFound, kFailed);
  if (located.path.trailing_separator && !located.node->folder) {
    return impl_->Fail(win::kErrorInvalidName, kFailed);
  }
  // A link answers with its own attributes, reparse-point mark and all.
  const FileNode* own =
      located.IsRoot() ? nullptr : located.parent->Child(located.path.parts.back());
  // located.node is already the folder behind the link, whose attributes lack the reparse-point
  // mark.
  if (own != nullptr && own->link != nullptr) return own->attributes;
  return located.node->attributes;
}

// Neither a hold nor a read-only mark stands in the way, so a read-only file can be unmarked here
// and then removed. Bits that cannot be set are ignored and the call still succeeds.
bool WindowsModel::SetAttributes(const std::string& path, DWord attributes) {
  if (const auto fault = impl_->Enter(Op::SetAttributes, [&] { return impl_->AimsOf({path}); })) {
    return impl_->Fail(*fault, false);
  }
  Located located;
  if (const DWord error = impl_->Locate(path, &located)) return impl_->Fail(error, false);
  FileNode* node = located.node;
  if (node == nullptr) return impl_->Fail(win::kErrorFileNotFound, false);
  if (located.path.trailing_separator && !node->folder) {
    return impl_->Fail(win::kErrorInvalidName, false);
  }
  node->attributes =
      node->folder ? detail::FolderAttributes(attributes) : detail::FileAttributes(attributes);
  return true;
}

// Makes the last component only; a missing parent is Locate's error, where the set-up's
// MakeFolders would create it.
bool WindowsModel::MakeDirectory(const std::string& path) {
  if (const auto fault = impl_->Enter(Op::MakeDirectory, [&] { return impl_->AimsOf({path}); })) {
    return impl_->Fail(*fault, false);
  }
  Located located;
  if (const DWord error = impl_->Locate(path, &located)) return impl_->Fail(error, false);
  // A drive root cannot be created: Windows answers ERROR_ACCESS_DENIED.
  if (located.IsRoot()) return impl_->Fail(win::kErrorAccessDenied, false);
  // A file of that name gives the same code as a folder.
  if (located.node != nullptr) return impl_->Fail(win::kErrorAlreadyExists, false);
  impl_->AddChild(located.parent, located.path.parts.back(), true);
  return true;
}

bool WindowsModel::ChangeDirectory(const std::string& path) {
  if (const auto fault = impl_->Enter(Op::ChangeDirectory, [&] { return impl_->AimsOf({path}); })) {
    return impl_->Fail(*fault, false);
  }
  Located located;
  if (const DWord error = impl_->Locate(path, &located)) return impl_->Fail(error, false);
  if (located.node == nullptr) return impl_->Fail(win::kErrorFileNotFound, false);
  if (!located.node->folder) return impl_->Fail(win::kErrorDirectory, false);
  // The limit applies to the full path, so a short relative path can exceed it when the current
  // folder lies deep.
  if (detail::Units(impl_->FullPath(located.path)).size() > detail::kMaxPath - 2) {
    return impl_->Fail(win::kErrorFilenameExcedRange, false);
  }
  // Drive, share and parts together are the current folder, so they change together and only once
  // no check can fail. The parts are those of the path as walked: entering a link keeps the link's
  // name, not its target's.
  impl_->current_drive = located.path.drive;
  impl_->current_share = located.path.share;
  impl_->current_parts = located.path.parts;
  return true;
}

bool WindowsModel::RemoveFile(const std::string& path) {
  if (const auto fault = impl_->Enter(Op::RemoveFile, [&] { return impl_->AimsOf({path}); })) {
    return impl_->Fail(*fault, false);
  }
  Located located;
  if (const DWord error = impl_->Locate(path, &located)) return impl_->Fail(error, false);
  const FileNode* node = located.node;
  if (node == nullptr) return impl_->Fail(win::kErrorFileNotFound, false);
  if (node->folder) return impl_->Fail(win::kErrorAccessDenied, false);
  if (located.path.trailing_separator) return impl_->Fail(win::kErrorInvalidName, false);
  // The deletion opens the file first (sharing), then marks it (read-only).
  if (node->hold) return impl_->Fail(win::kErrorSharingViolation, false);
  if (node->attributes & kAttrReadOnly) return impl_->Fail(win::kErrorAccessDenied, false);
  // The key is taken from the node's own name, since the path may spell it differently. The erase
  // destroys the node, so nothing may read it afterwards.
  located.parent->children.erase(Fold(node->name));
  located.parent->write_time = impl_->Tick();
  return true;
}

bool WindowsModel::CopyOver(const std::string& source, const std::string& destination,
                            bool fail_if_exists) {
  // A copy is aimed at by either of its paths.
  const auto aims = [&] { return impl_->AimsOf({source, destination}); };
  if (const auto fault = impl_->Enter(Op::CopyOver, aims)) return impl_->Fail(*fault, false);
  // The source is opened first, for reading, sharing reading and writing.
  Located from;
  if (const DWord error = impl_->Locate(source, &from)) return impl_->Fail(error, false);
  const FileNode* original = from.node;
  if (original == nullptr) return impl_->Fail(win::kErrorFileNotFound, false);
  if (original->folder) return impl_->Fail(win::kErrorAccessDenied, false);
  if (from.path.trailing_separator) return impl_->Fail(win::kErrorInvalidName, false);
  if (original->hold && !original->hold->share_read) {
    return impl_->Fail(win::kErrorSharingViolation, false);
  }

  // Then the destination, for writing, sharing nothing: it clashes with any
  // other holder, the source's own open included when both are one file.
  Located to;
  if (const DWord error = impl_->Locate(destination, &to)) return impl_->Fail(error, false);
  if (to.IsRoot()) return impl_->Fail(win::kErrorAccessDenied, false);
  FileNode* target = to.node;
  if (target != nullptr) {
    // This comes before the folder check: with fail_if_exists, a folder at the destination also
    // answers that the file exists.
    if (fail_if_exists) return impl_->Fail(win::kErrorFileExists, false);
    if (target->folder) return impl_->Fail(win::kErrorAccessDenied, false);
    if (to.path.trailing_separator) return impl_->Fail(win::kErrorInvalidName, false);
    if (target->attributes & kAttrReadOnly) return impl_->Fail(win::kErrorAccessDenied, false);
    // An overwrite may not drop a hidden or system mark.
    const DWord marks = target->attributes & (kAttrHidden | kAttrSystem);
    // What is left after the mask is a mark the target has and the source lacks. A hidden target
    // refuses a source with only the archive bit, but takes one that is hidden as well.
    if ((marks & ~original->attributes) != 0) return impl_->Fail(win::kErrorAccessDenied, false);
    // Nodes are compared, not paths, so a copy onto itself is caught even when one path goes
    // through a second drive letter or a link.
    if (target->hold || target == original) return impl_->Fail(win::kErrorSharingViolation, false);
  } else {
    // Checked before AddChild, so that a refused copy leaves no empty file behind.
    if (to.path.trailing_separator) return impl_->Fail(win::kErrorInvalidName, false);
    target = impl_->AddChild(to.parent, to.path.parts.back(), false);
  }
  // An overwrite fills the existing node, which keeps its file index. The write time is the
  // source's, replacing the one AddChild gave a new file.
  target->content = original->content;
  target->attributes = original->attributes;
  target->write_time = original->write_time;
  return true;
}

bool WindowsModel::MoveEntry(const std::string& source, const std::string& destination) {
  const auto aims = [&] { return impl_->AimsOf({source, destination}); };
  if (const auto fault = impl_->Enter(Op::MoveEntry, aims)) return impl_->Fail(*fault, false);
  Located from;
  if (const DWord error = impl_->Locate(source, &from)) return impl_->Fail(error, false);
  if (from.IsRoot()) return impl_->Fail(win::kErrorAccessDenied, false);
  // A link moves as itself, not what it leads to.
  FileNode* node = from.parent->Child(from.path.parts.back());
  if (node == nullptr) return impl_->Fail(win::kErrorFileNotFound, false);
  if (from.path.trailing_separator && !node->folder) {
    return impl_->Fail(win::kErrorInvalidName, false);
  }
  Located to;
  if (const DWord error = impl_->Locate(destination, &to)) return impl_->Fail(error, false);
  if (to.IsRoot()) return impl_->Fail(win::kErrorAccessDenied, false);
  if (to.node != nullptr) return impl_->Fail(win::kErrorAlreadyExists, false);
  if (to.path.trailing_separator && !node->folder) {
    return impl_->Fail(win::kErrorInvalidName, false);
  }
  // Moving asks for delete access, which a holder that shares none refuses.
  if (node->hold) return impl_->Fail(win::kErrorSharingViolation, false);
  const std::string& name = to.path.parts.back();
  // The parents are the real folders behind any alias, so a move between a drive and its second
  // letter is a rename.
  if (from.parent->volume_serial == to.parent->volume_serial) {
    // The node is taken out of its slot before the erase, which then removes only an empty entry.
    // Its old name is still needed for that key, so the new name is set afterwards. Identity,
    // content and children move along.
    auto moved = std::move(from.parent->children[Fold(node->name)]);
    from.parent->children.erase(Fold(node->name));
    moved->name = name;
    to.parent->children[Fold(name)] = std::move(moved);
  } else {
    if (node->folder) return impl_->Fail(win::kErrorNotSameDevice, false);
    // Across volumes the file becomes a new node, with a new file index and the destination's
    // volume serial.
    FileNode* copy = impl_->AddChild(to.parent, name, false);
    copy->content = node->content;
    copy->attributes = node->attributes;
    copy->write_time = node->write_time;
    to.parent->write_time = impl_->Tick();
    // The source's deletion, which its read-only mark refuses.
    if (node->attributes & kAttrReadOnly) {
      // The copy stays at the destination whichever answer is given, and the source stays too.
      return impl_->move_done_with_source_left ? true : impl_->Fail(win::kErrorAccessDenied, false);
    }
    from.parent->children.erase(Fold(node->name));
  }
  from.parent->write_time = impl_->Tick();
  to.parent->write_time = impl_->Tick();
  return true;
}

bool WindowsModel::RemoveFolder(const std::string& path) {
  if (const auto fault = impl_->Enter(Op::RemoveFolder, [&] { return impl_->AimsOf({path}); })) {
    return impl_->Fail(*fault, false);
  }
  Located located;
  if (const DWord error = impl_->Locate(path, &located)) return impl_->Fail(error, false);
  if (located.IsRoot()) return impl_->Fail(win::kErrorAccessDenied, false);
  // A link is removed itself, whatever its folder holds.
  const FileNode* node = located.parent->Child(located.path.parts.back());
  if (node == nullptr) return impl_->Fail(win::kErrorFileNotFound, false);
  if (!node->folder) return impl_->Fail(win::kErrorDirectory, false);
  // A link's own node has no children, and the folder it leads to is not looked at.
  if (node->link == nullptr && !node->children.empty()) {
    return impl_->Fail(win::kErrorDirNotEmpty, false);
  }
  // Comes after the check for contents, so a read-only folder that is not empty answers that it is
  // not empty.
  if (node->attributes & kAttrReadOnly) return impl_->Fail(win::kErrorAccessDenied, false);
  // For a link this destroys the link's node alone: it points to its folder without owning it, so
  // the folder and its files remain.
  located.parent->children.erase(Fold(node->name));
  located.parent->write_time = impl_->Tick();
  return true;
}

}  // namespace pinwell::model
