// The model's aliases and identities: a second drive letter or a folder link
// is a node that leads to another folder, which the walk through the tree
// follows (ModelPaths.cpp); what a path reaches has the identity of the node
// it ends at.
#include <stdexcept>

#include "support/ModelState.h"

namespace pinwell::model {

using detail::FileNode;
using detail::Located;
using detail::ParsedPath;

namespace {

// The folder that set-up found at path, which must be one.
FileNode* FolderAt(const Located& located, const std::string& path) {
  if (located.node == nullptr || !located.node->folder) {
    throw std::invalid_argument("model: not a folder: " + path);
  }
  return located.node;
}

// A server's or a share's name: not empty, no separator.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name.find_first_of("\\/") == std::string::npos;
}

}  // namespace

void WindowsModel::AddDriveAlias(char letter, const std::string& folder) {
  const bool is_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  if (!is_letter) throw std::invalid_argument("model: not a drive letter");
  const char drive = static_cast<char>(letter & ~0x20);
  if (impl_->drives.count(drive) != 0) {
    throw std::invalid_argument(std::string("model: the drive exists: ") + drive + ":");
  }
  auto root = std::make_unique<FileNode>();
  root->name = std::string{drive, ':', '\\'};
  root->folder = true;
  root->attributes = win::kAttrDirectory;
  root->link = FolderAt(impl_->LocateForTest(folder), folder);
  impl_->drives[drive] = std::move(root);
}

void WindowsModel::AddFolderLink(const std::string& path, const std::string& target) {
  FileNode* destination = FolderAt(impl_->LocateForTest(target), target);
  const ParsedPath parsed = impl_->ParseForTest(path);
  if (parsed.parts.empty()) throw std::invalid_argument("model: a drive root is no link: " + path);
  FileNode* folder = impl_->MakeFolders(parsed, parsed.parts.size() - 1, path);
  if (folder->Child(parsed.parts.back()) != nullptr) {
    throw std::invalid_argument("model: something stands at: " + path);
  }
  FileNode* link = impl_->AddChild(folder, parsed.parts.back(), true);
  link->attributes = win::kAttrDirectory | win::kAttrReparsePoint;
  link->link = destination;
}

void WindowsModel::AddShare(const std::string& server, const std::string& share,
                            const std::string& folder) {
  if (!IsPlainName(server) || !IsPlainName(share)) {
    throw std::invalid_argument("model: not a server and share: " + server + ", " + share);
  }
  auto root = std::make_unique<FileNode>();
  root->name = "\\\\" + server + "\\" + share;
  root->folder = true;
  root->attributes = win::kAttrDirectory;
  root->link = FolderAt(impl_->LocateForTest(folder), folder);
  impl_->shares[detail::Fold(server + "\\" + share)] = std::move(root);
  impl_->servers[detail::Fold(server)] = true;
}

void WindowsModel::SetServerAnswers(const std::string& server, bool answers) {
  impl_->servers[detail::Fold(server)] = answers;
}

void WindowsModel::SetUnansweredServerError(DWord error) { impl_->unanswered_server_error = error; }

void WindowsModel::AddNetworkDrive(char letter, const std::string& server,
                                   const std::string& share) {
  const char drive = static_cast<char>(letter & ~0x20);
  if (impl_->drives.contains(drive) || impl_->network_drives.contains(drive) ||
      !IsPlainName(server) || !IsPlainName(share)) {
    throw std::invalid_argument("model: not a free letter and a share: " + std::string(1, letter));
  }
  impl_->network_drives[drive] = server + "\\" + share;
}

namespace {

// The node that a file call reaches, given what the walk of its path gave:
// 0 and *node, or the call's code.
DWord Reached(DWord walk_error, const Located& located, const FileNode** node) {
  if (walk_error != win::kErrorSuccess) return walk_error;
  if (located.node == nullptr) return win::kErrorFileNotFound;
  if (located.path.trailing_separator && !located.node->folder) return win::kErrorInvalidName;
  *node = located.node;
  return win::kErrorSuccess;
}

// The path of target below folder, whose path is *path, through folders alone
// (a link or a second drive letter is not where the folder it leads to lies).
bool PathBelow(const FileNode& folder, const FileNode* target, std::string* path) {
  for (const auto& entry : folder.children) {
    const FileNode& child = *entry.second;
    if (child.link != nullptr) continue;
    std::string below = *path + (path->back() == '\\' ? "" : "\\") + child.name;
    if (&child == target || (child.folder && PathBelow(child, target, &below))) {
      *path = std::move(below);
      return true;
    }
  }
  return false;
}

}  // namespace

bool WindowsModel::FileIdentity(const std::string& path, FileId* id) {
  if (const auto fault = impl_->Enter(Op::FileIdentity, [&] { return impl_->AimsOf({path}); })) {
    return impl_->Fail(*fault, false);
  }
  Located located;
  const FileNode* node = nullptr;
  if (const DWord error = Reached(impl_->Locate(path, &located), located, &node)) {
    return impl_->Fail(error, false);
  }
  id->volume_serial = node->volume_serial;
  id->file_index = node->file_index;
  return true;
}

bool WindowsModel::FileSystemName(const std::string& path, std::string* name) {
  if (const auto fault = impl_->Enter(Op::FileSystemName, [&] { return impl_->AimsOf({path}); })) {
    return impl_->Fail(*fault, false);
  }
  Located located;
  const FileNode* node = nullptr;
  if (const DWord error = Reached(impl_->Locate(path, &located), located, &node)) {
    return impl_->Fail(error, false);
  }
  *name = impl_->FileSystemOf(*node);
  return true;
}

bool WindowsModel::FinalPathName(const std::string& path, std::string* final_path) {
  if (const auto fault = impl_->Enter(Op::FinalPathName, [&] { return impl_->AimsOf({path}); })) {
    return impl_->Fail(*fault, false);
  }
  Located located;
  const FileNode* node = nullptr;
  if (const DWord error = Reached(impl_->Locate(path, &located), located, &node)) {
    return impl_->Fail(error, false);
  }
  for (const auto& [letter, root] : impl_->drives) {
    if (root->link != nullptr) continue;
    std::string found = std::string("\\\\?\\") + letter + ":\\";
    if (root.get() == node || PathBelow(*root, node, &found)) {
      *final_path = std::move(found);
      return true;
    }
  }
  return impl_->Fail(win::kErrorFileNotFound, false);
}

}  // namespace pinwell::model
