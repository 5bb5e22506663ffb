/*
 * Stateless helpers for drawing: one compares two screen buffers cell by cell, the others turn a
 * PC attribute byte into terminal colours and flags.
 */
#include "platform/render_plan.h"

#include <array>

namespace mb {

std::vector<int> changed_cells(const ScreenBuffer& shown, const ScreenBuffer& next) {
    std::vector<int> out;
    for (int i = 0; i < kRows * kCols; ++i)
        if (shown.cells[static_cast<std::size_t>(i)] != next.cells[static_cast<std::size_t>(i)]) out.push_back(i);
    return out;
}

int ansi_colour(int pc_colour) {
    // The table swaps the red and blue bits: 12 keeps its 8 and maps 4 to 1, giving 9.
    static constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};
    return (pc_colour & 8) | kAnsiOfPc[static_cast<std::size_t>(pc_colour & 7)];
}

TerminalStyle terminal_style(std::uint8_t attr, int colours) {
    const int fg = attr & 0x0F;
    // Bit 7 is blink, leaving three bits here: 0x9E is 14 on 1, blinking.
    const int bg = (attr >> 4) & 0x07;
    TerminalStyle s;
    s.blink = (attr & 0x80) != 0;
    if (colours >= 16) {
        s.fg = ansi_colour(fg);
        s.bg = ansi_colour(bg);
    } else if (colours >= 8) {
        s.fg = ansi_colour(fg & 7);
        s.bg = ansi_colour(bg);
        s.bold = (fg & 8) != 0;
    } else {
        // fg and bg stay -1, so put_cell uses pair 0.
        s.bold = (fg & 8) != 0;
        s.reverse = bg != 0;
    }
    return s;
}

}  // namespace mb
