#include <string>

#include "FileRules.h"
#include "StartupRun.h"

namespace pinwell {
namespace {

// A resolved full path in its "\\?\" form; any other path as it is, since
// that form would take its "." or doubled separators literally.
std::string LongForm(const std::string& path) {
  return IsResolvedPath(path) ? ExtendedPath(path) : path;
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
