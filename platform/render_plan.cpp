/*
 * Turns a PC text screen into the escape sequences that bring a terminal up to date, sending few
 * bytes. An attribute byte becomes a terminal style, a placement maps screen rows and columns to
 * window cells, and the frame builder walks the window top to bottom, left to right, writing the
 * cells that look different. The pen carries the terminal's style and cursor from one frame to the
 * next, so every byte sent must be reflected in it. Screen rows and columns count from 1, terminal
 * ones from 0.
 */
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
    // Swaps bits 0 and 2, since blue and red trade places, and keeps bit 3 for brightness: PC 1
    // gives 4, PC 9 gives 12.
    static constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};
    return (pc_colour & 8) | kAnsiOfPc[static_cast<std::size_t>(pc_colour & 7)];
}

TerminalStyle terminal_style(std::uint8_t attr, int colours) {
    const int fg = attr & 0x0F;
    // Three bits only, because bit 7 is blink. Attribute 0x1E is foreground 14 on background 1:
    // colours 11 on 4 with 16 colours, bold 3 on 4 with 8, bold and reverse with none.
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

int Placement::terminal_row(int row) const {
    if (row == dropped) return -1;
    // With row 1 dropped and top 0, screen row 2 lands on terminal row 0; with row 25 dropped,
    // rows 1 to 24 keep their places.
    return top + row - 1 - (dropped != 0 && row > dropped ? 1 : 0);
}

int Placement::screen_row(int row) const {
    int r = row - top + 1;
    if (dropped != 0 && r >= dropped) ++r;
    const int shown = dropped != 0 ? kRows - 1 : kRows;
    // The range is tested on the terminal row, not on r: with row 25 dropped, terminal row 24
    // makes r 26 and must still give 0.
    return row >= top && row < top + shown ? r : 0;
}

bool window_fits(int rows, int cols) { return rows >= kMinRows && cols >= kCols; }

namespace {

// Frame lines (the box-drawing characters) and blanks.
bool frame_or_blank(std::uint8_t ch) { return ch == ' ' || ch == 0 || ch == 255 || (ch >= 179 && ch <= 218); }

}  // namespace

int row_left_out(const ScreenBuffer& screen) {
    for (int c = 1; c <= kCols; ++c)
        if (!frame_or_blank(screen.at(kRows, c).ch)) return 1;
    return kRows;
}

Placement place_screen(const ScreenBuffer& screen, int rows, int cols) {
    Placement p;
    // Clamped so that a window narrower than the screen starts at column 0. A window of 30 rows by
    // 100 columns gives top 2 and left 10.
    p.left = std::max(0, (cols - kCols) / 2);
    if (rows < kRows) {
        p.dropped = row_left_out(screen);
    } else {
        p.top = (rows - kRows) / 2;
    }
    return p;
}

bool looks_alike(Cell a, Cell b, int colours) {
    if (a == b) return true;
    if (a.ch != ' ' || b.ch != ' ') return false;
    const TerminalStyle sa = terminal_style(a.attr, colours);
    const TerminalStyle sb = terminal_style(b.attr, colours);
    // Without colours both backgrounds are -1 and reverse alone decides, so blanks of attributes
    // 0x17 and 0x47 count as alike.
    return sa.bg == sb.bg && sa.reverse == sb.reverse;
}

namespace {

// With base 30 and bright base 90, colour 4 gives 34 and colour 12 gives 94.
std::string colour_parameter(int base, int bright_base, int extended, int colour) {
    if (colour < 8) return std::to_string(base + colour);
    if (colour < 16) return std::to_string(bright_base + colour - 8);
    return std::to_string(extended) + ";5;" + std::to_string(colour);
}

std::string number_unless_one(int n) { return n == 1 ? std::string() : std::to_string(n); }

std::string csi(const std::string& params, char final) { return "\x1b[" + params + final; }

// CSI row;col H, with the parameters that are 1 left out.
std::string cursor_address(int row, int col) {
    if (col == 0) return row == 0 ? "\x1b[H" : csi(std::to_string(row + 1), 'H');
    return csi(std::to_string(row + 1) + ";" + std::to_string(col + 1), 'H');
}

// The style a blank needs: only what shows on it.
bool blank_shows_as(const TerminalStyle& pen, const TerminalStyle& blank) {
    return pen.bg == blank.bg && pen.reverse == blank.reverse;
}

// `from` may be null only when `reset` is true; each use of it is guarded by that. The 0 has to
// come first, since it clears whatever precedes it in the sequence.
std::string sgr_params(const TerminalStyle* from, const TerminalStyle& to, bool reset, bool offs) {
    std::string params;
    auto add = [&](const std::string& p) {
        if (!params.empty()) params += ';';
        params += p;
    };
    if (reset) add("0");
    if (!reset && offs) {
        if (from->bold && !to.bold) add("22");
        if (from->blink && !to.blink) add("25");
        if (from->reverse && !to.reverse) add("27");
    }
    if (to.bold && (reset || !from->bold)) add("1");
    if (to.blink && (reset || !from->blink)) add("5");
    if (to.reverse && (reset || !from->reverse)) add("7");
    if (to.fg >= 0 && (reset || from->fg != to.fg)) add(colour_parameter(30, 90, 38, to.fg));
    if (to.bg >= 0 && (reset || from->bg != to.bg)) add(colour_parameter(40, 100, 48, to.bg));
    // An SGR without parameters means 0, so a lone reset is sent as CSI m.
    if (params == "0") params.clear();
    return params;
}

}  // namespace

std::string sgr_change(const TerminalStyle* from, const TerminalStyle& to, bool offs) {
    if (from != nullptr && *from == to) return {};
    // No parameter is sent for colour -1, so going back from a colour to none takes a reset.
    const bool colour_lost = from != nullptr && ((from->fg >= 0 && to.fg < 0) || (from->bg >= 0 && to.bg < 0));
    const bool attribute_lost =
        from != nullptr && ((from->bold && !to.bold) || (from->blink && !to.blink) || (from->reverse && !to.reverse));
    const bool reset = from == nullptr || colour_lost || (attribute_lost && !offs);
    std::string params = sgr_params(from, to, reset, offs);
    if (!reset && attribute_lost) {
        // Turning attributes off singly can cost more than starting over: from bold, blink and
        // reverse to plain, without colours, 22;25;27 loses to an empty list.
        const std::string again = sgr_params(from, to, true, offs);
        if (again.size() < params.size()) params = again;
    }
    return csi(params, 'm');
}

// `shown` must have been drawn with the same placement, because cells are compared by screen
// position; after a move or resize pass null, which clears the window and draws everything.
std::string ansi_frame(const ScreenBuffer* shown, const ScreenBuffer& next, const AnsiTerminal& terminal,
                       AnsiPen& pen) {
    const Placement& place = terminal.place;
    std::string out;
    auto style_of = [&](const Cell& c) { return terminal_style(c.attr, terminal.colours); };

    // The cells from terminal column `from` up to `to` of terminal row `row`
    // written again as they are shown, where that can be done in the pen's
    // style and in fewer bytes than `limit`; empty otherwise.
    auto rewritten = [&](int row, int from, int to, std::size_t limit) {
        std::string cells;
        const int srow = place.screen_row(row);
        // Reading from `next` is right because frames are painted left to right and downwards:
        // cells left of the target already look as `next` wants.
        if (!pen.style_known || srow == 0 || from < place.left || to > place.left + kCols) return cells;
        for (int c = from; c < to; ++c) {
            const Cell& cell = next.at(srow, c - place.left + 1);
            const TerminalStyle style = style_of(cell);
            if (!(style == pen.style || (cell.ch == ' ' && blank_shows_as(pen.style, style)))) return std::string();
            cells += cp437_as_utf8(cell.ch);
            if (cells.size() >= limit) return std::string();
        }
        return cells;
    };

    // The cheapest way from the pen to terminal cell (row, col).
    auto move_to = [&](int row, int col) {
        if (pen.row == row && pen.col == col) return;
        // The absolute address works from any pen state, so it is the starting point; a candidate
        // replaces it only when strictly shorter.
        std::string best = cursor_address(row, col);
        auto consider = [&](std::string way) {
            if (way.size() < best.size()) best = std::move(way);
        };
        if (pen.row >= 0) {
            std::string down;  // the shortest way to the row, the column kept
            bool down_known = true;
            if (row != pen.row) {
                const int n = row - pen.row;
                std::string way;
                if (n > 0 && terminal.down_move) way = csi(number_unless_one(n), 'B');
                if (n < 0 && terminal.up_move) way = csi(number_unless_one(-n), 'A');
                if (terminal.row_move) {
                    std::string to_row = csi(number_unless_one(row + 1), 'd');
                    // From row 20 to row 4, CSI 5d takes four bytes where CSI 16A takes five.
                    if (way.empty() || to_row.size() < way.size()) way = std::move(to_row);
                }
                down = std::move(way);
                // Empty here means no vertical move is available, unlike the empty string for
                // staying on the row.
                down_known = !down.empty();
            }
            if (col == 0 && row == pen.row + 1 && terminal.region_reset) consider("\r\n");
            if (down_known) {
                if (col == 0) consider(down + "\r");
                if (terminal.column_move) consider(down + csi(number_unless_one(col + 1), 'G'));
                if (pen.col == col) consider(down);
                if (pen.col >= 0 && col > pen.col) {
                    if (terminal.forward_move) consider(down + csi(number_unless_one(col - pen.col), 'C'));
                    // Also keeps the unsigned subtraction below from wrapping round.
                    if (down.size() < best.size()) {
                        std::string cells = rewritten(row, pen.col, col, best.size() - down.size());
                        if (!cells.empty()) consider(down + cells);
                    }
                } else if (pen.col > col) {
                    if (terminal.backward_move) consider(down + csi(number_unless_one(pen.col - col), 'D'));
                    // Three backspaces beat the four bytes of CSI 3D; from four columns on they
                    // gain nothing over it.
                    if (pen.col - col <= 3) consider(down + std::string(static_cast<std::size_t>(pen.col - col), '\b'));
                }
            }
        }
        out += best;
        pen.row = row;
        pen.col = col;
    };

    auto put = [&](const Cell& cell) {
        const TerminalStyle style = style_of(cell);
        // A blank that already shows right is written without an SGR, and the pen keeps its old
        // style because the terminal does too.
        if (!(pen.style_known && cell.ch == ' ' && blank_shows_as(pen.style, style))) {
            out += sgr_change(pen.style_known ? &pen.style : nullptr, style, terminal.attribute_offs);
            pen.style = style;
            pen.style_known = true;
        }
        out += cp437_as_utf8(cell.ch);
        // After the last column the terminal waits to wrap: the row is
        // known, the column is best not trusted.
        if (++pen.col >= terminal.cols) pen.col = -1;
    };
    // The window around the screen: blanks on the screen's background.
    const Cell margin{' ', 0x07};
    bool paint_margins = false;
    if (shown == nullptr) {
        const int shown_rows = place.dropped != 0 ? kRows - 1 : kRows;
        const bool larger = terminal.rows > shown_rows || terminal.cols > kCols;
        const TerminalStyle blank = style_of(margin);
        if (terminal.region_reset) out += "\x1b[r";
        out += "\x1b[H";
        pen.row = pen.col = 0;
        // Where an erase fills with the current background, setting the style first paints the
        // margins in one go.
        if (larger && blank.bg >= 0 && terminal.bce) {
            out += sgr_change(nullptr, blank, terminal.attribute_offs) + "\x1b[2J";
            pen.style = blank;
            pen.style_known = true;
        } else {
            out += "\x1b[m\x1b[2J";
            // The terminal's default colours need not equal any numbered colour, so the next
            // character gets a full SGR.
            pen.style_known = false;
            // The erase left the default background, so the margins are written cell by cell.
            paint_margins = larger && blank.bg >= 0;
        }
    }
    auto paint = [&](int row, int from, int to) {
        if (!paint_margins) return;
        for (int col = from; col < to && col < terminal.cols; ++col) {
            move_to(row, col);
            put(margin);
        }
    };
    for (int row = 0; row < terminal.rows; ++row) {
        const int r = place.screen_row(row);
        if (r == 0) {
            paint(row, 0, terminal.cols);
            continue;
        }
        paint(row, 0, place.left);
        for (int c = 1; c <= kCols; ++c) {
            const Cell& cell = next.at(r, c);
            if (shown != nullptr && looks_alike(shown->at(r, c), cell, terminal.colours)) continue;
            const int col = place.left + c - 1;
            if (col >= terminal.cols) break;
            move_to(row, col);
            put(cell);
        }
        paint(row, place.left + kCols, terminal.cols);
    }
    if (next.cursor_visible) {
        int r = std::clamp(next.cursor_row, 1, kRows);
        // A cursor on the dropped row goes to its neighbour, 1 to 2 or 25 to 24, as terminal_row
        // would give -1.
        if (r == place.dropped) r += r == 1 ? 1 : -1;
        move_to(place.terminal_row(r), place.left + std::clamp(next.cursor_col, 1, kCols) - 1);
    }
    return out;
}

}  // namespace mb
