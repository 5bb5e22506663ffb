// What the terminal backend draws, worked out apart from curses: which cells
// changed since the last frame, and how a PC attribute looks on a terminal
// with so many colours.
#pragma once

#include <cstdint>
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

}  // namespace mb
