// The model's directory searches: FindFirstFileW's pattern language and the
// search handles that FindNextFileW walks and FindClose ends. A search takes
// its entries when it starts, so changes to the folder afterwards do not show.
#include <algorithm>

#include "support/ModelState.h"
#include "sync/Unicode.h"

namespace pinwell::model {
namespace detail {

// "*.*" means every name; otherwise "?" is DOS_QM (one character, or none
// before a dot or at the end), "*" before a dot is DOS_STAR (any run that
// stays before the name's last dot), and a dot before "*" or "?" is DOS_DOT
// (a dot, or nothing at the end of the name). A pattern is matched against
// long names only; a search of one exact name also finds an entry by its
// short name, as FindFirstFileW does.
Pattern::Pattern(std::string_view text) {
  if (text == "*.*") text = "*";
  const std::u16string mask = Fold(text);
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const char16_t c = mask[i];
    const char16_t next = i + 1 < mask.size() ? mask[i + 1] : u'\0';
    if (c == u'*') {
      chars_.push_back({next == u'.' ? Token::DosStar : Token::Star, 0});
    } else if (c == u'?') {
      chars_.push_back({Token::DosQm, 0});
    } else if (c == u'.' && (next == u'*' || next == u'?')) {
      chars_.push_back({Token::DosDot, 0});
    } else {
      chars_.push_back({Token::Literal, c});
    }
  }
}

bool Pattern::Matches(std::string_view name) const {
  const std::u16string folded = Fold(name);
  return MatchFrom(0, folded, 0, folded.rfind(u'.'));
}

bool Pattern::MatchFrom(std::size_t p, const std::u16string& name, std::size_t n,
                        std::size_t last_dot) const {
  if (p == chars_.size()) return n == name.size();
  const Char& pc = chars_[p];
  switch (pc.token) {
    case Token::Star:
      for (std::size_t k = n; k <= name.size(); ++k) {
        if (MatchFrom(p + 1, name, k, last_dot)) return true;
      }
      return false;
    case Token::DosStar: {
      const std::size_t limit = last_dot == std::u16string::npos ? name.size() : last_dot;
      for (std::size_t k = n; k <= std::max(n, limit); ++k) {
        if (MatchFrom(p + 1, name, k, last_dot)) return true;
      }
      return false;
    }
    case Token::DosQm:
      if (n == name.size() || name[n] == u'.') return MatchFrom(p + 1, name, n, last_dot);
      return MatchFrom(p + 1, name, n + 1, last_dot);
    case Token::DosDot:
      if (n == name.size()) return MatchFrom(p + 1, name, n, last_dot);
      return name[n] == u'.' && MatchFrom(p + 1, name, n + 1, last_dot);
    case Token::Literal:
      return n < name.size() && name[n] == pc.folded && MatchFrom(p + 1, name, n + 1, last_dot);
  }
  return false;
}

}  // namespace detail

using detail::HasRefusedCharacter;
using detail::Located;
using detail::ParsedPath;

SearchHandle WindowsModel::FindFirst(const std::string& pattern, FindEntry* entry) {
  if (const auto fault = impl_->Enter(Op::FindFirst, [&] { return impl_->AimsOf({pattern}); })) {
    return impl_->Fail(*fault, kNoSearch);
  }
  if (!ToUtf16(pattern)) return impl_->Fail(win::kErrorNoUnicodeTranslation, kNoSearch);
  const std::size_t limit = detail::IsExtended(pattern) ? detail::kMaxLongPath : detail::kMaxPath;
  if (detail::Units(pattern).size() > limit) {
    return impl_->Fail(win::kErrorFilenameExcedRange, kNoSearch);
  }
  ParsedPath parsed;
  if (const DWord error = impl_->Parse(pattern, &parsed)) return impl_->Fail(error, kNoSearch);
  // Nothing after the last separator (a drive root, or "folder\") names nothing to find.
  if (parsed.parts.empty() || parsed.trailing_separator) {
    return impl_->Fail(win::kErrorFileNotFound, kNoSearch);
  }
  Impl::Search search;
  search.pattern = parsed.Aim();
  const std::string mask = parsed.parts.back();
  parsed.parts.pop_back();
  search.folder = parsed.Aim();
  for (const std::string& part : parsed.parts) {
    if (HasRefusedCharacter(part, false)) return impl_->Fail(win::kErrorInvalidName, kNoSearch);
  }
  if (HasRefusedCharacter(mask, true)) return impl_->Fail(win::kErrorInvalidName, kNoSearch);

  // The folder searched: missing (or below a file) gives 3, a file in its place
  // 267; a share that cannot be reached its network error.
  Located folder;
  if (const DWord error = impl_->Walk(std::move(parsed), &folder)) {
    return impl_->Fail(error, kNoSearch);
  }
  if (folder.node == nullptr) return impl_->Fail(win::kErrorPathNotFound, kNoSearch);
  if (!folder.node->folder) return impl_->Fail(win::kErrorDirectory, kNoSearch);

  if (!detail::HasWildcard(mask)) {
    if (const detail::FileNode* found = folder.node->Found(mask)) {
      search.entries.push_back(detail::EntryOf(*found));
    }
  } else {
    const detail::Pattern compiled(mask);
    // A share's root is a folder of its server's: it lists its "." and "..".
    if (!folder.IsRoot() || !folder.path.share.empty()) {
      for (const char* dots : {".", ".."}) {
        if (compiled.Matches(dots))
          search.entries.push_back({dots, folder.node->attributes, true, {}});
      }
    }
    for (const auto& [key, child] : folder.node->children) {
      if (compiled.Matches(child->name)) {
        search.entries.push_back(detail::EntryOf(*child));
      }
    }
  }
  if (search.entries.empty()) return impl_->Fail(win::kErrorFileNotFound, kNoSearch);
  if (entry != nullptr) *entry = search.entries.front();
  const SearchHandle handle = impl_->NewHandle();
  impl_->searches[handle] = std::move(search);
  return handle;
}

bool WindowsModel::FindNext(SearchHandle search, FindEntry* entry) {
  const auto it = impl_->searches.find(search);
  // A step is aimed at by its search's pattern, or by the path of the entry
  // it would give ("." and ".." have none).
  const auto aims = [&] {
    detail::Aims aims;
    if (it == impl_->searches.end()) return aims;
    const Impl::Search& open = it->second;
    aims.push_back(open.pattern);
    if (open.next < open.entries.size()) {
      const std::string& name = open.entries[open.next].name;
      if (name != "." && name != "..") {
        aims.push_back(open.folder);
        aims.back().push_back(name);
      }
    }
    return aims;
  };
  if (const auto fault = impl_->Enter(Op::FindNext, aims)) return impl_->Fail(*fault, false);
  if (it == impl_->searches.end()) return impl_->Fail(win::kErrorInvalidHandle, false);
  Impl::Search& open = it->second;
  if (open.next >= open.entries.size()) return impl_->Fail(win::kErrorNoMoreFiles, false);
  if (entry != nullptr) *entry = open.entries[open.next];
  ++open.next;
  return true;
}

bool WindowsModel::FindEnd(SearchHandle search) {
  const auto it = impl_->searches.find(search);
  const auto aims = [&] {
    return it == impl_->searches.end() ? detail::Aims{} : detail::Aims{it->second.pattern};
  };
  if (const auto fault = impl_->Enter(Op::FindEnd, aims)) return impl_->Fail(*fault, false);
  if (it == impl_->searches.end()) return impl_->Fail(win::kErrorInvalidHandle, false);
  impl_->searches.erase(it);
  return true;
}

}  // namespace pinwell::model
