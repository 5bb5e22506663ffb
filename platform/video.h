// The 80 x 25 text screen as cells of (CP437 character, attribute), with the
// cursor. Every screen writes here; only the terminal backend shows it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace mb {

constexpr int kRows = 25;
constexpr int kCols = 80;

// Attribute bits: 0-3 foreground, 4-6 background, 7 blink (PC palette).
struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 7;
    bool operator==(const Cell&) const = default;
};

struct ScreenBuffer {
    std::array<Cell, kRows * kCols> cells{};
    int cursor_col = 1;  // 1-based, (column, row) as the console gives them
    int cursor_row = 1;
    bool cursor_visible = true;

    // row 1..25, col 1..80
    Cell& at(int row, int col) { return cells[(row - 1) * kCols + (col - 1)]; }
    const Cell& at(int row, int col) const { return cells[(row - 1) * kCols + (col - 1)]; }

    // The CP437 characters of one row (80 bytes).
    std::string row_chars(int row) const;
    // The whole screen as UTF-8 text, 25 lines with trailing blanks removed.
    std::string to_utf8() const;
};

}  // namespace mb
