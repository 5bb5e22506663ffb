/*
 * Supplies the rows of the editing step's table as three lists: for fields, for the message text
 * and for the scrolling line. A row gives the rules, a state as text, position and window cell, a
 * key, the state after it, the cells to redraw and, if true, that the key ends the edit. Positions
 * and cells count from 1, and they differ only once the window has scrolled. The editors' step
 * test takes each list as its parameters and replays every row on a screen, so a row's redraw
 * range must match what the editor draws.
 */
#include "screen/line_edit_cases.h"

#include "support/harness.h"

namespace mb::test {
namespace {

// n must not be negative: the cast would turn -1 into a huge size and the string constructor would
// throw. A head given to msg may therefore have at most 119 characters.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// A 119-character message text: `head`, blank-padded.
std::string msg(const std::string& head) { return head + blanks(119 - static_cast<int>(head.size())); }

// `n` characters cycling through a-z.
std::string letters(int n) {
    std::string s;
    // Neighbouring letters always differ, so a shift by one place shows in each cell. The alphabet
    // starts again after z: letters(28) ends in "ab".
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
    return s;
}

// For steps that leave the window's characters alone, even if the cursor moves.
constexpr LineRedraw kNone{};
// Typed cell 0 means no typed character, because cells count from 1.
LineRedraw cells(int from, int to) { return LineRedraw{from, to, 0, ' '}; }
// The typed character goes on top of the redrawn range. A range of 0 to 0 redraws nothing, which
// leaves just the one cell.
LineRedraw typed(int from, int to, int cell, char c) { return LineRedraw{from, to, cell, c}; }

const LineRules kField2 = field_rules(2);
const LineRules kField4 = field_rules(4);
const LineRules kMessage = message_text_rules();
// Five cells are few enough for a ten-letter text to scroll.
const LineRules kLine5 = line_editor_rules(5);

}  // namespace

const std::vector<StepCase>& field_steps() {
    // Position and cell are equal in each row, as a field does not scroll. Backspace on the third
    // cell of "ABCD" removes the B: the text becomes "ACD ", the cursor goes to 2, and cells 2 to
    // 4 are redrawn while cell 1 stays.
    static const std::vector<StepCase> rows = {
        StepCase{"DigitOverwrites", kField2, {"0 ", 1, 1}, key_char('5'), {"5 ", 2, 2}, cells(1, 1)},
        StepCase{"LastCellTakesEveryCharacter", kField2, {"12", 2, 2}, key_char('9'), {"19", 2, 2}, cells(2, 2)},
        StepCase{"InsShiftsRightLosingTheLast", kField4, {"ABCD", 1, 1}, kIns, {" ABC", 1, 1}, cells(1, 4)},
        StepCase{"DelShiftsLeftBlankAtTheEnd", kField4, {"ABCD", 1, 1}, kDel, {"BCD ", 1, 1}, cells(1, 4)},
        StepCase{"BackspaceDeletesBefore", kField4, {"ABCD", 3, 3}, key_backspace(), {"ACD ", 2, 2},
                 cells(2, 4)},
        StepCase{"BackspaceAtStartDoesNothing", kField4, {"ABCD", 1, 1}, key_backspace(), {"ABCD", 1, 1}, kNone},
        StepCase{"EndGoesToTheLastCell", kField4, {"AB  ", 1, 1}, kEnd, {"AB  ", 4, 4}, kNone},
        StepCase{"RightStopsAtTheLastCell", kField4, {"ABCD", 4, 4}, kRight, {"ABCD", 4, 4}, kNone},
        StepCase{"UpEnds", kField4, {"ABCD", 2, 2}, kUp, {"ABCD", 2, 2}, kNone, true},
        StepCase{"DownEnds", kField4, {"ABCD", 2, 2}, kDown, {"ABCD", 2, 2}, kNone, true},
        StepCase{"EnterEnds", kField4, {"ABCD", 2, 2}, key_enter(), {"ABCD", 2, 2}, kNone, true},
        StepCase{"EscEnds", kField4, {"ABCD", 2, 2}, key_esc(), {"ABCD", 2, 2}, kNone, true},
        StepCase{"TabDoesNothing", kField4, {"ABCD", 2, 2}, key_tab(), {"ABCD", 2, 2}, kNone},
        StepCase{"CtrlRightDoesNothing", kField4, {"ABCD", 2, 2}, kCtrlRight, {"ABCD", 2, 2}, kNone},
        StepCase{"TildeIsNotTyped", kField4, {"ABCD", 2, 2}, key_char('~'), {"ABCD", 2, 2}, kNone}};
    return rows;
}

const std::vector<StepCase>& message_text_steps() {
    // Up and Down move by 59, the length of a row: 1 to 60, 59 to 118. Up from 59 would lead to 0,
    // so it does nothing. The text has 119 characters but only 118 cells, so the last one is
    // hidden: Ins pushes the 118th character into that place and drops the old 119th, and Del
    // brings the hidden one into cell 118.
    static const std::vector<StepCase> rows = {
        StepCase{"DownFromTheFirstRow", kMessage, {msg("x"), 1, 1}, kDown, {msg("x"), 60, 60}, kNone},
        StepCase{"UpFromPos60", kMessage, {msg("x"), 60, 60}, kUp, {msg("x"), 1, 1}, kNone},
        StepCase{"UpFromPos59DoesNothing", kMessage, {msg("x"), 59, 59}, kUp, {msg("x"), 59, 59}, kNone},
        StepCase{"DownFromPos59", kMessage, {msg("x"), 59, 59}, kDown, {msg("x"), 118, 118}, kNone},
        StepCase{"CtrlRightStopsAt118", kMessage, {msg("x"), 116, 116}, kCtrlRight, {msg("x"), 118, 118}, kNone},
        StepCase{"CtrlLeftStopsAt1", kMessage, {msg("x"), 3, 3}, kCtrlLeft, {msg("x"), 1, 1}, kNone},
        StepCase{"EndIs118", kMessage, {msg("x"), 1, 1}, kEnd, {msg("x"), 118, 118}, kNone},
        StepCase{"The119thCharacterOverwritesThe118th", kMessage, {letters(119), 118, 118}, key_char('Z'),
                 {letters(117) + "Z" + letters(119).substr(118), 118, 118}, cells(118, 118)},
        StepCase{"InsPushesThe118thIntoThe119th", kMessage, {letters(119), 1, 1}, kIns,
                 {" " + letters(118), 1, 1}, cells(1, 118)},
        StepCase{"DelAppendsABlank", kMessage, {letters(119), 1, 1}, kDel, {letters(119).substr(1) + " ", 1, 1},
                 cells(1, 118)},
        StepCase{"TabDoesNothing", kMessage, {msg("x"), 5, 5}, key_tab(), {msg("x"), 5, 5}, kNone},
        StepCase{"EnterEnds", kMessage, {msg("x"), 5, 5}, key_enter(), {msg("x"), 5, 5}, kNone, true}};
    return rows;
}

const std::vector<StepCase>& line_steps() {
    // The window starts at position minus cell plus 1. Typing e after "abcd" in the last cell
    // gives position 6 in cell 5, so the window starts at 2 and shows "bcde" and a blank. A text
    // holds at most 255 characters, and position 256 is just past a full one, where typing is
    // refused. Backspace in the first cell does nothing even when the text goes on to the left,
    // unlike Left, which scrolls.
    static const std::vector<StepCase> rows = {
        StepCase{"TypingInsertsBeforeTheCursor", kLine5, {"ac", 2, 2}, key_char('b'), {"abc", 3, 3},
                 typed(2, 5, 2, 'b')},
        StepCase{"TypingPastTheEndPadsWithBlanks", kLine5, {"a", 4, 4}, key_char('d'), {"a  d", 5, 5},
                 typed(0, 0, 4, 'd')},
        StepCase{"TypingInTheLastCellScrolls", kLine5, {"abcd", 5, 5}, key_char('e'), {"abcde", 6, 5},
                 cells(1, 5)},
        StepCase{"AFullTextLosesItsLastCharacter", kLine5, {letters(255), 1, 1}, key_char('Z'),
                 {"Z" + letters(254), 2, 2}, typed(1, 5, 1, 'Z')},
        StepCase{"NoRoomPastTheEndOfAFullText", kLine5, {letters(255), 256, 5}, key_char('Z'),
                 {letters(255), 256, 5}, kNone},
        StepCase{"LeftAtTheFirstCellScrolls", kLine5, {letters(10), 4, 1}, kLeft, {letters(10), 3, 1},
                 cells(1, 5)},
        StepCase{"LeftAtTheStartDoesNothing", kLine5, {letters(10), 1, 1}, kLeft, {letters(10), 1, 1}, kNone},
        StepCase{"RightAtTheLastCellScrolls", kLine5, {letters(10), 5, 5}, kRight, {letters(10), 6, 5},
                 cells(1, 5)},
        StepCase{"RightGoesPastTheEndInsideTheWindow", kLine5, {"ab", 3, 3}, kRight, {"ab", 4, 4}, kNone},
        StepCase{"RightStopsAtTheEndInTheLastCell", kLine5, {letters(5), 5, 5}, kRight, {letters(5), 5, 5},
                 kNone},
        StepCase{"HomeShowsTheStart", kLine5, {letters(10), 8, 3}, kHome, {letters(10), 1, 1}, cells(1, 5)},
        StepCase{"EndOfALongText", kLine5, {letters(10), 1, 1}, kEnd, {letters(10), 11, 5}, cells(1, 5)},
        StepCase{"EndOfAShortText", kLine5, {"ab", 1, 1}, kEnd, {"ab", 3, 3}, cells(1, 5)},
        StepCase{"EndOfAnEmptyText", kLine5, {"", 3, 3}, kEnd, {"", 1, 1}, kNone},
        StepCase{"DelTakesTheCharacterUnderTheCursor", kLine5, {"abc", 2, 2}, kDel, {"ac", 2, 2}, cells(2, 5)},
        StepCase{"DelPastTheEndChangesNothing", kLine5, {"abc", 4, 4}, kDel, {"abc", 4, 4}, cells(4, 5)},
        StepCase{"BackspaceDeletesBefore", kLine5, {"abc", 3, 3}, key_backspace(), {"ac", 2, 2}, cells(2, 5)},
        StepCase{"BackspaceAtTheFirstCellOfAScrolledWindow", kLine5, {letters(10), 4, 1}, key_backspace(),
                 {letters(10), 4, 1}, kNone},
        StepCase{"InsDoesNothing", kLine5, {"abc", 2, 2}, kIns, {"abc", 2, 2}, kNone},
        StepCase{"TabEnds", kLine5, {"abc", 2, 2}, key_tab(), {"abc", 2, 2}, kNone, true},
        StepCase{"UpEnds", kLine5, {"abc", 2, 2}, kUp, {"abc", 2, 2}, kNone, true},
        StepCase{"EscEnds", kLine5, {"abc", 2, 2}, key_esc(), {"abc", 2, 2}, kNone, true}};
    // Built on the first call and kept until the program ends, so the reference stays valid for
    // the callers.
    return rows;
}

}  // namespace mb::test
