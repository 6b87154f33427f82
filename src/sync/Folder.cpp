#include "Folder.h"

#include "FileRules.h"
#include "Unicode.h"

namespace pinwell {

bool ResolveFolder(Platform& platform, const std::string& formed, Folder* folder, DWord* error) {
  folder->formed = formed;
  if (!ResolveFullPath(platform, formed, &folder->full, error)) return false;
  folder->path = ExtendedPath(folder->full);
  // A form that no call takes names no folder to work on.
  if (ToUtf16(folder->path).value_or(std::u16string()).size() > win::kMaxPathUnits) {
    *error = win::kErrorFilenameExcedRange;
    return false;
  }
  return true;
}

MoveEnd MoveClearingMarks(Platform& platform, const std::string& from, const std::string& to,
                          DWord* error) {
  platform.SetAttributes(from, 0);
  const bool moved = platform.MoveEntry(from, to);
  *error = moved ? 0 : platform.LastError();
  const bool source_left = Stands(platform, from);
  const bool source_gone = !source_left && IsGone(platform.LastError());
  if (moved) return source_left ? MoveEnd::kDoneSourceLeft : MoveEnd::kDone;
  if (IsGone(*error) && !source_left) return MoveEnd::kGone;
  if (source_gone && Stands(platform, to)) return MoveEnd::kDone;
  return MoveEnd::kRefused;
}

std::string UnconvertibleName(const std::string& shown_path, const char* outcome) {
  return "Problem while reading the name of " + shown_path + ", " + outcome +
         ". Error: " + std::to_string(win::kErrorNoUnicodeTranslation);
}

}  // namespace pinwell
