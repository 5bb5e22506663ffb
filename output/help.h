// The help viewer: pages of help.dat in a frame, PgUp/PgDn within the range
// the pages set, digit jumps, X or Esc back to the caller.
#pragma once

namespace mb {

struct App;

void show_help(App& app, int page);
void main_screen_help(App& app);  // page 1
void slot_menu_help(App& app);    // page 5

}  // namespace mb
