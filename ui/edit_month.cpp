// The edit screen's month: the grid with its highlighted days, the date
// marker, the marked day's messages one at a time, and the month flags that
// spare scans of the database.
#include "ui/edit_month.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/day_number.h"
#include "base/text.h"
#include "calendar/year_of_targets.h"
#include "screen/screen.h"
#include "ui/date_column.h"
#include "ui/screen_context.h"

namespace mb {
namespace {

constexpr int kGridCells = 42;
// The years a date on this screen can hold (date_of clamps to them).
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

constexpr std::array<const char*, 12> kMonthNames = {
    "January-", "February-", "March-",     "April-",   "May-",      "June-",
    "July-",    "August-",   "September-", "October-", "November-", "December-",
};

// Kinds 2 to 6; the last character of each name's 20 is never written.
constexpr std::array<const char*, 5> kKindNames = {
    "One time.           ", "Yearly.             ", "Monthly.            ",
    "Weekly.             ", "Some number of days.",
};
constexpr char kUnknownKind[] = "Nuthin I know of";

using namespace edit_layout;

constexpr std::array<Field, 8> kMessageFields = {
    kTextLine1, kTextLine2,      kDateLine,           kWeekdayLine,
    kKindField, kRemindersField, kFirstReminderField, kIncrementField,
};

// The counts under the grid.
constexpr Field kDayCount = {24, 9, 3};
constexpr Field kBeforeCount = {25, 3, 3};
constexpr Field kAfterCount = {25, 9, 3};

bool valid_month(int month) { return month >= 1 && month <= 12; }

// Characters 3 and 4 of the year's decimal form.
std::string year_digits(int year) {
    const std::string y = decimal(year);
    return y.size() > 2 ? y.substr(2, 2) : std::string();
}

std::string blanks(int width) { return std::string(static_cast<std::size_t>(width), ' '); }

void blank_field(ScreenBuffer& s, Field f) {
    write_at(s, blanks(f.width), f.row, f.col, attr::kText);
}

// A field blanked, then the text, cut to the field so that a value from a
// damaged record never runs over the frames beside it.
void write_field(ScreenBuffer& s, Field f, std::string_view text, std::uint8_t attribute) {
    blank_field(s, f);
    write_at(s, text.substr(0, static_cast<std::size_t>(f.width)), f.row, f.col, attribute);
}

// A number that does not fit its field, from a damaged record, is shown as
// stars: its first digits alone would read as another number.
void write_number(ScreenBuffer& s, Field f, const std::string& digits, std::uint8_t attribute) {
    const auto width = static_cast<std::size_t>(f.width);
    write_field(s, f, digits.size() > width ? std::string(width, '*') : digits, attribute);
}

// A count in a field of three: one that does not fit is shown as stars
// rather than over the box beside it.
std::string count_text(long n, bool right_aligned) {
    std::string t = right_aligned ? decimal_right(n, 3) : decimal(n);
    return t.size() > 3 ? std::string("***") : t;
}

bool has_cell(const EditScreen& e, int day) {
    return day >= 1 && day <= kGridCells && e.cell_row[static_cast<std::size_t>(day)] != 0;
}

void write_day(EditScreen& e, int day, std::uint8_t attribute) {
    if (!has_cell(e, day)) return;
    const auto i = static_cast<std::size_t>(day);
    write_at(e.ctx.display.screen, decimal_right(day, 2), e.cell_row[i], e.cell_column[i], attribute);
}

// Each day once, however many messages it holds: a month can hold thousands.
void draw_highlights(EditScreen& e) {
    std::array<bool, 32> marked{};
    for (const MonthEntry& m : e.month_list)
        if (m.day < marked.size()) marked[m.day] = true;
    for (int day = 1; day < static_cast<int>(marked.size()); ++day)
        if (marked[static_cast<std::size_t>(day)]) write_day(e, day, attr::kMark);
}

void set_flag(EditScreen& e, const Date& d) { e.month_flags[static_cast<std::size_t>(d.month - 1)] = true; }

// The month scan: month_list for the displayed month, and the flags of the
// displayed year made exact on the way. A month whose flag is clear holds
// no dated message, so the file is not read for it; flags computed for
// another year say nothing, so they do not spare the scan.
void scan_month(EditScreen& e) {
    e.month_list.clear();
    const auto month_index = static_cast<std::size_t>(e.displayed_month - 1);
    if (e.flag_year == e.displayed_year && !e.month_flags[month_index]) return;
    e.month_flags.fill(false);
    visit_targets_in_year(e.ctx.store, e.displayed_year, [&e](long record, const Date& d) {
        set_flag(e, d);
        if (d.month == e.displayed_month)
            e.month_list.push_back(MonthEntry{static_cast<std::uint8_t>(d.day), record});
    });
    e.flag_year = e.displayed_year;
}


}  // namespace

std::string month_heading_of(int month, int year) {
    if (!valid_month(month)) return year_digits(year);
    return kMonthNames[static_cast<std::size_t>(month - 1)] + year_digits(year);
}

int days_in_month_of(int month, int year) { return valid_month(month) ? days_in_month(month, year) : 31; }

long reminder_count(const MessageRecord& r) {
    return r.step > 0 ? round_div(r.first_advance, r.step) : 0;
}

std::string kind_name(std::uint8_t k) {
    if (k < kind::kOneTime || k > kind::kPeriod) return kUnknownKind;
    return kKindNames[static_cast<std::size_t>(k - kind::kOneTime)];
}

void set_displayed_month(EditScreen& e) {
    e.month_heading = month_heading_of(e.displayed_month, e.displayed_year);
    e.days_in_month = days_in_month_of(e.displayed_month, e.displayed_year);
    if (e.marked_day > e.days_in_month) e.marked_day = e.days_in_month;
}

void previous_month(EditScreen& e) {
    if (--e.displayed_month < 1) {
        e.displayed_month = 12;
        --e.displayed_year;
    }
    set_displayed_month(e);
}

void next_month(EditScreen& e) {
    if (++e.displayed_month > 12) {
        e.displayed_month = 1;
        ++e.displayed_year;
    }
    set_displayed_month(e);
}

bool can_step_back(const EditScreen& e) { return e.displayed_year > kFirstYear || e.displayed_month > 1; }
bool can_step_forward(const EditScreen& e) { return e.displayed_year < kLastYear || e.displayed_month < 12; }

void rebuild_month_flags(EditScreen& e) {
    e.month_flags = month_flags(e.ctx.store, e.displayed_year);
    e.flag_year = e.displayed_year;
}

// Flags already set stay set: a month flagged by mistake costs one scan,
// which then makes the flags exact.
void refresh_month_flags(EditScreen& e) {
    if (e.flag_year == e.displayed_year) return;
    const MonthFlags found = month_flags(e.ctx.store, e.displayed_year);
    for (std::size_t m = 0; m < found.size(); ++m)
        if (found[m]) e.month_flags[m] = true;
    e.flag_year = e.displayed_year;
}

void draw_grid(EditScreen& e) {
    e.days_in_month = days_in_month_of(e.displayed_month, e.displayed_year);
    e.first_weekday = weekday_of(e.displayed_month, 1, e.displayed_year);
    e.cell_column.fill(0);
    e.cell_row.fill(0);
    int d = 0;
    for (int r = 1; r <= kGridRows; ++r) {
        for (int c = 1; c <= 7; ++c) {
            if (r == 1 && c <= e.first_weekday) continue;
            ++d;
            const auto i = static_cast<std::size_t>(d);
            e.cell_column[i] = static_cast<std::uint8_t>(grid_column(c));
            e.cell_row[i] = static_cast<std::uint8_t>(grid_row(r));
            if (d <= e.days_in_month) write_day(e, d, attr::kFrame);
        }
    }
}

void clear_grid(EditScreen& e) {
    for (int r = 1; r <= kGridRows; ++r)
        for (int c = 1; c <= 7; ++c) write_at(e.ctx.display.screen, "  ", grid_row(r), grid_column(c), attr::kText);
}

void draw_marked_day(EditScreen& e, std::uint8_t attribute) {
    if (e.marked_day > e.days_in_month) return;
    write_day(e, e.marked_day, attribute);
}

void redraw_month(EditScreen& e) {
    ScreenContext& ctx = e.ctx;
    show_screen_image(ctx.display, 3);
    write_at(ctx.display.screen, ctx.today.date_text, 2, 51, attr::kText);
    set_displayed_month(e);
    scan_month(e);
    write_at(ctx.display.screen, e.month_heading, kMonthHeading.row, kMonthHeading.col, attr::kText);
    draw_grid(e);
    draw_highlights(e);
}

void select_marked_day(EditScreen& e) {
    draw_marked_day(e, attr::kDateMarker);
    e.day_list.clear();
    for (const MonthEntry& m : e.month_list)
        if (m.day == e.marked_day) e.day_list.push_back(m.record);
    e.day_count = static_cast<int>(e.day_list.size());
    e.current_index = 1;
    show_current_message(e);
}

void show_current_message(EditScreen& e) {
    ScreenBuffer& s = e.ctx.display.screen;
    if (e.day_count <= 0 || e.current_index < 1 || e.current_index > e.day_count) {
        for (const Field& f : kMessageFields) blank_field(s, f);
        return;
    }
    const MessageRecord r = e.ctx.store.read(e.shown_record());

    const std::string text = r.text();
    const auto line = [&text](std::size_t from) {
        return from < text.size() ? text.substr(from, 59) : std::string();
    };
    write_field(s, kTextLine1, line(0), attr::kKey);
    write_field(s, kTextLine2, line(59), attr::kKey);

    blank_field(s, kDateLine);
    blank_field(s, kWeekdayLine);
    write_date_column(s, date_of(r.target), kDateLine.row, kDateLine.col, attr::kDate, attr::kDate);

    write_field(s, kKindField, kind_name(r.kind), attr::kLabel);
    write_number(s, kRemindersField,
                 r.step > 0 ? decimal_right(reminder_count(r), 2) : std::string("0"), attr::kLabel);
    write_number(s, kFirstReminderField, decimal(r.first_advance), attr::kLabel);
    write_number(s, kIncrementField,
                 r.kind == kind::kPeriod ? decimal(r.period()) : std::string("N/A"), attr::kLabel);
}

void show_counts(EditScreen& e) {
    ScreenBuffer& s = e.ctx.display.screen;
    write_at(s, count_text(e.day_count, true), kDayCount.row, kDayCount.col, attr::kText);
    blank_field(s, kBeforeCount);
    write_at(s, count_text(e.current_index - 1, false), kBeforeCount.row, kBeforeCount.col,
             attr::kLabel);
    blank_field(s, kAfterCount);
    const long after = e.day_count > 0 ? e.day_count - e.current_index : 0;
    write_at(s, count_text(after, false), kAfterCount.row, kAfterCount.col, attr::kLabel);
}

void unmark_day(EditScreen& e) {
    draw_marked_day(e, attr::kFrame);
    draw_highlights(e);
}

}  // namespace mb
