// The add screen: adding the six kinds, the sayings switch, the change of date.
#pragma once

namespace mb {

struct App;

void run_add_screen(App& app);
void draw_add_screen(App& app);
void show_wrong_format_box(App& app);

}  // namespace mb
