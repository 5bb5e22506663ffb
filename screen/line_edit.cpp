/*
 * Works out what one key does to a line being edited, without drawing anything: edit_step returns
 * a new state, the cells to redraw and whether the edit ends. begin_line_edit makes the first
 * state, and the rules select either a fixed text that is overwritten or a growing text in a
 * scrolling window. `pos` counts characters and `cell` counts window cells, both from 1, so pos -
 * cell + 1 is the character in the first cell, from which window_cells works. One set of rules has
 * to serve a whole edit, because the state's text was sized by it.
 */
#include "screen/line_edit.h"

#include <algorithm>

namespace mb {

namespace {

constexpr char kMoreRight = '\xAF';  // »
constexpr char kMoreLeft = '\xAE';   // «

// Stops at '}', so '~' and the CP437 characters from 128 up cannot be typed.
bool printable(std::uint8_t ch) { return ch >= 32 && ch <= 125; }

int length_of(const LineState& s) { return static_cast<int>(s.text.size()); }

// A typed_cell of 0 means that no single typed character is reported, as cells count from 1.
LineRedraw cells(int from, int to) { return LineRedraw{from, to, 0, ' '}; }

// The text moves left from pos: a blank comes in at the end.
void delete_fixed(LineState& s) {
    // The blank keeps the length constant, which step_fixed relies on when it indexes the text:
    // "abcd" at pos 2 becomes "acd" and a blank.
    s.text.erase(static_cast<std::size_t>(s.pos - 1), 1);
    s.text.push_back(' ');
}

// A fixed working copy: the cursor is on its character, the window never
// scrolls, typing overwrites.
LineStep step_fixed(LineState s, KeyEvent key, const LineRules& r) {
    LineStep out;
    // The cursor is bounded by the width, not by the length, which may be greater; characters
    // beyond the width still shift on insert and delete.
    const int last = r.width;
    if (key.ch == 0) {
        switch (key.scan) {
            case scan::kHome:
                s.pos = 1;
                break;
            case scan::kUp:
                if (r.row_length == 0)
                    out.ends = true;
                else if (s.pos > r.row_length)
                    s.pos -= r.row_length;
                break;
            case scan::kDown:
                // With rows of 59, pos 59 goes to 118, while pos 60 is already in the second row
                // and stays. Up mirrors this: 60 goes to 1 and 59 stays.
                if (r.row_length == 0)
                    out.ends = true;
                else if (s.pos <= r.row_length)
                    s.pos += r.row_length;
                break;
            case scan::kLeft:
                if (s.pos > 1) --s.pos;
                break;
            case scan::kRight:
                if (s.pos < last) ++s.pos;
                break;
            case scan::kCtrlLeft:
                // Jumps are cut off at the ends: with a jump of 5, pos 3 goes to 1, and pos 116 of
                // 118 goes to 118.
                if (r.jump > 0) s.pos = std::max(s.pos - r.jump, 1);
                break;
            case scan::kCtrlRight:
                if (r.jump > 0) s.pos = std::min(s.pos + r.jump, last);
                break;
            case scan::kEnd:
                s.pos = last;
                break;
            case scan::kIns:
                // The last character falls off.
                s.text.insert(static_cast<std::size_t>(s.pos - 1), 1, ' ');
                s.text.pop_back();
                out.redraw = cells(s.pos, last);
                break;
            case scan::kDel:
                delete_fixed(s);
                out.redraw = cells(s.pos, last);
                break;
            default:
                break;
        }
    } else if (key.ch == 8) {
        if (s.pos > 1) {
            --s.pos;
            delete_fixed(s);
            out.redraw = cells(s.pos, last);
        }
    } else if (key.ch == 13 || key.ch == 27) {
        out.ends = true;
    } else if (printable(key.ch)) {
        // At the last cell the position stays: further characters overwrite it.
        s.text[static_cast<std::size_t>(s.pos - 1)] = static_cast<char>(key.ch);
        out.redraw = cells(s.pos, s.pos);
        if (s.pos < last) ++s.pos;
    }
    // The branches above change only pos; equal values keep the window's first character at 1.
    s.cell = s.pos;
    out.state = std::move(s);
    return out;
}

// A growing text in a scrolling window: typing inserts.
LineStep step_growing(LineState s, KeyEvent key, const LineRules& r) {
    LineStep out;
    const int width = r.width;
    const LineRedraw all = cells(1, width);
    // Right can carry the cursor beyond the text, where there is nothing to erase.
    auto erase_at_pos = [&] {
        if (s.pos <= length_of(s)) s.text.erase(static_cast<std::size_t>(s.pos - 1), 1);
    };
    if (key.ch == 0) {
        switch (key.scan) {
            case scan::kHome:
                s.cell = 1;
                s.pos = 1;
                out.redraw = all;
                break;
            case scan::kUp:
            case scan::kDown:
                if (r.row_length == 0) out.ends = true;
                break;
            case scan::kLeft:
                // Lowering both values moves the cursor in a still window; lowering pos alone, at
                // the first cell, scrolls the window.
                if (s.cell > 1) {
                    --s.cell;
                    --s.pos;
                } else if (s.pos > 1) {
                    --s.pos;  // the text scrolls right by one
                    out.redraw = all;
                }
                break;
            case scan::kRight:
                if (s.cell < width) {
                    ++s.cell;  // also past the end of the text
                    ++s.pos;
                } else if (length_of(s) > s.pos) {
                    ++s.pos;  // the text scrolls left by one
                    out.redraw = all;
                }
                break;
            case scan::kEnd:
                if (s.text.empty()) {
                    s.cell = 1;
                    s.pos = 1;
                } else {
                    // The cursor goes just behind the last character. With 10 characters and a
                    // width of 5, pos is 11 and cell 5, so the window starts at character 7 and
                    // ends in a blank.
                    s.pos = length_of(s) + 1;
                    s.cell = std::min(s.pos, width);
                    out.redraw = all;
                }
                break;
            case scan::kDel:
                erase_at_pos();
                out.redraw = cells(s.cell, width);
                break;
            default:
                break;
        }
    } else if (key.ch == 8) {
        // At the window's first cell nothing happens, even when scrolled.
        if (s.cell > 1) {
            --s.cell;
            --s.pos;
            erase_at_pos();
            out.redraw = cells(s.cell, width);
        }
    } else if (key.ch == 13 || key.ch == 27 || key.ch == 9) {
        // Tab ends this kind of edit, while step_fixed ignores it.
        out.ends = true;
    } else if (printable(key.ch) && s.pos <= r.length) {
        // A full text loses its last character. Past the end of a full text
        // there is no room, and the key is ignored.
        const char c = static_cast<char>(key.ch);
        if (s.pos <= length_of(s)) {
            s.text.insert(static_cast<std::size_t>(s.pos - 1), 1, c);
            if (length_of(s) > r.length) s.text.pop_back();
            out.redraw = cells(s.cell, width);
        } else {
            // Fills the gap when the cursor is beyond the text: "ab" with 'x' typed at pos 5
            // becomes "ab", two blanks and "x".
            s.text.resize(static_cast<std::size_t>(s.pos - 1), ' ');
            s.text.push_back(c);
        }
        // Set after cells(), which would reset typed_cell to 0. At the last cell the whole record
        // is replaced by `all`, because the window scrolls and every cell changes.
        out.redraw.typed_cell = s.cell;
        out.redraw.typed = c;
        ++s.pos;
        if (s.cell < width)
            ++s.cell;
        else
            out.redraw = all;
    }
    out.state = std::move(s);
    return out;
}

}  // namespace

LineRules field_rules(int width) {
    return LineRules{.width = width, .fixed = true, .length = width, .row_length = 0, .jump = 0};
}

// Two rows of 59 give the 118 cells that the cursor can reach; the working copy holds one
// character more.
LineRules message_text_rules() {
    return LineRules{.width = 118, .fixed = true, .length = 119, .row_length = 59, .jump = 5};
}

LineRules line_editor_rules(int width) {
    return LineRules{.width = std::max(width, 1), .fixed = false, .length = 255, .row_length = 0, .jump = 0};
}

LineState begin_line_edit(const std::string& text, const LineRules& rules) {
    LineState s;
    const auto n = static_cast<std::size_t>(std::max(rules.length, 0));
    s.text = text.substr(0, std::min(text.size(), n));
    if (rules.fixed) {
        // Padding to the full length lets step_fixed index any position up to the width.
        s.text.resize(n, ' ');
        return s;
    }
    // Start on the first character that is not a blank. The cursor stays
    // inside the window: past its last cell the window scrolls instead.
    while (length_of(s) > s.pos && s.text[static_cast<std::size_t>(s.pos - 1)] == ' ') {
        // Three blanks and "ab" in a width of 3 give pos 4 and cell 3, so the window starts at
        // character 2. A text of blanks only stops on its last one.
        ++s.pos;
        if (s.cell < rules.width) ++s.cell;
    }
    return s;
}

LineStep edit_step(const LineState& state, KeyEvent key, const LineRules& rules) {
    return rules.fixed ? step_fixed(state, key, rules) : step_growing(state, key, rules);
}

std::string window_cells(const LineState& state, const LineRules& rules) {
    const int width = std::max(rules.width, 1);
    const int first = state.pos - state.cell + 1;  // the window's first character
    std::string out(static_cast<std::size_t>(width), ' ');
    for (int i = 0; i < width; ++i) {
        const int k = first - 1 + i;
        if (k >= 0 && k < length_of(state)) out[static_cast<std::size_t>(i)] = state.text[static_cast<std::size_t>(k)];
    }
    if (!rules.fixed) {
        // The marks cover real characters: with 10 characters, a width of 5 and first at 3, only
        // characters 4 to 6 stay readable between them.
        if (length_of(state) - (first - 1) > width) out.back() = kMoreRight;
        if (first > 1) out.front() = kMoreLeft;
    }
    return out;
}

}  // namespace mb
