// The help viewer: pages of help.dat in a frame, PgUp/PgDn within the range
// the pages set, digit jumps, X or Esc back to the caller.
#pragma once

namespace mb {

struct Display;

void show_help(Display& display, int page);
void main_screen_help(Display& display);  // page 1
void slot_menu_help(Display& display);    // page 5

}  // namespace mb
