// Placeholder: the main screen's fields come with their own change.
#include "ui/main_screen.h"

#include "core/app.h"
#include "screen/screen.h"

namespace mb {

void draw_main_screen(App& app) { show_screen_image(app, 1); }
void scroll_down(App& app) { draw_main_screen(app); }
void scroll_up(App& app) { draw_main_screen(app); }
void slot_menu(App& app, char) { app.clear_key(); }
void edit_shown_text(App&, int, int) {}

}  // namespace mb
