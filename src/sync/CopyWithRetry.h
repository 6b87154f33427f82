// The copy of one reference entry over the user's.
#pragma once

#include <string>

#include "Platform.h"
#include "View.h"

namespace pinwell {

// Copies source over destination; when the first attempt fails, clears the
// destination's attributes and tries once more. A second failure appends one
// line with the system's error code to the view's run log, the paths as
// given. Full paths reach the platform in their "\\?\" form, so that their
// length is no limit. Never throws.
bool CopyWithRetry(Platform& platform, View& view, const std::string& source,
                   const std::string& destination);

}  // namespace pinwell
