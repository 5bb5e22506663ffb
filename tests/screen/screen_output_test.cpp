// The output operations every screen is drawn with: write_at, draw_frame,
// centre_text and the console operations.
#include <gtest/gtest.h>

#include <string>

#include "screen/screen.h"
#include "support/harness.h"

namespace mb::test {
namespace {

// Every cell different, so that any stray write shows.
ScreenBuffer patterned() {
    ScreenBuffer s;
    // The pair of character and attribute repeats only after 208 cells, the least common multiple
    // of 26 and 16, so neighbours differ both along a row and between rows.
    for (std::size_t i = 0; i < s.cells.size(); ++i)
        s.cells[i] =
            Cell{static_cast<std::uint8_t>('a' + i % 26), static_cast<std::uint8_t>(i % 16)};
    // Away from the top left corner, so that a moved or homed cursor can be told from one left
    // alone. Note the order: move_cursor takes the column first, write_at the row.
    move_cursor(s, 33, 7);
    return s;
}

// Returns a reference, so a test can build its expected screen by assigning to single cells.
Cell& cell(ScreenBuffer& s, int row, int col) { return s.at(row, col); }

TEST(WriteAt, EmptyTextChangesNothing) {
    ScreenBuffer s = patterned();
    const ScreenBuffer before = s;
    write_at(s, "", 12, 40, 15);
    EXPECT_EQ(s.cells, before.cells);
}

TEST(WriteAt, WritesCharactersAndAttributeAndLeavesTheCursor) {
    ScreenBuffer s = patterned();
    ScreenBuffer expected = s;
    // The last byte is a one-byte screen code, not UTF-8: each byte of the text must fill exactly
    // one cell, here columns 19 to 23.
    write_at(s, "Help\xAE", 6, 19, 14);
    for (int i = 0; i < 5; ++i)
        cell(expected, 6, 19 + i) = Cell{static_cast<std::uint8_t>("Help\xAE"[i]), 14};
    EXPECT_EQ(s.cells, expected.cells);
    EXPECT_EQ(s.cursor_col, 33);
    EXPECT_EQ(s.cursor_row, 7);
}

TEST(WriteAt, TextPastColumn80ContinuesOnTheNextRow) {
    ScreenBuffer s = patterned();
    ScreenBuffer expected = s;
    // Three characters fit in columns 78 to 80; the other two go to the start of row 2.
    write_at(s, "ABCDE", 1, 78, 7);
    cell(expected, 1, 78) = Cell{'A', 7};
    cell(expected, 1, 79) = Cell{'B', 7};
    cell(expected, 1, 80) = Cell{'C', 7};
    cell(expected, 2, 1) = Cell{'D', 7};
    cell(expected, 2, 2) = Cell{'E', 7};
    EXPECT_EQ(s.cells, expected.cells);
}

TEST(WriteAt, NeverWritesPastTheEndOfTheScreen) {
    ScreenBuffer s = patterned();
    ScreenBuffer expected = s;
    write_at(s, "ABCDE", 25, 78, 7);
    cell(expected, 25, 78) = Cell{'A', 7};
    cell(expected, 25, 79) = Cell{'B', 7};
    cell(expected, 25, 80) = Cell{'C', 7};
    EXPECT_EQ(s.cells, expected.cells);

    // Row 26 lies below the screen, so nothing of this may appear.
    write_at(s, "ABCDE", 26, 1, 7);
    // More characters than the 2000 cells of the screen: a write that wrapped round to the top
    // would show. Starting on the last cell, only one Z fits, and it replaces the C written above.
    write_at(s, std::string(3000, 'Z'), 25, 80, 7);
    cell(expected, 25, 80) = Cell{'Z', 7};
    EXPECT_EQ(s.cells, expected.cells);
}

TEST(DrawFrame, DoubleLineFrameInAttribute7KeepsTheInside) {
    ScreenBuffer s = patterned();
    ScreenBuffer expected = s;
    // The corners are given as left column, top row, right column, bottom row. Everything not
    // assigned below, inside and outside the frame, must keep the pattern.
    draw_frame(s, 22, 10, 61, 14);

    const auto frame = [](std::uint8_t ch) { return Cell{ch, 7}; };
    for (int col = 23; col <= 60; ++col) {
        cell(expected, 10, col) = frame(205);  // ═
        cell(expected, 14, col) = frame(205);
    }
    for (int row = 11; row <= 13; ++row) {
        cell(expected, row, 22) = frame(186);  // ║
        cell(expected, row, 61) = frame(186);
    }
    cell(expected, 10, 22) = frame(201);  // ╔
    cell(expected, 10, 61) = frame(187);  // ╗
    cell(expected, 14, 22) = frame(200);  // ╚
    cell(expected, 14, 61) = frame(188);  // ╝
    EXPECT_EQ(s.cells, expected.cells);

    // The same corners again, now named by their characters, which ties the numeric codes above to
    // the intended line drawing.
    EXPECT_TRUE(cells_are(s, 10, 22, "╔═", 7));
    EXPECT_TRUE(cells_are(s, 10, 61, "╗", 7));
    EXPECT_TRUE(cells_are(s, 14, 22, "╚", 7));
    EXPECT_TRUE(cells_are(s, 14, 61, "╝", 7));
}

struct Centring {
    std::size_t length;
    std::size_t blanks_before;
    std::size_t blanks_after;
};

TEST(CentreText, PadsBothSidesToALineOf79) {
    // pad = (79 - length) / 2, halves rounded away from zero; the line is
    // cut to 79, so an odd remainder leaves one blank less after the text.
    const Centring cases[] = {
        {20, 30, 29}, {58, 11, 10}, {21, 29, 29}, {1, 39, 39}, {77, 1, 1}, {78, 1, 0}, {79, 0, 0},
    };
    // For length 20 the pad is 59 / 2 = 29.5, rounded to 30; 30 + 20 + 30 makes 80, and the cut to
    // 79 leaves 29 blanks after the text. For length 21 the pad is exactly 29 on both sides. For
    // length 78 it is 0.5, rounded to 1, which leaves no blank at the end.
    for (const Centring& c : cases) {
        const std::string text(c.length, 'x');
        const std::string expected =
            std::string(c.blanks_before, ' ') + text + std::string(c.blanks_after, ' ');
        EXPECT_EQ(centre_text(text), expected) << "length " << c.length;
    }
}

TEST(CentreText, EmptyTextIsABlankLine) { EXPECT_EQ(centre_text(""), std::string(79, ' ')); }

TEST(CentreText, LongerTextKeepsItsFirst79Characters) {
    std::string text;
    for (int i = 0; i < 100; ++i) text.push_back(static_cast<char>('A' + i % 26));
    EXPECT_EQ(centre_text(text), text.substr(0, 79));
    // The first length over the limit, where 79 - length turns negative: the text must still start
    // with its first character.
    EXPECT_EQ(centre_text(text.substr(0, 80)), text.substr(0, 79));
}

TEST(Console, ClearScreenBlanksInTheConsoleAttributeAndHomesTheCursor) {
    HeadlessPlatform hp;
    App app(hp.platform());
    // Starts from a filled screen with the cursor elsewhere, so that a cell left out or a cursor
    // not homed would show.
    app.screen = patterned();
    app.console_attr = 15;
    clear_screen(app);
    for (const Cell& c : app.screen.cells) EXPECT_EQ(c, (Cell{' ', 15}));
    EXPECT_EQ(app.screen.cursor_col, 1);
    EXPECT_EQ(app.screen.cursor_row, 1);
}

TEST(Console, WriteAdvancesTheCursorAcrossRows) {
    HeadlessPlatform hp;
    App app(hp.platform());
    app.console_attr = 14;
    clear_screen(app);
    move_cursor(app.screen, 77, 3);
    // Columns 77 to 80 take "1234" and the 5 wraps to column 1 of row 4, so the cursor ends in
    // column 2. The next write must go on from there.
    write_at_cursor(app, "12345");
    EXPECT_TRUE(cells_are(app.screen, 3, 77, "12345", 14));
    EXPECT_EQ(app.screen.cursor_col, 2);
    EXPECT_EQ(app.screen.cursor_row, 4);
    write_at_cursor(app, "6");
    EXPECT_TRUE(cells_are(app.screen, 4, 2, "6", 14));
    EXPECT_EQ(app.screen.cursor_col, 3);
}

TEST(Console, PutCharAtCursorWritesOneCellAndStays) {
    ScreenBuffer s = patterned();
    ScreenBuffer expected = s;
    // The last cell of the screen: a cursor that advanced would have nowhere to go. Attribute 120
    // does not occur in the pattern, whose attributes end at 15.
    move_cursor(s, 80, 25);
    put_char_at_cursor(s, '#', 120);
    cell(expected, 25, 80) = Cell{'#', 120};
    EXPECT_EQ(s.cells, expected.cells);
    EXPECT_EQ(s.cursor_col, 80);
    EXPECT_EQ(s.cursor_row, 25);
}

}  // namespace
}  // namespace mb::test
