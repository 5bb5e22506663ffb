// Field input: a fixed-width overwrite field at the cursor, for the short
// values of the add and edit screens (dates, numbers of days).
#include "screen/field_input.h"

#include <algorithm>

#include "screen/display.h"
#include "base/text.h"
#include "screen/keyboard.h"
#include "screen/line_edit.h"
#include "screen/screen.h"

namespace mb {

namespace {
constexpr int kMaxWidth = 255;
}  // namespace

KeyEvent read_field(Display& display, int width, std::string& text) {
    ScreenBuffer& s = display.screen;
    width = std::clamp(width, 1, kMaxWidth);
    const LineRules rules = field_rules(width);

    cursor_on(s);
    const int col = s.cursor_col;
    const int row = s.cursor_row;

    // The working copy always holds exactly `width` characters.
    LineState state = begin_line_edit(text, rules);

    // Cells `from` to `to` (1-based) of the field, redrawn from the working copy.
    auto draw = [&](int from, int to) {
        for (int i = from; i <= to; ++i) {
            move_cursor(s, col + i - 1, row);
            put_char_at_cursor(s, static_cast<std::uint8_t>(state.text[static_cast<std::size_t>(i - 1)]),
                               attr::kEditing);
        }
    };
    draw(1, width);
    move_cursor(s, col, row);

    // A fixed text has no typed cell: its window shows the text itself.
    const KeyEvent key = run_line_edit(
        state, rules, [&] { return read_key(display); }, draw, [](int, char) {},
        [&] { move_cursor(s, col + state.pos - 1, row); });
    if (key.ch == 13) text = trim_left(state.text);

    move_cursor(s, col, row);
    text = trim_right(text);
    for (int i = 1; i <= width; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        put_char_at_cursor(s, static_cast<std::uint8_t>(k < text.size() ? text[k] : ' '),
                           attr::kText);
        move_cursor(s, col + i, row);
    }
    cursor_off(s);
    return key;
}

}  // namespace mb
