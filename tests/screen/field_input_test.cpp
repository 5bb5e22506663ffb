/*
 * Runs read_field on a headless screen with keys queued beforehand, and checks the returned text,
 * the key that ended the field and the cells it drew. FieldRun holds the terminal, the app and a
 * copy of the screen for each wait for a key, so a test can look at the field between two keys as
 * well as after the last. The first tests follow single runs wait by wait. The table then covers
 * the editing keys, one row per behaviour, through one shared test body.
 */
#include "screen/field_input.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "support/headless.h"
#include "screen/screen.h"
#include "support/harness.h"

namespace mb::test {
namespace {

// move_cursor takes the column first, while write_at, cells_are and at() take the row first. The
// two values differ, so a mix-up shows.
constexpr int kRow = 7;
constexpr int kCol = 30;

struct FieldRun {
    HeadlessPlatform hp;
    App app{hp.platform()};
    std::vector<ScreenBuffer> waits;  // the screen each time a key was awaited
    // Differs from the ending keys the tests expect (Enter, Esc, Up and Down), so a result that
    // was never stored cannot pass.
    KeyEvent key{'q', 16};
    std::string text;

    // The bar just left of the field shows whether drawing spills over that edge. The callback
    // captures this, so a FieldRun must stay where it was built and not be copied or moved.
    FieldRun() {
        write_at(app.screen, "|", kRow, kCol - 1, 7);
        hp.terminal.on_wait = [this](const ScreenBuffer& s) { waits.push_back(s); };
    }
    // Queue the keys before calling this, including one that ends the field. read_field gets no
    // coordinates: the field starts at the cursor. text goes in as the old value and comes back as
    // the result.
    void run(int width, std::string initial) {
        text = std::move(initial);
        move_cursor(app.screen, kCol, kRow);
        key = read_field(app, width, text);
    }
};

TEST(ReadField, TypedDigitReplacesTheOldValue) {
    FieldRun r;
    r.hp.terminal.type("5\r");
    r.run(2, "0");
    EXPECT_EQ(r.text, "5");
    EXPECT_EQ(r.key, key_enter());
    // Wait 0 is the screen before the 5 is read, wait 1 the screen before Enter. The count is
    // asserted first because the checks below index the list.
    ASSERT_EQ(r.waits.size(), 2u);
    EXPECT_TRUE(cells_are(r.waits[0], kRow, kCol, "0 ", attr::kEditing));
    EXPECT_TRUE(cells_are(r.waits[1], kRow, kCol, "5 ", attr::kEditing));
    EXPECT_TRUE(cells_are(r.app.screen, kRow, kCol, "5 ", attr::kText));
    EXPECT_FALSE(r.app.screen.cursor_visible);
}

TEST(ReadField, TextLongerThanTheFieldIsShownCutAndKeptOnEsc) {
    FieldRun r;
    r.hp.terminal.press(key_esc());
    r.run(3, "ABCDE");
    // Esc gives back all five characters although only three fit: the cut affects the display, not
    // the text.
    EXPECT_EQ(r.text, "ABCDE");
    EXPECT_EQ(r.key, key_esc());
    ASSERT_EQ(r.waits.size(), 1u);
    EXPECT_TRUE(cells_are(r.waits[0], kRow, kCol, "ABC", attr::kEditing));
    EXPECT_TRUE(cells_are(r.app.screen, kRow, kCol, "ABC", attr::kText));
    // Only the field's cells are touched.
    EXPECT_TRUE(cells_are(r.app.screen, kRow, kCol + 3, " ", 7));
    EXPECT_TRUE(cells_are(r.app.screen, kRow, kCol - 1, "|", 7));
}

TEST(ReadField, CursorIsShownOnTheEditingPositionAndHiddenAtTheEnd) {
    FieldRun r;
    r.hp.terminal.press(key_special(scan::kRight));
    r.hp.terminal.press(key_special(scan::kEnd));
    r.hp.terminal.press(key_enter());
    r.run(4, "AB");
    ASSERT_EQ(r.waits.size(), 3u);
    // Right moves from column 30 to 31. End goes to the field's last cell, 33, and not to the cell
    // after "AB", which would be 32.
    const int expected_cols[] = {kCol, kCol + 1, kCol + 3};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(r.waits[i].cursor_visible);
        EXPECT_EQ(r.waits[i].cursor_row, kRow);
        EXPECT_EQ(r.waits[i].cursor_col, expected_cols[i]) << "wait " << i;
    }
    EXPECT_FALSE(r.app.screen.cursor_visible);
}

struct FieldCase {
    const char* name;
    int width;
    std::string initial;
    // The last key must be the one that ends the field, since the test compares it with the
    // returned key.
    std::vector<KeyEvent> keys;
    std::string text;   // returned
    std::uint8_t key;   // returned character code; the scan code is always 0
    std::string shown;  // the field afterwards, in attribute 15
};
// GoogleTest finds this by argument lookup and prints the row's name in place of its raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

std::vector<KeyEvent> keys_of(std::string_view typed) {
    std::vector<KeyEvent> out;
    for (char c : typed) out.push_back(c == '\r' ? key_enter() : key_char(c));
    return out;
}

// Takes the first list by value, so it can be extended and returned without changing the caller's.
std::vector<KeyEvent> cat(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}


class ReadFieldKeys : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ReadFieldKeys, EditsAndEnds) {
    const FieldCase& c = GetParam();
    FieldRun r;
    for (const KeyEvent& k : c.keys) r.hp.terminal.press(k);
    r.run(c.width, c.initial);
    EXPECT_EQ(r.text, c.text);
    // The key that ended the field, as it was pressed.
    EXPECT_EQ(r.key.ch, c.key);
    EXPECT_EQ(r.key, c.keys.back());
    // Keys left in the queue mean that an earlier key than the last one ended the field.
    EXPECT_TRUE(r.hp.terminal.keys.empty()) << "the field ended early";
    EXPECT_TRUE(cells_are(r.app.screen, kRow, kCol, c.shown, attr::kText));
    // While editing every cell of the field is in the editing attribute.
    for (std::size_t i = 0; i < r.waits.size(); ++i)
        for (int cell = 0; cell < c.width; ++cell)
            EXPECT_EQ(r.waits[i].at(kRow, kCol + cell).attr, attr::kEditing)
                << "wait " << i << " cell " << cell;
}

// Enter strips blanks at both ends, while Esc, Up and Down drop the edits and strip only trailing
// blanks from the old text. In the second row Ins turns "ABCD" into " ABC", losing the D, and X
// then overwrites the blank: "XABC". In the first row A, B and C fill the cells, and D and E both
// land on the third: "ABE".
INSTANTIATE_TEST_SUITE_P(
    Table, ReadFieldKeys,
    ::testing::Values(
        FieldCase{"TypingPastTheLastCellOverwritesIt", 3, "", keys_of("ABCDE\r"), "ABE", 13, "ABE"},
        FieldCase{"InsAtStartOfFullFieldLosesTheLastCharacter", 4, "ABCD",
                  cat({kIns}, keys_of("X\r")), "XABC", 13, "XABC"},
        FieldCase{"DelAtStartShiftsLeftAndBlanksTheLastCell", 4, "ABCD",
                  cat({kDel, kEnd}, keys_of("X\r")), "BCDX", 13, "BCDX"},
        FieldCase{
            "InsThenEnterDropsTheLeadingBlank", 4, "ABCD", {kIns, key_enter()}, "ABC", 13, "ABC "},
        FieldCase{"BackspaceDeletesTheCharacterBefore",
                  4,
                  "ABCD",
                  {kRight, kRight, key_backspace(), key_enter()},
                  "ACD",
                  13,
                  "ACD "},
        FieldCase{"BackspaceAtTheFirstCellDoesNothing",
                  4,
                  "ABCD",
                  {key_backspace(), key_enter()},
                  "ABCD",
                  13,
                  "ABCD"},
        FieldCase{"EnterRemovesLeadingAndTrailingBlanks", 5, "  12", keys_of("\r"), "12", 13,
                  "12   "},
        FieldCase{"OnlyBlanksGiveAnEmptyText", 3, "   ", keys_of("\r"), "", 13, "   "},
        FieldCase{"EscKeepsTheOldTextWithoutTrailingBlanks", 5, "AB  ",
                  cat(keys_of("XYZ"), {key_esc()}), "AB", 27, "AB   "},
        FieldCase{"UpDiscardsChangesAndReturnsKeyZero", 3, "AB", cat(keys_of("X"), {kUp}), "AB", 0,
                  "AB "},
        FieldCase{"DownDiscardsChangesAndReturnsKeyZero", 3, "AB ", cat(keys_of("X"), {kDown}),
                  "AB", 0, "AB "},
        FieldCase{"LeftStopsAtTheFirstCell", 3, "ABC", cat({kLeft}, keys_of("X\r")), "XBC", 13,
                  "XBC"},
        FieldCase{"RightStopsAtTheLastCell", 3, "ABC",
                  cat({kRight, kRight, kRight}, keys_of("X\r")), "ABX", 13, "ABX"},
        FieldCase{"HomeAndEnd", 3, "ABC",
                  cat({kEnd}, cat(keys_of("Y"), cat({kHome}, keys_of("X\r")))), "XBY", 13, "XBY"},
        FieldCase{
            "TabTildeAndOtherKeysAreIgnored",
            3,
            "AB",
            {key_tab(), key_char('~'), KeyEvent{200, 0}, key_special(scan::kPgUp), key_enter()},
            "AB",
            13,
            "AB "},
        // A keypad digit with Num Lock on carries an arrow's scan code: it is a digit here.
        FieldCase{
            "KeypadDigitIsTyped", 2, "", {KeyEvent{'8', scan::kUp}, key_enter()}, "8", 13, "8 "}),
    CaseName{});

}  // namespace
}  // namespace mb::test
