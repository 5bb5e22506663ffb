// Helper programs: the options that need a heavy library (libical for the
// iCalendar export, import and sync; libnotify for notices) are carried out
// by a program of their own installed beside mbell, which mbell execs. So
// the screens and the agenda never map those libraries, and a helper's
// crash or leak ends with its one run.
//
// mbell runs a helper as
//   NAME --data-directory DIR ARG...
// with its own environment and open files, DIR the install directory mbell
// resolved (a helper has no install slot of its own) and ARG... mbell's
// arguments as given.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace mb {

// Where helper NAME lives: in the helper directory the build names
// (MB_HELPER_DIR, for a package that keeps them out of the PATH), else in
// the folder of the running program. Empty when neither can be found.
std::string helper_program_path(std::string_view name);

// Replaces this process by helper NAME, `out` and `err` flushed first.
// Returns only when it cannot: 1, after one line on `err`.
int exec_helper_program(std::string_view name, const std::string& data_directory,
                        const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// What a helper was given by exec_helper_program.
struct HelperCall {
    std::string data_directory;
    std::vector<std::string> args;
};

// The helper's side: its call, or none when it was not run as above.
std::optional<HelperCall> read_helper_call(int argc, const char* const* argv);

}  // namespace mb
