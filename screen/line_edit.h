// The editing of a line by one key, as values: a state and a key go in, the
// new state and the cells to draw again come out. The field input, the
// message text editor and the search line editor all edit through it; what
// sets them apart is a LineRules value.
#pragma once

#include <string>
#include <utility>

#include "platform/keys.h"

namespace mb {

struct LineRules {
    int width = 1;  // cells of the window the text is shown in
    // Fixed: the text is a working copy of exactly `length` characters,
    // typing overwrites, Ins puts in a blank and the cursor stays within the
    // window (which never scrolls). Otherwise the text grows up to `length`
    // characters, typing inserts, Tab ends the edit too, and the window
    // scrolls over it with scroll marks.
    bool fixed = true;
    int length = 1;
    int row_length = 0;          // Up/Down move by this many; 0: they end the edit
    int jump = 0;                // Ctrl and Left/Right move by this many; 0: nothing
};

// The three editors' rules. A field: overwrite in `width` cells, Up and Down
// end it. The message text: 119 characters, 118 of them shown on two rows of
// 59, the 119th catching what an insertion pushes off. The line editor: up
// to 255 characters in a scrolling window of `width` cells, Tab ends it too.
LineRules field_rules(int width);
LineRules message_text_rules();
LineRules line_editor_rules(int width);

// Where the edit stands. The window shows the text from character
// pos - cell + 1 on.
struct LineState {
    std::string text;
    int pos = 1;   // the character under the cursor, 1-based; a growing text allows one past its end and beyond
    int cell = 1;  // the window cell of the cursor, 1..width
    bool operator==(const LineState&) const = default;
};

// What changed on the screen: the window cells `from` to `to` (1-based, 0
// for none) show window_cells of the new state again; then, where
// `typed_cell` is not 0, that cell shows the typed character, whatever the
// window would show there (a scroll mark).
struct LineRedraw {
    int from = 0;
    int to = 0;
    int typed_cell = 0;
    char typed = ' ';
    bool operator==(const LineRedraw&) const = default;
};

struct LineStep {
    LineState state;
    LineRedraw redraw;
    bool ends = false;  // the key ends the edit (the editor decides what that keeps)
};

// The state an edit of `text` begins in: a fixed working copy is the text cut
// or blank-padded to its length; a growing text starts with the cursor on its
// first character that is not a blank, the window scrolled to show it.
LineState begin_line_edit(const std::string& text, const LineRules& rules);

// The state after `key`, and what to draw again.
LineStep edit_step(const LineState& state, KeyEvent key, const LineRules& rules);

// The key loop of the editors: for each key from `next_key`, the step moves
// `state` on, then `show(from, to)` draws the cells to draw again, `typed(cell,
// ch)` the typed cell and `place()` the cursor, each seeing the new state,
// until a key ends the edit; that key is returned. The callbacks are each
// editor's own, as only it knows where its window lies on the screen.
template <class NextKey, class Show, class Typed, class Place>
KeyEvent run_line_edit(LineState& state, const LineRules& rules, NextKey&& next_key, Show&& show, Typed&& typed,
                       Place&& place) {
    for (;;) {
        const KeyEvent key = next_key();
        LineStep step = edit_step(state, key, rules);
        state = std::move(step.state);
        if (step.redraw.from > 0) show(step.redraw.from, step.redraw.to);
        if (step.redraw.typed_cell > 0) typed(step.redraw.typed_cell, step.redraw.typed);
        place();
        if (step.ends) return key;
    }
}

// The `width` characters the window shows in `state`: the text from the
// window's first character, blank past its end; a growing text gets » in the
// last cell where it goes on beyond the window and « in the first where the
// window starts after its first character.
std::string window_cells(const LineState& state, const LineRules& rules);

}  // namespace mb
