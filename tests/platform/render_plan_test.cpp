#include "platform/render_plan.h"

#include <gtest/gtest.h>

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

TEST(ChangedCells, CharacterOrAttributeChangesCount) {
    ScreenBuffer shown;
    ScreenBuffer next = shown;
    next.at(1, 1).ch = 'A';       // character only
    next.at(2, 80).attr = 112;    // attribute only
    next.at(25, 80) = Cell{201, 6};
    EXPECT_EQ(changed_cells(shown, next), (std::vector<int>{0, 159, 1999}));
}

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

}  // namespace
}  // namespace mb
