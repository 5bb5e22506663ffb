// Field input: a short value typed into a fixed-width field at the cursor.
#pragma once

#include <string>

#include "platform/keys.h"

namespace mb {

struct Display;

// Returns the key that ended the field (13 Enter, 27 Esc, Up or Down);
// `text` becomes the new value after Enter, else stays the old one, in both
// cases without trailing blanks.
KeyEvent read_field(Display& display, int width, std::string& text);

}  // namespace mb
