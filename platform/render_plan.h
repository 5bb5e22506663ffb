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

// A terminal that speaks ECMA-48 as xterm, tmux, screen, the Linux console
// and vt100 do: CSI row;col H, SGR with its parameters joined in one
// sequence, and a pending wrap after the last column. Which of the shorter
// moves it has, and its size.
struct AnsiTerminal {
    int colours = 256;        // 0 (none), 8, or 16 and more
    bool column_move = true;  // CSI n G
    bool row_move = true;     // CSI n d
    bool forward_move = true; // CSI n C
    int rows = kRows;
    int cols = kCols;
    int top = 0;   // the terminal row and column of the screen's first cell (0-based)
    int left = 0;
};

// What the terminal is known to hold between frames: the style the next
// character is written in and the cursor (0-based; -1 where unknown).
struct AnsiPen {
    bool style_known = false;
    TerminalStyle style;
    int row = -1;
    int col = -1;
};

// The bytes that turn the terminal from showing `shown` into showing
// `next` (every cell of `next` where `shown` is null): only the cells that
// changed, each style change in one SGR, and each cursor move the shortest
// of the moves the terminal has (or the cells in between written again,
// where that is shorter). Ends with the cursor on next's cursor when that
// is visible. `pen` is read and brought up to date.
std::string ansi_frame(const ScreenBuffer* shown, const ScreenBuffer& next, const AnsiTerminal& terminal,
                       AnsiPen& pen);

// The SGR that turns `from` (unknown where null) into `to`: empty where
// they are equal.
std::string sgr_change(const TerminalStyle* from, const TerminalStyle& to);

}  // namespace mb
