// The file-system rules the run builds on the platform's calls.
#pragma once

#include <string>

#include "Platform.h"

namespace pinwell {

// What a look-up of one exact path found.
enum class EntryKind { kFile, kFolder, kMissing, kUnreadable };

// Looks path up with one search, closed at once. kMissing only when the
// platform says the entry does not exist (2); any other failure is
// kUnreadable, with the code in *error when given.
EntryKind LookUpEntry(Platform& platform, const std::string& path, DWord* error = nullptr);

// True only when a search finds path and it is not a folder.
bool IsRegularFile(Platform& platform, const std::string& path);

// True only when the attributes of path can be read and carry the folder bit.
bool IsFolder(Platform& platform, const std::string& path);

// Creates path and every missing parent. Throws RunError with the platform's
// "Impossible de créer le répertoire" for an empty path and for a relative one
// whose first part is missing. A refused creation gives false, nothing else.
bool ForceDirectories(Platform& platform, const std::string& path);

// The text up to and including the last "\" or ":" of path ("" when none).
std::string ExtractFilePath(const std::string& path);

}  // namespace pinwell
