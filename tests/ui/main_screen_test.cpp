// The main screen on real files: the slot fields, the counters and arrows,
// scrolling, and the slot menu's keys.
#include <gtest/gtest.h>

#include "base/day_number.h"
#include "base/text.h"
#include "screen/screen.h"
#include "support/harness.h"
#include "support/scenario.h"

namespace mb::test {
namespace {

// The year comes first here, while day_number_of takes month, day, year: day(1993, 12, 15) calls
// day_number_of(12, 15, 1993).
DayNumber day(int year, int month, int d) { return day_number_of(month, d, year); }

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// A text of exactly n characters that shows where it was cut.
std::string text_of(int n) {
    // The letters repeat every 26 characters, and a text row takes 59. The second row therefore
    // begins at index 59, and 59 % 26 = 7 gives 'h'; a cut one character off would begin with 'g'
    // or 'i'.
    std::string t;
    for (int i = 0; i < n; ++i) t.push_back(static_cast<char>('a' + i % 26));
    return t;
}

// Numbering starts at 1 so that "Message n" is also the n-th entry of the due list. The scrolling
// tests rely on this to turn first_shown directly into the expected text.
std::vector<MessageRecord> nondated_messages(int n) {
    std::vector<MessageRecord> v;
    for (int i = 1; i <= n; ++i) v.push_back(nondated("Message " + std::to_string(i)));
    return v;
}

// The non-dated record is written first but expected in slot C, so the test also fixes the order
// of the due list: dated messages come before non-dated ones. The one-time message is due because
// its target lies 21 days after 12-15-1993, inside its 30 days of advance.
TEST(MainScreen, DatedAndNonDatedSlots) {
    Installation inst;
    const std::string long_text = text_of(119);
    inst.write_messages({
        nondated(long_text),                                          // record 0: kind 1, shown last
        message(kind::kWeekly, day(1993, 12, 15), "Team meeting"),    // record 1: slot A
        message(kind::kOneTime, day(1994, 1, 5), "Dentist", 30, 10, 30),  // record 2: slot B
    });
    Session s(inst, civil_date(1993, 12, 15));
    s.press(key_esc());
    ASSERT_EQ(s.run(), 0);
    const ScreenBuffer& sc = s.shown();

    // Slot A: a weekly message on its day.
    EXPECT_TRUE(cells_are(sc, 6, 2, "A", 14));
    EXPECT_TRUE(cells_are(sc, 6, 13, "12-15", 10));
    EXPECT_TRUE(cells_are(sc, 7, 13, "Wed93", 10));
    EXPECT_TRUE(cells_are(sc, 6, 19, "Team meeting", 14));
    EXPECT_EQ(text_at(sc, 7, 19, 59), blanks(59)) << "a short text fills only the first row";

    // Slot B: month and day without leading zeros.
    EXPECT_TRUE(cells_are(sc, 9, 2, "B", 14));
    EXPECT_TRUE(cells_are(sc, 9, 13, "1-5", 10));
    EXPECT_TRUE(cells_are(sc, 10, 13, "Wed94", 10));
    EXPECT_TRUE(cells_are(sc, 9, 19, "Dentist", 14));

    // Slot C: non-dated, characters 1-59 and 60-118 of a 119-character text.
    EXPECT_TRUE(cells_are(sc, 12, 2, "C", 14));
    EXPECT_TRUE(cells_are(sc, 12, 13, "N/A", 10));
    EXPECT_EQ(text_at(sc, 13, 13, 5), blanks(5)) << "nothing in the second date row";
    EXPECT_TRUE(cells_are(sc, 12, 19, long_text.substr(0, 59), 14));
    // Two rows of 59 hold 118 characters, so the last of the 119 has no cell on this screen.
    EXPECT_TRUE(cells_are(sc, 13, 19, long_text.substr(59, 59), 14));

    EXPECT_TRUE(cells_are(sc, 24, 36, "Wednesday 12-15-1993", 10));
    // The map holds positions in the due list counted from 1, not record numbers: slot C maps to 3
    // although its message is record 0. A 0 marks an empty slot.
    EXPECT_EQ(s.app->main.slot_map, (std::array<std::int16_t, 6>{1, 2, 3, 0, 0, 0}));
}

TEST(MainScreen, BannerOnFirstDrawingThenSayingLine) {
    Installation inst;
    Session s(inst, civil_date(1993, 12, 15));
    WaitLog log(s, inst);
    // The saying as start-up would have chosen it, set before the redraw.
    s.terminal().on_wait = [&, inner = s.terminal().on_wait](const ScreenBuffer& b) {
        // The capture copies the earlier hook before the assignment replaces it. That hook has to
        // go on running, because the log was attached to the session first and its two screens are
        // compared below. The saying is set after it, so it can show only from the next drawing
        // on.
        inner(b);
        s.app->saying_line = centre_text("A stitch in time");
    };
    // The space supplies a second wait: screen 0 is what stood before it was read, screen 1 what
    // stood before Esc.
    s.type(" ");
    s.press(key_esc());
    ASSERT_EQ(s.run(), 0);
    ASSERT_EQ(log.screens().size(), 2u);
    EXPECT_TRUE(cells_are(log.screen(0), 4, 1, centre_text("        Mindbell 1.2"), 15));
    EXPECT_TRUE(cells_are(log.screen(1), 4, 1, centre_text("A stitch in time"), 15));
}

TEST(MainScreen, EmptyDueListIgnoresEverySlotLetter) {
    Installation inst;
    Session s(inst);
    WaitLog log(s, inst);
    s.type("abcdefABCDEF");
    s.press(key_esc());
    ASSERT_EQ(s.run(), 0);
    // Twelve letters and Esc make 13 waits, one before each key. Screen i is thus the picture
    // after i keys, and screen 0 the untouched one.
    ASSERT_EQ(log.screens().size(), 13u);
    for (std::size_t i = 1; i < log.screens().size(); ++i)
        EXPECT_EQ(log.screen(i).to_utf8(), log.screen(0).to_utf8()) << "after key " << i;
    const ScreenBuffer& sc = log.screen(0);
    EXPECT_TRUE(cells_are(sc, 24, 20, "0", 14)) << "down_count in the console attribute";
    EXPECT_TRUE(cells_are(sc, 24, 70, "  0", 14)) << "up_count right-aligned in 3";
    EXPECT_TRUE(cells_are(sc, 24, 14, "↓", 13));
    EXPECT_TRUE(cells_are(sc, 24, 76, "↑", 13));
    EXPECT_EQ(s.app->main.slot_map, (std::array<std::int16_t, 6>{}));
}

TEST(MainScreen, CountersUseMonochromeConsoleAttribute) {
    Installation inst;
    inst.write_messages(nondated_messages(8));
    Session s(inst);
    // The flag has to change before run(), where the drawing takes place. Eight messages with six
    // in the window leave 2 below and 0 above.
    s.terminal().is_colour = false;
    s.press(key_esc());
    ASSERT_EQ(s.run(), 0);
    EXPECT_TRUE(cells_are(s.shown(), 24, 20, "2", 15));
    EXPECT_TRUE(cells_are(s.shown(), 24, 70, "  0", 15));
}

struct ScrollCase {
    const char* name;
    int due;
    std::vector<std::uint8_t> arrows;  // scan codes pressed, in order
    // Position in the due list, counted from 1, of the message in slot A.
    int first_shown;
    std::string down;  // as shown from column 20
    std::string up;    // columns 70 to 72
    // A lit arrow has attribute 140; the empty-list test above shows the unlit arrows in 13.
    bool down_lit, up_lit;
};

// GoogleTest finds this overload through the namespace of ScrollCase, so it must stay beside the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class Scrolling : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(Scrolling, WindowCountsAndArrows) {
    const ScrollCase& c = GetParam();
    Installation inst;
    inst.write_messages(nondated_messages(c.due));
    Session s(inst);
    for (std::uint8_t a : c.arrows) s.press(key_special(a));
    s.press(key_esc());
    ASSERT_EQ(s.run(), 0);
    const ScreenBuffer& sc = s.shown();
    EXPECT_EQ(s.app->main.first_shown, c.first_shown);
    EXPECT_TRUE(cells_are(sc, 6, 19, "Message " + std::to_string(c.first_shown), 14));
    // The window holds six messages, so the last one is five after the first, limited by the end
    // of the list. For nine_down_once that is min(9, 2 + 5) = 7, in slot 7 - 2 + 1 = 6, whose text
    // starts on row 3 * 6 + 3 = 21.
    int last = std::min(c.due, c.first_shown + 5);
    int last_slot = last - c.first_shown + 1;
    EXPECT_TRUE(cells_are(sc, 3 * last_slot + 3, 19, "Message " + std::to_string(last), 14));
    EXPECT_TRUE(cells_are(sc, 24, 20, c.down, 14));
    EXPECT_TRUE(cells_are(sc, 24, 70, c.up, 14));
    // Comparing with the flag checks both directions: an arrow that is lit when it should not be
    // fails as well.
    EXPECT_EQ(sc.at(24, 14).attr == 140, c.down_lit);
    EXPECT_EQ(sc.at(24, 76).attr == 140, c.up_lit);
    if (c.down_lit) {
        EXPECT_TRUE(cells_are(sc, 24, 14, "↓", 140));
    }
    if (c.up_lit) {
        EXPECT_TRUE(cells_are(sc, 24, 76, "↑", 140));
    }
}

constexpr std::uint8_t D = scan::kDown, U = scan::kUp;

// The window starts at 1 and stops at due - 5, so nine messages end at 4 and a fourth Down changes
// nothing. The down count is due minus the last message shown, the up count first_shown - 1. For
// nine_down_and_back, three Downs reach 4 and two Ups return to 2; messages 2 to 7 are shown,
// leaving 2 below and 1 above.
INSTANTIATE_TEST_SUITE_P(
    MainScreen, Scrolling,
    ::testing::Values(ScrollCase{"seven_at_start", 7, {}, 1, "1", "  0", true, false},
                      ScrollCase{"seven_down", 7, {D}, 2, "0", "  1", false, true},
                      ScrollCase{"seven_down_twice", 7, {D, D}, 2, "0", "  1", false, true},
                      ScrollCase{"seven_down_up", 7, {D, U}, 1, "1", "  0", true, false},
                      ScrollCase{"seven_up_at_top", 7, {U}, 1, "1", "  0", true, false},
                      ScrollCase{"six_no_scroll", 6, {D}, 1, "0", "  0", false, false},
                      ScrollCase{"nine_at_start", 9, {}, 1, "3", "  0", true, false},
                      ScrollCase{"nine_down_once", 9, {D}, 2, "2", "  1", true, true},
                      ScrollCase{"nine_to_bottom", 9, {D, D, D}, 4, "0", "  3", false, true},
                      ScrollCase{"nine_past_bottom", 9, {D, D, D, D}, 4, "0", "  3", false, true},
                      ScrollCase{"nine_down_and_back", 9, {D, D, D, U, U}, 2, "2", "  1", true, true}),
    [](const ::testing::TestParamInfo<ScrollCase>& i) { return std::string(i.param.name); });

TEST(MainScreen, KeypadDigitWithArrowScanCodeScrolls) {
    Installation inst;
    inst.write_messages(nondated_messages(7));
    Session s(inst);
    // The event carries a character as well as a scan code. The window moves only if the scan code
    // still counts when the character is not zero.
    s.press(KeyEvent{'2', scan::kDown});  // keypad 2 with Num Lock on
    s.press(key_esc());
    ASSERT_EQ(s.run(), 0);
    EXPECT_EQ(s.app->main.first_shown, 2);
}

// After Down the slots hold Weekly 2 to 7, so F then D acts on Weekly 7. Six messages remain and
// would fit from position 1, yet the window is expected to stay at 2 with slot F empty, instead of
// sliding back.
TEST(MainScreen, DismissingSlotFKeepsWindowAtTwo) {
    Installation inst;
    std::vector<MessageRecord> weekly;
    const DayNumber today = day(2026, 12, 20);
    for (int i = 1; i <= 7; ++i) weekly.push_back(message(kind::kWeekly, today, "Weekly " + std::to_string(i), 0, 0, 2));
    inst.write_messages(weekly);
    Session s(inst);
    WaitLog log(s, inst);
    s.press(key_special(scan::kDown));
    s.type("fd");
    s.type("f");  // slot F is empty now: nothing happens
    s.press(key_esc());
    ASSERT_EQ(s.run(), 0);

    const ScreenBuffer& sc = s.shown();
    EXPECT_EQ(s.app->main.first_shown, 2);
    EXPECT_EQ(s.app->due.due_count, 6);
    EXPECT_EQ(s.app->main.slot_map, (std::array<std::int16_t, 6>{2, 3, 4, 5, 6, 0}));
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_TRUE(cells_are(sc, 3 * slot + 3, 19, "Weekly " + std::to_string(slot + 1), 14));
    EXPECT_EQ(text_at(sc, 21, 19, 59), blanks(59));
    EXPECT_NE(text_at(sc, 21, 2, 1), "F");
    EXPECT_TRUE(cells_are(sc, 24, 20, "0", 14));
    EXPECT_TRUE(cells_are(sc, 24, 70, "  1", 14));
    EXPECT_TRUE(cells_are(sc, 24, 76, "↑", 140));
    // Screen 3 follows Down, F and D; screen 4 follows the second F.
    EXPECT_EQ(log.screen(3).to_utf8(), log.screen(4).to_utf8()) << "the empty slot's letter changed the screen";

    auto records = inst.read_messages();
    // Dismissing a weekly message moves its target one week on and starts its reminders afresh:
    // advance goes from 0 to the 2 given as the last argument above.
    EXPECT_EQ(records[6].target, today + 7);
    EXPECT_EQ(records[6].advance, 2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(records[static_cast<std::size_t>(i)].target, today);
    // The streamed front() is evaluated only when the expectation fails, that is, when the list
    // has an entry, so it is not called on an empty list.
    EXPECT_TRUE(log.open_files().empty()) << log.open_files().front();
}

// The marks of an open slot menu for slot s.
::testing::AssertionResult menu_marked(const ScreenBuffer& sc, int slot) {
    // The first mismatch is returned as it is, so the failure message names the cell that differs.
    // All six slot letters must be starred, including those of empty slots; "E D" stands only in
    // the row of the open slot.
    if (auto r = cells_are(sc, 2, 5, "*", 7); !r) return r;
    for (int k = 1; k <= 6; ++k)
        if (auto r = cells_are(sc, 3 * k + 3, 2, "*", 7); !r) return r;
    return cells_are(sc, 3 * slot + 3, 5, "E D", 14);
}

TEST(SlotMenu, MarksAndEscReturnsWithoutEndingMbell) {
    Installation inst;
    inst.write_messages(nondated_messages(7));
    Session s(inst);
    WaitLog log(s, inst);
    s.type("b");
    s.press(key_special(scan::kDown));  // ignored inside the menu
    s.press(key_esc());
    s.type("x");
    ASSERT_EQ(s.run(), 0);
    // The four waits are the main screen before B, the menu before Down, the menu before Esc, and
    // the main screen before X. If Esc had ended the program, X would not have been waited for.
    ASSERT_EQ(log.screens().size(), 4u) << "Esc in the slot menu ended MBELL";
    EXPECT_TRUE(menu_marked(log.screen(1), 2));
    EXPECT_TRUE(menu_marked(log.screen(2), 2));
    // Back on the main screen: letters restored, no scrolling.
    const ScreenBuffer& back = log.screen(3);
    EXPECT_TRUE(cells_are(back, 6, 2, "A", 14));
    EXPECT_TRUE(cells_are(back, 9, 2, "B", 14));
    EXPECT_EQ(text_at(back, 9, 5, 3), text_at(log.screen(0), 9, 5, 3));
    EXPECT_EQ(s.app->main.first_shown, 1);
}

struct MenuKeyCase {
    const char* name;
    std::vector<KeyEvent> keys;  // after the slot letter C
    // Counted from wait 1, the first one after C. For help it is 1, since the following wait
    // belongs to the help page.
    std::size_t menu_waits;      // waits at which the menu is still marked
};

void PrintTo(const MenuKeyCase& c, std::ostream* os) { *os << c.name; }

class SlotMenuKeys : public ::testing::TestWithParam<MenuKeyCase> {};

// Each key that closes the menu returns to a redrawn main screen that goes
// on reading keys; H shows help and comes back to the marked menu.
TEST_P(SlotMenuKeys, CloseOrStay) {
    const MenuKeyCase& c = GetParam();
    Installation inst;
    inst.write_messages(nondated_messages(7));
    const std::string before = read_file(inst / "mess-of-.d8a");
    Session s(inst);
    WaitLog log(s, inst);
    s.type("c");
    for (KeyEvent k : c.keys) s.press(k);
    s.press(key_esc());
    ASSERT_EQ(s.run(), 0);
    // Besides the menu waits there is wait 0 and at least one wait on the redrawn main screen. The
    // check is a lower bound because help adds waits of its own.
    ASSERT_GE(log.screens().size(), c.menu_waits + 2);
    std::size_t last = log.screens().size() - 1;
    for (std::size_t w = 1; w <= c.menu_waits; ++w) EXPECT_TRUE(menu_marked(log.screen(w), 3)) << "wait " << w;
    EXPECT_TRUE(cells_are(log.screen(last), 12, 2, "C", 14)) << "main screen redrawn";
    EXPECT_EQ(s.app->main.first_shown, 1);
    EXPECT_EQ(read_file(inst / "mess-of-.d8a"), before);
    EXPECT_TRUE(log.open_files().empty()) << log.open_files().front();
}

// In other_keys_then_esc the menu is still marked before Q, 7, Enter and Esc, which makes 4 waits.
// The test adds one more Esc to each case to end the program.
INSTANTIATE_TEST_SUITE_P(
    MainScreen, SlotMenuKeys,
    ::testing::Values(MenuKeyCase{"esc", {key_esc()}, 1},
                      MenuKeyCase{"upper_x", {key_char('X')}, 1},
                      MenuKeyCase{"lower_x", {key_char('x')}, 1},
                      MenuKeyCase{"other_keys_then_esc", {key_char('q'), key_char('7'), key_enter(), key_esc()}, 4},
                      MenuKeyCase{"print", {key_char('p')}, 1},
                      MenuKeyCase{"help_then_esc", {key_char('h'), key_esc(), key_esc()}, 1}),
    [](const ::testing::TestParamInfo<MenuKeyCase>& i) { return std::string(i.param.name); });

TEST(SlotMenu, HelpComesBackToTheMarkedMenu) {
    Installation inst;
    inst.write_messages(nondated_messages(3));
    Session s(inst);
    WaitLog log(s, inst);
    s.type("ah");
    // Whatever keys the help viewer reads, Esc leaves it; the next Esc the menu.
    s.press(key_esc());
    s.press(key_esc());
    s.press(key_esc());
    ASSERT_EQ(s.run(), 0);
    // The wait after help is the menu, redrawn and marked again.
    bool marked_after_help = false;
    // The search starts at 2 because screen 1 is the menu before H was pressed and would satisfy
    // it without any return from help. Used as a condition, a mismatch is just false and does not
    // fail the test.
    for (std::size_t w = 2; w < log.screens().size(); ++w)
        if (menu_marked(log.screen(w), 1)) marked_after_help = true;
    EXPECT_TRUE(marked_after_help);
    EXPECT_TRUE(cells_are(s.shown(), 6, 2, "A", 14));
}

TEST(SlotMenu, EmptySlotLetterDoesNothing) {
    Installation inst;
    inst.write_messages(nondated_messages(2));
    Session s(inst);
    WaitLog log(s, inst);
    s.type("cF");
    s.press(key_esc());
    ASSERT_EQ(s.run(), 0);
    ASSERT_EQ(log.screens().size(), 3u);
    EXPECT_EQ(log.screen(1).to_utf8(), log.screen(0).to_utf8());
    EXPECT_EQ(log.screen(2).to_utf8(), log.screen(0).to_utf8());
    // An opened menu would have put a star in attribute 7 here, so both the character and its
    // attribute are held against the first screen.
    EXPECT_TRUE(cells_are(log.screen(2), 2, 5, text_at(log.screen(0), 2, 5, 1), log.screen(0).at(2, 5).attr));
}

// Editing in place: the record's text only, byte for byte.
// P: what the terminal showed when the printer got its first bytes.
TEST(MainScreenPrint, TheKeyLettersAreStarredWhileTheShownMessagesPrint) {
    Installation inst;
    inst.write_messages({nondated("One")});
    Session s(inst);
    ScreenBuffer while_printing;
    // Each presented screen overwrites the last one until the printer has output, so the copy left
    // is the final picture before the first byte.
    s.terminal().on_present = [&](const ScreenBuffer& b) {
        if (s.hp.printer.output.empty()) while_printing = b;
    };
    s.type("P");
    s.press(key_esc());
    ASSERT_EQ(s.run(), 0);
    // This must hold before the copy is judged: with nothing printed, the hook would have gone on
    // copying to the end of the run.
    ASSERT_NE(s.hp.printer.output.find("One"), std::string::npos);
    EXPECT_TRUE(cells_are(while_printing, 2, 5, "*", 7)) << "the marks are on the terminal while the print runs";
    for (int row : {6, 9, 12, 15, 18, 21}) EXPECT_TRUE(cells_are(while_printing, row, 2, "*", 7)) << row;
}

TEST(EditShownText, EnterStoresTheEditedText) {
    Installation inst;
    MessageRecord r = message(kind::kMonthly, day(2026, 12, 20), "Old rent", 5, 2, 5, 3, 2);
    inst.write_messages({nondated("Keep me"), r});
    const std::string before = record_bytes(inst, 1);
    const std::string other_before = record_bytes(inst, 0);
    Session s(inst);
    WaitLog log(s, inst);
    s.type("ae");  // the monthly message is slot A
    // Typing starts at the first character and overwrites: three letters turn "Old rent" into "New
    // rent".
    s.type("New");
    s.press(key_enter());
    s.press(key_esc());
    ASSERT_EQ(s.run(), 0);

    const std::string after = record_bytes(inst, 1);
    ASSERT_EQ(after.size(), kMessageRecordSize);
    EXPECT_EQ(after.substr(0, 12), before.substr(0, 12)) << "fields before the text changed";
    // The length byte is 119 although the text has 8 characters, because the text is stored filled
    // up with blanks: 8 + 111 = 119.
    EXPECT_EQ(static_cast<unsigned char>(after[12]), 119);
    const std::string expected = "New rent" + blanks(111);
    EXPECT_EQ(after.substr(13, 119), expected);
    EXPECT_EQ(record_bytes(inst, 0), other_before);
    EXPECT_TRUE(cells_are(s.shown(), 6, 19, "New rent", 14));
    EXPECT_TRUE(log.open_files().empty()) << log.open_files().front();
    // The editor worked in slot A's first text row.
    bool typed_in_place = false;
    // All three conditions must hold at the same wait, which shows that the slot menu's marks stay
    // on the screen while the text is edited.
    for (const auto& sc : log.screens())
        if (text_at(sc, 6, 19, 8) == "New rent" && sc.at(6, 19).attr == 14 && menu_marked(sc, 1)) typed_in_place = true;
    EXPECT_TRUE(typed_in_place);
}

TEST(EditShownText, EscLeavesTheDatabaseByteIdentical) {
    Installation inst;
    inst.write_messages({nondated("Keep me"), message(kind::kWeekly, day(2026, 12, 20), "Choir")});
    const std::string before = read_file(inst / "mess-of-.d8a");
    Session s(inst);
    WaitLog log(s, inst);
    // The weekly message takes slot A, so B opens the non-dated one, although it is record 0.
    s.type("be");
    s.type("Zzz");
    s.press(key_esc());  // leaves the editor
    s.press(key_esc());  // ends MBELL
    ASSERT_EQ(s.run(), 0);
    EXPECT_EQ(read_file(inst / "mess-of-.d8a"), before);
    EXPECT_TRUE(cells_are(s.shown(), 9, 19, "Keep me", 14));
    EXPECT_TRUE(log.open_files().empty()) << log.open_files().front();
}

}  // namespace
}  // namespace mb::test

namespace mb::test {
namespace {

// The whole screen of a typical morning, and the finishing prompt over the
// open slot menu after one Down arrow.
TEST(MainScreenGolden, MorningScreenAndFinishingPrompt) {
    Installation inst;
    // The first text fills its first row with n and its second with 59 of the 60 m. With the six
    // daily messages nine are due, so Down has room to scroll; it brings this text into slot B,
    // which the keys below open.
    std::vector<MessageRecord> v = {
        nondated(std::string(59, 'n') + std::string(60, 'm')),
        message(kind::kWeekly, day_number_of(12, 15, 1993), "Team meeting"),
        message(kind::kOneTime, day_number_of(1, 5, 1994), "Dentist", 30, 10, 30),
    };
    for (int i = 1; i <= 6; ++i) v.push_back(nondated("Daily " + std::to_string(i)));
    inst.write_messages(v);
    Session s(inst, civil_date(1993, 12, 15));
    WaitLog log(s, inst);
    s.press(key_special(scan::kDown));
    s.type("bd");
    // The first Esc leaves the prompt for the main screen and the second ends the program, which
    // gives five waits in all. Screen 3, after Down, B and D, is the one with the prompt.
    s.press(key_esc());
    s.press(key_esc());
    ASSERT_EQ(s.run(), 0);
    ASSERT_EQ(log.screens().size(), 5u);
    EXPECT_EQ(log.screen(0).to_utf8(), golden("ui", "morning.txt"));
    EXPECT_EQ(log.screen(3).to_utf8(), golden("ui", "finishing_prompt.txt"));
}

}  // namespace
}  // namespace mb::test
