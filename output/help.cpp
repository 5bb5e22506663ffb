// Placeholder: the help viewer comes with its own change.
#include "output/help.h"

#include "core/app.h"

namespace mb {

void show_help(App& app, int) { app.clear_key(); }
void main_screen_help(App& app) { show_help(app, 1); }
void slot_menu_help(App& app) { show_help(app, 5); }

}  // namespace mb
