// A test's body run with the right to read an installation but not to
// write it.
#pragma once

#include <functional>

#include "support/harness.h"

namespace mb::test {

// As an unprivileged user when the tests run as root (who may write
// anything), from a child process; else with the files made read-only.
// Returns the low byte of what `body` returns.
int as_reader(const Installation& inst, const std::function<int()>& body);

}  // namespace mb::test
