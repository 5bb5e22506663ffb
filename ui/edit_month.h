// The edit screen's month: the state of one visit (the displayed month, its
// grid, the marked day and its messages), where the screen shows each part,
// and the steps that draw it. The key loop (ui/edit_screen) and the commands
// (ui/edit_move_copy, ui/edit_search_delete) work on it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/records.h"

namespace mb {

struct ScreenContext;

// Where the edit screen shows what it shows; its commands read their fields
// and draw their boxes at the same places.
namespace edit_layout {
struct Field {
    int row;
    int col;
    int width;
};
constexpr Field kMonthHeading = {5, 11, 13};
constexpr Field kTextLine1 = {23, 19, 59};
constexpr Field kTextLine2 = {24, 19, 59};
constexpr Field kDateLine = {23, 13, 5};  // the date column: over kWeekdayLine
constexpr Field kWeekdayLine = {24, 13, 5};
constexpr Field kKindField = {21, 13, 20};
constexpr Field kRemindersField = {21, 48, 2};
constexpr Field kFirstReminderField = {21, 64, 2};
constexpr Field kIncrementField = {21, 77, 3};
// The month grid: week w (1 to 6) on row 2w + 7, day c of the week (1 to
// 7, Sunday first) from column 3c + 2, two cells wide.
constexpr int kGridRows = 6;
constexpr int grid_row(int week) { return 2 * week + 7; }
constexpr int grid_column(int day_of_week) { return 3 * day_of_week + 2; }
// The box of the commands' questions over the grid: three lines of 38
// inside the frame.
constexpr int kBoxLeft = 22, kBoxTop = 10, kBoxRight = 61, kBoxBottom = 14;
constexpr int kBoxLineCol = kBoxLeft + 1;
constexpr int kBoxLineWidth = kBoxRight - kBoxLeft - 1;
}  // namespace edit_layout

// The search of one visit: the last text and the dates of its matches.
struct SearchState {
    std::string search_text;              // as typed; prefills the next search
    std::vector<DayNumber> result_list;   // targets at the time of the search, file order
    std::size_t next_result = 0;          // index into result_list; == size(): none

    bool has_next() const { return next_result < result_list.size(); }
    void reset() { *this = SearchState{}; }
};

struct MonthEntry {
    std::uint8_t day = 0;  // day of the month
    long record = 0;       // 0-based record number in mess-of-.d8a
};

// The state of one visit of the edit screen, created on entry and dropped
// on exit. Only what the data files hold outlives it.
struct EditScreen {
    explicit EditScreen(ScreenContext& c) : ctx(c) {}

    ScreenContext& ctx;
    int displayed_month = 1;
    int displayed_year = 1980;
    int days_in_month = 31;
    int first_weekday = 0;  // weekday of day 1, 0 = Sunday
    std::string month_heading;
    // Screen column and row of each grid cell, by day number 1 to 42.
    std::array<std::uint8_t, 43> cell_column{};
    std::array<std::uint8_t, 43> cell_row{};
    std::vector<MonthEntry> month_list;    // dated messages of the displayed month, file order
    std::array<bool, 12> month_flags{};    // months of flag_year that may hold a dated message
    int flag_year = -1;                    // -1: never computed
    int marked_day = 1;
    std::vector<long> day_list;            // records of month_list on marked_day
    int day_count = 0;
    int current_index = 1;                 // 1-based into day_list; 1 when day_count is 0
    SearchState search;

    // The record number of the message shown; day_count must be above 0.
    long shown_record() const { return day_list[static_cast<std::size_t>(current_index - 1)]; }
};

// The operations the commands use on the state.
void redraw_month(EditScreen& e);        // image 3, today, the grid and its highlights
void select_marked_day(EditScreen& e);   // the marker, day_list, the first message shown
void show_current_message(EditScreen& e);
void previous_month(EditScreen& e);      // these two draw nothing
void next_month(EditScreen& e);
// Whether the displayed month has a month before or after it: the marker,
// in browse and in move mode, stays within the years 1 to 9999 that a date
// on this screen can hold.
bool can_step_back(const EditScreen& e);
bool can_step_forward(const EditScreen& e);
void rebuild_month_flags(EditScreen& e);
void refresh_month_flags(EditScreen& e);
// The counts under the grid: the marked day's messages, those before and
// after the one shown.
void show_counts(EditScreen& e);
// The marker leaves its day, which regains its highlight if it had one.
void unmark_day(EditScreen& e);
// Positions of the 42 cells for the displayed month, and its day numbers
// written with attribute 6 (the grid step shared with the plain month).
void draw_grid(EditScreen& e);
// Sets month_heading and days_in_month for the displayed month, and lowers
// marked_day to the month's length.
void set_displayed_month(EditScreen& e);
// Every cell of the grid blanked.
void clear_grid(EditScreen& e);
// Writes the marked day's number at its cell in `attribute`.
void draw_marked_day(EditScreen& e, std::uint8_t attribute);

// The month's name with its hyphen and the year's last two digits.
std::string month_heading_of(int month, int year);
int days_in_month_of(int month, int year);
// The number of reminders a record shows: first_advance / step rounded,
// halves away from zero; 0 when step is 0.
long reminder_count(const MessageRecord& r);
// The kind name of row 21 ("Nuthin I know of" for a kind it does not know).
std::string kind_name(std::uint8_t k);

}  // namespace mb
