// The add screen's key loop and drawing, the sayings switch and the change
// of today (C), and the adding of one message of each kind: its date, its
// reminders, its period and its text, stored in the first free record.
#include "ui/add_screen.h"

#include <array>
#include <cstdint>
#include <string>

#include "base/day_number.h"
#include "app/app.h"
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

void mark_arrow(App& app, Position at) {
    write_at(app.screen, std::string(1, static_cast<char>(kArrow)), at.row, at.col, attr::kText);
}

void star_letters(App& app, bool with_change_date) {
    for (Position p : kMenuLetters) {
        if (!with_change_date && p.row == kChangeDateLetter.row && p.col == kChangeDateLetter.col) continue;
        star_key(app.screen, p.row, p.col);
    }
}

const KindRow& kind_row(std::uint8_t k) {
    for (const KindRow& r : kKinds)
        if (r.kind == k) return r;
    return kKinds[0];  // callers pass kinds 1 to 6
}

// Stars over the menu, the chosen kind marked, the title: the picture of
// every step of an adding.
void prepare_adding(App& app, std::uint8_t k) {
    const KindRow& r = kind_row(k);
    star_letters(app, true);
    write_at(app.screen, " * ", r.row, 24, attr::kMark);
    write_at(app.screen, padded(r.title, 34), 2, 3, kAddingTitle);
}

// Reads a field of `width` at (col, row 21) into the shared key event;
// true when it was ended by Enter.
bool read_field_at(App& app, int col, int width, std::string& text) {
    move_cursor(app.screen, col, kInputRow);
    read_field(app, width, app.key, text);
    return app.key.ch == 13;
}

// Asks until the answer is a number, the field starting as `initial` each
// time; nullopt when the field is left without Enter.
std::optional<int> ask_number(App& app, int col, int width, const std::string& initial) {
    for (;;) {
        std::string text = initial;
        if (!read_field_at(app, col, width, text)) return std::nullopt;
        if (std::optional<int> n = parse_number(text)) return n;
    }
}

// The message text, from an empty text; nullopt unless ended by Enter.
std::optional<std::string> edit_new_text(App& app) {
    std::string text;
    int result = 0;
    move_cursor(app.screen, kNewTextCol, kNewTextRow);
    edit_message_text(app, text, result);
    if (result != 13) return std::nullopt;
    return text;
}

// The date, asked until it is resolved; nullopt when the field is
// left without Enter.
std::optional<DateEntry> ask_date(App& app, std::uint8_t k) {
    const char* label = k == kind::kPeriod ? "Enter starting date:" : "Enter date:";
    const int field_col = 2 + static_cast<int>(std::string_view(label).size());
    const std::string line = padded(label, kDateExampleCol - 2) + kDateExample;
    const Date today{app.today.month, app.today.day, app.today.year};
    for (;;) {
        prepare_adding(app, k);
        write_at(app.screen, line, kInputRow, 2, attr::kKey);
        std::string text;
        if (!read_field_at(app, field_col, kDateFieldWidth, text)) return std::nullopt;
        DateEntry e = resolve_date_entry(text, today);
        if (e.outcome == DateEntryOutcome::kDate) return e;
        if (e.outcome == DateEntryOutcome::kWrongFormat) {
            show_wrong_format_box(app);
            draw_add_screen(app);
        }
    }
}

// How many reminders, and from how many days before; nullopt when
// a field is left without Enter.
std::optional<Reminders> ask_reminders(App& app, std::uint8_t k) {
    write_at(app.screen, padded(kTimesPrompt, 75), kInputRow, 2, attr::kKey);
    std::optional<int> times = ask_number(app, 64, 2, "0");
    if (!times) return std::nullopt;
    if (*times <= 0) return reminders_for(*times, 0);
    for (;;) {
        write_at(app.screen, padded(kAdvancePrompt, 72), kInputRow, 2, attr::kKey);
        std::optional<int> days = ask_number(app, 60, 2, decimal(*times));
        if (!days) return std::nullopt;
        if (std::optional<Reminders> r = reminders_for(*times, *days)) return r;
        show_wrong_format_box(app);
        draw_add_screen(app);
        prepare_adding(app, k);
    }
}

// Kind 6 only: the period in days, at least 1; nullopt when the field
// is left without Enter.
std::optional<int> ask_period(App& app, std::uint8_t k) {
    for (;;) {
        write_at(app.screen, padded(kPeriodPrompt, 77), kInputRow, 2, attr::kKey);
        std::optional<int> days = ask_number(app, 38, 3, "1");
        if (!days) return std::nullopt;
        if (*days >= 1) return days;
        show_wrong_format_box(app);
        draw_add_screen(app);
        prepare_adding(app, k);
    }
}

void show_date_column(App& app, const Date& d) {
    write_date_column(app.screen, d, kNewTextRow, kDateCol, attr::kKey, attr::kDate);
}

// A dated message: its date, reminders, period (kind 6) and text asked in
// turn, then stored; returns when stored or abandoned, before the redraw.
void add_dated(App& app, std::uint8_t k) {
    // A database without room for another message is run-time error 101,
    // found before the user types a message that could not be stored.
    app.store.require_free_slot();
    std::optional<DateEntry> date = ask_date(app, k);
    if (!date) return;
    std::optional<Reminders> reminders = ask_reminders(app, k);
    if (!reminders) return;
    std::optional<int> period;
    if (k == kind::kPeriod) {
        period = ask_period(app, k);
        if (!period) return;
    }
    write_at(app.screen, padded(kStorePrompt, 75), kInputRow, 2, attr::kKey);
    show_date_column(app, date->date);
    std::optional<std::string> text = edit_new_text(app);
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
    app.store.add(r);
}

void help_action(App& app) {
    show_help(app, kHelpPage);
    draw_add_screen(app);
}
void change_date_action(App& app) {
    change_today(app);
    draw_add_screen(app);
}
void sayings_action(App& app) {
    toggle_sayings(app);
    draw_add_screen(app);
}
void one_time_action(App& app) { add_dated_message(app, kind::kOneTime); }
void yearly_action(App& app) { add_dated_message(app, kind::kYearly); }
void monthly_action(App& app) { add_dated_message(app, kind::kMonthly); }
void weekly_action(App& app) { add_dated_message(app, kind::kWeekly); }
void period_action(App& app) { add_dated_message(app, kind::kPeriod); }

struct MenuKey {
    char key;
    Position arrow;  // row 0: nothing marked
    void (*action)(App&);
};
constexpr std::array<MenuKey, 10> kMenu = {{
    {'N', {8, 29}, add_nondated_message},
    {'O', {10, 29}, one_time_action},
    {'Y', {12, 29}, yearly_action},
    {'M', {14, 29}, monthly_action},
    {'W', {16, 29}, weekly_action},
    {'S', {18, 29}, period_action},
    {'E', {8, 68}, edit_screen},  // returns having drawn the add screen again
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

void draw_add_screen(App& app) {
    show_screen_image(app, 2);
    write_at(app.screen, app.today.date_text, 2, 51, attr::kDate);
    const SettingsRecord s = app.store.settings();
    const long total = long{s.nondated_count} + s.onetime_count + s.recurring_count;
    const std::array<std::pair<int, long>, 4> counters = {{
        {2, total}, {23, s.nondated_count}, {39, s.onetime_count}, {56, s.recurring_count},
    }};
    for (const auto& [col, value] : counters) {
        move_cursor(app.screen, col, 4);
        write_at_cursor(app, decimal_right(value, 3));
    }
    write_at(app.screen, "D", 13, 53, attr::kKey);
    write_at(app.screen, s.sayings_on == 1 ? "Daily sayings are-ON " : "Daily sayings are-OFF", 13, 58, attr::kText);
}

void show_wrong_format_box(App& app) {
    draw_frame(app.screen, 22, 10, 61, 14);
    for (std::size_t i = 0; i < kWrongFormatLines.size(); ++i)
        write_at(app.screen, kWrongFormatLines[i], 11 + static_cast<int>(i), 23, attr::kText);
    read_key(app);
}

void run_add_screen(App& app) {
    draw_add_screen(app);
    for (;;) {
        app.key = read_key(app);
        if (app.key.ends_loop()) break;
        const char c = app.key.upper();
        for (const MenuKey& item : kMenu) {
            if (item.key != c) continue;
            if (item.arrow.row != 0) mark_arrow(app, item.arrow);
            item.action(app);
            break;
        }
        // Whatever ended a field, the editor or a box stays with the action.
        app.clear_key();
    }
    app.clear_key();
}

void toggle_sayings(App& app) {
    app.store.update_settings([](SettingsRecord& s) { s.sayings_on = s.sayings_on == 0 ? 1 : 0; });
}

void change_today(App& app) {
    star_letters(app, false);
    write_at(app.screen, " * ", kChangeDateLetter.row, kChangeDateLetter.col - 1, attr::kMark);
    write_at(app.screen, "Enter new date please:", kInputRow, 2, attr::kText);
    std::string text;
    if (!read_field_at(app, 24, kDateFieldWidth, text)) return;
    NewToday t = parse_new_today(text, Date{app.today.month, app.today.day, app.today.year});
    if (t.outcome == NewTodayOutcome::kIgnored) return;
    // The system decides: a real date from 1980 to 2099, and the right to
    // set the clock (a pinned today changes for this run only).
    if (t.outcome == NewTodayOutcome::kWrongFormat || !app.platform.clock.set_date(t.month, t.day, t.year)) {
        show_wrong_format_box(app);
        return;
    }
    app.today = read_today(app.platform.clock);
}

void add_nondated_message(App& app) {
    app.store.require_free_slot();
    prepare_adding(app, kind::kNonDated);
    write_at(app.screen, kStorePrompt, kInputRow, 2, attr::kKey);
    write_at(app.screen, "N/A", 23, 13, attr::kKey);
    if (std::optional<std::string> text = edit_new_text(app)) {
        MessageRecord r;
        r.kind = kind::kNonDated;
        r.ordinal = 0;
        r.weekday = 255;
        r.target = 0;
        r.set_text(*text);
        app.store.add(r);
    }
    draw_add_screen(app);
}

void add_dated_message(App& app, std::uint8_t k) {
    if (k >= kind::kOneTime && k <= kind::kPeriod) add_dated(app, k);
    draw_add_screen(app);
}

}  // namespace mb
