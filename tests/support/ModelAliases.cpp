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

bool WindowsModel::FileIdentity(const std::string& path, FileId* id) {
  if (const auto fault = impl_->Enter(Op::FileIdentity, [&] { return impl_->AimsOf({path}); })) {
    return impl_->Fail(*fault, false);
  }
  Located located;
  if (const DWord error = impl_->Locate(path, &located)) return impl_->Fail(error, false);
  const FileNode* node = located.node;
  if (node == nullptr) return impl_->Fail(win::kErrorFileNotFound, false);
  if (located.path.trailing_separator && !node->folder) {
    return impl_->Fail(win::kErrorInvalidName, false);
  }
  id->volume_serial = node->volume_serial;
  id->file_index = node->file_index;
  return true;
}

}  // namespace pinwell::model
