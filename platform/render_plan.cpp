#include "platform/render_plan.h"

#include <algorithm>
#include <array>

#include "base/cp437.h"

namespace mb {

std::vector<int> changed_cells(const ScreenBuffer& shown, const ScreenBuffer& next) {
    std::vector<int> out;
    for (int i = 0; i < kRows * kCols; ++i)
        if (shown.cells[static_cast<std::size_t>(i)] != next.cells[static_cast<std::size_t>(i)]) out.push_back(i);
    return out;
}

int ansi_colour(int pc_colour) {
    static constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};
    return (pc_colour & 8) | kAnsiOfPc[static_cast<std::size_t>(pc_colour & 7)];
}

TerminalStyle terminal_style(std::uint8_t attr, int colours) {
    const int fg = attr & 0x0F;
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
        s.bold = (fg & 8) != 0;
        s.reverse = bg != 0;
    }
    return s;
}

namespace {

const std::array<std::string, 256>& utf8_of_cp437() {
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int c = 0; c < 256; ++c) append_utf8(t[static_cast<std::size_t>(c)], cp437_to_unicode(static_cast<std::uint8_t>(c)));
        return t;
    }();
    return table;
}

std::string colour_parameter(int base, int bright_base, int extended, int colour) {
    if (colour < 8) return std::to_string(base + colour);
    if (colour < 16) return std::to_string(bright_base + colour - 8);
    return std::to_string(extended) + ";5;" + std::to_string(colour);
}

std::string number_unless_one(int n) { return n == 1 ? std::string() : std::to_string(n); }

// CSI row;col H, with the parameters that are 1 left out.
std::string cursor_address(int row, int col) {
    if (col == 0) return row == 0 ? "\x1b[H" : "\x1b[" + std::to_string(row + 1) + "H";
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

}  // namespace

std::string sgr_change(const TerminalStyle* from, const TerminalStyle& to) {
    if (from != nullptr && *from == to) return {};
    const bool reset = from == nullptr || (from->bold && !to.bold) || (from->blink && !to.blink) ||
                       (from->reverse && !to.reverse) || (from->fg >= 0 && to.fg < 0) ||
                       (from->bg >= 0 && to.bg < 0);
    std::string params;
    auto add = [&](const std::string& p) {
        if (!params.empty()) params += ';';
        params += p;
    };
    if (reset) add("0");
    if (to.bold && (reset || !from->bold)) add("1");
    if (to.blink && (reset || !from->blink)) add("5");
    if (to.reverse && (reset || !from->reverse)) add("7");
    if (to.fg >= 0 && (reset || from->fg != to.fg)) add(colour_parameter(30, 90, 38, to.fg));
    if (to.bg >= 0 && (reset || from->bg != to.bg)) add(colour_parameter(40, 100, 48, to.bg));
    if (params == "0") params.clear();
    return "\x1b[" + params + "m";
}

std::string ansi_frame(const ScreenBuffer* shown, const ScreenBuffer& next, const AnsiTerminal& terminal,
                       AnsiPen& pen) {
    const auto& utf8 = utf8_of_cp437();
    std::string out;
    auto style_of = [&](const Cell& c) { return terminal_style(c.attr, terminal.colours); };

    // The cheapest way from the pen to terminal cell (row, col).
    auto move_to = [&](int row, int col) {
        if (pen.row == row && pen.col == col) return;
        std::string best = cursor_address(row, col);
        auto consider = [&](std::string way) {
            if (way.size() < best.size()) best = std::move(way);
        };
        if (pen.row == row && pen.col >= 0) {
            if (terminal.column_move) consider("\x1b[" + number_unless_one(col + 1) + "G");
            if (col == 0) consider("\r");
            if (col > pen.col) {
                if (terminal.forward_move) consider("\x1b[" + number_unless_one(col - pen.col) + "C");
                // The cells in between written again, where they are in the pen's style.
                const int srow = row - terminal.top + 1;
                std::string cells;
                bool usable = pen.style_known && pen.col >= terminal.left;
                for (int c = pen.col; c < col && usable; ++c) {
                    const Cell& cell = next.at(srow, c - terminal.left + 1);
                    usable = style_of(cell) == pen.style && cells.size() < best.size();
                    cells += utf8[cell.ch];
                }
                if (usable) consider(std::move(cells));
            } else if (pen.col - col <= 3) {
                consider(std::string(static_cast<std::size_t>(pen.col - col), '\b'));
            }
        } else if (pen.col == col && pen.row >= 0 && terminal.row_move) {
            consider("\x1b[" + number_unless_one(row + 1) + "d");
        }
        out += best;
        pen.row = row;
        pen.col = col;
    };

    for (int r = 1; r <= kRows; ++r) {
        for (int c = 1; c <= kCols; ++c) {
            const Cell& cell = next.at(r, c);
            if (shown != nullptr && shown->at(r, c) == cell) continue;
            const int row = terminal.top + r - 1;
            const int col = terminal.left + c - 1;
            move_to(row, col);
            const TerminalStyle style = style_of(cell);
            out += sgr_change(pen.style_known ? &pen.style : nullptr, style);
            pen.style = style;
            pen.style_known = true;
            out += utf8[cell.ch];
            // After the last column the terminal waits to wrap: where the
            // cursor is then is best not trusted.
            if (++pen.col >= terminal.cols) pen.row = pen.col = -1;
        }
    }
    if (next.cursor_visible)
        move_to(terminal.top + std::clamp(next.cursor_row, 1, kRows) - 1,
                terminal.left + std::clamp(next.cursor_col, 1, kCols) - 1);
    return out;
}

}  // namespace mb
