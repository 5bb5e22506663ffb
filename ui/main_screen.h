// The main screen: six slots onto the due list, scrolling, the slot menu.
#pragma once

#include <string>

#include "ui/main_screen_state.h"

namespace mb {

struct ScreenContext;

// What the main screen works on: the screens' context, its window onto the
// due list, and the saying of the day (centred, or empty).
struct MainScreen {
    ScreenContext& ctx;
    MainScreenState& state;
    const std::string& saying_line;
};

void draw_main_screen(MainScreen& screen);
void scroll_down(MainScreen& screen);
void scroll_up(MainScreen& screen);
// letter 'A' to 'F'
void slot_menu(MainScreen& screen, char letter);
void edit_shown_text(ScreenContext& ctx, int position, int slot);
// P: the shown messages printed, the key letters starred meanwhile (the
// caller redraws).
void print_main_screen(MainScreen& screen);

}  // namespace mb
