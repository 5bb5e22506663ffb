// The two text editors: the two-row message text editor used in the slots and
// the message fields, and the one-row scrolling line editor of the search text.
#include "screen/text_editor.h"

#include <algorithm>

#include "screen/display.h"
#include "base/text.h"
#include "screen/keyboard.h"
#include "screen/line_edit.h"
#include "screen/screen.h"

namespace mb {

namespace {
constexpr std::uint8_t kMessageAttr = 14;
}  // namespace

KeyEvent edit_message_text(Display& display, std::string& text) {
    ScreenBuffer& s = display.screen;
    const int col = s.cursor_col;
    const int row = s.cursor_row;
    const LineRules rules = message_text_rules();
    LineState state = begin_line_edit(text, rules);
    cursor_on(s);

    // Window cells `from` to `to`: the first row holds cells 1 to 59, the
    // second the rest.
    auto show = [&](int from, int to) {
        const std::string view = window_cells(state, rules);
        for (int r = 0; r < 2; ++r) {
            const int first = std::max(from, r * rules.row_length + 1);
            const int last = std::min(to, (r + 1) * rules.row_length);
            if (first > last) continue;
            write_at(s, std::string_view(view).substr(static_cast<std::size_t>(first - 1),
                                                      static_cast<std::size_t>(last - first + 1)),
                     row + r, col + first - 1 - r * rules.row_length, kMessageAttr);
        }
    };
    show(1, rules.width);

    // A fixed text has no typed cell: its window shows the text itself.
    const KeyEvent key = run_line_edit(
        state, rules, [&] { return read_key(display); }, show, [](int, char) {},
        [&] {
            if (state.pos <= rules.row_length)
                move_cursor(s, col + state.pos - 1, row);
            else
                move_cursor(s, col + state.pos - 1 - rules.row_length, row + 1);
        });

    text = state.text;
    cursor_off(s);
    return key;
}

KeyEvent edit_line(Display& display, int column, int row, int width, std::string& text) {
    ScreenBuffer& s = display.screen;
    const LineRules rules = line_editor_rules(width);
    std::uint8_t attribute = attr::kEditing;
    LineState state = begin_line_edit(text, rules);

    auto show = [&](int from, int to) {
        const std::string view = window_cells(state, rules);
        write_at(s, std::string_view(view).substr(static_cast<std::size_t>(from - 1),
                                                  static_cast<std::size_t>(to - from + 1)),
                 row, column + from - 1, attribute);
    };

    cursor_on(s);
    show(1, rules.width);
    move_cursor(s, column + state.cell - 1, row);

    const KeyEvent key = run_line_edit(
        state, rules, [&] { return read_key(display); }, show,
        [&](int cell, char typed) { write_at(s, std::string_view(&typed, 1), row, column + cell - 1, attribute); },
        [&] { move_cursor(s, column + state.cell - 1, row); });

    attribute = attr::kText;
    state.pos = 1;
    state.cell = 1;
    show(1, rules.width);
    text = trim_left(trim_right(state.text));
    cursor_off(s);
    return key;
}

}  // namespace mb
