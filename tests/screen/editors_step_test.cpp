// The field input and the two text editors on the rows of the editing
// step's table: from the row's state, reached with moving keys, the row's
// key changes on the screen exactly the cells the step names, leaves the
// cursor on the step's new cell, and a key that ends the step ends the
// editor and comes back from it.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "screen/display.h"
#include "screen/field_input.h"
#include "screen/line_edit.h"
#include "screen/line_edit_cases.h"
#include "screen/screen.h"
#include "screen/text_editor.h"
#include "support/harness.h"
#include "support/headless.h"

namespace mb::test {
namespace {

constexpr int kRow = 9;
constexpr int kCol = 12;

enum class Editor { field, message, line };

// Which editor edits by these rules.
Editor editor_for(const LineRules& r) {
    if (!r.fixed) return Editor::line;
    return r.row_length > 0 ? Editor::message : Editor::field;
}

// Where window cell `cell` (1-based) is on the screen: the message text
// shows its first row_length cells on one row and the rest on the next.
std::pair<int, int> place_of(const LineRules& r, int cell) {
    if (r.row_length > 0 && cell > r.row_length) return {kRow + 1, kCol + cell - 1 - r.row_length};
    return {kRow, kCol + cell - 1};
}

// The moving keys that lead from the state an edit of before.text begins in
// to `before`, found with the step itself; nullopt when none do.
std::optional<std::vector<KeyEvent>> keys_to(const LineState& before, const LineRules& rules) {
    const std::vector<KeyEvent> moves = {kLeft, kRight, kHome, kEnd, kUp, kDown, kCtrlLeft, kCtrlRight};
    const LineState start = begin_line_edit(before.text, rules);
    std::map<std::pair<int, int>, std::vector<KeyEvent>> seen = {{{start.pos, start.cell}, {}}};
    std::deque<LineState> queue = {start};
    while (!queue.empty()) {
        const LineState s = queue.front();
        queue.pop_front();
        const std::vector<KeyEvent> path = seen[{s.pos, s.cell}];
        if (s == before) return path;
        for (const KeyEvent& k : moves) {
            const LineStep step = edit_step(s, k, rules);
            if (step.ends || step.state.text != s.text) continue;
            if (!seen.emplace(std::pair{step.state.pos, step.state.cell}, std::vector<KeyEvent>{}).second) continue;
            std::vector<KeyEvent> longer = path;
            longer.push_back(k);
            seen[{step.state.pos, step.state.cell}] = std::move(longer);
            queue.push_back(step.state);
        }
    }
    return std::nullopt;
}

struct EditorRun {
    HeadlessPlatform hp;
    Display display{hp.terminal};
    std::vector<ScreenBuffer> waits;  // the screen each time a key was awaited

    EditorRun() {
        hp.terminal.on_wait = [this](const ScreenBuffer& s) { waits.push_back(s); };
    }
    KeyEvent run(const LineRules& rules, std::string text) {
        switch (editor_for(rules)) {
            case Editor::field:
                move_cursor(display.screen, kCol, kRow);
                return read_field(display, rules.width, text);
            case Editor::message:
                move_cursor(display.screen, kCol, kRow);
                return edit_message_text(display, text);
            case Editor::line:
                break;
        }
        return edit_line(display, kCol, kRow, rules.width, text);
    }
};

class EditorsStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(EditorsStep, DrawTheStepAsItSays) {
    const StepCase& c = GetParam();
    const std::optional<std::vector<KeyEvent>> path = keys_to(c.before, c.rules);
    ASSERT_TRUE(path) << "no moving keys reach the row's state";

    EditorRun r;
    for (const KeyEvent& k : *path) r.hp.terminal.press(k);
    r.hp.terminal.press(c.key);
    if (!c.ends) r.hp.terminal.press(key_esc());
    const KeyEvent ended = r.run(c.rules, c.before.text);

    const std::size_t at = path->size();  // the wait for the row's key
    if (c.ends) {
        EXPECT_EQ(ended, c.key);
        EXPECT_EQ(r.waits.size(), at + 1) << "a key was read after the one that ends";
        return;
    }
    EXPECT_EQ(ended, key_esc());
    ASSERT_EQ(r.waits.size(), at + 2);
    const ScreenBuffer& before = r.waits[at];
    const ScreenBuffer& after = r.waits[at + 1];
    const std::string shown_before = window_cells(c.before, c.rules);
    const std::string shown_after = window_cells(c.after, c.rules);
    for (int cell = 1; cell <= c.rules.width; ++cell) {
        const auto [row, col] = place_of(c.rules, cell);
        const auto i = static_cast<std::size_t>(cell - 1);
        EXPECT_EQ(before.at(row, col).ch, static_cast<std::uint8_t>(shown_before[i])) << "before, cell " << cell;
        std::uint8_t expected = before.at(row, col).ch;
        if (cell >= c.redraw.from && cell <= c.redraw.to) expected = static_cast<std::uint8_t>(shown_after[i]);
        if (cell == c.redraw.typed_cell) expected = static_cast<std::uint8_t>(c.redraw.typed);
        EXPECT_EQ(after.at(row, col).ch, expected) << "after, cell " << cell;
    }
    const auto [row, col] = place_of(c.rules, c.after.cell);
    EXPECT_EQ(after.cursor_row, row);
    EXPECT_EQ(after.cursor_col, col);
}

INSTANTIATE_TEST_SUITE_P(Field, EditorsStep, ::testing::ValuesIn(field_steps()), CaseName{});
INSTANTIATE_TEST_SUITE_P(MessageText, EditorsStep, ::testing::ValuesIn(message_text_steps()), CaseName{});
INSTANTIATE_TEST_SUITE_P(Line, EditorsStep, ::testing::ValuesIn(line_steps()), CaseName{});

}  // namespace
}  // namespace mb::test
