// Placeholder: the add screen comes with its own change.
#include "ui/add_screen.h"

#include "core/app.h"
#include "screen/screen.h"

namespace mb {

void run_add_screen(App& app) { app.clear_key(); }
void draw_add_screen(App& app) { show_screen_image(app, 2); }
void show_wrong_format_box(App&) {}

}  // namespace mb
