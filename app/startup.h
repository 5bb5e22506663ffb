// MBELL's entry and outermost control: start-up, the main key loop and
// shut-down.
#pragma once

#include "platform/platform.h"

namespace mb {

struct App;

// Runs MBELL on the given platform in the current directory; returns the
// exit code (0, or a run-time error's code, its line written).
int run_mbell(const Platform& platform);

// The steps of a run, for callers that need the App afterwards (tests).
int run_mbell(App& app);

}  // namespace mb
