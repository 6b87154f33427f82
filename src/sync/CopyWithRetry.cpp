#include "CopyWithRetry.h"

#include <string>

#include "FileRules.h"

namespace pinwell {
namespace {

// A full path in its "\\?\" form when it is a resolved folder and one name:
// the name is then worked on as itself, one ending in "." or " " included,
// which the plain form would trim into another. Any other path as it is,
// since that form would take its "." or doubled separators literally.
std::string LongForm(const std::string& path) {
  const auto cut = path.find_last_of('\\');
  if (cut == std::string::npos || path.rfind("\\\\?\\", 0) == 0) return path;
  std::string folder = path.substr(0, cut);
  if (!folder.empty() && folder.back() == ':') folder += '\\';
  const std::string name = path.substr(cut + 1);
  const bool one_name =
      !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
  return one_name && IsResolvedPath(folder) ? ExtendedPath(path) : path;
}

}  // namespace

bool CopyWithRetry(Platform& platform, View& view, const std::string& source,
                   const std::string& destination) {
  const std::string from = LongForm(source);
  const std::string to = LongForm(destination);
  if (platform.CopyOver(from, to, false)) return true;
  // A read-only, hidden or system destination refuses to be replaced; clear
  // its marks and try once more.
  platform.SetAttributes(to, 0);
  if (platform.CopyOver(from, to, false)) return true;
  const DWord error = platform.LastError();
  view.AppendLog("Problem while copying " + source + " to " + destination +
                 " Error: " + std::to_string(error));
  return false;
}

}  // namespace pinwell
