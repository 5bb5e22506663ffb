// The add screen's key loop and drawing, the sayings switch and the change
// of today (C), and the adding of one message of each kind: its date, its
// reminders, its period and its text, stored in the first free record.
#include "ui/add_screen.h"

#include <array>
#include <cstdint>
#include <string>

#include "base/day_number.h"
#include "ui/screen_context.h"
#include "base/text.h"
#include "output/help.h"
#include "screen/field_input.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/text_editor.h"
#include "ui/date_column.h"
#include "ui/date_entry.h"
#include "ui/edit_screen.h"

namespace mb {
namespace {

constexpr int kInputRow = 21;  // prompts and fields
// The new message's text from (19, 23), its date column from (13, 23).
constexpr int kNewTextRow = 23;
constexpr int kNewTextCol = 19;
constexpr int kDateCol = 13;
constexpr int kHelpPage = 7;
constexpr std::uint8_t kArrow = 16;
constexpr std::uint8_t kAddingTitle = 13;  // light magenta over the screen's title

struct Position {
    int row;
    int col;
};

// The key letters of the menu: H, N, O, Y, M, W, S, E, D, C.
constexpr std::array<Position, 10> kMenuLetters = {{
    {11, 5}, {8, 25}, {10, 25}, {12, 25}, {14, 25}, {16, 25}, {18, 25}, {8, 64}, {13, 53}, {16, 53},
}};
constexpr Position kChangeDateLetter = {16, 53};

// One row per kind: where its letter is marked, and the title while adding.
struct KindRow {
    std::uint8_t kind;
    int row;
    const char* title;
};
constexpr std::array<KindRow, 6> kKinds = {{
    {kind::kNonDated, 8, "Adding non-dated message."},
    {kind::kOneTime, 10, "Adding one time message."},
    {kind::kYearly, 12, "Adding yearly message."},
    {kind::kMonthly, 14, "Adding monthly message."},
    {kind::kWeekly, 16, "Adding weekly message."},
    {kind::kPeriod, 18, "Adding some number message."},
}};

constexpr char kStorePrompt[] = "Enter message to be stored. Hit [Return] when finished.";
constexpr char kDateExample[] = "(Example: 12/15/87, W, +5, 3 Tu)";
constexpr int kDateExampleCol = 45;
constexpr int kDateFieldWidth = 20;
constexpr char kTimesPrompt[] = "How many times do you want to be reminded before target date?:";
constexpr char kAdvancePrompt[] = "How many days in advance do you want your first reminder?:";
constexpr char kPeriodPrompt[] = "What increment of days do you want?:";
// Each answer field begins right after its question, on row 21 from column 2.
static_assert(2 + sizeof(kTimesPrompt) - 1 == 64);
static_assert(2 + sizeof(kAdvancePrompt) - 1 == 60);
static_assert(2 + sizeof(kPeriodPrompt) - 1 == 38);

constexpr std::array<const char*, 3> kWrongFormatLines = {
    "Error. You have entered something in  ",
    "the wrong format. Please refer to your",
    "help menu. Hit any key to continue.   ",
};

std::string padded(std::string_view text, std::size_t width) {
    std::string s(text);
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

void mark_arrow(ScreenContext& ctx, Position at) {
    write_at(ctx.display.screen, std::string(1, static_cast<char>(kArrow)), at.row, at.col, attr::kText);
}

void star_letters(ScreenContext& ctx, bool with_change_date) {
    for (Position p : kMenuLetters) {
        if (!with_change_date && p.row == kChangeDateLetter.row && p.col == kChangeDateLetter.col) continue;
        star_key(ctx.display.screen, p.row, p.col);
    }
}

const KindRow& kind_row(std::uint8_t k) {
    for (const KindRow& r : kKinds)
        if (r.kind == k) return r;
    return kKinds[0];  // callers pass kinds 1 to 6
}

// Stars over the menu, the chosen kind marked, the title: the picture of
// every step of an adding.
void prepare_adding(ScreenContext& ctx, std::uint8_t k) {
    const KindRow& r = kind_row(k);
    star_letters(ctx, true);
    write_at(ctx.display.screen, " * ", r.row, 24, attr::kMark);
    write_at(ctx.display.screen, padded(r.title, 34), 2, 3, kAddingTitle);
}

// Reads a field of `width` at (col, row 21); true when it was ended by Enter.
bool read_field_at(ScreenContext& ctx, int col, int width, std::string& text) {
    move_cursor(ctx.display.screen, col, kInputRow);
    return read_field(ctx.display, width, text).ch == 13;
}

// Asks until the answer is a number, the field starting as `initial` each
// time; nullopt when the field is left without Enter.
std::optional<int> ask_number(ScreenContext& ctx, int col, int width, const std::string& initial) {
    for (;;) {
        std::string text = initial;
        if (!read_field_at(ctx, col, width, text)) return std::nullopt;
        if (std::optional<int> n = parse_number(text)) return n;
    }
}

// The message text, from an empty text; nullopt unless ended by Enter.
std::optional<std::string> edit_new_text(ScreenContext& ctx) {
    std::string text;
    move_cursor(ctx.display.screen, kNewTextCol, kNewTextRow);
    if (edit_message_text(ctx.display, text).ch != 13) return std::nullopt;
    return text;
}

// The date, asked until it is resolved; nullopt when the field is
// left without Enter.
std::optional<DateEntry> ask_date(ScreenContext& ctx, std::uint8_t k) {
    const char* label = k == kind::kPeriod ? "Enter starting date:" : "Enter date:";
    const int field_col = 2 + static_cast<int>(std::string_view(label).size());
    const std::string line = padded(label, kDateExampleCol - 2) + kDateExample;
    const Date today{ctx.today.month, ctx.today.day, ctx.today.year};
    for (;;) {
        prepare_adding(ctx, k);
        write_at(ctx.display.screen, line, kInputRow, 2, attr::kKey);
        std::string text;
        if (!read_field_at(ctx, field_col, kDateFieldWidth, text)) return std::nullopt;
        DateEntry e = resolve_date_entry(text, today);
        if (e.outcome == DateEntryOutcome::kDate) return e;
        if (e.outcome == DateEntryOutcome::kWrongFormat) {
            show_wrong_format_box(ctx.display);
            draw_add_screen(ctx);
        }
    }
}

// How many reminders, and from how many days before; nullopt when
// a field is left without Enter.
std::optional<Reminders> ask_reminders(ScreenContext& ctx, std::uint8_t k) {
    write_at(ctx.display.screen, padded(kTimesPrompt, 75), kInputRow, 2, attr::kKey);
    std::optional<int> times = ask_number(ctx, 64, 2, "0");
    if (!times) return std::nullopt;
    if (*times <= 0) return reminders_for(*times, 0);
    for (;;) {
        write_at(ctx.display.screen, padded(kAdvancePrompt, 72), kInputRow, 2, attr::kKey);
        std::optional<int> days = ask_number(ctx, 60, 2, decimal(*times));
        if (!days) return std::nullopt;
        if (std::optional<Reminders> r = reminders_for(*times, *days)) return r;
        show_wrong_format_box(ctx.display);
        draw_add_screen(ctx);
        prepare_adding(ctx, k);
    }
}

// Kind 6 only: the period in days, at least 1; nullopt when the field
// is left without Enter.
std::optional<int> ask_period(ScreenContext& ctx, std::uint8_t k) {
    for (;;) {
        write_at(ctx.display.screen, padded(kPeriodPrompt, 77), kInputRow, 2, attr::kKey);
        std::optional<int> days = ask_number(ctx, 38, 3, "1");
        if (!days) return std::nullopt;
        if (*days >= 1) return days;
        show_wrong_format_box(ctx.display);
        draw_add_screen(ctx);
        prepare_adding(ctx, k);
    }
}

void show_date_column(ScreenContext& ctx, const Date& d) {
    write_date_column(ctx.display.screen, d, kNewTextRow, kDateCol, attr::kKey, attr::kDate);
}

// A dated message: its date, reminders, period (kind 6) and text asked in
// turn, then stored; returns when stored or abandoned, before the redraw.
void add_dated(ScreenContext& ctx, std::uint8_t k) {
    // A database without room for another message is run-time error 101,
    // found before the user types a message that could not be stored.
    ctx.store.require_free_slot();
    std::optional<DateEntry> date = ask_date(ctx, k);
    if (!date) return;
    std::optional<Reminders> reminders = ask_reminders(ctx, k);
    if (!reminders) return;
    std::optional<int> period;
    if (k == kind::kPeriod) {
        period = ask_period(ctx, k);
        if (!period) return;
    }
    write_at(ctx.display.screen, padded(kStorePrompt, 75), kInputRow, 2, attr::kKey);
    show_date_column(ctx, date->date);
    std::optional<std::string> text = edit_new_text(ctx);
    if (!text) return;

    MessageRecord r;
    r.kind = k;
    r.target = date->day_number;
    r.advance = reminders->advance;
    r.step = reminders->step;
    r.first_advance = reminders->advance;
    r.set_text(*text);
    if (k == kind::kPeriod) {
        r.set_period(static_cast<std::uint16_t>(*period));
    } else if (k == kind::kOneTime) {
        r.ordinal = 0;
        r.weekday = 255;
    } else {
        r.ordinal = date->ordinal;
        r.weekday = date->weekday;
    }
    ctx.store.add(r);
}

void help_action(ScreenContext& ctx) {
    show_help(ctx.display, kHelpPage);
    draw_add_screen(ctx);
}
void change_date_action(ScreenContext& ctx) {
    change_today(ctx);
    draw_add_screen(ctx);
}
void sayings_action(ScreenContext& ctx) {
    toggle_sayings(ctx);
    draw_add_screen(ctx);
}
void one_time_action(ScreenContext& ctx) { add_dated_message(ctx, kind::kOneTime); }
void yearly_action(ScreenContext& ctx) { add_dated_message(ctx, kind::kYearly); }
void monthly_action(ScreenContext& ctx) { add_dated_message(ctx, kind::kMonthly); }
void weekly_action(ScreenContext& ctx) { add_dated_message(ctx, kind::kWeekly); }
void period_action(ScreenContext& ctx) { add_dated_message(ctx, kind::kPeriod); }
void edit_action(ScreenContext& ctx) {
    edit_screen(ctx);
    draw_add_screen(ctx);
}

struct MenuKey {
    char key;
    Position arrow;  // row 0: nothing marked
    void (*action)(ScreenContext&);
};
constexpr std::array<MenuKey, 10> kMenu = {{
    {'N', {8, 29}, add_nondated_message},
    {'O', {10, 29}, one_time_action},
    {'Y', {12, 29}, yearly_action},
    {'M', {14, 29}, monthly_action},
    {'W', {16, 29}, weekly_action},
    {'S', {18, 29}, period_action},
    {'E', {8, 68}, edit_action},
    {'C', {16, 57}, change_date_action},
    {'D', {13, 57}, sayings_action},
    {'H', {0, 0}, help_action},
}};

}  // namespace

std::optional<Reminders> reminders_for(int times, int days) {
    if (times <= 0) return Reminders{};
    if (days < times || days > 255) return std::nullopt;
    return Reminders{static_cast<std::uint8_t>(days), static_cast<std::uint8_t>(round_div(days, times))};
}

void draw_add_screen(ScreenContext& ctx) {
    show_screen_image(ctx.display, 2);
    write_at(ctx.display.screen, ctx.today.date_text, 2, 51, attr::kDate);
    const SettingsRecord s = ctx.store.settings();
    const long total = long{s.nondated_count} + s.onetime_count + s.recurring_count;
    const std::array<std::pair<int, long>, 4> counters = {{
        {2, total}, {23, s.nondated_count}, {39, s.onetime_count}, {56, s.recurring_count},
    }};
    for (const auto& [col, value] : counters) {
        move_cursor(ctx.display.screen, col, 4);
        write_at_cursor(ctx.display, decimal_right(value, 3));
    }
    write_at(ctx.display.screen, "D", 13, 53, attr::kKey);
    write_at(ctx.display.screen, s.sayings_on == 1 ? "Daily sayings are-ON " : "Daily sayings are-OFF", 13, 58, attr::kText);
}

void show_wrong_format_box(Display& display) {
    draw_frame(display.screen, 22, 10, 61, 14);
    for (std::size_t i = 0; i < kWrongFormatLines.size(); ++i)
        write_at(display.screen, kWrongFormatLines[i], 11 + static_cast<int>(i), 23, attr::kText);
    read_key(display);
}

void run_add_screen(ScreenContext& ctx) {
    draw_add_screen(ctx);
    for (;;) {
        const KeyEvent key = read_key(ctx.display);
        if (key.ends_loop()) break;
        const char c = key.upper();
        for (const MenuKey& item : kMenu) {
            if (item.key != c) continue;
            if (item.arrow.row != 0) mark_arrow(ctx, item.arrow);
            item.action(ctx);
            break;
        }
    }
}

void toggle_sayings(ScreenContext& ctx) {
    ctx.store.update_settings([](SettingsRecord& s) { s.sayings_on = s.sayings_on == 0 ? 1 : 0; });
}

void change_today(ScreenContext& ctx) {
    star_letters(ctx, false);
    write_at(ctx.display.screen, " * ", kChangeDateLetter.row, kChangeDateLetter.col - 1, attr::kMark);
    write_at(ctx.display.screen, "Enter new date please:", kInputRow, 2, attr::kText);
    std::string text;
    if (!read_field_at(ctx, 24, kDateFieldWidth, text)) return;
    NewToday t = parse_new_today(text, Date{ctx.today.month, ctx.today.day, ctx.today.year});
    if (t.outcome == NewTodayOutcome::kIgnored) return;
    // The system decides: a real date from 1980 to 2099, and the right to
    // set the clock (a pinned today changes for this run only).
    if (t.outcome == NewTodayOutcome::kWrongFormat || !ctx.clock.set_date(t.month, t.day, t.year)) {
        show_wrong_format_box(ctx.display);
        return;
    }
    ctx.today = read_today(ctx.clock);
}

void add_nondated_message(ScreenContext& ctx) {
    ctx.store.require_free_slot();
    prepare_adding(ctx, kind::kNonDated);
    write_at(ctx.display.screen, kStorePrompt, kInputRow, 2, attr::kKey);
    write_at(ctx.display.screen, "N/A", 23, 13, attr::kKey);
    if (std::optional<std::string> text = edit_new_text(ctx)) {
        MessageRecord r;
        r.kind = kind::kNonDated;
        r.ordinal = 0;
        r.weekday = 255;
        r.target = 0;
        r.set_text(*text);
        ctx.store.add(r);
    }
    draw_add_screen(ctx);
}

void add_dated_message(ScreenContext& ctx, std::uint8_t k) {
    if (k >= kind::kOneTime && k <= kind::kPeriod) add_dated(ctx, k);
    draw_add_screen(ctx);
}

}  // namespace mb
