// The edit screen's calendar browser in headless runs of MBELL: M on the
// main screen, E on the add screen, scripted keys, and the screen read back
// at every wait for a key.
#include "ui/edit_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/day_number.h"
#include "app/app.h"
#include "base/records.h"
#include "base/cp437.h"
#include "screen/screen.h"
#include "support/harness.h"
#include "support/scenario.h"

namespace mb::test {
namespace {

// Takes month, day, year, while civil_date takes year, month, day: dn(12, 20, 2026) and
// civil_date(2026, 12, 20) name the same day. Swapped arguments still compile, so check the order
// when adding a case.
DayNumber dn(int month, int day, int year) { return day_number_of(month, day, year); }

const KeyEvent kPgUp = key_special(scan::kPgUp);
const KeyEvent kPgDn = key_special(scan::kPgDn);

// One run of MBELL that goes straight to the edit screen: M, E, then the
// keys given, then Esc three times (edit screen, add screen, main screen).
// waits[2] is the edit screen on entry, waits[2 + k] after k keys.
struct EditRun {
    // Declared before the session so that it is destroyed after it: members go in reverse order,
    // and the session is built on this installation.
    Installation inst;
    // A pointer, because the session is made in the constructor's body, after the messages have
    // been written.
    std::unique_ptr<Session> session;
    std::vector<ScreenBuffer> waits;
    // Files found open under the installation's directory while a key was awaited, each with the
    // index of that wait. If the list is empty after go(), no file there was open at a wait.
    std::vector<std::string> open_files;
    // Runs at every wait, after the screen is kept: a test may change the
    // files there, as another program could between two keys.
    std::function<void(std::size_t wait)> at_wait;

    // Writes the messages first and then makes the session, so the run finds them from its start.
    // The screens are collected by a hook on the terminal, which has to be in place before go().
    explicit EditRun(CivilDate today, const std::vector<MessageRecord>& messages = {}) {
        inst.write_messages(messages);
        session = std::make_unique<Session>(inst, today);
        const fs::path dir = inst.dir();
        // The hook runs during go(), when the local `dir` is gone, so it holds its own copy of it.
        // It reaches the vectors through `this`.
        session->terminal().on_wait = [this, dir](const ScreenBuffer& b) {
            // Looks for open files before the screen is kept: waits.size() is then the index this
            // wait's screen is about to get, so the note and the screen carry the same number.
            for (const std::string& name : files_open_under(dir))
                open_files.push_back(name + " (at wait " + std::to_string(waits.size()) + ")");
            waits.push_back(b);
            // After the push, size() - 1 is the index of the screen just kept, the same one that a
            // test uses with waits[]. Calling an empty std::function would throw, hence the
            // condition.
            if (at_wait) at_wait(waits.size() - 1);
        };
    }
    // The terminal's hook holds the address of this object, so a copy or a moved object would
    // leave it writing into the old one. Declaring the copy operations deleted also keeps the
    // compiler from supplying a move.
    EditRun(const EditRun&) = delete;
    EditRun& operator=(const EditRun&) = delete;

    // Queues the whole script and then runs MBELL to its end, returning the exit code. If each of
    // n keys leads back to one wait on the edit screen, there are n + 5 waits: main, add, n + 1
    // times edit, add, main. A key that opens something else needs its closing key in `keys` too;
    // otherwise one of the three Esc is spent there and the run falls short of the main screen's
    // exit.
    int go(const std::vector<KeyEvent>& keys) {
        session->type("ME");
        for (KeyEvent k : keys) session->press(k);
        for (int i = 0; i < 3; ++i) session->press(key_esc());
        return session->run();
    }
    // The edit screen after k of the keys.
    const ScreenBuffer& edit(std::size_t k) const { return waits.at(2 + k); }
    // Keys left in the queue mean that the run ended before the script did, for instance because
    // an earlier key left a screen too soon. The exit code alone would not show that.
    bool all_keys_read() const { return session->hp.terminal.keys.empty(); }
};

// The grid cell of column c (1 = Sunday) and row r (1 to 6).
int cell_col(int c) { return 3 * c + 2; }
// Grid rows lie two screen rows apart and grid columns three cells apart, with the frame between
// them: cell (1, 1) is at row 9, column 5, and cell (6, 7) at row 19, column 23.
int cell_row(int r) { return 2 * r + 7; }

// The six grid rows as "dd│dd│dd│dd│dd│dd│dd".
std::vector<std::string> grid_rows(const ScreenBuffer& s) {
    std::vector<std::string> rows;
    // Seven cells of two characters and the six bars between them make 20, from column 5 to column
    // 24. The bars are compared as well, so a number that spills over one shows up.
    for (int r = 1; r <= 6; ++r) rows.push_back(text_at(s, cell_row(r), 5, 20));
    return rows;
}

// The numbers of the grid cells that carry `attribute`, in reading order.
std::vector<std::string> cells_with(const ScreenBuffer& s, std::uint8_t attribute) {
    std::vector<std::string> found;
    // One matching character of the two is enough, so a cell painted only by half is found as
    // well. A cell is added once even if both characters match.
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 7; ++c)
            if (s.at(cell_row(r), cell_col(c)).attr == attribute ||
                s.at(cell_row(r), cell_col(c) + 1).attr == attribute)
                found.push_back(text_at(s, cell_row(r), cell_col(c), 2));
    return found;
}

// The number under the marker, provided exactly one cell carries its attribute. Otherwise the
// result is a phrase such as "(0 marked cells)", which equals no day number, so the comparison in
// the test fails and its message tells the count.
std::string marked(const ScreenBuffer& s) {
    std::vector<std::string> m = cells_with(s, attr::kDateMarker);
    return m.size() == 1 ? m[0] : "(" + std::to_string(m.size()) + " marked cells)";
}

// Twelve cells, as long as "September-26". Shorter headings come back padded with blanks, so the
// expected strings are padded too: a letter left over from a longer month name makes the
// comparison fail.
std::string heading(const ScreenBuffer& s) { return text_at(s, 5, 11, 12); }

// The three counts: the day's, those before and after the one shown.
struct Counts {
    // Kept as the three cells on the screen and not as numbers, so the alignment is checked too:
    // the day's count stands to the right ("  2"), the other two to the left ("0  "). It also lets
    // a test expect "***".
    std::string day, before, after;
    bool operator==(const Counts&) const = default;
};
Counts counts(const ScreenBuffer& s) {
    return {text_at(s, 24, 9, 3), text_at(s, 25, 3, 3), text_at(s, 25, 9, 3)};
}
// Lets GoogleTest print the counts readably when a comparison fails.
std::ostream& operator<<(std::ostream& o, const Counts& c) {
    return o << "[" << c.day << "|" << c.before << "|" << c.after << "]";
}

// The title's place at row 2, column 3 is also where a help page has its own ("Help page 18"), so
// an opened help page does not pass for the edit screen.
bool is_edit_screen(const ScreenBuffer& s) {
    return text_at(s, 2, 3, 31) == "Edit/Delete/Move/Copy messages.";
}
bool is_add_screen(const ScreenBuffer& s) {
    return text_at(s, 2, 3, 33) == "Add Message. Change date/sayings.";
}

// ---- The grid ---------------------------------------------------------------

struct GridCase {
    // The name becomes part of the test's name, and GoogleTest wants such names unique within the
    // suite and made of letters, digits and underscores. `rows` has six entries in the form
    // grid_rows() gives, blank rows included.
    const char* name;
    CivilDate today;
    std::string heading;
    std::vector<std::string> rows;
};

class EditGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(EditGrid, NumbersTheDaysUnderTheirWeekdays) {
    const GridCase& c = GetParam();
    // No messages, so the month must come out without a highlight and the marker is the one cell
    // that differs from the frame colour.
    EditRun r(c.today);
    ASSERT_EQ(r.go({}), 0);
    const ScreenBuffer& s = r.edit(0);
    EXPECT_TRUE(cells_are(s, 5, 11, c.heading, attr::kText));
    // What follows the heading within its twelve cells must be blank. For "March-26" that is four
    // cells from column 19 on; for "September-26" it is none.
    EXPECT_EQ(text_at(s, 5, 11 + static_cast<int>(c.heading.size()),
                      12 - static_cast<int>(c.heading.size())),
              std::string(12 - c.heading.size(), ' '));
    EXPECT_EQ(grid_rows(s), c.rows);
    // Every numbered day is in the frame colour but today's, under the marker.
    EXPECT_EQ(marked(s), (c.today.day < 10 ? " " : "") + std::to_string(c.today.day));
    EXPECT_TRUE(cells_with(s, attr::kMark).empty());
    for (int row = 1; row <= 6; ++row) {
        for (int col = 1; col <= 7; ++col) {
            // Looks at the right-hand character, because the left one is blank for the days 1 to
            // 9. A blank on the right therefore means a cell without a number.
            const Cell& cell = s.at(cell_row(row), cell_col(col) + 1);
            if (cell.ch != ' ' && cell.attr != attr::kDateMarker) {
                EXPECT_EQ(cell.attr, attr::kFrame);
            }
        }
    }
}

// The months are chosen by how they fill the grid. August 2026 has six blanks before the 1st, and
// 6 + 31 = 37 is more than the 35 cells of five rows, so the 30th and 31st fall into the sixth.
// February 2026 starts on a Sunday and fills 28 cells, leaving two rows blank. Today is the last
// day in several cases, so the marker is tested at the end of a month as well.
INSTANTIATE_TEST_SUITE_P(
    Months, EditGrid,
    ::testing::Values(
        GridCase{"March2026StartsOnSunday",
                 civil_date(2026, 3, 4),
                 "March-26",
                 {" 1│ 2│ 3│ 4│ 5│ 6│ 7", " 8│ 9│10│11│12│13│14", "15│16│17│18│19│20│21",
                  "22│23│24│25│26│27│28", "29│30│31│  │  │  │  ", "  │  │  │  │  │  │  "}},
        GridCase{"August2026StartsOnSaturdayAndReachesTheSixthRow",
                 civil_date(2026, 8, 10),
                 "August-26",
                 {"  │  │  │  │  │  │ 1", " 2│ 3│ 4│ 5│ 6│ 7│ 8", " 9│10│11│12│13│14│15",
                  "16│17│18│19│20│21│22", "23│24│25│26│27│28│29", "30│31│  │  │  │  │  "}},
        GridCase{"February2026FillsFourRowsExactly",
                 civil_date(2026, 2, 28),
                 "February-26",
                 {" 1│ 2│ 3│ 4│ 5│ 6│ 7", " 8│ 9│10│11│12│13│14", "15│16│17│18│19│20│21",
                  "22│23│24│25│26│27│28", "  │  │  │  │  │  │  ", "  │  │  │  │  │  │  "}},
        GridCase{"February2024IsLeap",
                 civil_date(2024, 2, 29),
                 "February-24",
                 {"  │  │  │  │ 1│ 2│ 3", " 4│ 5│ 6│ 7│ 8│ 9│10", "11│12│13│14│15│16│17",
                  "18│19│20│21│22│23│24", "25│26│27│28│29│  │  ", "  │  │  │  │  │  │  "}},
        GridCase{"February2023IsCommon",
                 civil_date(2023, 2, 1),
                 "February-23",
                 {"  │  │  │ 1│ 2│ 3│ 4", " 5│ 6│ 7│ 8│ 9│10│11", "12│13│14│15│16│17│18",
                  "19│20│21│22│23│24│25", "26│27│28│  │  │  │  ", "  │  │  │  │  │  │  "}},
        GridCase{"September2026HasTheLongestHeading",
                 civil_date(2026, 9, 30),
                 "September-26",
                 {"  │  │ 1│ 2│ 3│ 4│ 5", " 6│ 7│ 8│ 9│10│11│12", "13│14│15│16│17│18│19",
                  "20│21│22│23│24│25│26", "27│28│29│30│  │  │  ", "  │  │  │  │  │  │  "}},
        GridCase{"Year2000",
                 civil_date(2000, 12, 31),
                 "December-00",
                 {"  │  │  │  │  │ 1│ 2", " 3│ 4│ 5│ 6│ 7│ 8│ 9", "10│11│12│13│14│15│16",
                  "17│18│19│20│21│22│23", "24│25│26│27│28│29│30", "31│  │  │  │  │  │  "}}),
    CaseName());

TEST(EditScreen, EntryShowsTodayAndBlankFieldsOnADayWithoutMessages) {
    EditRun r(civil_date(2026, 12, 20));
    ASSERT_EQ(r.go({}), 0);
    const ScreenBuffer& s = r.edit(0);
    EXPECT_TRUE(cells_are(s, 2, 51, "Sunday 12-20-2026", attr::kText));
    EXPECT_EQ(marked(s), "20");
    // The padding blanks belong to the expected value: a zero is shown as a digit, while the
    // message fields checked below are blank on such a day.
    EXPECT_EQ(counts(s), (Counts{"  0", "0  ", "0  "}));
    EXPECT_TRUE(cells_are(s, 24, 9, "  0", attr::kText));
    EXPECT_TRUE(cells_are(s, 25, 3, "0", attr::kLabel));
    EXPECT_TRUE(cells_are(s, 25, 9, "0", attr::kLabel));
    // These are the fields of a message: kind, date, weekday, the two rows of text, the number of
    // reminders, the first reminder and the increment.
    EXPECT_EQ(text_at(s, 21, 13, 20), std::string(20, ' '));
    EXPECT_EQ(text_at(s, 23, 13, 5), std::string(5, ' '));
    EXPECT_EQ(text_at(s, 24, 13, 5), std::string(5, ' '));
    EXPECT_EQ(text_at(s, 23, 19, 59), std::string(59, ' '));
    EXPECT_EQ(text_at(s, 24, 19, 59), std::string(59, ' '));
    EXPECT_EQ(text_at(s, 21, 48, 2), "  ");
    EXPECT_EQ(text_at(s, 21, 64, 2), "  ");
    EXPECT_EQ(text_at(s, 21, 77, 3), "   ");
}

// ---- Highlights -------------------------------------------------------------

TEST(EditScreen, OnlyDatedMessagesAreHighlightedAndCounted) {
    // A free record whose target is a valid day of the shown month. The kind has to rule it out,
    // since the date alone would put it on the 7th.
    MessageRecord free_slot = message(kind::kFree, dn(8, 7, 2026), "Deleted");
    MessageRecord stray_nondated = nondated("Daily");
    stray_nondated.target = dn(8, 8, 2026);  // a target a non-dated message should not have
    // The month shown is August 2026. The 12th of August 2025 and the 12th of September 2026 must
    // not mark the 12th, which needs year and month compared as well as the day. The two messages
    // on the 20th give one highlighted cell.
    EditRun r(civil_date(2026, 8, 10), {
                                           message(kind::kOneTime, dn(8, 5, 2026), "Fifth"),
                                           free_slot,
                                           message(kind::kYearly, dn(8, 20, 2026), "Twentieth A"),
                                           stray_nondated,
                                           message(kind::kWeekly, dn(8, 20, 2026), "Twentieth B"),
                                           message(kind::kMonthly, dn(8, 12, 2025), "Last year"),
                                           message(kind::kMonthly, dn(9, 12, 2026), "Next month"),
                                           nondated("Every day"),
                                       });
    // Left three times: to 9, to the stray non-dated message's 8 and to the
    // free slot's 7.
    ASSERT_EQ(r.go({kLeft, kLeft, kLeft}), 0);
    const ScreenBuffer& s = r.edit(0);
    EXPECT_EQ(cells_with(s, attr::kMark), (std::vector<std::string>{" 5", "20"}));
    EXPECT_EQ(marked(s), "10");
    EXPECT_TRUE(cells_are(s, cell_row(3), cell_col(4), "12", attr::kFrame));
    // After one key the marker is on the 9th; after two and three it is on the days of the stray
    // message and the free record. Both must count as empty, so neither record may slip in through
    // the day's list although the grid leaves it out.
    for (std::size_t k : {2u, 3u}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(marked(r.edit(k)), k == 2 ? " 8" : " 7");
        EXPECT_EQ(counts(r.edit(k)), (Counts{"  0", "0  ", "0  "}));
        EXPECT_EQ(text_at(r.edit(k), 23, 19, 59), std::string(59, ' '));
    }
}

// Messages on the first and last days of months and of the year land on
// their own days, and only in their own month.
TEST(EditScreen, MessagesAtTheEdgesOfMonthsAndYearsLandOnTheirDays) {
    // The target lies half a day past the 10th of February. The test wants it highlighted on the
    // 10th, so the fraction must not push it to the next day or make it match no day.
    MessageRecord fractional = message(kind::kOneTime, dn(2, 10, 2024) + 0.5, "Damaged: half a day");
    EditRun r(civil_date(2024, 2, 15), {
                                           message(kind::kOneTime, dn(12, 31, 2023), "Old year's eve"),
                                           message(kind::kOneTime, dn(1, 31, 2024), "End of January"),
                                           message(kind::kOneTime, dn(2, 1, 2024), "First of February"),
                                           message(kind::kOneTime, dn(2, 29, 2024), "Leap day"),
                                           message(kind::kOneTime, dn(3, 1, 2024), "First of March"),
                                           message(kind::kOneTime, dn(12, 31, 2024), "New year's eve"),
                                           message(kind::kOneTime, dn(1, 1, 2025), "New year"),
                                           fractional,
                                       });
    const KeyEvent pg_up = kPgUp, pg_dn = kPgDn;
    // Goes from February to January and December 2023, then forward again to March, so edit(1),
    // edit(2) and edit(5) are the months compared. The marker stays on the 15th, where no message
    // lies, so it hides none of the highlights.
    ASSERT_EQ(r.go({pg_up, pg_up, pg_dn, pg_dn, pg_dn}), 0);
    EXPECT_EQ(cells_with(r.edit(0), attr::kMark), (std::vector<std::string>{" 1", "10", "29"}));
    EXPECT_EQ(cells_with(r.edit(1), attr::kMark), (std::vector<std::string>{"31"}));  // January
    EXPECT_EQ(cells_with(r.edit(2), attr::kMark), (std::vector<std::string>{"31"}));  // December 2023
    EXPECT_EQ(cells_with(r.edit(5), attr::kMark), (std::vector<std::string>{" 1"}));  // March
}

TEST(EditScreen, TheMarkerLeavesADayWithItsHighlightBack) {
    EditRun r(civil_date(2026, 8, 20), {message(kind::kOneTime, dn(8, 20, 2026), "Here"),
                                        message(kind::kOneTime, dn(8, 20, 2026), "And here")});
    ASSERT_EQ(r.go({kRight, kLeft, kDown}), 0);
    EXPECT_EQ(marked(r.edit(0)), "20");
    // Two messages on the day with the first one shown: none before it, one after it.
    EXPECT_EQ(counts(r.edit(0)), (Counts{"  2", "0  ", "1  "}));
    // Two messages on the day: one highlighted cell.
    EXPECT_TRUE(cells_with(r.edit(0), attr::kMark).empty());
    EXPECT_EQ(marked(r.edit(1)), "21");
    EXPECT_EQ(cells_with(r.edit(1), attr::kMark), std::vector<std::string>{"20"});
    EXPECT_EQ(counts(r.edit(1)), (Counts{"  0", "0  ", "0  "}));
    EXPECT_EQ(marked(r.edit(2)), "20");
    EXPECT_TRUE(cells_with(r.edit(2), attr::kMark).empty());
    EXPECT_EQ(marked(r.edit(3)), "27");
    EXPECT_EQ(cells_with(r.edit(3), attr::kMark), std::vector<std::string>{"20"});
    EXPECT_TRUE(cells_are(r.edit(3), cell_row(4), cell_col(5), "20", attr::kMark));
}

// ---- Navigation -------------------------------------------------------------

struct MoveCase {
    const char* name;
    CivilDate today;
    std::vector<KeyEvent> keys;
    std::string heading;  // after the keys
    std::string marked;
};

class EditNavigation : public ::testing::TestWithParam<MoveCase> {};

TEST_P(EditNavigation, MovesTheMarker) {
    const MoveCase& c = GetParam();
    EditRun r(c.today);
    ASSERT_EQ(r.go(c.keys), 0);
    EXPECT_TRUE(r.all_keys_read());
    // The screen after the last key. edit() uses at(), which throws if the run had fewer waits, so
    // a script cut short fails instead of reading past the end.
    const ScreenBuffer& s = r.edit(c.keys.size());
    EXPECT_TRUE(is_edit_screen(s));
    EXPECT_EQ(heading(s), c.heading);
    EXPECT_EQ(marked(s), c.marked);
}

// By month the day is kept as far as the month has it, and a cut is not undone: 31 January, PgDn
// twice, gives 28 February and then 28 March. By week the marker stops at the edge of the
// neighbouring month: Up from 3 August gives 31 July, not 27 July, and Down from 28 September
// gives 1 October, not 5 October. The key with '8' and an arrow's scan code shows that the scan
// code decides.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditNavigation,
    ::testing::Values(
        MoveCase{"PgUpOnMarch31", civil_date(2026, 3, 31), {kPgUp}, "February-26 ", "28"},
        MoveCase{
            "PgUpOnMarch31OfALeapYear", civil_date(2024, 3, 31), {kPgUp}, "February-24 ", "29"},
        MoveCase{"CtrlPgUpLikePgUp",
                 civil_date(2026, 3, 31),
                 {key_special(scan::kCtrlPgUp)},
                 "February-26 ",
                 "28"},
        MoveCase{"PgDnInDecember", civil_date(2026, 12, 20), {kPgDn}, "January-27  ", "20"},
        MoveCase{"CtrlPgDnInDecember",
                 civil_date(2026, 12, 20),
                 {key_special(scan::kCtrlPgDn)},
                 "January-27  ",
                 "20"},
        MoveCase{"PgUpInJanuary", civil_date(2027, 1, 15), {kPgUp}, "December-26 ", "15"},
        MoveCase{"PgDnOnJanuary31", civil_date(2026, 1, 31), {kPgDn, kPgDn}, "March-26    ", "28"},
        MoveCase{"UpOnDay3", civil_date(2026, 8, 3), {kUp}, "July-26     ", "31"},
        MoveCase{"UpOnDay10", civil_date(2026, 8, 10), {kUp}, "August-26   ", " 3"},
        MoveCase{
            "DownOnDay28OfA30DayMonth", civil_date(2026, 9, 28), {kDown}, "October-26  ", " 1"},
        MoveCase{"DownOnDay3", civil_date(2026, 9, 3), {kDown}, "September-26", "10"},
        MoveCase{"LeftOnMarch1", civil_date(2024, 3, 1), {kLeft}, "February-24 ", "29"},
        MoveCase{"RightOnDecember31", civil_date(2026, 12, 31), {kRight}, "January-27  ", " 1"},
        MoveCase{"LeftOnJanuary1", civil_date(2027, 1, 1), {kLeft}, "December-26 ", "31"},
        MoveCase{"KeypadDigitWithAnArrowScanCode",
                 civil_date(2026, 8, 10),
                 {KeyEvent{'8', scan::kUp}},
                 "August-26   ",
                 " 3"},
        MoveCase{"PgUpTwelveTimes", civil_date(2026, 8, 10),
                 std::vector<KeyEvent>(12, key_special(scan::kPgUp)), "August-25   ", "10"},
        // The first and last months a date can be in: the marker stays.
        MoveCase{"NoStepPastDecember9999",
                 civil_date(9999, 12, 31),
                 {key_special(scan::kRight), key_special(scan::kDown), kPgDn, key_special(scan::kCtrlPgDn)},
                 "December-99 ",
                 "31"},
        MoveCase{"NoStepBeforeJanuaryOfYear1",
                 civil_date(1, 1, 1),
                 {key_special(scan::kLeft), key_special(scan::kUp), kPgUp, key_special(scan::kCtrlPgUp)},
                 "January-    ",
                 " 1"},
        MoveCase{"WithinTheLastMonthStill", civil_date(9999, 12, 24), {key_special(scan::kDown)}, "December-99 ", "31"}),
    CaseName());

TEST(EditScreen, OtherKeysDoNothing) {
    // Digits typed as plain characters are among them, in contrast to the navigation case where
    // '8' comes with the scan code of an arrow and does move the marker.
    const std::vector<KeyEvent> keys = {key_char('q'), key_char('7'), key_char('2'),
                                        key_enter(),   key_tab(),     key_special(59) /* F1 */,
                                        kIns,          kDel,          key_char(' ')};
    EditRun r(civil_date(2026, 8, 10), {message(kind::kOneTime, dn(8, 10, 2026), "Today")});
    ASSERT_EQ(r.go(keys), 0);
    EXPECT_TRUE(r.all_keys_read());
    for (std::size_t k = 1; k <= keys.size(); ++k) {
        // Compares whole cells, characters and attributes, with the screen on entry. The marked
        // day has a message, so a key that stepped or changed something in its fields would show
        // up here.
        SCOPED_TRACE(k);
        EXPECT_EQ(r.edit(k).cells, r.edit(0).cells);
    }
}

TEST(EditScreen, XLowerXAndEscLeaveToTheAddScreen) {
    for (KeyEvent leave : {key_char('X'), key_char('x'), key_esc()}) {
        SCOPED_TRACE(static_cast<int>(leave.ch));
        Installation inst;
        // Built without EditRun, whose three closing Esc do not fit: here the key under test
        // leaves the edit screen, then D goes to the add screen, and two Esc end the run.
        Session s(inst, civil_date(2026, 8, 10));
        WaitLog log(s, inst);
        s.type("ME");
        s.press(leave);
        s.type("D");  // the add screen goes on taking its keys
        s.press(key_esc());
        s.press(key_esc());
        ASSERT_EQ(s.run(), 0);
        ASSERT_EQ(log.screens().size(), 6u);  // main, add, edit, add, add after D, main
        EXPECT_TRUE(is_add_screen(log.screen(1)));
        EXPECT_TRUE(is_edit_screen(log.screen(2)));
        EXPECT_TRUE(is_add_screen(log.screen(3)));
        // Coming back must redraw the add screen exactly as it was before the edit screen covered
        // it.
        EXPECT_EQ(log.screen(3).cells, log.screen(1).cells);
        EXPECT_TRUE(cells_are(log.screen(4), 13, 58, "Daily sayings are-OFF", 15));
        // front() would be undefined on an empty vector, but GoogleTest evaluates the streamed
        // part only when the check fails, and then the list has an entry. The later tests use the
        // same pattern.
        EXPECT_TRUE(log.open_files().empty()) << log.open_files().front();
    }
}

// ---- The marked day's messages ----------------------------------------------

TEST(EditScreen, HomeAndEndStepThroughTheMarkedDay) {
    // The message on the 21st stands between the day's messages in the file, so stepping must
    // follow the marked day's own list and not the neighbouring records.
    EditRun r(civil_date(2026, 12, 20), {
                                            message(kind::kOneTime, dn(12, 20, 2026), "First"),
                                            message(kind::kOneTime, dn(12, 21, 2026), "Elsewhere"),
                                            message(kind::kYearly, dn(12, 20, 2026), "Second"),
                                            message(kind::kWeekly, dn(12, 20, 2026), "Third"),
                                        });
    // Third key: End on the last message changes nothing. Sixth key: Home on the first changes
    // nothing either. With Ctrl held, Home and End also move by one message and do not jump to the
    // end of the list.
    const std::vector<KeyEvent> keys = {
        kEnd, kEnd, kEnd, kHome, key_special(scan::kCtrlHome), kHome, key_special(scan::kCtrlEnd)};
    ASSERT_EQ(r.go(keys), 0);
    // One entry for the screen on entry and one for each of the seven keys. The blank in "First "
    // matters: it shows that the last letter of "Second" was erased.
    const struct {
        const char* text;
        Counts counts;
    } expected[] = {
        {"First ", {"  3", "0  ", "2  "}}, {"Second", {"  3", "1  ", "1  "}},
        {"Third ", {"  3", "2  ", "0  "}}, {"Third ", {"  3", "2  ", "0  "}},
        {"Second", {"  3", "1  ", "1  "}}, {"First ", {"  3", "0  ", "2  "}},
        {"First ", {"  3", "0  ", "2  "}}, {"Second", {"  3", "1  ", "1  "}},
    };
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(text_at(r.edit(k), 23, 19, 6), expected[k].text);
        EXPECT_EQ(counts(r.edit(k)), expected[k].counts);
        EXPECT_EQ(marked(r.edit(k)), "20");  // the grid stays
    }
    EXPECT_TRUE(r.open_files.empty()) << r.open_files.front();
}

TEST(EditScreen, HomeAndEndOnAnEmptyDayChangeNothing) {
    EditRun r(civil_date(2026, 12, 20));
    ASSERT_EQ(r.go({kEnd, kHome}), 0);
    for (std::size_t k = 0; k <= 2; ++k)
        EXPECT_EQ(counts(r.edit(k)), (Counts{"  0", "0  ", "0  "}));
}

struct FieldCase {
    const char* name;
    // The strings below hold the full width of their fields, blanks included, so both the
    // alignment and the clearing of the rest are compared.
    MessageRecord record;
    std::string kind;       // 20 cells at row 21, column 13
    std::string reminders;  // 2 cells at column 48
    std::string first;      // 2 cells at column 64
    std::string increment;  // 3 cells at column 77
    std::string date;       // 5 cells at row 23, column 13
    std::string weekday;    // 5 cells at row 24, column 13
};

class EditMessageFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(EditMessageFields, ShowTheRecord) {
    const FieldCase& c = GetParam();
    // Today is taken from the record's own target, so the marker starts on its day and the message
    // is shown without a key being pressed.
    const Date d = date_of(c.record.target);
    EditRun r(civil_date(d.year, d.month, d.day), {c.record});
    ASSERT_EQ(r.go({}), 0);
    const ScreenBuffer& s = r.edit(0);
    EXPECT_EQ(counts(s), (Counts{"  1", "0  ", "0  "}));
    EXPECT_EQ(text_at(s, 21, 13, 20), c.kind);
    EXPECT_EQ(text_at(s, 21, 48, 2), c.reminders);
    EXPECT_EQ(text_at(s, 21, 64, 2), c.first);
    EXPECT_EQ(text_at(s, 21, 77, 3), c.increment);
    EXPECT_EQ(text_at(s, 23, 13, 5), c.date);
    EXPECT_EQ(text_at(s, 24, 13, 5), c.weekday);
    EXPECT_TRUE(
        cells_are(s, 21, 13, c.kind.substr(0, c.kind.find_last_not_of(' ') + 1), attr::kLabel));
    // The attribute is compared for the visible part only. For "12-5 " that is the text before the
    // blank; for "11-22" find() gives npos, and substr() then takes the whole string.
    EXPECT_TRUE(cells_are(s, 23, 13, c.date.substr(0, c.date.find(' ')), attr::kDate));
    EXPECT_TRUE(cells_are(s, 24, 13, c.weekday, attr::kDate));
    EXPECT_TRUE(cells_are(s, 23, 19, c.record.text(), attr::kKey));
    // The frame around the fields stays whole.
    EXPECT_EQ(text_at(s, 21, 33, 1), "│");
    EXPECT_EQ(text_at(s, 21, 50, 1), "│");
    EXPECT_EQ(text_at(s, 21, 66, 1), "│");
    EXPECT_EQ(text_at(s, 21, 80, 1), "║");
    EXPECT_EQ(text_at(s, 22, 1, 11), "Number of  ");
}

// Starts four days ahead in steps of two, which the cases below expect as " 2" reminders. The
// period is set afterwards, because message() is not given one here.
MessageRecord period_message(std::uint16_t days) {
    MessageRecord m = message(kind::kPeriod, dn(12, 5, 2026), "Water the palm", 4, 2, 4);
    m.set_period(days);
    return m;
}

// The kind is replaced after a valid record has been built, so the rest stays readable. 255 days
// in steps of 1 give numbers of three digits for two fields of two cells, which therefore show
// "**".
MessageRecord damaged(std::uint8_t k) {
    MessageRecord m = message(kind::kOneTime, dn(3, 14, 2026), "Damaged", 255, 1, 255);
    m.kind = k;
    return m;
}

// The number of reminders follows from the days ahead and the step, rounded to the nearest: 10 by
// 3 is shown as 3, and 5 by 2, which is 2.5, as 3 as well. A step of 0 must give 0 reminders and
// still show the 7 days. Any kind but the one with a period shows "N/A" as its increment. 999 is
// the widest period that fits; 1000 becomes stars.
INSTANTIATE_TEST_SUITE_P(
    Records, EditMessageFields,
    ::testing::Values(FieldCase{"OneTimeTenDaysAheadInStepsOfThree",
                                message(kind::kOneTime, dn(12, 5, 2026), "Dentist", 10, 3, 10),
                                "One time.           ", " 3", "10", "N/A", "12-5 ", "Sat26"},
                      FieldCase{"YearlyFiveDaysAheadInStepsOfTwo",
                                message(kind::kYearly, dn(1, 31, 2027), "Mum", 5, 2, 5),
                                "Yearly.             ", " 3", "5 ", "N/A", "1-31 ", "Sun27"},
                      FieldCase{"MonthlyWithoutReminders",
                                message(kind::kMonthly, dn(11, 22, 2026), "Rent", 0, 0, 0),
                                "Monthly.            ", "0 ", "0 ", "N/A", "11-22", "Sun26"},
                      FieldCase{"WeeklyStepZeroButAdvance",
                                message(kind::kWeekly, dn(6, 3, 2026), "Team", 7, 0, 7),
                                "Weekly.             ", "0 ", "7 ", "N/A", "6-3  ", "Wed26"},
                      FieldCase{"SomeDaysEveryFourteen", period_message(14), "Some number of days.",
                                " 2", "4 ", "14 ", "12-5 ", "Sat26"},
                      FieldCase{"SomeDaysEvery999", period_message(999), "Some number of days.",
                                " 2", "4 ", "999", "12-5 ", "Sat26"},
                      // Too wide for their fields (damaged records): stars,
                      // never the first digits of the number.
                      FieldCase{"SomeDaysEvery1000", period_message(1000), "Some number of days.",
                                " 2", "4 ", "***", "12-5 ", "Sat26"},
                      FieldCase{"DamagedKind9", damaged(9), "Nuthin I know of    ", "**", "**",
                                "N/A", "3-14 ", "Sat26"},
                      FieldCase{"DamagedKind255", damaged(255), "Nuthin I know of    ", "**", "**",
                                "N/A", "3-14 ", "Sat26"}),
    CaseName());

TEST(EditScreen, TextsRunOverTwoRowsAndAShortOneLeavesNothingBehind) {
    std::string long_text;
    // 120 characters against two rows of 59 cells, which hold 118. The repeating alphabet makes a
    // shift by one cell visible at the break between the rows.
    for (int i = 0; i < 120; ++i) long_text += static_cast<char>('A' + i % 26);
    EditRun r(civil_date(2026, 12, 20),
              {
                  message(kind::kYearly, dn(12, 20, 2026), long_text, 30, 10, 30),
                  message(kind::kOneTime, dn(12, 20, 2026), "Short"),
              });
    ASSERT_EQ(r.go({kEnd}), 0);
    const ScreenBuffer& first = r.edit(0);
    EXPECT_TRUE(cells_are(first, 23, 19, long_text.substr(0, 59), attr::kKey));
    EXPECT_TRUE(cells_are(first, 24, 19, long_text.substr(59, 59), attr::kKey));
    EXPECT_EQ(text_at(first, 24, 78, 1), "║");  // characters 119 and 120 are never shown
    EXPECT_EQ(text_at(first, 21, 13, 20), "Yearly.             ");
    EXPECT_EQ(text_at(first, 21, 64, 2), "30");

    const ScreenBuffer& second = r.edit(1);
    EXPECT_TRUE(cells_are(second, 23, 19, "Short", attr::kKey));
    // "Short" takes columns 19 to 23, so the 54 cells from column 24 complete the 59 of the row.
    // They held letters of the long text one key earlier.
    EXPECT_EQ(text_at(second, 23, 24, 54), std::string(54, ' '));
    EXPECT_EQ(text_at(second, 24, 19, 59), std::string(59, ' '));
    EXPECT_EQ(text_at(second, 21, 13, 20), "One time.           ");
    EXPECT_EQ(text_at(second, 21, 48, 2), "0 ");
    EXPECT_EQ(text_at(second, 21, 64, 2), "0 ");
    // The rest of the screen is the first one's.
    for (int row = 1; row <= 25; ++row) {
        // The skipped rows hold the message's fields and the counts, which differ between the two
        // messages. The remaining rows must not change when End is pressed.
        if (row == 21 || row == 23 || row == 24 || row == 25) continue;
        EXPECT_EQ(text_at(second, row, 1, 80), text_at(first, row, 1, 80)) << "row " << row;
    }
}

TEST(EditScreen, ALongFieldFollowedByAShortOneOnAnEmptyDayIsBlanked) {
    // The text has exactly the 118 characters that the two rows show, and both number fields have
    // two digits, so the next day has to blank each of their cells.
    EditRun r(civil_date(2026, 12, 20),
              {message(kind::kPeriod, dn(12, 20, 2026), std::string(118, 'z'), 99, 1, 99)});
    ASSERT_EQ(r.go({kRight}), 0);
    const ScreenBuffer& s = r.edit(1);
    EXPECT_EQ(text_at(s, 21, 13, 20), std::string(20, ' '));
    EXPECT_EQ(text_at(s, 21, 48, 2), "  ");
    EXPECT_EQ(text_at(s, 21, 64, 2), "  ");
    EXPECT_EQ(text_at(s, 21, 77, 3), "   ");
    for (int row : {23, 24}) {
        EXPECT_EQ(text_at(s, row, 13, 5), std::string(5, ' '));
        EXPECT_EQ(text_at(s, row, 19, 59), std::string(59, ' '));
    }
}

// ---- Month flags ------------------------------------------------------------

// A month known to hold no dated message is not read at all; any month that
// is read makes the flags of its year exact again.
TEST(EditScreen, MonthFlagsSpareTheScanAndEveryScanRecomputesThem) {
    const std::vector<MessageRecord> before = {
        message(kind::kOneTime, dn(12, 5, 2026), "December")};
    std::vector<MessageRecord> after = before;
    after.push_back(message(kind::kOneTime, dn(11, 10, 2026), "November"));
    EditRun r(civil_date(2026, 12, 12), before);
    // Wait 2 is the edit screen on entry. December has been read by then, and the year's flags
    // were computed from a file without a November message. The lambda refers to locals of this
    // test, which outlive the run.
    r.at_wait = [&](std::size_t wait) {
        if (wait == 2) r.inst.write_messages(after);  // behind the edit screen's back
    };
    // PgUp shows November without reading the file, so the new message is missing. PgDn reads
    // December, whose flag is set, and recomputes the flags. The second PgUp therefore reads
    // November and finds the 10th. The marker stays on the 12th and covers neither highlight.
    ASSERT_EQ(r.go({kPgUp, kPgDn, kPgUp}), 0);
    EXPECT_EQ(cells_with(r.edit(0), attr::kMark), std::vector<std::string>{" 5"});
    EXPECT_EQ(heading(r.edit(1)), "November-26 ");
    EXPECT_TRUE(cells_with(r.edit(1), attr::kMark).empty()) << "November's flag was clear: no scan";
    EXPECT_EQ(heading(r.edit(2)), "December-26 ");
    EXPECT_EQ(cells_with(r.edit(2), attr::kMark), std::vector<std::string>{" 5"});
    EXPECT_EQ(heading(r.edit(3)), "November-26 ");
    EXPECT_EQ(cells_with(r.edit(3), attr::kMark), std::vector<std::string>{"10"});
}

TEST(EditScreen, FlagsOfANewYearAreComputedWhenTheMarkerGetsThere) {
    EditRun r(civil_date(2026, 12, 30),
              {
                  message(kind::kOneTime, dn(1, 2, 2027), "New year"),
                  message(kind::kMonthly, dn(2, 3, 2027), "February"),
                  message(kind::kMonthly, dn(2, 3, 2026), "Last February"),
              });
    // Goes from 30 December over the 31st to 1 and 2 January 2027, and by PgDn to 2 February 2027.
    // Twelve steps back by month then end on 2 February 2026, which is why edit(16) shows
    // February-26.
    std::vector<KeyEvent> keys = {kRight, kRight, kRight, kPgDn};
    for (int i = 0; i < 12; ++i) keys.push_back(i % 2 ? kPgUp : key_special(scan::kCtrlPgUp));
    ASSERT_EQ(r.go(keys), 0);
    EXPECT_EQ(heading(r.edit(2)), "January-27  ");
    EXPECT_EQ(marked(r.edit(2)), " 1");
    // The flags of 2026 say nothing about 2027, so this highlight proves that the step across the
    // year's end had the new year read.
    EXPECT_EQ(cells_with(r.edit(2), attr::kMark), std::vector<std::string>{" 2"});
    EXPECT_EQ(marked(r.edit(3)), " 2");
    EXPECT_EQ(counts(r.edit(3)), (Counts{"  1", "0  ", "0  "}));
    EXPECT_TRUE(cells_are(r.edit(3), 23, 19, "New year", attr::kKey));
    EXPECT_EQ(heading(r.edit(4)), "February-27 ");
    EXPECT_EQ(cells_with(r.edit(4), attr::kMark), std::vector<std::string>{" 3"});
    EXPECT_EQ(heading(r.edit(16)), "February-26 ");
    // Both years have a message on 3 February, but the flags have to be right for 2026 again after
    // the marker has been in 2027.
    EXPECT_EQ(cells_with(r.edit(16), attr::kMark), std::vector<std::string>{" 3"});
}

// ---- Commands ---------------------------------------------------------------

// Without a message on the marked day E, M, C and D do nothing but redraw.
TEST(EditScreen, CommandsNeedingAMessageOnlyRedrawOnAnEmptyDay) {
    for (char c : {'E', 'M', 'C', 'D', 'e', 'm', 'c', 'd'}) {
        SCOPED_TRACE(c);
        EditRun r(civil_date(2026, 12, 20),
                  {message(kind::kOneTime, dn(12, 5, 2026), "Elsewhere")});
        // The database as raw bytes: comparing them after the run also catches a rewrite that
        // leaves the messages readable but changes a byte.
        const std::string before = read_file(r.inst / "mess-of-.d8a");
        ASSERT_EQ(r.go({key_char(c)}), 0);
        EXPECT_TRUE(r.all_keys_read());
        // Exactly one wait more than a run without keys, so the command asked no question of its
        // own. A prompt would have taken one of the closing Esc.
        ASSERT_EQ(r.waits.size(), 6u);  // main, add, the edit screen twice, add, main
        EXPECT_EQ(r.edit(1).cells, r.edit(0).cells);
        EXPECT_EQ(read_file(r.inst / "mess-of-.d8a"), before);
    }
}

TEST(EditScreen, HelpOpensPage18AndTheScreenIsDrawnAgain) {
    EditRun r(civil_date(2026, 12, 20), {message(kind::kOneTime, dn(12, 20, 2026), "One"),
                                         message(kind::kOneTime, dn(12, 20, 2026), "Two")});
    // The Esc closes the help page, so edit(2) is the help page and edit(3) the edit screen again;
    // edit() counts waits and does not look at what they show.
    ASSERT_EQ(r.go({kEnd, key_char('h'), key_esc()}), 0);
    EXPECT_EQ(counts(r.edit(1)), (Counts{"  2", "1  ", "0  "}));
    EXPECT_EQ(text_at(r.edit(2), 2, 3, 12), "Help page 18");
    // Back on the edit screen, which shows the day's first message again.
    EXPECT_TRUE(is_edit_screen(r.edit(3)));
    EXPECT_EQ(r.edit(3).cells, r.edit(0).cells);
    EXPECT_TRUE(r.open_files.empty()) << r.open_files.front();
}

TEST(EditScreen, HighlightMarksTheCommandRunning) {
    HeadlessPlatform hp;
    App app(hp.platform());
    // The highlight only recolours a screen already drawn, so the image comes first. No key is
    // read in this test: the command's row is passed directly.
    show_screen_image(app, 3);
    EditScreen e(app.screens);
    highlight_command(e, 9);
    const ScreenBuffer& s = app.screen;
    EXPECT_TRUE(cells_are(s, 9, 35, " * ", attr::kMark));
    // The line between the star and the arrow keeps its colour; of the command's row only the
    // star's three cells and the arrow change.
    EXPECT_TRUE(cells_are(s, 9, 38, "├─", attr::kLabel));
    EXPECT_TRUE(cells_are(s, 9, 40, "►", attr::kText));
    // The rows of the other commands, which must stay in the normal colour: one highlighted
    // command at a time.
    for (int row : {5, 7, 11, 13, 16}) {
        EXPECT_TRUE(cells_are(s, row, 35, " * ", attr::kLabel)) << row;
        EXPECT_TRUE(cells_are(s, row, 40, "►", attr::kLabel)) << row;
    }
    EXPECT_TRUE(cells_are(s, 15, 65, " * ", attr::kLabel));
    EXPECT_TRUE(cells_are(s, 12, 65, "Esc", attr::kKey));
}

// The highlight is on the terminal before a command runs: before the first
// tone of kill all's warning sound too, which reads no key for 1.25 s.
TEST(EditScreen, EveryCommandShowsItsHighlightBeforeItRuns) {
    const struct {
        char command;
        int row;
        std::vector<KeyEvent> answer;  // what ends the command unchanged
    } cases[] = {
        {'S', 5, {key_enter(), key_char(' ')}},
        {'E', 7, {key_esc()}},
        {'D', 9, {key_char('N')}},
        {'M', 11, {key_esc()}},
        {'C', 13, {key_esc()}},
        {'K', 16, {key_char('N')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EditRun r(civil_date(2026, 12, 20), {message(kind::kOneTime, dn(12, 20, 2026), "Dentist")});
        // What the terminal was given at one moment, with the keys read and the sound events
        // recorded up to then, so that the order of drawing, reading and sounding can be checked
        // after the run.
        struct Shown {
            ScreenBuffer screen;
            int keys_read;
            std::size_t tones;
        };
        std::vector<Shown> shown;
        HeadlessTerminal& t = r.session->terminal();
        const RecordingSpeaker& speaker = r.session->hp.speaker;
        // Hooks the presenting of a screen and not the wait for a key: a command may present,
        // sound and compute before it next reads a key, and a hook on the wait would see only the
        // last state. It comes beside the hook that EditRun has set on waits.
        t.on_present = [&](const ScreenBuffer& b) { shown.push_back({b, t.keys_read, speaker.events.size()}); };
        std::vector<KeyEvent> keys{key_char(c.command)};
        keys.insert(keys.end(), c.answer.begin(), c.answer.end());
        ASSERT_EQ(r.go(keys), 0);
        EXPECT_TRUE(r.all_keys_read());

        // M, E and the command's key have been read.
        const auto first = std::find_if(shown.begin(), shown.end(), [](const Shown& s) { return s.keys_read == 3; });
        ASSERT_NE(first, shown.end());
        EXPECT_TRUE(cells_are(first->screen, c.row, 35, " * ", attr::kMark));
        EXPECT_TRUE(cells_are(first->screen, c.row, 40, "►", attr::kText));
        EXPECT_EQ(first->tones, 0u) << "shown before any sound";
    }
}

// ---- Larger databases ---------------------------------------------------------

TEST(EditScreen, MoreThan999MessagesOnADayAreAllKept) {
    std::vector<MessageRecord> many;
    // Numbered texts, so that the test can tell which message is shown where the counts are only
    // stars.
    for (int i = 1; i <= 1200; ++i)
        many.push_back(message(kind::kOneTime, dn(12, 20, 2026), "No " + std::to_string(i)));
    many.push_back(message(kind::kOneTime, dn(12, 21, 2026), "Next day"));
    EditRun r(civil_date(2026, 12, 20), many);
    // 1199 steps go from the first of 1200 messages to the last. One more End must stay there, and
    // Right then goes to the next day, whose list has to replace the long one.
    std::vector<KeyEvent> keys(1199, kEnd);
    keys.push_back(kEnd);
    keys.push_back(kRight);
    ASSERT_EQ(r.go(keys), 0);
    // Counts too wide for their three cells are shown as stars, never over
    // the box beside them.
    EXPECT_EQ(counts(r.edit(0)), (Counts{"***", "0  ", "***"}));
    EXPECT_EQ(text_at(r.edit(0), 24, 12, 1), "│");
    EXPECT_EQ(counts(r.edit(1)), (Counts{"***", "1  ", "***"}));
    // The boundary of the field: after 200 steps there are 200 messages before the one shown and
    // 1200 - 200 - 1 = 999 after it, the largest number that three cells can hold.
    EXPECT_EQ(counts(r.edit(200)), (Counts{"***", "200", "999"}));
    EXPECT_TRUE(cells_are(r.edit(1199), 23, 19, "No 1200", attr::kKey));
    EXPECT_EQ(counts(r.edit(1199)), (Counts{"***", "***", "0  "}));
    EXPECT_TRUE(cells_are(r.edit(1200), 23, 19, "No 1200", attr::kKey));
    EXPECT_TRUE(cells_are(r.edit(1201), 23, 19, "Next day", attr::kKey));
    EXPECT_EQ(counts(r.edit(1201)), (Counts{"  1", "0  ", "0  "}));
}

// ---- The whole screen ---------------------------------------------------------

TEST(EditScreenGolden, ADayWithTwoMessages) {
    MessageRecord palm =
        message(kind::kPeriod, dn(12, 20, 2026), "Water the palm on the balcony", 6, 2, 6);
    palm.set_period(14);
    // The palm and the dentist share the marked day, and the palm, first in the file, is the one
    // shown. The 2nd and the 24th are highlighted, while the message without a date appears
    // nowhere in the grid.
    EditRun r(civil_date(2026, 12, 20),
              {
                  message(kind::kYearly, dn(12, 24, 2026), "Grandma's birthday: call her"),
                  palm,
                  nondated("Take the pills"),
                  message(kind::kOneTime, dn(12, 20, 2026), "Dentist at 10"),
                  message(kind::kWeekly, dn(12, 2, 2026), "Team meeting"),
              });
    ASSERT_EQ(r.go({}), 0);
    // Text and attributes are compared with separate files, since the text alone would not show a
    // wrong colour. A deliberate change to the layout needs both files renewed.
    EXPECT_EQ(r.edit(0).to_utf8(), golden("ui", "edit_screen.txt"));
    EXPECT_EQ(attribute_map(r.edit(0)), golden("ui", "edit_screen.attr"));
}

}  // namespace
}  // namespace mb::test
