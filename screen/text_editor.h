// The two-row message text editor and the one-row scrolling line editor.
#pragma once

#include <string>

#include "platform/keys.h"

namespace mb {

struct Display;

// Edits in place from the cursor; text becomes the 119-character working
// text; result 13 (Enter) or 27 (Esc).
void edit_message_text(Display& display, std::string& text, int& result);
// Edits text in a window of `width` cells at (row, column); key is the whole
// key that ended it (Enter, Esc, Tab, Up, Down); text comes back trimmed.
void edit_line(Display& display, int column, int row, int width, KeyEvent& key, std::string& text);

}  // namespace mb
