// The main of a helper program (platform/helper_program.h), which mbell-ical
// and mbell-notify share: the call read, mbell's arguments parsed again by
// the same option table, and the helper's action run on them, its run-time
// error shown and returned as mbell does.
#pragma once

#include <string>

#include "cli/options.h"

namespace mb {

// What a helper does with mbell's options and the install directory mbell
// resolved; returns the exit code.
using HelperAction = int (*)(const MbellOptions& options, const std::string& data_directory);

// `not_called_line` (a whole line, its newline included) goes to standard
// error, with exit code 2, when the program was not run by mbell.
int run_helper_main(int argc, const char* const* argv, const char* not_called_line, HelperAction action);

}  // namespace mb
