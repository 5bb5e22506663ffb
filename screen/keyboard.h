// Reading keys: the terminal shows the screen whenever MBELL waits for one.
#pragma once

#include "platform/keys.h"

namespace mb {

struct Display;

// Waits for and removes the next key; shows nothing and moves nothing.
KeyEvent read_key(Display& display);
// Whether a key is waiting, leaving it there.
bool key_waiting(Display& display);

}  // namespace mb
