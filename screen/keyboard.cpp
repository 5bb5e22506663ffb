/*
 * Hands the display's screen buffer to its terminal to read or test for keys.
 */
#include "screen/keyboard.h"

#include "screen/display.h"

namespace mb {

KeyEvent read_key(Display& display) { return display.terminal().read_key(display.screen); }

bool key_waiting(Display& display) { return display.terminal().key_waiting(display.screen); }

}  // namespace mb
