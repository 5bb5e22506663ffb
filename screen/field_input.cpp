// Field input: a fixed-width overwrite field at the cursor, for the short
// values of the add and edit screens (dates, numbers of days).
#include "screen/field_input.h"

#include <algorithm>

#include "screen/display.h"
#include "base/text.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

namespace mb {

namespace {
constexpr int kMaxWidth = 255;
}  // namespace

void read_field(Display& display, int width, KeyEvent& key, std::string& text) {
    ScreenBuffer& s = display.screen;
    width = std::clamp(width, 1, kMaxWidth);
    const auto n = static_cast<std::size_t>(width);

    cursor_on(s);
    const int col = s.cursor_col;
    const int row = s.cursor_row;

    // The working copy always holds exactly `width` characters.
    std::string work = text.substr(0, std::min(text.size(), n));
    work.resize(n, ' ');

    // Cell i (1-based) of the field, redrawn from the working copy.
    auto draw_cell = [&](int i) {
        move_cursor(s, col + i - 1, row);
        put_char_at_cursor(s, static_cast<std::uint8_t>(work[static_cast<std::size_t>(i - 1)]),
                           attr::kEditing);
    };
    auto draw_from = [&](int first) {
        for (int i = first; i <= width; ++i) draw_cell(i);
    };
    draw_from(1);
    move_cursor(s, col, row);

    int pos = 1;
    auto delete_at_pos = [&] {
        work.erase(static_cast<std::size_t>(pos - 1), 1);
        work.push_back(' ');
        draw_from(pos);
    };

    bool done = false;
    while (!done) {
        key = read_key(display);
        if (key.ch == 0) {
            switch (key.scan) {
                case scan::kHome:
                    pos = 1;
                    break;
                case scan::kUp:
                case scan::kDown:
                    done = true;
                    break;
                case scan::kLeft:
                    if (pos > 1) --pos;
                    break;
                case scan::kRight:
                    if (pos < width) ++pos;
                    break;
                case scan::kEnd:
                    pos = width;
                    break;
                case scan::kIns:
                    // The character in the last cell falls off.
                    work.insert(static_cast<std::size_t>(pos - 1), 1, ' ');
                    work.pop_back();
                    draw_from(pos);
                    break;
                case scan::kDel:
                    delete_at_pos();
                    break;
                default:
                    break;
            }
        } else if (key.ch == 8) {
            if (pos > 1) {
                --pos;
                delete_at_pos();
            }
        } else if (key.ch == 13) {
            text = trim_left(work);
            done = true;
        } else if (key.ch == 27) {
            done = true;
        } else if (key.ch >= 32 && key.ch <= 125) {
            // Overwrite, never insert; the last cell takes every further character.
            work[static_cast<std::size_t>(pos - 1)] = static_cast<char>(key.ch);
            draw_cell(pos);
            if (pos < width) ++pos;
        }
        move_cursor(s, col + pos - 1, row);
    }

    move_cursor(s, col, row);
    text = trim_right(text);
    for (int i = 1; i <= width; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        put_char_at_cursor(s, static_cast<std::uint8_t>(k < text.size() ? text[k] : ' '),
                           attr::kText);
        move_cursor(s, col + i, row);
    }
    cursor_off(s);
}

}  // namespace mb
