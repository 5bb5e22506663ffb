// MBINST, the installer: run in the install directory, it creates the data
// files of a new installation and writes that directory into the
// install-directory slot of the mbell program beside it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "store/directories.h"
#include "platform/platform.h"

namespace mb {

inline const std::string kMbellProgram = "mbell";

// One plain console line.
using LineWriter = std::function<void(const std::string&)>;

// Installs in the current directory, taking today from `clock` when the data
// files are new. A directory longer than the slot is recorded as "~/..."
// where it lies below `home` and that fits. Returns the exit code: 0 when installed and when mbell is
// not there (the lines say so); 1 when the slot cannot name this directory
// (a slot that named another one is then unset), or mbell has no slot, is
// a symbolic or hard link or is running; a run-time error's code after its
// line.
int run_mbinst(SystemClock& clock, const LineWriter& write_line,
               const std::optional<std::string>& home = home_directory());

}  // namespace mb
