// The three screen images against their goldens: the characters as UTF-8
// text (imageN.txt) and the attribute of every character (imageN.attr, in
// the form of attribute_map: 6 frame, 7 label, b title, d arrow at rest, e
// key, f text, '.' for a blank cell, whose attribute nobody sees).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen.h"
#include "support/harness.h"

namespace mb::test {
namespace {

// A screen that shows something everywhere, so that a cell the image fails
// to cover shows up.
void scribble(App& app) {
    app.screen.cells.fill(Cell{'X', 0x4F});
    move_cursor(app.screen, 40, 12);
}

class ScreenImageGolden : public ::testing::TestWithParam<int> {};

TEST_P(ScreenImageGolden, CharactersMatchThePicture) {
    const int n = GetParam();
    HeadlessPlatform hp;
    App app(hp.platform());
    scribble(app);
    show_screen_image(app, n);
    EXPECT_EQ(app.screen.to_utf8(), golden("screen", "image" + std::to_string(n) + ".txt"));
}

TEST_P(ScreenImageGolden, EveryCharacterHasItsAttribute) {
    const int n = GetParam();
    HeadlessPlatform hp;
    App app(hp.platform());
    scribble(app);
    show_screen_image(app, n);

    EXPECT_EQ(attribute_map(app.screen), golden("screen", "image" + std::to_string(n) + ".attr"));
}

TEST_P(ScreenImageGolden, EveryCellHasABlackBackgroundAndNoBlink) {
    for (const Cell& cell : screen_image(GetParam())) EXPECT_EQ(cell.attr & 0xF0, 0);
}

INSTANTIATE_TEST_SUITE_P(AllImages, ScreenImageGolden, ::testing::Values(1, 2, 3));

// The cells a reader of the pictures is most likely to get wrong.
struct Detail {
    int image;
    int row;
    int col;
    const char* text;
    std::uint8_t attribute;
};

TEST(ScreenImage, DetailsOfTheColourTables) {
    const Detail details[] = {
        {1, 2, 2, "EscMPH", 14}, {1, 2, 9, "├─►", 7},     {1, 24, 14, "↓", 13},
        {1, 24, 15, "Down-", 7}, {1, 24, 20, "0", 14},    {1, 24, 72, "0", 14},
        {1, 24, 73, "-UP", 7},   {1, 24, 76, "↑", 13},    {2, 2, 42, "Today", 7},
        {2, 8, 4, "Esc", 14},    {2, 8, 7, "├─►", 7},     {2, 8, 10, "Exit.", 15},
        {2, 13, 58, "Turn", 15}, {2, 13, 76, "-", 15},    {3, 2, 42, "Today", 6},
        {3, 7, 4, "│", 6},       {3, 7, 5, "Su", 14},     {3, 12, 65, "Esc", 14},
        {3, 18, 27, "◄──", 6},   {3, 18, 30, "Use:", 7},  {3, 18, 35, "Pgup", 14},
        {3, 18, 39, ",", 7},     {3, 18, 41, "Pgdn", 14}, {3, 18, 47, "←", 14},
        {3, 18, 48, ",", 7},     {3, 18, 50, "→", 14},    {3, 18, 53, "↑", 14},
        {3, 18, 56, "↓", 14},    {3, 18, 57, ",", 7},     {3, 19, 35, "Home", 14},
        {3, 19, 40, "&", 7},     {3, 19, 42, "End", 14},  {3, 19, 79, ".", 7},
        {3, 24, 1, "this", 7},   {3, 24, 11, "0", 15},    {3, 25, 2, "↑0", 7},
    };
    for (const Detail& d : details) {
        ScreenBuffer screen;
        screen.cells = screen_image(d.image);
        EXPECT_TRUE(cells_are(screen, d.row, d.col, d.text, d.attribute))
            << "image " << d.image << " row " << d.row << " col " << d.col;
    }
}

TEST(ScreenImage, ArrowsAreTheirCp437Codes) {
    struct Arrow {
        int image;
        int row;
        int col;
        std::uint8_t code;
    };
    const Arrow arrows[] = {
        {1, 2, 11, 16},  {1, 24, 14, 25}, {1, 24, 76, 24}, {3, 18, 27, 17}, {3, 18, 47, 27},
        {3, 18, 50, 26}, {3, 18, 53, 24}, {3, 18, 56, 25}, {3, 25, 2, 24},  {3, 25, 8, 25},
    };
    for (const Arrow& a : arrows) {
        const Cell& cell =
            screen_image(a.image)[static_cast<std::size_t>((a.row - 1) * kCols + (a.col - 1))];
        EXPECT_EQ(cell.ch, a.code) << "image " << a.image << " row " << a.row << " col " << a.col;
    }
}

TEST(ScreenImage, ShowReplacesTheScreenAndStartsFullScreenOnce) {
    HeadlessPlatform hp;
    App app(hp.platform());
    ASSERT_FALSE(hp.terminal.in_full_screen());
    for (int n : {1, 3, 2, 1}) {
        scribble(app);
        show_screen_image(app, n);
        EXPECT_EQ(app.screen.cells, screen_image(n)) << "image " << n;
        EXPECT_EQ(app.screen.cursor_col, 1);
        EXPECT_EQ(app.screen.cursor_row, 1);
    }
    EXPECT_TRUE(hp.terminal.in_full_screen());
    EXPECT_EQ(hp.terminal.full_screen_begun, 1);
}

TEST(ScreenImage, OnlyImagesOneToThreeExist) {
    EXPECT_THROW(screen_image(0), std::out_of_range);
    EXPECT_THROW(screen_image(4), std::out_of_range);
}

}  // namespace
}  // namespace mb::test
