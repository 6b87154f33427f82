// What the command line asks for: a run (the program's whole job), its plan
// alone (/plan), or a restore of pruned entries (/restore, /restore:NAME).
#pragma once

#include <string>
#include <vector>

namespace pinwell {

// The number of arguments on a raw command line, the program's own path not
// counted.
int ArgumentCount(const std::string& command_line);

// The arguments of a raw command line, the program's own path left out, as
// the argument count cuts and counts them: quotes dropped, counting stopped at
// the first empty argument.
std::vector<std::string> CommandArguments(const std::string& command_line);

enum class RunKind {
  kRun,      // copy and prune, as at every logon
  kPlan,     // say what a run would do, and do nothing
  kRestore,  // put back what the prune moved into a quarantine folder
};

struct RunMode {
  RunKind kind = RunKind::kRun;
  // kRestore: the quarantine folder named by /restore:NAME, as given (any
  // text, checked by the restore); empty with named false for the newest.
  bool named = false;
  std::string folder;
};

// The mode that a first argument "/plan", "/restore" or "/restore:NAME" asks
// for, the switch in any case, whatever follows it: a NAME with spaces typed
// without quotes is taken whole (the arguments after the first, one space
// between them), and so are the words after "/restore" typed with a space
// for the colon. Any other command line is a run.
RunMode ReadRunMode(const std::string& command_line);

}  // namespace pinwell
