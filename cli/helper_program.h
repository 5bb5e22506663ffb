// Helper programs: the abilities that need a heavy library (the desktop
// notifications' libnotify) live in programs of their own that mbell execs,
// so that mbell itself, its screens and its agenda never load that library.
// A helper lies beside the running mbell (its folder read through
// /proc/self/exe), or in MB_HELPER_DIR where a packaged build names one.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace mb {

// The full name of helper `name`; empty when the running program's own
// folder cannot be read.
std::string helper_path(const std::string& name);

// Runs helper `name` in place of this process with `args` (after its
// name) and the same environment; `out` and `err` are flushed first. Returns
// only when it cannot: the line is written on `err` and the exit code is 1.
int exec_helper(const std::string& name, const std::vector<std::string>& args, std::ostream& out,
                std::ostream& err);

}  // namespace mb
