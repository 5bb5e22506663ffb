// Placeholder: the calendar browser replaces this file.
#include "ui/edit_screen.h"

namespace mb {

void edit_screen(App&) {}
void redraw_month(EditScreen&) {}
void select_marked_day(EditScreen&) {}
void show_current_message(EditScreen&) {}
void previous_month(EditScreen&) {}
void next_month(EditScreen&) {}
void rebuild_month_flags(EditScreen&) {}
void refresh_month_flags(EditScreen&) {}
void highlight_command(EditScreen&, int) {}
void draw_grid(EditScreen&) {}
void set_displayed_month(EditScreen&) {}
void draw_marked_day(EditScreen&, std::uint8_t) {}
std::string month_heading_of(int, int) { return {}; }
int days_in_month_of(int, int) { return 31; }
long reminder_count(const MessageRecord&) { return 0; }
std::string kind_name(std::uint8_t) { return {}; }

}  // namespace mb
