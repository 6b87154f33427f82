#include <string>

#include "StartupRun.h"

namespace pinwell {

bool CopyWithRetry(Platform& platform, View& view, const std::string& source,
                   const std::string& destination) {
  if (platform.CopyOver(source, destination, false)) return true;
  // A read-only, hidden or system destination refuses to be replaced; clear
  // its marks and try once more.
  platform.SetAttributes(destination, 0);
  if (platform.CopyOver(source, destination, false)) return true;
  const DWord error = platform.LastError();
  view.AppendLog("Problem while copying " + source + " to " + destination +
                 " Error: " + std::to_string(error));
  return false;
}

}  // namespace pinwell
