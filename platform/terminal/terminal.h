// The real terminal: ncursesw output of the 80 x 25 buffer and PC key events
// decoded from terminal input.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace mb {

std::unique_ptr<Terminal> make_terminal();

}  // namespace mb
