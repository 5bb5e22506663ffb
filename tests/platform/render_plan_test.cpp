/*
 * Checks the path from a screen of PC character cells to the bytes that draw it on a terminal.
 * Small tests pin down the separate decisions: which cells changed, how an attribute becomes a
 * style, where the screen lies in a window and which row goes when only 24 fit. The frame tests
 * then feed whole runs of output to a terminal model and compare what it shows with the buffer.
 * There the model, the pen and the last shown buffer must live on together, because a frame may be
 * written as a difference from the one before.
 */
#include "platform/render_plan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "screen/screen.h"

namespace mb {
namespace {

TEST(ChangedCells, NoneWhenTheScreensAreEqual) {
    ScreenBuffer a;
    a.at(3, 4) = Cell{'x', 14};
    ScreenBuffer b = a;
    b.cursor_row = 9;  // the cursor is not a cell
    b.cursor_visible = false;
    EXPECT_TRUE(changed_cells(a, b).empty());
}

// Cells are addressed from 1, but the result holds indexes from 0, row by row: (2, 80) is 1 * 80 +
// 79 = 159, and the last cell (25, 80) is 1999.
TEST(ChangedCells, CharacterOrAttributeChangesCount) {
    ScreenBuffer shown;
    ScreenBuffer next = shown;
    next.at(1, 1).ch = 'A';       // character only
    next.at(2, 80).attr = 112;    // attribute only
    next.at(25, 80) = Cell{201, 6};
    EXPECT_EQ(changed_cells(shown, next), (std::vector<int>{0, 159, 1999}));
}

// The two orders swap the bits for red and blue: PC blue is 1 and ANSI blue is 4, while green
// stays 2. The bright half keeps its 8, so PC 9 becomes 12.
TEST(TerminalStyle, PcColoursInAnsiOrder) {
    // PC: black blue green cyan red magenta brown grey, then the bright ones.
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int c = 0; c < 16; ++c) EXPECT_EQ(ansi_colour(c), expected[c]) << c;
}

TEST(TerminalStyle, AttributesOnEachKindOfTerminal) {
    struct Case {
        std::uint8_t attr;
        int colours;
        TerminalStyle style;
    };
    // The style fields are foreground, background, bold, blink, reverse. The attribute holds the
    // foreground in its low four bits, the background in the next three and blink in the top one:
    // 140 is 0x8C, so blink, background 0 and PC colour 12, which is ANSI 9. Without colours both
    // are -1, and a light grey background turns into reverse.
    const Case cases[] = {
        // 16 colours and more: bright colours directly.
        {7, 256, {7, 0, false, false, false}},
        {14, 256, {11, 0, false, false, false}},   // yellow
        {6, 16, {3, 0, false, false, false}},      // brown
        {112, 256, {0, 7, false, false, false}},   // black on light grey
        {120, 256, {8, 7, false, false, false}},   // dark grey on light grey
        {140, 256, {9, 0, false, true, false}},    // blinking light red
        {240, 256, {0, 7, false, true, false}},    // blinking black on light grey
        {0x1F, 256, {15, 4, false, false, false}}, // white on blue
        // 8 colours: bright is bold.
        {14, 8, {3, 0, true, false, false}},
        {120, 8, {0, 7, true, false, false}},
        {140, 8, {1, 0, true, true, false}},
        // No colours.
        {7, 0, {-1, -1, false, false, false}},
        {15, 0, {-1, -1, true, false, false}},
        {112, 0, {-1, -1, false, false, true}},
        {120, 0, {-1, -1, true, false, true}},
        {240, 0, {-1, -1, false, true, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(terminal_style(c.attr, c.colours), c.style) << int(c.attr) << " " << c.colours;
}

TEST(Placement, WhereTheScreenLiesInEachWindow) {
    ScreenBuffer framed;  // its bottom row holds frame lines only
    framed.at(25, 12).ch = 200;
    ScreenBuffer counted = framed;  // its bottom row holds a text
    counted.at(25, 1).ch = '#';
    struct Case {
        const ScreenBuffer* screen;
        int rows, cols;
        Placement place;
    };
    // A placement is top, left and the dropped screen row, 0 for none. Spare space is halved,
    // rounding down: 30 x 100 gives (30 - 25) / 2 = 2 and (100 - 80) / 2 = 10. With 24 rows, one
    // screen row must go: the bottom one if it holds only frame lines, else the top one.
    const Case cases[] = {
        {&framed, 25, 80, {0, 0, 0}},   {&counted, 25, 80, {0, 0, 0}},  {&framed, 24, 80, {0, 0, 25}},
        {&counted, 24, 80, {0, 0, 1}},  {&framed, 24, 100, {0, 10, 25}}, {&framed, 30, 100, {2, 10, 0}},
        {&counted, 43, 132, {9, 26, 0}}, {&framed, 26, 81, {0, 0, 0}},   {&framed, 60, 200, {17, 60, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(place_screen(*c.screen, c.rows, c.cols), c.place) << c.rows << " x " << c.cols;
    EXPECT_TRUE(window_fits(24, 80));
    EXPECT_FALSE(window_fits(23, 80));
    EXPECT_FALSE(window_fits(24, 79));
}

TEST(Placement, RowsMapBothWays) {
    for (const Placement p : {Placement{0, 0, 25}, Placement{0, 0, 1}, Placement{9, 26, 0}}) {
        // Counts the screen rows that have a place in the window, and so ends as the offset of the
        // first terminal row below the screen.
        int shown = 0;
        for (int r = 1; r <= kRows; ++r) {
            const int t = p.terminal_row(r);
            if (r == p.dropped) {
                EXPECT_EQ(t, -1);
                continue;
            }
            EXPECT_EQ(p.screen_row(t), r) << r;
            ++shown;
        }
        EXPECT_EQ(shown, p.dropped != 0 ? 24 : 25);
        // One row past the screen maps to 0, which is no screen row since those count from 1.
        // expect_shows relies on this to tell the margin.
        EXPECT_EQ(p.screen_row(p.top + shown), 0);
    }
}

// Each of the three screens loses a row of frame lines only.
TEST(Placement, TheScreensLoseAFrameRowOnly) {
    const int left_out[] = {25, 25, 1};
    for (int n = 1; n <= 3; ++n) {
        ScreenBuffer s;
        s.cells = screen_image(n);
        const int row = row_left_out(s);
        EXPECT_EQ(row, left_out[n - 1]) << "image " << n;
        for (int c = 1; c <= kCols; ++c) {
            const std::uint8_t ch = s.at(row, c).ch;
            // 179 to 218 are the line-drawing characters of code page 437, so nothing readable is
            // lost with the row.
            EXPECT_TRUE(ch == ' ' || (ch >= 179 && ch <= 218)) << "image " << n << " column " << c;
        }
    }
}

// Just enough of an ECMA-48 terminal to hold what the frames write: cursor
// moves, SGR, ED 2, CR, LF, BS and UTF-8 text with a pending wrap after the
// last column.
class TerminalModel {
public:
    struct Shown {
        char32_t ch = U' ';
        TerminalStyle style;
    };
    TerminalModel(int rows, int cols) : rows_(rows), cols_(cols), cells_(static_cast<std::size_t>(rows * cols)) {}

    void feed(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b) {
                ASSERT_LT(i + 1, bytes.size());
                ASSERT_EQ(bytes[i + 1], '[') << "only CSI sequences are expected";
                // j runs over the digits and semicolons and stops at the final byte, which names
                // the control function.
                std::size_t j = i + 2;
                while (j < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';')) ++j;
                ASSERT_LT(j, bytes.size());
                control(std::string(bytes.substr(i + 2, j - i - 2)), bytes[j]);
                i = j + 1;
            } else if (b == '\r') {
                col_ = 0, wrap_ = false, ++i;
            } else if (b == '\n') {
                // A line feed on the bottom row leaves the cursor there; the model's contents
                // never scroll.
                row_ = std::min(row_ + 1, rows_ - 1), wrap_ = false, ++i;
            } else if (b == '\b') {
                col_ = std::max(col_ - 1, 0), wrap_ = false, ++i;
            } else {
                ASSERT_GE(b, 0x20u) << "a control byte " << int(b);
                // The lead byte gives the length, and its low bits start the code point. For E2 94
                // 80, n is 3 and the mask 0x0F leaves 2; six bits from each following byte make
                // 0x94, then 0x2500.
                std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                char32_t cp = n == 1 ? b : b & (0xFF >> (n + 1));
                for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
                put(cp);
                i += n;
            }
        }
    }
    const Shown& at(int row, int col) const { return cells_[static_cast<std::size_t>(row * cols_ + col)]; }
    int row() const { return row_; }
    int col() const { return col_; }

private:
    void put(char32_t cp) {
        // A character in the last column leaves the cursor on it and only marks the wrap. The line
        // changes when another character follows, so the bottom right cell can be written without
        // a scroll.
        if (wrap_) {
            col_ = 0, wrap_ = false;
            ASSERT_LT(row_ + 1, rows_) << "the screen would scroll";
            ++row_;
        }
        cells_[static_cast<std::size_t>(row_ * cols_ + col_)] = {cp, style_};
        if (col_ + 1 < cols_) {
            ++col_;
        } else {
            wrap_ = true;
        }
    }
    // Splits the parameters at the semicolons, an empty one counting as 0, then applies the
    // function. No parameters at all leave n empty, which 'r' and 'm' tell apart from a given 0.
    void control(const std::string& params, char final) {
        std::vector<int> n;
        std::size_t at = 0;
        while (at <= params.size() && !params.empty()) {
            std::size_t semi = params.find(';', at);
            if (semi == std::string::npos) semi = params.size();
            n.push_back(semi > at ? std::stoi(params.substr(at, semi - at)) : 0);
            at = semi + 1;
        }
        // A parameter that is missing or 0 takes the default, so a bare 'H' goes to the top left
        // and a bare 'C' moves one column.
        auto arg = [&](std::size_t k, int d) { return k < n.size() && n[k] != 0 ? n[k] : d; };
        wrap_ = false;
        switch (final) {
            // Positions count from 1 in the sequence and from 0 in the model.
            case 'H': row_ = arg(0, 1) - 1, col_ = arg(1, 1) - 1; break;
            case 'A': row_ -= arg(0, 1); break;
            case 'B': row_ += arg(0, 1); break;
            case 'C': col_ += arg(0, 1); break;
            case 'D': col_ -= arg(0, 1); break;
            case 'G': col_ = arg(0, 1) - 1; break;
            case 'd': row_ = arg(0, 1) - 1; break;
            case 'r':
                ASSERT_TRUE(n.empty()) << "only the whole window as the scrolling region";
                // Resetting the scrolling region also homes the cursor, so a frame must position
                // it again afterwards.
                row_ = col_ = 0;
                break;
            case 'J':
                ASSERT_EQ(arg(0, 0), 2);
                // Erased cells take the current background, so the colour set before the erase
                // decides how the margins look. The cursor stays where it is.
                for (Shown& c : cells_) c = {U' ', bce_style()};
                break;
            case 'm': sgr(n); break;
            default: FAIL() << "unexpected CSI " << params << final;
        }
        // Moves are not clamped, so a relative move that overshoots fails here instead of being
        // hidden at the edge.
        ASSERT_TRUE(row_ >= 0 && row_ < rows_ && col_ >= 0 && col_ < cols_) << "moved off the terminal";
    }
    // Keeps only the background of the current style; erased cells get no bold, blink or reverse.
    TerminalStyle bce_style() const {
        TerminalStyle s;
        s.bg = style_.bg;
        return s;
    }
    // Parameters apply from left to right, so in "0;37;40" the reset comes first and the colours
    // survive it. An empty list means a reset too.
    void sgr(const std::vector<int>& n) {
        if (n.empty()) style_ = {};
        for (std::size_t k = 0; k < n.size(); ++k) {
            const int p = n[k];
            if (p == 0) style_ = {};
            else if (p == 1) style_.bold = true;
            else if (p == 5) style_.blink = true;
            else if (p == 7) style_.reverse = true;
            else if (p == 22) style_.bold = false;
            else if (p == 25) style_.blink = false;
            else if (p == 27) style_.reverse = false;
            else if (p >= 30 && p <= 37) style_.fg = p - 30;
            else if (p >= 90 && p <= 97) style_.fg = p - 90 + 8;
            else if (p >= 40 && p <= 47) style_.bg = p - 40;
            else if (p >= 100 && p <= 107) style_.bg = p - 100 + 8;
            else if ((p == 38 || p == 48) && k + 2 < n.size() && n[k + 1] == 5) {
                (p == 38 ? style_.fg : style_.bg) = n[k + 2];
                // Skips the 5 and the colour index, which would otherwise be read as parameters of
                // their own, the 5 as blink.
                k += 2;
            } else {
                ADD_FAILURE() << "unexpected SGR " << p;
            }
        }
    }

    int rows_, cols_;
    std::vector<Shown> cells_;
    int row_ = 0, col_ = 0;
    bool wrap_ = false;
    TerminalStyle style_;
};

// Every cell of the screen shows as `screen` says, where the placement puts
// it; the rest of the window is blank on the screen's background.
void expect_shows(const TerminalModel& t, const ScreenBuffer& screen, const AnsiTerminal& a, const std::string& what) {
    const TerminalStyle background = terminal_style(0x07, a.colours);
    for (int row = 0; row < a.rows; ++row) {
        for (int col = 0; col < a.cols; ++col) {
            const TerminalModel::Shown& shown = t.at(row, col);
            const int r = a.place.screen_row(row);
            const int c = col - a.place.left + 1;
            // Row 0 or a column outside 1 to 80 lies in the margin around the screen.
            if (r == 0 || c < 1 || c > kCols) {
                ASSERT_EQ(shown.ch, U' ') << what << " margin " << row << "," << col;
                ASSERT_EQ(shown.style.bg, background.bg) << what << " margin " << row << "," << col;
                continue;
            }
            const Cell cell = screen.at(r, c);
            const TerminalStyle style = terminal_style(cell.attr, a.colours);
            ASSERT_EQ(shown.ch, cp437_to_unicode(cell.ch)) << what << " cell " << r << "," << c;
            // A blank shows only its background and reverse, so a frame may leave its foreground,
            // bold and blink out of date. Other characters must match in full.
            if (cell.ch == ' ') {
                ASSERT_EQ(shown.style.bg, style.bg) << what << " cell " << r << "," << c;
                ASSERT_EQ(shown.style.reverse, style.reverse) << what << " cell " << r << "," << c;
            } else {
                ASSERT_EQ(shown.style, style) << what << " cell " << r << "," << c;
            }
        }
    }
    if (screen.cursor_visible) {
        int r = screen.cursor_row;
        // A cursor on the row left out is shown on its neighbour inside the screen: row 25 moves
        // up to 24, row 1 down to 2.
        if (r == a.place.dropped) r += r == 1 ? 1 : -1;
        EXPECT_EQ(t.row(), a.place.terminal_row(r)) << what;
        EXPECT_EQ(t.col(), a.place.left + screen.cursor_col - 1) << what;
    }
}

// The program's own pictures, then edits of a few cells or many, in the
// attributes it uses: after each frame the terminal shows the buffer, on
// every kind of terminal and in every window it is shown in.
TEST(AnsiFrame, TheTerminalShowsWhatTheBufferHolds) {
    const std::uint8_t attrs[] = {6, 7, 10, 11, 13, 14, 15, 112, 120, 140, 240};
    // The blank is listed three times so that a quarter of the edits write one, the case where
    // styles may differ unseen.
    const std::uint8_t chars[] = {' ', ' ', ' ', 'A', 'z', '0', 16, 24, 196, 205, 186, 254};
    struct Kind {
        const char* name;
        int colours;
        bool short_moves;
        bool bce;
    };
    const Kind kinds[] = {{"256 colours", 256, true, false}, {"xterm", 256, true, true},
                          {"8 colours", 8, true, true},      {"no colours", 0, true, false},
                          {"vt100", 0, false, false}};
    const int windows[][2] = {{25, 80}, {24, 80}, {30, 100}, {43, 132}, {24, 81}};
    // The fixed seed repeats the same edits on every run, so a failing step number can be
    // reproduced.
    std::mt19937 random(24);
    for (const Kind& kind : kinds) {
        for (const auto& w : windows) {
            AnsiTerminal a;
            a.colours = kind.colours;
            a.column_move = a.row_move = a.forward_move = a.backward_move = a.up_move = a.down_move = kind.short_moves;
            a.attribute_offs = kind.colours >= 8;
            a.bce = kind.bce;
            a.region_reset = kind.short_moves;
            a.rows = w[0];
            a.cols = w[1];
            TerminalModel t(a.rows, a.cols);
            // Carried through all 40 steps beside t, as both must agree on the style in force; a
            // new terminal needs a new pen.
            AnsiPen pen;
            const std::string what = std::string(kind.name) + " " + std::to_string(a.cols) + " x " + std::to_string(a.rows);
            ScreenBuffer shown;
            for (int step = 0; step < 40; ++step) {
                ScreenBuffer next = shown;
                if (step % 10 == 0) {
                    // Steps 0, 10, 20 and 30 load images 1, 2, 3 and 1 again.
                    next.cells = screen_image(1 + step / 10 % 3);
                } else {
                    // Every third step makes 400 edits, enough to change much of the screen; the
                    // others make 1 to 6.
                    const int edits = step % 3 == 0 ? 400 : 1 + static_cast<int>(random() % 6);
                    for (int e = 0; e < edits; ++e) {
                        const int at = static_cast<int>(random() % (kRows * kCols));
                        const int run = 1 + static_cast<int>(random() % 8);
                        const Cell cell{chars[random() % std::size(chars)], attrs[random() % std::size(attrs)]};
                        // A run goes on into the next row when it passes column 80, and is cut at
                        // the last cell.
                        for (int k = at; k < std::min(at + run, kRows * kCols); ++k) next.cells[static_cast<std::size_t>(k)] = cell;
                    }
                }
                next.cursor_visible = step % 2 == 1;
                next.cursor_row = 1 + static_cast<int>(random() % kRows);
                next.cursor_col = 1 + static_cast<int>(random() % kCols);
                const Placement place = place_screen(next, a.rows, a.cols);
                // With 24 rows, an edit to the bottom row can change which row is left out. Every
                // cell then has a new place on the terminal, so a difference from the old frame
                // would be wrong and the whole screen is drawn.
                const bool whole = step == 0 || place != a.place;
                // Must be set before the frame is made, as both ansi_frame and expect_shows read
                // the placement from a.
                a.place = place;
                t.feed(ansi_frame(whole ? nullptr : &shown, next, a, pen));
                // A fatal assertion returns only from the function it stands in, so the loop has
                // to ask whether one failed in the model.
                if (HasFatalFailure()) return;
                expect_shows(t, next, a, what + " step " + std::to_string(step));
                if (HasFatalFailure()) return;
                shown = next;
            }
        }
    }
}

// A change the eye cannot see is not sent: a blank's foreground, its bold
// and its blink.
TEST(AnsiFrame, BlanksThatLookAlikeAreNotSent) {
    AnsiTerminal a;
    AnsiPen pen;
    ScreenBuffer shown;
    shown.cursor_visible = false;
    (void)ansi_frame(nullptr, shown, a, pen);
    ScreenBuffer next = shown;
    next.at(4, 1) = Cell{' ', 15};
    // 0x8E is blink with foreground 14 on background 0, the same look as an ordinary blank.
    next.at(4, 2) = Cell{' ', 0x8E};
    EXPECT_EQ(ansi_frame(&shown, next, a, pen), "");
    next.at(4, 3) = Cell{' ', 0x70};  // a light grey background shows
    EXPECT_NE(ansi_frame(&shown, next, a, pen), "");
}

TEST(SgrChange, OneSequenceForEveryChange) {
    const TerminalStyle plain{7, 0, false, false, false};
    const TerminalStyle marker{0, 7, false, true, false};
    // A null previous style means the terminal's state is unknown, so the sequence starts from 0
    // and names both colours.
    EXPECT_EQ(sgr_change(nullptr, plain), "\x1b[0;37;40m");
    EXPECT_EQ(sgr_change(&plain, marker), "\x1b[5;30;47m");
    // Without a way to turn blink off alone, 0 clears everything, and the colours must be sent
    // again after it.
    EXPECT_EQ(sgr_change(&marker, plain), "\x1b[0;37;40m");
    // Blink alone off: by itself where the terminal can, else from 0.
    const TerminalStyle steady{0, 7, false, false, false};
    EXPECT_EQ(sgr_change(&marker, steady, true), "\x1b[25m");
    EXPECT_EQ(sgr_change(&marker, steady), "\x1b[0;30;47m");
    EXPECT_EQ(sgr_change(&plain, plain), "");
}

}  // namespace
}  // namespace mb
