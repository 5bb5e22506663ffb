// The main screen: six slots onto the due list, scrolling, the slot menu.
#pragma once

namespace mb {

struct App;

void draw_main_screen(App& app);
void scroll_down(App& app);
void scroll_up(App& app);
// letter 'A' to 'F'
void slot_menu(App& app, char letter);
void edit_shown_text(App& app, int position, int slot);
// P: the shown messages printed, the key letters starred meanwhile (the
// caller redraws).
void print_main_screen(App& app);

}  // namespace mb
