// Field input: a short value typed into a fixed-width field at the cursor.
#pragma once

#include <string>

#include "platform/keys.h"

namespace mb {

struct Display;

// On return `key` holds the key that ended the field (13 Enter, 27 Esc,
// Up or Down); `text` the new value after Enter, else the
// old one, in both cases without trailing blanks.
void read_field(Display& display, int width, KeyEvent& key, std::string& text);

}  // namespace mb
