// The edit screen's key loop: the arrows and Page keys move the marker
// through the month and the year, Home and End step through the marked
// day's messages, and the command letters run the commands of
// ui/edit_move_copy and ui/edit_search_delete on the month of ui/edit_month.
#include "ui/edit_screen.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "output/help.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "ui/edit_move_copy.h"
#include "ui/edit_search_delete.h"
#include "ui/screen_context.h"

namespace mb {
namespace {

constexpr int kHelpPage = 18;
constexpr std::uint8_t kArrow = 16;

// Key letters starred while a command runs: column 36 of the command rows,
// and the H of the help box.
constexpr std::array<int, 6> kCommandRows = {5, 7, 9, 11, 13, 16};
constexpr int kLetterCol = 36;
constexpr int kHelpLetterRow = 15;
constexpr int kHelpLetterCol = 66;

// ---- Navigation -------------------------------------------------------------

// Left, Right, Up, Down: across a month's end the marker lands on the first
// or last day of the next month, however far the step. Out of the first or
// last month a date can be in, the marker stays where it is.
void step_days(EditScreen& e, int delta) {
    const int day = e.marked_day + delta;
    if ((day < 1 && !can_step_back(e)) || (day > e.days_in_month && !can_step_forward(e))) return;
    unmark_day(e);
    e.marked_day = day;
    if (e.marked_day < 1) {
        previous_month(e);
        refresh_month_flags(e);
        redraw_month(e);
        e.marked_day = e.days_in_month;
    } else if (e.marked_day > e.days_in_month) {
        next_month(e);
        refresh_month_flags(e);
        redraw_month(e);
        e.marked_day = 1;
    }
    refresh_month_flags(e);
    select_marked_day(e);
}

void step_month(EditScreen& e, bool forward) {
    if (forward ? !can_step_forward(e) : !can_step_back(e)) return;
    if (forward)
        next_month(e);
    else
        previous_month(e);
    refresh_month_flags(e);
    redraw_month(e);
    select_marked_day(e);
}

void previous_message(EditScreen& e) {
    e.current_index = std::max(1, e.current_index - 1);
    show_current_message(e);
}

void next_message(EditScreen& e) {
    ++e.current_index;
    if (e.current_index > e.day_count) e.current_index = e.day_count > 0 ? e.day_count : 1;
    show_current_message(e);
}

struct NavigationKey {
    std::uint8_t scan;
    void (*action)(EditScreen&);
};
constexpr std::array<NavigationKey, 12> kNavigation = {{
    {scan::kUp, [](EditScreen& e) { step_days(e, -7); }},
    {scan::kDown, [](EditScreen& e) { step_days(e, 7); }},
    {scan::kLeft, [](EditScreen& e) { step_days(e, -1); }},
    {scan::kRight, [](EditScreen& e) { step_days(e, 1); }},
    {scan::kPgUp, [](EditScreen& e) { step_month(e, false); }},
    {scan::kCtrlPgUp, [](EditScreen& e) { step_month(e, false); }},
    {scan::kPgDn, [](EditScreen& e) { step_month(e, true); }},
    {scan::kCtrlPgDn, [](EditScreen& e) { step_month(e, true); }},
    {scan::kHome, previous_message},
    {scan::kCtrlHome, previous_message},
    {scan::kEnd, next_message},
    {scan::kCtrlEnd, next_message},
}};

// ---- Commands ---------------------------------------------------------------

// What follows a command, besides the redraw and the marker that end each.
enum class Flags { keep, refresh };

struct CommandKey {
    char key;
    int row;  // its highlight row; 0: no highlight
    Flags flags;
    void (*action)(EditScreen&);
};

void move_action(EditScreen& e) {
    if (e.day_count <= 0) return;
    move_or_copy(e, MoveMode::move);
    rebuild_month_flags(e);
}
void copy_action(EditScreen& e) {
    if (e.day_count <= 0) return;
    move_or_copy(e, MoveMode::copy);
    rebuild_month_flags(e);
}
void edit_action(EditScreen& e) {
    if (e.day_count > 0) edit_message(e);
}

constexpr std::array<CommandKey, 7> kCommands = {{
    {'S', 5, Flags::refresh, search_messages},
    {'E', 7, Flags::keep, edit_action},
    {'D', 9, Flags::refresh, delete_message},  // itself does nothing without a message
    {'M', 11, Flags::keep, move_action},
    {'C', 13, Flags::keep, copy_action},
    {'K', 16, Flags::keep, erase_all_messages},
    {'H', 0, Flags::keep, [](EditScreen& e) { show_help(e.ctx.display, kHelpPage); }},
}};

// True when the key was a command; it is then consumed.
bool run_command(EditScreen& e, char c) {
    for (const CommandKey& cmd : kCommands) {
        if (cmd.key != c) continue;
        if (cmd.row != 0) {
            highlight_command(e, cmd.row);
            // Shown now: kill all's warning sound waits without a key read
            // that would show it.
            e.ctx.display.terminal().present(e.ctx.display.screen);
        }
        cmd.action(e);
        if (cmd.flags == Flags::refresh) refresh_month_flags(e);
        redraw_month(e);
        select_marked_day(e);
        return true;
    }
    return false;
}

void navigate(EditScreen& e, std::uint8_t scan_code) {
    for (const NavigationKey& n : kNavigation) {
        if (n.scan == scan_code) {
            n.action(e);
            return;
        }
    }
}

}  // namespace

void highlight_command(EditScreen& e, int row) {
    ScreenBuffer& s = e.ctx.display.screen;
    write_at(s, std::string(1, static_cast<char>(kArrow)), row, 40, attr::kText);
    for (int r : kCommandRows) star_key(s, r, kLetterCol);
    star_key(s, kHelpLetterRow, kHelpLetterCol);
    write_at(s, " * ", row, 35, attr::kMark);
}

void edit_screen(ScreenContext& ctx) {
    EditScreen e(ctx);
    e.search.reset();
    e.displayed_month = ctx.today.month;
    e.displayed_year = ctx.today.year;
    e.marked_day = ctx.today.day;
    e.current_index = 1;
    rebuild_month_flags(e);
    redraw_month(e);
    select_marked_day(e);

    for (;;) {
        show_counts(e);
        const KeyEvent key = read_key(ctx.display);
        if (run_command(e, key.upper())) continue;
        navigate(e, key.scan);
        if (key.ends_loop()) break;
    }
    e.search.reset();
}

}  // namespace mb
