// Screen output: texts, frames and the three screen images written into the
// 80 x 25 buffer, and the plain console operations.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/video.h"

namespace mb {

struct Display;

namespace attr {
constexpr std::uint8_t kFrame = 6;
constexpr std::uint8_t kLabel = 7;
constexpr std::uint8_t kDate = 10;
constexpr std::uint8_t kTitle = 11;
constexpr std::uint8_t kArrowRest = 13;
constexpr std::uint8_t kKey = 14;
constexpr std::uint8_t kText = 15;
constexpr std::uint8_t kMark = 112;
constexpr std::uint8_t kEditing = 120;
constexpr std::uint8_t kArrowMore = 140;
constexpr std::uint8_t kDateMarker = 240;
}  // namespace attr

using ScreenImage = std::array<Cell, kRows * kCols>;

// Image 1 main screen, 2 add screen, 3 edit screen.
const ScreenImage& screen_image(int n);

// Cells in reading order from (row, col); a text past column 80 runs on at
// column 1 of the next row and stops at the end of the screen.
void write_at(ScreenBuffer& s, std::string_view text, int row, int col, std::uint8_t attribute);
void put_char_at_cursor(ScreenBuffer& s, std::uint8_t ch, std::uint8_t attribute);
void move_cursor(ScreenBuffer& s, int col, int row);
void cursor_off(ScreenBuffer& s);
void cursor_on(ScreenBuffer& s);
// A key letter starred in the label colour while its command runs.
void star_key(ScreenBuffer& s, int row, int col);
// Double-line frame in attribute 7; the inside is left as it was.
void draw_frame(ScreenBuffer& s, int left, int top, int right, int bottom);
// The text centred in a line of 79 characters.
std::string centre_text(std::string_view text);

// The console attribute's operations on the buffer.
void clear_screen(Display& display);  // every cell blank in the console attribute, cursor home
// Text at the buffer's cursor in the console attribute; the cursor advances.
void write_at_cursor(Display& display, std::string_view text);
// A plain line written on the terminal, not into the buffer (before the
// first full screen it stays on the terminal after MBELL ends).
void console_write_line(Display& display, std::string_view text);
// Clears the screen and lays down image n; the first one starts full-screen mode.
void show_screen_image(Display& display, int n);

}  // namespace mb
