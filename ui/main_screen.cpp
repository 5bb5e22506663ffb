// The main screen: six slots A to F onto the due list, the window's
// counters, scrolling, and the slot menu with its actions on one message.
#include "ui/main_screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/day_number.h"
#include "calendar/due_list.h"
#include "calendar/today.h"
#include "screen/display.h"
#include "store/message_store.h"
#include "ui/screen_context.h"
#include "base/text.h"
#include "base/version.h"
#include "output/help.h"
#include "output/printing.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/text_editor.h"
#include "ui/date_column.h"
#include "ui/dismiss.h"

namespace mb {
namespace {

constexpr int kSlots = 6;
constexpr int kTextCol = 19;
constexpr int kDateCol = 13;
constexpr int kLetterCol = 2;
// The M of the legend "EscMPH".
constexpr int kLegendMRow = 2;
constexpr int kLegendMCol = 5;
constexpr int kLineLength = 59;
constexpr char kArrowDown = 25;
constexpr char kArrowUp = 24;

// Slot s (1 to 6) shows its message on rows 3s + 3 and 3s + 4.
int first_row(int slot) { return 3 * slot + 3; }

std::string banner() { return centre_text(std::string("        Mindbell ") + kVersion); }

void write_text_rows(ScreenBuffer& s, const std::string& text, int row) {
    write_at(s, text.substr(0, std::min<std::size_t>(text.size(), kLineLength)), row, kTextCol, attr::kKey);
    if (text.size() > kLineLength) write_at(s, text.substr(kLineLength, kLineLength), row + 1, kTextCol, attr::kKey);
}


void write_counters(MainScreen& screen) {
    MainScreenState& m = screen.state;
    Display& display = screen.ctx.display;
    ScreenBuffer& s = display.screen;
    m.down_count = static_cast<std::int16_t>(std::max(0, screen.ctx.due.due_count - 5 - m.first_shown));
    move_cursor(s, 20, 24);
    write_at_cursor(display, decimal(m.down_count));
    if (m.down_count > 0) write_at(s, std::string(1, kArrowDown), 24, 14, attr::kArrowMore);

    m.up_count = static_cast<std::int16_t>(m.first_shown - 1);
    move_cursor(s, 70, 24);
    write_at_cursor(display, decimal_right(m.up_count, 3));
    if (m.up_count > 0) write_at(s, std::string(1, kArrowUp), 24, 76, attr::kArrowMore);
}

// M and every slot letter starred: the keys taken while a menu is open or
// a print runs.
void star_keys(ScreenBuffer& s) {
    star_key(s, kLegendMRow, kLegendMCol);
    for (int k = 1; k <= kSlots; ++k) star_key(s, first_row(k), kLetterCol);
}

// The keys of the open menu starred, "E D" beside the chosen slot.
void mark_menu(Display& display, int slot) {
    star_keys(display.screen);
    write_at(display.screen, "E D", first_row(slot), 5, attr::kKey);
}

}  // namespace

void draw_main_screen(MainScreen& screen) {
    ScreenContext& ctx = screen.ctx;
    ScreenBuffer& s = ctx.display.screen;
    MainScreenState& m = screen.state;
    show_screen_image(ctx.display, 1);
    write_at(s, ctx.today.date_text, 24, 36, attr::kDate);
    if (m.banner_pending) {
        write_at(s, banner(), 4, 1, attr::kText);
        m.banner_pending = false;
    } else {
        write_at(s, screen.saying_line, 4, 1, attr::kText);
    }

    m.slot_map.fill(0);
    // The shown messages in one read of the file.
    std::vector<int> positions;
    std::vector<long> records;
    for (int i = m.first_shown; i <= m.first_shown + 5; ++i) {
        const DueEntry e = ctx.due.entry(i);
        if (e.kind < kind::kNonDated || e.kind > kind::kPeriod) continue;
        positions.push_back(i);
        records.push_back(e.record);
    }
    const std::vector<MessageRecord> shown = ctx.store.read_many(records);
    for (std::size_t n = 0; n < shown.size(); ++n) {
        const MessageRecord& r = shown[n];
        const int i = positions[n];
        const int slot = static_cast<int>(n) + 1;
        const int row = first_row(slot);
        write_text_rows(s, r.text(), row);
        if (ctx.due.entry(i).kind == kind::kNonDated)
            write_at(s, "N/A", row, kDateCol, attr::kDate);
        else
            write_date_column(s, date_of(r.target), row, kDateCol, attr::kDate, attr::kDate);
        m.slot_map[static_cast<std::size_t>(slot - 1)] = static_cast<std::int16_t>(i);
        write_at(s, std::string(1, static_cast<char>('A' + slot - 1)), row, kLetterCol, attr::kKey);
    }

    write_counters(screen);
}

void scroll_down(MainScreen& screen) {
    if (screen.ctx.due.due_count - 5 > screen.state.first_shown) ++screen.state.first_shown;
    draw_main_screen(screen);
}

void scroll_up(MainScreen& screen) {
    if (screen.state.first_shown > 1) --screen.state.first_shown;
    draw_main_screen(screen);
}

void slot_menu(MainScreen& screen, char letter) {
    ScreenContext& ctx = screen.ctx;
    const int slot = letter - 'A' + 1;
    if (slot < 1 || slot > kSlots) return;
    const int position = screen.state.slot_map[static_cast<std::size_t>(slot - 1)];
    if (position < 1) return;  // an empty slot: nothing at all happens

    mark_menu(ctx.display, slot);
    for (;;) {
        const KeyEvent pressed = read_key(ctx.display);
        const char c = pressed.upper();
        if (c == 'D') {
            dismiss_message(ctx, position);
            break;
        }
        if (c == 'E') {
            edit_shown_text(ctx, position, slot);
            break;
        }
        if (c == 'P') {
            print_one_message(ctx.printer, ctx.store, ctx.due, position);
            break;
        }
        if (c == 'H') {
            slot_menu_help(ctx.display);
            draw_main_screen(screen);
            mark_menu(ctx.display, slot);
            continue;
        }
        if (pressed.ends_loop()) break;
    }
    draw_main_screen(screen);
}

void print_main_screen(MainScreen& screen) {
    ScreenContext& ctx = screen.ctx;
    // Shown while the print runs, until the main loop redraws the screen.
    star_keys(ctx.display.screen);
    ctx.display.terminal().present(ctx.display.screen);
    print_shown_messages(ctx.printer, ctx.store, ctx.due, screen.state.first_shown, screen.saying_line);
}

void edit_shown_text(ScreenContext& ctx, int position, int slot) {
    const long record = ctx.due.entry(position).record;
    // The record is read and the file closed before the editor waits for
    // keys; it is opened again only to store an accepted text.
    MessageRecord r = ctx.store.read(record);
    std::string text = r.text();
    move_cursor(ctx.display.screen, kTextCol, first_row(slot));
    if (edit_message_text(ctx.display, text).ch != 13) return;
    r.set_text(text);
    ctx.store.replace(record, r);
}

}  // namespace mb
