// Reading a value through a Win32 call that fills a caller's buffer, whatever
// the value's length.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform.h"

namespace pinwell {

// call(buffer, size) answers as GetEnvironmentVariableW and GetFullPathNameW
// do, counted in bytes of UTF-8: the value's length without the terminator
// when it fits, the size needed with the terminator when it does not, 0 for
// no value. The call is made again
// with the size asked for until the value fits (it may grow in between), so
// nothing is ever cut. nullopt when the call gives 0.
template <typename Call>
std::optional<std::string> ReadWholeValue(Call call) {
  std::vector<char> buffer(260, '\0');
  DWord length = call(buffer.data(), static_cast<DWord>(buffer.size()));
  while (length > buffer.size()) {
    buffer.assign(length, '\0');
    length = call(buffer.data(), static_cast<DWord>(buffer.size()));
  }
  if (length == 0 || length >= buffer.size()) return std::nullopt;
  return std::string(buffer.data(), length);
}

}  // namespace pinwell
