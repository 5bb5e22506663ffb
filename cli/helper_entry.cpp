/*
 * Runs a helper's action once the call has been read and its arguments parsed; a failure of either
 * returns 2 before the action starts.
 */
#include "cli/helper_entry.h"

#include <iostream>
#include <optional>

#include "base/runtime_error.h"
#include "platform/helper_program.h"

namespace mb {

int run_helper_main(int argc, const char* const* argv, const char* not_called_line, HelperAction action) {
    const std::optional<HelperCall> call = read_helper_call(argc, argv);
    if (!call) {
        std::cerr << not_called_line;
        return 2;
    }
    // mbell parsed these arguments already; a bad one never gets here.
    const ParsedOptions parsed = parse_mbell_options(call->args);
    if (!parsed.error.empty()) {
        std::cerr << "mbell: " << parsed.error << "\n" << mbell_usage();
        return 2;
    }
    try {
        return action(parsed.options, call->data_directory);
    } catch (const RuntimeError& e) {
        // RuntimeError alone becomes a line and an exit code here; another exception type would
        // pass on to the caller.
        std::cerr << e.line() << '\n';
        return e.code();
    }
}

}  // namespace mb
