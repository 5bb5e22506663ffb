/*
 * Text, frames and screen images are written as character and attribute cells into a buffer whose
 * rows and columns count from 1. Frames, stars and cursor text all pass through write_at, which
 * skips a start left of or above the screen and stops at its last cell. The functions that take a
 * Display use its console attribute or its terminal; console_write_line bypasses the buffer
 * altogether.
 */
#include "screen/screen.h"

#include <algorithm>

#include "screen/display.h"
#include "base/text.h"

namespace mb {

void write_at(ScreenBuffer& s, std::string_view text, int row, int col, std::uint8_t attribute) {
    // Only the start is checked here. From row 25, column 79 the index begins at 1998, so "abc"
    // puts down two cells and drops the third. A row below the screen starts at 2000 or more and
    // ends the loop at once.
    if (row < 1 || col < 1 || col > kCols) return;
    int index = (row - 1) * kCols + (col - 1);
    for (char c : text) {
        if (index >= kRows * kCols) break;
        s.cells[static_cast<std::size_t>(index)] = Cell{static_cast<std::uint8_t>(c), attribute};
        ++index;
    }
}

void put_char_at_cursor(ScreenBuffer& s, std::uint8_t ch, std::uint8_t attribute) {
    if (s.cursor_row < 1 || s.cursor_row > kRows || s.cursor_col < 1 || s.cursor_col > kCols) return;
    s.at(s.cursor_row, s.cursor_col) = Cell{ch, attribute};
}

void move_cursor(ScreenBuffer& s, int col, int row) {
    s.cursor_col = col;
    s.cursor_row = row;
}

void cursor_off(ScreenBuffer& s) { s.cursor_visible = false; }
void cursor_on(ScreenBuffer& s) { s.cursor_visible = true; }

void star_key(ScreenBuffer& s, int row, int col) { write_at(s, "*", row, col, attr::kLabel); }

void draw_frame(ScreenBuffer& s, int left, int top, int right, int bottom) {
    const std::uint8_t a = attr::kLabel;
    write_at(s, "\xC9", top, left, a);
    // The line runs through the right column too, so the corner has to be written after it.
    for (int c = left + 1; c <= right; ++c) write_at(s, "\xCD", top, c, a);
    write_at(s, "\xBB", top, right, a);
    for (int r = top + 1; r <= bottom - 1; ++r) {
        write_at(s, "\xBA", r, right, a);
        write_at(s, "\xBA", r, left, a);
    }
    write_at(s, "\xC8", bottom, left, a);
    for (int c = left + 1; c <= right; ++c) write_at(s, "\xCD", bottom, c, a);
    write_at(s, "\xBC", bottom, right, a);
}

std::string centre_text(std::string_view text) {
    // A text of 9 characters gets (79 - 9) / 2 = 35 blanks on each side. One longer than 79 would
    // give a negative pad, which the size cast would turn into a huge count; held at 0, it is just
    // cut to 79.
    long pad = std::clamp(round_div(79 - static_cast<long>(text.size()), 2), 0L, 40L);
    std::string line(static_cast<std::size_t>(pad), ' ');
    line += text;
    line.append(static_cast<std::size_t>(pad), ' ');
    if (line.size() > 79) line.resize(79);
    return line;
}

void clear_screen(Display& display) {
    display.screen.cells.fill(Cell{' ', display.console_attr});
    move_cursor(display.screen, 1, 1);
}

void write_at_cursor(Display& display, std::string_view text) {
    ScreenBuffer& s = display.screen;
    write_at(s, text, s.cursor_row, s.cursor_col, display.console_attr);
    int index = (s.cursor_row - 1) * kCols + (s.cursor_col - 1) + static_cast<int>(text.size());
    // From row 1, column 78, five characters give 77 + 5 = 82, which is row 2, column 3. A text
    // that runs off the end leaves the cursor on the last cell, so it stays a valid position.
    index = std::min(index, kRows * kCols - 1);
    s.cursor_row = index / kCols + 1;
    s.cursor_col = index % kCols + 1;
}

void console_write_line(Display& display, std::string_view text) { display.terminal().write_line(text, display.console_attr); }

void show_screen_image(Display& display, int n) {
    if (!display.terminal().in_full_screen()) display.terminal().begin_full_screen();
    // The image replaces every cell cleared here; what lasts of this call is the cursor at home.
    clear_screen(display);
    display.screen.cells = screen_image(n);
}

}  // namespace mb
