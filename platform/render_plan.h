// What the terminal backend draws, worked out apart from curses: which cells
// changed since the last frame, and how a PC attribute looks on a terminal
// with so many colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/video.h"

namespace mb {

// Indices (row by row from 0, kCols to a row) of the cells of `next` that
// differ from `shown`, in ascending order.
std::vector<int> changed_cells(const ScreenBuffer& shown, const ScreenBuffer& next);

// The ANSI number of a PC colour (0-15): the PC orders blue, green, cyan,
// red where ANSI has red, green, yellow, blue; bright colours are 8 on.
int ansi_colour(int pc_colour);

struct TerminalStyle {
    int fg = -1;  // ANSI colour, -1 without colours
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool operator==(const TerminalStyle&) const = default;
};

// The look of an attribute on a terminal with `colours` colours. With 16 or
// more, bright foregrounds are colours 8-15; with 8, bright is bold. Without
// colours, intensity is bold and a background other than black is reverse
// video (the PC's light grey; the colour backgrounds are highlighting too).
// Blink is blink throughout.
TerminalStyle terminal_style(std::uint8_t attr, int colours);

// Where the 80 x 25 screen lies in a terminal window. A window of 24 rows
// leaves one row of the screen out: the bottom row when it holds nothing but
// frame lines and blanks (the main and add screens, the help pages), else the
// top row (the edit screen, whose bottom row holds the day counter). A larger
// window shows the whole screen in its middle.
struct Placement {
    int top = 0;      // terminal row (0-based) of the first row shown
    int left = 0;     // terminal column (0-based) of column 1
    int dropped = 0;  // the screen row left out (1 or 25), 0 for none
    bool operator==(const Placement&) const = default;
    // The terminal row of screen row `row` (1-25), -1 for the dropped one.
    int terminal_row(int row) const;
    // The screen row at terminal row `row`, 0 for none.
    int screen_row(int row) const;
};

// The smallest window the screen is shown in.
constexpr int kMinRows = kRows - 1;
bool window_fits(int rows, int cols);
// The screen row left out in a window of kMinRows rows (see Placement).
int row_left_out(const ScreenBuffer& screen);
Placement place_screen(const ScreenBuffer& screen, int rows, int cols);

// Whether the terminal shows the two cells alike: equal, or both blanks on
// the same background (a blank's foreground, bold and blink are not seen).
bool looks_alike(Cell a, Cell b, int colours);

// A terminal that speaks ECMA-48 as xterm, tmux, screen, the Linux console
// and vt100 do: CSI row;col H, SGR with its parameters joined in one
// sequence, and a pending wrap after the last column. Which of the shorter
// moves it has, and its size.
struct AnsiTerminal {
    int colours = 256;         // 0 (none), 8, or 16 and more
    bool column_move = true;   // CSI n G
    bool row_move = true;      // CSI n d
    bool forward_move = true;  // CSI n C
    bool backward_move = true; // CSI n D
    bool up_move = true;       // CSI n A
    bool down_move = true;     // CSI n B
    // SGR 22, 25 and 27 turn bold, blink and reverse off alone (every colour
    // terminal of this kind; vt100 knows only 0).
    bool attribute_offs = true;
    bool bce = false;  // an erase fills with the current background
    // CSI r gives the scrolling region back to the whole window, so that a
    // line feed never scrolls (curses set one for the size it first saw).
    bool region_reset = true;
    int rows = kRows;
    int cols = kCols;
    Placement place;
};

// What the terminal is known to hold between frames: the style the next
// character is written in and the cursor (0-based; -1 where unknown; a
// column of -1 with a known row after a write into the last column).
struct AnsiPen {
    bool style_known = false;
    TerminalStyle style;
    int row = -1;
    int col = -1;
};

// The bytes that turn the terminal from showing `shown` into showing
// `next` (every cell of `next` where `shown` is null), placed as
// `terminal.place` says: only the cells that look otherwise, each style
// change in one SGR, and each cursor move the shortest of the moves the
// terminal has (or the cells in between written again, where that is
// shorter). Ends with the cursor on next's cursor when that is visible.
// `pen` is read and brought up to date.
std::string ansi_frame(const ScreenBuffer* shown, const ScreenBuffer& next, const AnsiTerminal& terminal,
                       AnsiPen& pen);

// The SGR that turns `from` (unknown where null) into `to`: empty where
// they are equal. With `offs`, an attribute is turned off alone where that
// is shorter than starting over from 0.
std::string sgr_change(const TerminalStyle* from, const TerminalStyle& to, bool offs = false);

}  // namespace mb
