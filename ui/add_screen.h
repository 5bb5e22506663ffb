// The add screen: adding the six kinds, the sayings switch, the change of date.
#pragma once

#include <cstdint>
#include <optional>

namespace mb {

struct Display;
struct ScreenContext;

// The add screen's key loop, for M on the main screen; ends on X or Esc,
// which the main screen's loop never sees.
void run_add_screen(ScreenContext& ctx);
// Lays the add screen down afresh: today, the counters, the sayings switch.
void draw_add_screen(ScreenContext& ctx);
// The error box for a wrongly typed date or answer; waits for one key,
// which it consumes.
void show_wrong_format_box(Display& display);

// D: sayings_on becomes 1 when it was 0, else 0.
void toggle_sayings(ScreenContext& ctx);
// C: asks for a new today and has the system set it; today follows.
void change_today(ScreenContext& ctx);
// N: a kind 1 message, or nothing when the editor is left without Enter.
void add_nondated_message(ScreenContext& ctx);
// O, Y, M, W, S: a message of kind 2 to 6, or nothing when a field or the
// editor is left without Enter. Both end with the add screen redrawn.
void add_dated_message(ScreenContext& ctx, std::uint8_t kind);

struct Reminders {
    std::uint8_t advance = 0;  // days in advance of the first reminder
    std::uint8_t step = 0;     // days between reminders
};
// `times` reminders within `days` days in advance. No reminders for times
// 0 or below (days not asked). nullopt when there are fewer days than
// reminders (or more days than a record holds): the answer is wrong.
std::optional<Reminders> reminders_for(int times, int days);

}  // namespace mb
