// The two-row message text editor and the one-row scrolling line editor.
#pragma once

#include <string>

#include "platform/keys.h"

namespace mb {

struct Display;

// Edits in place from the cursor; text becomes the 119-character working
// text. Returns the key that ended it: Enter or Esc.
KeyEvent edit_message_text(Display& display, std::string& text);
// Edits text in a window of `width` cells at (row, column); text comes back
// trimmed. Returns the key that ended it: Enter, Esc, Tab, Up or Down.
KeyEvent edit_line(Display& display, int column, int row, int width, std::string& text);

}  // namespace mb
