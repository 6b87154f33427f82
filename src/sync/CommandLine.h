// The program's command line as the run reads it.
#pragma once

#include <string>

namespace pinwell {

// The number of arguments on a raw command line, the program's own path not
// counted.
int ArgumentCount(const std::string& command_line);

}  // namespace pinwell
