// The edit screen's E, M and C: the shown message's reminders and text
// changed in place, or the message given a date picked with the marker on a
// plain month, moved there or copied into a free record. The browse mode of
// edit_screen.cpp runs these and redraws after them.
//
// No file stays open while a key is awaited: each command reads the record,
// closes the file, asks, and opens it again to write at the same record (a
// copy looks for its free record only once the questions are answered).
#include "ui/edit_move_copy.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/day_number.h"
#include "ui/screen_context.h"
#include "base/text.h"
#include "screen/field_input.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/text_editor.h"
#include "ui/edit_month.h"

namespace mb {
namespace {

using namespace edit_layout;

// The date-form box's three lines, each 38 characters.
constexpr std::array<const char*, 3> kDateFormLines = {
    "Would you like this to be stored as:  ",
    "1) Date.                              ",
    "2) Such&such day of such&such week.   ",
};

// Reads a field of row 21 starting as `initial`; the number typed, nullopt
// in `number` when it is not one, and false when the field was left with a
// key other than Enter.
bool read_number_field(ScreenContext& ctx, Field f, const std::string& initial, std::optional<int>& number) {
    std::string text = initial;
    move_cursor(ctx.display.screen, f.col, f.row);
    if (read_field(ctx.display, f.width, text).ch != 13) return false;
    number = parse_number(text);
    return true;
}

// A field starts as the stored value, or empty when the value (from a
// damaged record) is wider than the field: its first digits would read as
// another number, and Enter would store that.
std::string prefill(long value, int width) {
    std::string digits = decimal(value);
    return digits.size() > static_cast<std::size_t>(width) ? std::string() : digits;
}

// Asks until the answer is a number of at least `lowest`, starting from
// `initial` each time; nullopt when the field is left without Enter.
std::optional<int> ask_number(ScreenContext& ctx, Field f, const std::string& initial,
                              std::optional<int> lowest = std::nullopt) {
    for (;;) {
        std::optional<int> n;
        if (!read_number_field(ctx, f, initial, n)) return std::nullopt;
        if (n && (!lowest || *n >= *lowest)) return n;
    }
}

// A day or week step of the marker: a step out of the month lands on the
// last day of the previous month or the first of the next. At the first and
// last month a date can be in, the marker stays.
void step_marker(EditScreen& e, int days) {
    int day = e.marked_day + days;
    if (day < 1) {
        if (!can_step_back(e)) return;
        draw_marked_day(e, attr::kFrame);
        previous_month(e);
        draw_plain_month(e);
        e.marked_day = e.days_in_month;
    } else if (day > e.days_in_month) {
        if (!can_step_forward(e)) return;
        draw_marked_day(e, attr::kFrame);
        next_month(e);
        draw_plain_month(e);
        e.marked_day = 1;
    } else {
        draw_marked_day(e, attr::kFrame);
        e.marked_day = day;
    }
}

void step_month(EditScreen& e, bool forward) {
    if (forward ? !can_step_forward(e) : !can_step_back(e)) return;
    if (forward)
        next_month(e);
    else
        previous_month(e);
    draw_plain_month(e);
}

// The new date of a moved or copied message: a yearly or monthly one is
// stored as a date unless the question says otherwise; the reminders start
// over. Every other field stays.
void give_marked_date(EditScreen& e, MessageRecord& r) {
    if (r.kind == kind::kYearly || r.kind == kind::kMonthly) {
        r.ordinal = 255;
        r.weekday = 255;
        ask_date_form(e, r);
    }
    r.target = day_number_of(e.displayed_month, e.marked_day, e.displayed_year);
    r.advance = r.first_advance;
}

void commit_move(EditScreen& e) {
    const long record = e.shown_record();
    MessageRecord r = e.ctx.store.read(record);
    give_marked_date(e, r);
    e.ctx.store.replace(record, r);
}

void commit_copy(EditScreen& e) {
    MessageRecord copy = e.ctx.store.read(e.shown_record());
    give_marked_date(e, copy);
    e.ctx.store.add(copy);
}

}  // namespace

void edit_message(EditScreen& e) {
    ScreenContext& ctx = e.ctx;
    const long record = e.shown_record();
    MessageRecord r = ctx.store.read(record);

    // The count is prefilled without a leading blank, so that one digit
    // typed over it is the whole new value.
    std::optional<int> count =
        ask_number(ctx, kRemindersField, prefill(reminder_count(r), kRemindersField.width));
    if (!count) return;
    int first = 0;
    if (*count <= 0) {
        count = 1;
    } else {
        std::optional<int> days =
            ask_number(ctx, kFirstReminderField, prefill(r.first_advance, kFirstReminderField.width), *count);
        if (!days) return;
        first = *days;
    }
    std::optional<int> period;
    if (r.kind == kind::kPeriod) {
        period = ask_number(ctx, kIncrementField, prefill(r.period(), kIncrementField.width), 1);
        if (!period) return;
    }
    std::string text = r.text();
    move_cursor(ctx.display.screen, kTextLine1.col, kTextLine1.row);
    if (edit_message_text(ctx.display, text).ch != 13) return;

    // Two and three characters keep the values within a byte and 999.
    if (period) r.set_period(static_cast<std::uint16_t>(*period));
    r.set_text(text);
    r.first_advance = static_cast<std::uint8_t>(first);
    r.advance = r.first_advance;
    r.step = static_cast<std::uint8_t>(round_div(first, *count));
    ctx.store.replace(record, r);
}

void move_or_copy(EditScreen& e, MoveMode mode) {
    ScreenContext& ctx = e.ctx;
    // A database without room for a copy ends here, before a date is picked.
    if (mode == MoveMode::copy) ctx.store.require_free_slot();

    draw_plain_month(e);
    draw_marked_day(e, attr::kDateMarker);
    for (;;) {
        const KeyEvent key = read_key(ctx.display);
        if (key.ch == 13 && key.scan == scan::kEnter) {
            if (mode == MoveMode::move)
                commit_move(e);
            else
                commit_copy(e);
            break;
        }
        switch (key.scan) {
            case scan::kDown: step_marker(e, 7); break;
            case scan::kUp: step_marker(e, -7); break;
            case scan::kRight: step_marker(e, 1); break;
            case scan::kLeft: step_marker(e, -1); break;
            case scan::kPgUp:
            case scan::kCtrlPgUp: step_month(e, false); break;
            case scan::kPgDn:
            case scan::kCtrlPgDn: step_month(e, true); break;
            default: break;
        }
        draw_marked_day(e, attr::kDateMarker);
        if (key.ends_loop()) break;
    }
}

void draw_plain_month(EditScreen& e) {
    ScreenBuffer& s = e.ctx.display.screen;
    set_displayed_month(e);
    write_at(s, std::string(static_cast<std::size_t>(kMonthHeading.width), ' '), kMonthHeading.row,
             kMonthHeading.col, attr::kText);
    write_at(s, e.month_heading, kMonthHeading.row, kMonthHeading.col, attr::kText);
    e.first_weekday = weekday_of(e.displayed_month, 1, e.displayed_year);
    clear_grid(e);
    draw_grid(e);
}

void ask_date_form(EditScreen& e, MessageRecord& r) {
    ScreenBuffer& s = e.ctx.display.screen;
    draw_frame(s, kBoxLeft, kBoxTop, kBoxRight, kBoxBottom);
    for (std::size_t i = 0; i < kDateFormLines.size(); ++i)
        write_at(s, kDateFormLines[i], kBoxTop + 1 + static_cast<int>(i), kBoxLeft + 1, attr::kText);
    const KeyEvent answer = read_key(e.ctx.display);
    if (answer.upper() == '1') {
        r.ordinal = 255;
        r.weekday = 255;
    } else if (answer.upper() == '2') {
        r.ordinal = static_cast<std::uint8_t>((e.marked_day - 1) / 7 + 1);
        r.weekday = static_cast<std::uint8_t>(weekday_of(e.displayed_month, e.marked_day, e.displayed_year));
    }
}

}  // namespace mb
