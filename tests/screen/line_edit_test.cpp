// One key at a time through the editing step that the field input, the
// message text editor and the line editor share: (state, key) in, (state,
// what to draw again) out, for each editor's rules.
#include "screen/line_edit.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "screen/line_edit_cases.h"
#include "support/harness.h"

namespace mb::test {
namespace {

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// `n` characters cycling through a-z.
std::string letters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
    return s;
}

class EditStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(EditStep, GivesTheNewStateAndWhatToDrawAgain) {
    const StepCase& c = GetParam();
    const LineStep step = edit_step(c.before, c.key, c.rules);
    EXPECT_EQ(step.state.text, c.after.text);
    EXPECT_EQ(step.state.pos, c.after.pos);
    EXPECT_EQ(step.state.cell, c.after.cell);
    EXPECT_EQ(step.redraw, c.redraw);
    EXPECT_EQ(step.ends, c.ends);
}

const LineRules kField2 = field_rules(2);
const LineRules kMessage = message_text_rules();
const LineRules kLine5 = line_editor_rules(5);

INSTANTIATE_TEST_SUITE_P(Field, EditStep, ::testing::ValuesIn(field_steps()), CaseName{});
INSTANTIATE_TEST_SUITE_P(MessageText, EditStep, ::testing::ValuesIn(message_text_steps()), CaseName{});
INSTANTIATE_TEST_SUITE_P(Line, EditStep, ::testing::ValuesIn(line_steps()), CaseName{});

TEST(BeginLineEdit, FixedTextsAreCutOrPadded) {
    EXPECT_EQ(begin_line_edit("0", kField2), (LineState{"0 ", 1, 1}));
    EXPECT_EQ(begin_line_edit("ABCDE", field_rules(3)), (LineState{"ABC", 1, 1}));
    EXPECT_EQ(begin_line_edit(letters(120), kMessage), (LineState{letters(119), 1, 1}));
}

TEST(BeginLineEdit, AGrowingTextStartsOnItsFirstWord) {
    EXPECT_EQ(begin_line_edit("  abc", kLine5), (LineState{"  abc", 3, 3}));
    // More leading blanks than cells: the window scrolls to keep the cursor in it.
    EXPECT_EQ(begin_line_edit(blanks(7) + "x", kLine5), (LineState{blanks(7) + "x", 8, 5}));
    EXPECT_EQ(begin_line_edit(letters(300), kLine5).text, letters(255));
}

TEST(WindowCells, ShowTheScrollMarksOfAGrowingText) {
    const struct {
        LineState state;
        std::string shown;
    } cases[] = {
        {{"abc", 1, 1}, "abc  "},
        {{letters(7), 1, 1}, "abcd\xAF"},
        {{letters(7), 8, 5}, "\xAE" "efg "},
        {{letters(9), 4, 1}, "\xAE" "efg\xAF"},
    };
    for (const auto& c : cases) EXPECT_EQ(window_cells(c.state, kLine5), c.shown) << c.state.text;
    // A fixed text shows no marks, even where it is longer than its window.
    EXPECT_EQ(window_cells({letters(119), 1, 1}, kMessage), letters(118));
}

}  // namespace
}  // namespace mb::test
