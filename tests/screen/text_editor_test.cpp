/*
 * Runs the message text editor and the line editor on a headless terminal and checks the text, the
 * ending key and the screen. A test first queues its keys, the ending key last, then calls run,
 * which starts the editor and comes back when the editor does. The on_wait hook stores a copy of
 * the screen whenever the editor waits for a key, so waits[0] is the first display and waits[k]
 * the screen after k keys. Tables of cases feed the parameterised tests, and the two run structs
 * hold the terminal, the app and the results of one edit.
 */
#include "screen/text_editor.h"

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


// n must not be negative: the cast would turn it into a huge size. The round brackets pick the
// constructor that takes a count and a value.
std::vector<KeyEvent> repeat(KeyEvent k, int n) {
    return std::vector<KeyEvent>(static_cast<std::size_t>(n), k);
}
// Takes `a` by value and appends to that copy, so the caller's list stays as it was. `b` may be
// given as a brace list, as in cat(repeat(kRight, 59), {kUp}).
std::vector<KeyEvent> cat(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// `n` distinct-looking printable characters, cycling through '0'..'z'.
std::string pattern(int n, int from = 0) {
    std::string s;
    // The cycle has 75 characters, since '0' is 48 and 'z' is 122; character 75 is '0' again. None
    // of them is a blank, so trimming takes nothing off a pattern and a blank in a result came
    // from the editor.
    for (int i = from; i < from + n; ++i) s.push_back(static_cast<char>('0' + i % 75));
    return s;
}

// ---------------------------------------------------------------------------
// Message text editor

constexpr int kRow = 9;
// With 59 cells to a row, the editor covers columns 11 to 69 of rows 9 and 10.
constexpr int kCol = 11;

// One run of edit_message_text. `hp` has to stand before `app`, because members are initialised in
// the order of declaration and `app` is built from hp's platform.
struct MessageRun {
    HeadlessPlatform hp;
    App app{hp.platform()};
    std::vector<ScreenBuffer> waits;
    std::string text;
    // No key has this value, so a test that forgets to call run can't pass by chance.
    int result = -1;

    MessageRun() {
        // The hook captures `this`, so a MessageRun must not be copied or moved. The push_back
        // copies the screen, which goes on changing afterwards.
        hp.terminal.on_wait = [this](const ScreenBuffer& s) { waits.push_back(s); };
    }
    void press(const std::vector<KeyEvent>& keys) {
        for (const KeyEvent& k : keys) hp.terminal.press(k);
    }
    // Call press before this, for the editor reads the queued keys during the call. The editor
    // gets no position as an argument: it starts where the cursor stands. Note that move_cursor
    // takes the column first, while cells_are takes the row first.
    void run(std::string initial) {
        text = std::move(initial);
        move_cursor(app.screen, kCol, kRow);
        result = edit_message_text(app, text).ch;
    }
};

// An empty text is padded to the full 119 blanks, and Enter returns them untrimmed. The cursor is
// visible while the editor waits and hidden once it returns.
TEST(MessageEditor, EnterAtOnceOnEmptyTextGivesBlanks) {
    MessageRun r;
    r.press({key_enter()});
    r.run("");
    EXPECT_EQ(r.result, 13);
    EXPECT_EQ(r.text, std::string(119, ' '));
    ASSERT_EQ(r.waits.size(), 1u);
    EXPECT_TRUE(r.waits[0].cursor_visible);
    EXPECT_EQ(r.waits[0].cursor_col, kCol);
    EXPECT_EQ(r.waits[0].cursor_row, kRow);
    EXPECT_TRUE(cells_are(r.waits[0], kRow, kCol, std::string(59, ' '), 14));
    EXPECT_TRUE(cells_are(r.waits[0], kRow + 1, kCol, std::string(59, ' '), 14));
    EXPECT_FALSE(r.app.screen.cursor_visible);
}

// Esc does not bring back the initial text: the caller gets the edited one and has to look at the
// result, 27, to drop it. In the second run J overwrites H, and 5 + 114 characters make up the
// 119.
TEST(MessageEditor, EscReturnsTheWorkingTextWithResult27) {
    MessageRun r;
    r.press({key_esc()});
    r.run("");
    EXPECT_EQ(r.result, 27);
    EXPECT_EQ(r.text, std::string(119, ' '));

    MessageRun edited;
    edited.press({key_char('J'), key_esc()});
    edited.run("Hello");
    EXPECT_EQ(edited.result, 27);
    EXPECT_EQ(edited.text, "Jello" + std::string(114, ' '));
}

// Two rows of 59 cells show 118 characters, so of 120 given the last is cut off and the 119th is
// kept but hidden. The cell right of the second row, column 70, keeps attribute 7, which shows
// that nothing was drawn there.
TEST(MessageEditor, LongTextIsCutTo119AndShownOnTwoRows) {
    const std::string t = pattern(120);
    MessageRun r;
    r.press({key_enter()});
    r.run(t);
    EXPECT_EQ(r.text, t.substr(0, 119));
    EXPECT_TRUE(cells_are(r.waits[0], kRow, kCol, t.substr(0, 59), 14));
    EXPECT_TRUE(cells_are(r.waits[0], kRow + 1, kCol, t.substr(59, 59), 14));
    // The 119th character is never shown.
    EXPECT_TRUE(cells_are(r.waits[0], kRow + 1, kCol + 59, " ", 7));
}

// The cursor can't go past position 118, so after 118 characters it stays on the last one and Z
// replaces it. The hidden 119th place is still the blank it was padded with, hence "Z " at the
// end.
TEST(MessageEditor, Typing118CharactersFillsBothRowsAndThe119thOverwritesThe118th) {
    const std::string typed = pattern(118);
    MessageRun r;
    r.hp.terminal.type(typed);
    r.hp.terminal.type("Z\r");
    r.run("");
    EXPECT_EQ(r.result, 13);
    EXPECT_EQ(r.text, typed.substr(0, 117) + "Z ");
    // 118 characters, Z and Enter are 120 keys, with one wait before each.
    ASSERT_EQ(r.waits.size(), 120u);
    const ScreenBuffer& full = r.waits[118];  // after 118 characters
    EXPECT_TRUE(cells_are(full, kRow, kCol, typed.substr(0, 59), 14));
    EXPECT_TRUE(cells_are(full, kRow + 1, kCol, typed.substr(59), 14));
    // Column 69, the last cell of the second row.
    EXPECT_EQ(full.cursor_col, kCol + 58);
    EXPECT_EQ(full.cursor_row, kRow + 1);
    EXPECT_TRUE(cells_are(r.waits[119], kRow + 1, kCol, typed.substr(59, 58) + "Z", 14));
}

// Keys pressed on an empty text and the position, counted from 1 to 118, that they lead to.
struct MoveCase {
    const char* name;
    std::vector<KeyEvent> keys;
    int pos;  // where the cursor ends up
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MessageEditorMoves : public ::testing::TestWithParam<MoveCase> {};

// The position is read twice: from the cursor on the screen, and from where
// a typed X lands in the text.
TEST_P(MessageEditorMoves, CursorLandsOnPosition) {
    const MoveCase& c = GetParam();
    MessageRun r;
    r.press(c.keys);
    r.press({key_char('X'), key_enter()});
    r.run("");
    // X and Enter add two waits to those of the case's keys, so the screen at index keys.size() is
    // the one just before X is typed.
    ASSERT_EQ(r.waits.size(), c.keys.size() + 2);
    const ScreenBuffer& before_x = r.waits[c.keys.size()];
    // Positions 1 to 59 are on the first row and 60 to 118 on the second. Position 59 is column 11
    // + 59 - 1 = 69, and position 60 is column 11 + 60 - 60 = 11 of the next row.
    const int expected_row = c.pos <= 59 ? kRow : kRow + 1;
    const int expected_col = c.pos <= 59 ? kCol + c.pos - 1 : kCol + c.pos - 60;
    EXPECT_EQ(before_x.cursor_row, expected_row);
    EXPECT_EQ(before_x.cursor_col, expected_col);
    // The same place found from both ends means that there is exactly one X.
    EXPECT_EQ(r.text.find('X'), static_cast<std::size_t>(c.pos - 1));
    EXPECT_EQ(r.text.rfind('X'), static_cast<std::size_t>(c.pos - 1));
}

// Up and Down move by 59 positions and do nothing where there is no row to go to. The Ctrl arrows
// move by 5 and stop at the ends: End, Left, Left is position 116, and five more would be 121, so
// the cursor stops at 118. End goes to 118 even when the text is blank.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageEditorMoves,
    ::testing::Values(
        MoveCase{"DownFromFirstRow", {kDown}, 60},
        MoveCase{"UpFromPos60", cat(repeat(kRight, 59), {kUp}), 1},
        MoveCase{"UpFromPos59DoesNothing", cat(repeat(kRight, 58), {kUp}), 59},
        MoveCase{"DownFromPos59", cat(repeat(kRight, 58), {kDown}), 118},
        MoveCase{"DownFromPos60DoesNothing", cat(repeat(kRight, 59), {kDown}), 60},
        MoveCase{"CtrlRightStopsAt118", {kEnd, kLeft, kLeft, kCtrlRight}, 118},
        MoveCase{"CtrlLeftStopsAt1", {kRight, kRight, kCtrlLeft}, 1},
        MoveCase{"CtrlRightJumpsFive", {kCtrlRight, kCtrlRight}, 11},
        MoveCase{"CtrlLeftJumpsFive", {kEnd, kCtrlLeft}, 113}, MoveCase{"LeftStopsAt1", {kLeft}, 1},
        MoveCase{"RightStopsAt118", {kEnd, kRight}, 118}, MoveCase{"HomeFromEnd", {kEnd, kHome}, 1},
        MoveCase{"OtherKeysDoNothing",
                 {kRight, key_tab(), key_char('~'), KeyEvent{200, 0}, key_special(scan::kPgDn)},
                 2}),
    CaseName{});

struct EditCase {
    const char* name;
    std::vector<KeyEvent> keys;
    std::string expected;  // the 119-character result, from the full text t
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class MessageEditorEdits : public ::testing::TestWithParam<EditCase> {};

// As long as the working text, so nothing is padded or cut before the edit begins.
const std::string kFull = pattern(119);

// The last two checks read the screen after the editor has returned: the text stays there in
// attribute 14, without the hidden 119th character.
TEST_P(MessageEditorEdits, ChangesTheWorkingText) {
    const EditCase& c = GetParam();
    MessageRun r;
    r.press(c.keys);
    r.press({key_enter()});
    r.run(kFull);
    EXPECT_EQ(r.text, c.expected);
    EXPECT_TRUE(cells_are(r.app.screen, kRow, kCol, c.expected.substr(0, 59), 14));
    EXPECT_TRUE(cells_are(r.app.screen, kRow + 1, kCol, c.expected.substr(59, 59), 14));
}

// The text always keeps 119 places, so Ins pushes the last character out and Del fills up with a
// blank at the end. On the second row, Down leads to position 60, and the result is 59 characters,
// the blank and the next 59. Backspace from position 2 removes character 1, which gives the same
// text as Del at the start.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageEditorEdits,
    ::testing::Values(
        // The 118th moves into the hidden 119th place; the former 119th is lost.
        EditCase{"InsAtStart", {kIns}, " " + kFull.substr(0, 118)},
        EditCase{"DelAtStart", {kDel}, kFull.substr(1) + " "},
        EditCase{"InsOnSecondRow", {kDown, kIns}, kFull.substr(0, 59) + " " + kFull.substr(59, 59)},
        EditCase{
            "BackspaceDeletesTheCharacterBefore", {kRight, key_backspace()}, kFull.substr(1) + " "},
        EditCase{"BackspaceAtStartDoesNothing", {key_backspace()}, kFull},
        EditCase{"TypingOverwrites",
                 {kRight, key_char('x'), key_char('y')},
                 kFull.substr(0, 1) + "xy" + kFull.substr(3)}),
    CaseName{});

// ---------------------------------------------------------------------------
// Line editor, as the edit screen's search uses it

constexpr int kLineCol = 23;
constexpr int kLineRow = 13;
// The window covers columns 23 to 60, and the frame sides stand in columns 22 and 61.
constexpr int kWidth = 38;
// UTF-8, as cells_are expects its text. In the cells themselves the marks are the CP437 codes 0xAE
// and 0xAF.
const std::string kLeftMark = "\u00AB";   // «
const std::string kRightMark = "\u00BB";  // »

// One run of edit_line, built like MessageRun: `hp` before `app`, and no copying because of the
// captured `this`. Here the whole ending key is kept, not just its character.
struct LineRun {
    HeadlessPlatform hp;
    App app{hp.platform()};
    std::vector<ScreenBuffer> waits;
    KeyEvent key;
    std::string text;

    LineRun() {
        // Frame sides beside the window: the editor must never touch them.
        write_at(app.screen, "\xBA", kLineRow, kLineCol - 1, 7);
        write_at(app.screen, "\xBA", kLineRow, kLineCol + kWidth, 7);
        hp.terminal.on_wait = [this](const ScreenBuffer& s) { waits.push_back(s); };
    }
    void press(const std::vector<KeyEvent>& keys) {
        for (const KeyEvent& k : keys) hp.terminal.press(k);
    }
    // The editor gets its place as arguments, column before row, and `text` is both the initial
    // text and the result.
    void run(std::string initial, int width = kWidth) {
        text = std::move(initial);
        key = edit_line(app, kLineCol, kLineRow, width, text);
    }
    ::testing::AssertionResult frame_intact() const {
        // The right side is looked for at the full width, so after a run with a narrower window
        // this says nothing about the cell next to that window.
        if (app.screen.at(kLineRow, kLineCol - 1).ch != 0xBA ||
            app.screen.at(kLineRow, kLineCol + kWidth).ch != 0xBA)
            return ::testing::AssertionFailure() << "a cell beside the window was overwritten";
        return ::testing::AssertionSuccess();
    }
};

// 40 characters, Home, End and Enter make 43 waits. The cursor after the last character is at
// position 41, and keeping it in cell 38 makes the window start at character 4. The left mark
// covers that one, so t.substr(4, 36) begins with the fifth character, and a blank under the
// cursor fills the last cell.
TEST(LineEditor, Typing40CharactersScrollsAndHomeAndEndShowBothEnds) {
    const std::string t = pattern(40);
    LineRun r;
    r.hp.terminal.type(t);
    r.press({kHome, kEnd, key_enter()});
    r.run("");
    ASSERT_EQ(r.waits.size(), 43u);

    // Before anything is typed: an empty window in the editing attribute.
    EXPECT_TRUE(
        cells_are(r.waits[0], kLineRow, kLineCol, std::string(kWidth, ' '), attr::kEditing));
    EXPECT_TRUE(r.waits[0].cursor_visible);
    EXPECT_EQ(r.waits[0].cursor_col, kLineCol);

    // 37 characters fill the window up to the cursor in its last cell.
    EXPECT_TRUE(cells_are(r.waits[37], kLineRow, kLineCol, t.substr(0, 37) + " ", attr::kEditing));
    EXPECT_EQ(r.waits[37].cursor_col, kLineCol + kWidth - 1);

    // After 40: the window shows from character 4, its first cell marked.
    const std::string scrolled = kLeftMark + t.substr(4, 36) + " ";
    EXPECT_TRUE(cells_are(r.waits[40], kLineRow, kLineCol, scrolled, attr::kEditing));
    EXPECT_EQ(r.waits[40].cursor_col, kLineCol + kWidth - 1);

    // Home: the start, with the mark that more follows.
    EXPECT_TRUE(
        cells_are(r.waits[41], kLineRow, kLineCol, t.substr(0, 37) + kRightMark, attr::kEditing));
    EXPECT_EQ(r.waits[41].cursor_col, kLineCol);

    // End: the end again.
    EXPECT_TRUE(cells_are(r.waits[42], kLineRow, kLineCol, scrolled, attr::kEditing));
    EXPECT_EQ(r.waits[42].cursor_col, kLineCol + kWidth - 1);

    EXPECT_EQ(r.text, t);
    EXPECT_EQ(r.key, key_enter());
    // The final display goes back to the start of the text, even though the cursor was at its end,
    // and changes to the normal text attribute.
    EXPECT_TRUE(
        cells_are(r.app.screen, kLineRow, kLineCol, t.substr(0, 37) + kRightMark, attr::kText));
    EXPECT_FALSE(r.app.screen.cursor_visible);
    EXPECT_TRUE(r.frame_intact());
}

// 38 Rights, 37 Lefts, Backspace, Left and Enter make 78 waits. After the Rights the cursor is at
// position 39 and the window runs from character 2 to 39; the marks cover these two, leaving the
// 36 characters from t[2] on. Waits 75 and 76 are the screens before and after the Backspace and
// have to be equal.
TEST(LineEditor, ArrowsScrollAtTheWindowEdges) {
    const std::string t = pattern(40);
    LineRun r;
    // Right to the last cell, then one more: the text scrolls left by one.
    r.press(cat(repeat(kRight, 37), {kRight}));
    // Back to the first cell, where Backspace does nothing even though the
    // text is scrolled; one more Left scrolls the text right by one.
    r.press(cat(repeat(kLeft, 37), {key_backspace(), kLeft, key_enter()}));
    r.run(t);
    ASSERT_EQ(r.waits.size(), 78u);
    const std::string scrolled = kLeftMark + t.substr(2, 36) + kRightMark;
    EXPECT_TRUE(cells_are(r.waits[38], kLineRow, kLineCol, scrolled, attr::kEditing));
    EXPECT_EQ(r.waits[38].cursor_col, kLineCol + kWidth - 1);
    EXPECT_TRUE(cells_are(r.waits[75], kLineRow, kLineCol, scrolled, attr::kEditing));
    EXPECT_EQ(r.waits[75].cursor_col, kLineCol);
    EXPECT_TRUE(cells_are(r.waits[76], kLineRow, kLineCol, scrolled, attr::kEditing));
    EXPECT_TRUE(
        cells_are(r.waits[77], kLineRow, kLineCol, t.substr(0, 37) + kRightMark, attr::kEditing));
    EXPECT_EQ(r.waits[77].cursor_col, kLineCol);
    EXPECT_EQ(r.text, t);
}

// The cursor starts on the first word, at position 3, which is column 25. The blanks stay in the
// text during the edit and are taken off the returned text.
TEST(LineEditor, LeadingBlanksAreSkippedAndTrimmed) {
    LineRun r;
    r.press({key_enter()});
    r.run("  abc");
    ASSERT_EQ(r.waits.size(), 1u);
    EXPECT_EQ(r.waits[0].cursor_col, kLineCol + 2);
    EXPECT_EQ(r.waits[0].cursor_row, kLineRow);
    EXPECT_TRUE(
        cells_are(r.waits[0], kLineRow, kLineCol, "  abc" + std::string(33, ' '), attr::kEditing));
    EXPECT_EQ(r.text, "abc");
    // The final display shows the text as it stood.
    EXPECT_TRUE(
        cells_are(r.app.screen, kLineRow, kLineCol, "  abc" + std::string(33, ' '), attr::kText));
}

// More leading blanks than cells: the window scrolls so that the cursor stays
// on its last cell, and typing there writes nothing beside the window.
TEST(LineEditor, ManyLeadingBlanksKeepTheCursorInsideTheWindow) {
    // The first word starts at character 41 of 43, so the window starts at 41 - 37 = 4. Its last
    // cell, where the cursor stands, shows the right mark instead of the 'a', because more
    // characters follow.
    LineRun r;
    r.press({key_char('X'), key_enter()});
    r.run(std::string(40, ' ') + "abc");
    ASSERT_EQ(r.waits.size(), 2u);
    EXPECT_EQ(r.waits[0].cursor_col, kLineCol + kWidth - 1);
    EXPECT_TRUE(cells_are(r.waits[0], kLineRow, kLineCol,
                          kLeftMark + std::string(36, ' ') + kRightMark, attr::kEditing));
    EXPECT_EQ(r.text, "Xabc");
    EXPECT_TRUE(r.frame_intact());
}

struct EndCase {
    const char* name;
    KeyEvent key;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class LineEditorEnds : public ::testing::TestWithParam<EndCase> {};

// The initial text has blanks on both sides. X goes in at position 3, in front of the word, and
// both ends are trimmed on return, but the display keeps the leading blanks. The empty queue shows
// that the ending key was taken and not left for the next reader.
TEST_P(LineEditorEnds, ReturnsTheWholeKeyAndTheEditedTextTrimmed) {
    const EndCase& c = GetParam();
    LineRun r;
    r.press({key_char('X'), c.key});
    r.run("  abc  ");
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(r.text, "Xabc");
    EXPECT_TRUE(r.hp.terminal.keys.empty());
    EXPECT_TRUE(
        cells_are(r.app.screen, kLineRow, kLineCol, "  Xabc" + std::string(32, ' '), attr::kText));
    EXPECT_FALSE(r.app.screen.cursor_visible);
}

INSTANTIATE_TEST_SUITE_P(Table, LineEditorEnds,
                         ::testing::Values(EndCase{"Enter", key_enter()}, EndCase{"Esc", key_esc()},
                                           EndCase{"Tab", key_tab()}, EndCase{"Up", kUp},
                                           EndCase{"Down", kDown}),
                         CaseName{});

struct LineEditCase {
    const char* name;
    std::string initial;
    std::vector<KeyEvent> keys;  // Enter follows
    std::string text;
};
void PrintTo(const LineEditCase& c, std::ostream* os) { *os << c.name; }

class LineEditorEdits : public ::testing::TestWithParam<LineEditCase> {};

// The cases begin without leading blanks, so the cursor starts at position 1.
TEST_P(LineEditorEdits, EditsInInsertMode) {
    const LineEditCase& c = GetParam();
    LineRun r;
    r.press(c.keys);
    r.press({key_enter()});
    r.run(c.initial);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.key, key_enter());
    // While editing every cell of the window is in the editing attribute.
    for (std::size_t i = 0; i < r.waits.size(); ++i)
        for (int cell = 0; cell < kWidth; ++cell)
            EXPECT_EQ(r.waits[i].at(kLineRow, kLineCol + cell).attr, attr::kEditing)
                << "wait " << i;
    EXPECT_TRUE(r.frame_intact());
}

// Most rows type an X last, so that its place in the text shows where the keys had put the cursor.
// Right may go past the end: four of them from position 1 lead to 5, and typing there first pads
// "ab" to four characters. Ins is an ignored key here, since typing inserts anyway.
INSTANTIATE_TEST_SUITE_P(
    Table, LineEditorEdits,
    ::testing::Values(
        LineEditCase{"TypingInserts", "abc", {kRight, key_char('X')}, "aXbc"},
        LineEditCase{"EndAppends", "abc", {kEnd, key_char('X')}, "abcX"},
        LineEditCase{"HomeGoesToTheStart", "abc", {kEnd, kHome, key_char('X')}, "Xabc"},
        LineEditCase{"LeftAtTheStartDoesNothing", "abc", {kLeft, key_char('X')}, "Xabc"},
        LineEditCase{"DelDeletesUnderTheCursor", "abc", {kRight, kDel}, "ac"},
        LineEditCase{"BackspaceDeletesBefore", "abc", {kRight, key_backspace()}, "bc"},
        LineEditCase{"BackspaceAtTheFirstCellDoesNothing", "abc", {key_backspace()}, "abc"},
        LineEditCase{"TypingPastTheEndPadsWithBlanks",
                     "ab",
                     {kRight, kRight, kRight, kRight, key_char('X')},
                     "ab  X"},
        LineEditCase{"EndOnEmptyText", "", {kRight, kRight, kEnd, key_char('X')}, "X"},
        LineEditCase{"OtherKeysAreIgnored",
                     "abc",
                     {key_char('~'), KeyEvent{200, 0}, key_special(scan::kPgUp), kIns},
                     "abc"}),
    CaseName{});

// A text holds at most 255 characters. X at the start pushes the last one out; End then puts the
// cursor at position 256, where Y finds no room.
TEST(LineEditor, FullTextLosesItsLastCharacterOnInsertAndTakesNoMoreAtItsEnd) {
    const std::string t = pattern(255);
    LineRun r;
    r.press({key_char('X'), kEnd, key_char('Y')});
    r.press({key_enter()});
    r.run(t);
    EXPECT_EQ(r.text, "X" + t.substr(0, 254));
    // The ignored Y leaves no trace on the window.
    const ScreenBuffer& last = r.waits.back();
    // With the cursor at 256 the window starts at character 219. The mark covers it, and the 36
    // characters from index 219 to 254 and a blank follow.
    EXPECT_TRUE(cells_are(last, kLineRow, kLineCol, kLeftMark + r.text.substr(219, 36) + " ",
                          attr::kEditing));
}

// The smallest window: the cursor and a scroll mark have to share its one cell. Wait 3 is the
// screen after a, b and Home.
TEST(LineEditor, WidthOneWindow) {
    LineRun r;
    r.hp.terminal.type("ab");
    r.press({kHome, key_enter()});
    r.run("", 1);
    EXPECT_EQ(r.text, "ab");
    // Home: character 1 with more to follow.
    EXPECT_TRUE(cells_are(r.waits[3], kLineRow, kLineCol, kRightMark, attr::kEditing));
    EXPECT_EQ(r.waits[3].cursor_col, kLineCol);
}

}  // namespace
}  // namespace mb::test
