// The add screen in headless runs of MBELL: M from the main screen, scripted
// keys, the database and stat.inf read back from their files.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/day_number.h"
#include "base/records.h"
#include "screen/screen.h"
#include "support/harness.h"
#include "ui/add_screen.h"

namespace mb::test {
namespace {

// The system date of a run unless a test passes another. Expected dates are reckoned from it: +5
// is December 20, and the next Friday is December 17.
const CivilDate kToday = civil_date(1993, 12, 15);  // a Wednesday

// Takes month, day, year, the order in which dates are typed on the screen; civil_date takes the
// year first.
DayNumber dn(int month, int day, int year) { return day_number_of(month, day, year); }

// What the message text editor gives back: 119 characters, blank-padded.
std::string edited(const std::string& text) { return text + std::string(119 - text.size(), ' '); }

void add_sayings(Installation& inst) {
    inst.write_sayings({"One", "Two", "Three", "Four", "Five", "Six", "Seven"}, {0, 1, 2, 3, 4, 5, 6}, 7);
}

// Recognises the box by its first line of text. The 38 columns lie between the borders at columns
// 22 and 61, so the two blanks at the end count in the comparison.
bool box_shown(const ScreenBuffer& b) { return text_at(b, 11, 23, 38) == "Error. You have entered something in  "; }

// One run of MBELL on a fresh installation, the screen kept at every wait
// for a key (waits[0] is the main screen reading the M).
struct AddRun {
    // Declared before session, so it is built first and destroyed last: the session built on it is
    // gone before the installation is.
    Installation inst;
    std::unique_ptr<Session> session;
    std::vector<ScreenBuffer> waits;

    // Files can still be changed between building an AddRun and calling go(), since the session
    // does not run until then. Tests use that gap to write settings and messages.
    explicit AddRun(CivilDate today = kToday) {
        add_sayings(inst);
        session = std::make_unique<Session>(inst, today);
        session->terminal().on_wait = [this](const ScreenBuffer& b) { waits.push_back(b); };
    }
    // The on_wait callback holds this; a copied AddRun would leave it appending to the waits of
    // the first object.
    AddRun(const AddRun&) = delete;
    AddRun& operator=(const AddRun&) = delete;

    // Keys as typed: printable characters, \r Enter, \x1b Esc, \x01 the Up
    // arrow, \x02 the Down arrow.
    int go(std::string_view keys) {
        // The whole script is queued before the program starts. Each key read is one wait, so a
        // test can find a screen by counting the keys before it.
        for (char c : keys) {
            if (c == '\x01')
                session->press(key_special(scan::kUp));
            else if (c == '\x02')
                session->press(key_special(scan::kDown));
            else
                session->type(std::string_view(&c, 1));
        }
        // The result is the exit code: 0 after an ordinary end, 101 in the full-database test.
        return session->run();
    }
    App& app() { return *session->app; }
    // A key left over means that the program ended, or stopped asking, earlier than the script
    // supposes.
    bool all_keys_read() const { return session->hp.terminal.keys.empty(); }
    // The first wait at or after `from` that shows the wrong-format box.
    std::size_t box_wait(std::size_t from = 0) const {
        for (std::size_t i = from; i < waits.size(); ++i)
            if (box_shown(waits[i])) return i;
        // With no box the result is waits.size(), so callers compare with that before they use it
        // as an index.
        return waits.size();
    }
};

// ---- The add screen itself -------------------------------------------------

TEST(AddScreen, ShowsTodayTheCountersAndTheSayingsSwitch) {
    for (bool colour : {true, false}) {
        SCOPED_TRACE(colour ? "colour" : "monochrome");
        AddRun r;
        SettingsRecord st;
        // The three counters differ, so a mix-up would show. The first number on the screen is
        // their sum, 3 + 2 + 5 = 10.
        st.nondated_count = 3;
        st.onetime_count = 2;
        st.recurring_count = 5;
        r.inst.write_settings(st);
        r.session->terminal().is_colour = colour;
        // M opens the add screen, the first Esc leaves it and the second ends MBELL, which makes
        // waits[1] the add screen.
        ASSERT_EQ(r.go("M\x1b\x1b"), 0);
        const ScreenBuffer& add = r.waits.at(1);
        // Of the cells checked here the counters alone change attribute with the kind of screen;
        // the date, the D and the switch text keep theirs.
        const std::uint8_t console = colour ? 14 : 15;
        EXPECT_TRUE(cells_are(add, 2, 51, "Wednesday 12-15-1993", 10));
        EXPECT_TRUE(cells_are(add, 4, 2, " 10", console));
        EXPECT_TRUE(cells_are(add, 4, 23, "  3", console));
        EXPECT_TRUE(cells_are(add, 4, 39, "  2", console));
        EXPECT_TRUE(cells_are(add, 4, 56, "  5", console));
        EXPECT_TRUE(cells_are(add, 13, 53, "D", 14));
        EXPECT_TRUE(cells_are(add, 13, 58, "Daily sayings are-ON ", 15));
    }
}

TEST(AddScreen, DTwiceRestoresTheSayingsSwitch) {
    AddRun r;
    ASSERT_EQ(r.go("MDD\x1b\x1b"), 0);
    // Wait 1 is the screen before the first D, wait 2 the one after it and wait 3 the one after
    // the second D.
    EXPECT_TRUE(cells_are(r.waits.at(1), 13, 58, "Daily sayings are-ON ", 15));
    EXPECT_TRUE(cells_are(r.waits.at(2), 13, 58, "Daily sayings are-OFF", 15));
    EXPECT_TRUE(cells_are(r.waits.at(3), 13, 58, "Daily sayings are-ON ", 15));
    EXPECT_EQ(r.inst.read_settings().sayings_on, 1);
    EXPECT_TRUE(r.all_keys_read());
}

TEST(AddScreen, DamagedSayingsSwitchShowsOffAndBecomesZero) {
    AddRun r;
    SettingsRecord st;
    // Neither 0 nor 1. It shows as OFF, and the key turns it into 0 instead of switching it to ON,
    // so both waits below show the same text.
    st.sayings_on = 2;
    r.inst.write_settings(st);
    ASSERT_EQ(r.go("Md\x1b\x1b"), 0);
    EXPECT_TRUE(cells_are(r.waits.at(1), 13, 58, "Daily sayings are-OFF", 15));
    EXPECT_TRUE(cells_are(r.waits.at(2), 13, 58, "Daily sayings are-OFF", 15));
    EXPECT_EQ(r.inst.read_settings().sayings_on, 0);
}

// The key that leaves the add screen is not seen again by the main loop:
// the next Esc is needed to end MBELL.
TEST(AddScreen, XEscAndLowerXLeaveOtherKeysDoNothing) {
    const struct {
        const char* keys;
        std::size_t add_screen_waits;  // waits on the add screen before it ends
    } cases[] = {
        {"MX\x1b", 1}, {"Mx\x1b", 1}, {"M\x1b\x1b", 1}, {"MT\x1b\x1b", 2}, {"MZ\x1b\x1b", 2}, {"M7\x1b\x1b", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        AddRun r;
        ASSERT_EQ(r.go(c.keys), 0);
        EXPECT_TRUE(r.all_keys_read());
        // For "MT" and two Escs the waits are main, add reading T, add reading Esc, and main
        // reading the last Esc: 2 + 2 = 4.
        ASSERT_EQ(r.waits.size(), 2 + c.add_screen_waits);  // the main screen before and after
        // The waits on the add screen are numbers 1 to add_screen_waits. The first is the
        // reference, so the loop starts at 2 and has no rounds when there was just one.
        for (std::size_t i = 2; i < 1 + c.add_screen_waits; ++i)
            EXPECT_EQ(r.waits[i].to_utf8(), r.waits[1].to_utf8()) << "the screen changed at wait " << i;
    }
}

TEST(AddScreen, WrongFormatBoxTakesOneKey) {
    HeadlessPlatform hp;
    App app(hp.platform());
    // A background that the box does not use, so that the cells just outside its frame can be
    // checked for being untouched.
    app.screen.cells.fill(Cell{'.', 3});
    ScreenBuffer at_wait;
    hp.terminal.on_wait = [&](const ScreenBuffer& b) { at_wait = b; };
    hp.terminal.press(key_char('q'));
    // A second key is queued to show that the box takes the first and leaves this one for whoever
    // reads next.
    hp.terminal.press(key_char('r'));
    show_wrong_format_box(app);
    EXPECT_EQ(hp.terminal.keys.size(), 1u);
    EXPECT_TRUE(cells_are(at_wait, 10, 22, "╔══════════════════════════════════════╗", 7));
    const char* lines[] = {"Error. You have entered something in  ", "the wrong format. Please refer to your",
                           "help menu. Hit any key to continue.   "};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(cells_are(at_wait, 11 + i, 22, "║", 7));
        EXPECT_TRUE(cells_are(at_wait, 11 + i, 23, lines[i], 15));
        EXPECT_TRUE(cells_are(at_wait, 11 + i, 61, "║", 7));
    }
    EXPECT_TRUE(cells_are(at_wait, 14, 22, "╚══════════════════════════════════════╝", 7));
    // One row above the top border and one column right of the right border: the filling is still
    // there.
    EXPECT_TRUE(cells_are(at_wait, 9, 22, "..", 3));
    EXPECT_TRUE(cells_are(at_wait, 12, 62, ".", 3));
}

// The step expected is days divided by times, rounded to the nearest whole number with halves
// going up: 10 / 3 gives 3, 10 / 4 = 2.5 gives 3, 99 / 10 gives 10. Zero days with zero or
// negative times mean no reminders. Fewer days than times, or negative days, give no value at all.
// In Reminders the advance comes first, then the step.
TEST(AddScreen, ReminderArithmetic) {
    const struct {
        int times;
        int days;
        std::optional<Reminders> expected;
    } cases[] = {
        {3, 10, Reminders{10, 3}}, {4, 10, Reminders{10, 3}}, {2, 5, Reminders{5, 3}},
        {10, 99, Reminders{99, 10}}, {1, 1, Reminders{1, 1}},   {0, 0, Reminders{0, 0}},
        {-4, 0, Reminders{0, 0}},    {5, 3, std::nullopt},      {3, -1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.times) + " within " + std::to_string(c.days));
        std::optional<Reminders> got = reminders_for(c.times, c.days);
        // Asserted, so that below this line got and the expected value are either both present or
        // both absent.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got) continue;
        EXPECT_EQ(got->advance, c.expected->advance);
        EXPECT_EQ(got->step, c.expected->step);
    }
}

// ---- Adding: these run the real field input and message editor ------------

struct AddCase {
    // One run each. expected holds the bare text, which the test pads as the editor does. The two
    // columns stay empty for a message not due today, where the test checks for a blank slot
    // instead.
    const char* name;
    const char* keys;  // after M, up to the editor's Enter
    MessageRecord expected;
    bool due_today;
    const char* date_column = "";  // slot A's date rows on the main screen, when due
    const char* weekday_column = "";
};

TEST(AddScreen, AddsOneMessageOfEachKind) {
    // The last two arguments of message are ordinal and weekday. The second Sunday of May is 2 and
    // 0, and any Wednesday is 255 and 3. For some number messages the pair holds the period, low
    // byte first: 44 + 1 * 256 = 300. The second Sunday of May 1993 is past, so May 8, 1994 is
    // expected. The dentist on December 20 is five days off, within its ten days of advance, and
    // so is due today; the party on the 17th has no reminders and is not.
    const std::vector<AddCase> cases = {
        {"non-dated", "NBuy milk\r", nondated("Buy milk"), true, "N/A  ", "     "},
        {"one time, 3 reminders within 10 days", "O12/20\r3\r10\rDentist\r",
         message(2, dn(12, 20, 1993), "Dentist", 10, 3, 10, 0, 255), true, "12-20", "Mon93"},
        {"yearly on the second Sunday of May", "Y5/2 SU\r0\rMum's day\r",
         message(3, dn(5, 8, 1994), "Mum's day", 0, 0, 0, 2, 0), false},
        {"monthly from today", "M\r0\rRent\r", message(4, dn(12, 15, 1993), "Rent", 0, 0, 0, 0, 255), true,
         "12-15", "Wed93"},
        {"weekly on Wednesdays, 2 reminders within 5 days", "WW\r2\r5\rTeam meeting\r",
         message(5, dn(12, 15, 1993), "Team meeting", 5, 3, 5, 255, 3), true, "12-15", "Wed93"},
        {"every 300 days from 5 days on", "S+5\r0\r300\rWater the palm\r",
         message(6, dn(12, 20, 1993), "Water the palm", 0, 0, 0, 44, 1), false},
        {"one time typed as a weekday keeps the plain pair", "OF\r\rParty\r",
         message(2, dn(12, 17, 1993), "Party", 0, 0, 0, 0, 255), false},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.name);
        AddRun r;
        // After storing, the add screen is back and waiting, so the first Esc leaves it and the
        // second ends MBELL.
        ASSERT_EQ(r.go(std::string("M") + c.keys + "\x1b\x1b"), 0);
        EXPECT_TRUE(r.all_keys_read());
        std::vector<MessageRecord> records = r.inst.read_messages();
        ASSERT_EQ(records.size(), 1u);
        MessageRecord want = c.expected;
        want.set_text(edited(c.expected.text()));
        // Comparing the encoded records covers the whole stored form at once, the blank padding of
        // the text included.
        EXPECT_EQ(encode_message(records[0]), encode_message(want));

        SettingsRecord st = r.inst.read_settings();
        EXPECT_EQ(st.nondated_count, want.kind == 1 ? 1 : 0);
        EXPECT_EQ(st.onetime_count, want.kind == 2 ? 1 : 0);
        // Kinds 3 to 6, from yearly to some number, share one counter.
        EXPECT_EQ(st.recurring_count, want.kind >= 3 ? 1 : 0);

        const DueList& due = r.app().due;
        ASSERT_EQ(due.due_count, c.due_today ? 1 : 0);
        if (c.due_today) {
            // Due entries are numbered from 1, records in the database from 0.
            EXPECT_EQ(due.at(1).kind, want.kind);
            EXPECT_EQ(due.at(1).record, 0);
        }
        // The main screen drawn on the way back shows it in slot A, or nothing.
        const ScreenBuffer& main = r.waits.back();
        const std::string text = c.expected.text();
        if (c.due_today) {
            // Slot A has the date in row 6 and the weekday with the year in row 7, both five
            // columns wide from column 13; the text starts in column 19, after the dividing line.
            EXPECT_EQ(text_at(main, 6, 13, 5), c.date_column);
            EXPECT_EQ(text_at(main, 7, 13, 5), c.weekday_column);
            EXPECT_EQ(text_at(main, 6, 19, static_cast<int>(text.size())), text);
        } else {
            // An empty slot still has its dividing line: 5 blanks, the line and 59 blanks make the
            // 65 columns read.
            EXPECT_EQ(text_at(main, 6, 13, 65), std::string(5, ' ') + "\u2502" + std::string(59, ' '));
        }
    }
}

// A database whose 32768 addressable records are all in use cannot take
// another message: the run-time error comes before anything is typed that
// would be lost, and the files stay as they were.
TEST(AddScreen, AFullDatabaseEndsTheAddingBeforeTheTextIsTyped) {
    // A kind without a date, one with a date, and one that also asks for a period: the error has
    // to come before the first question of each.
    for (const char* keys : {"N", "O", "S"}) {
        SCOPED_TRACE(keys);
        AddRun r;
        std::string full(static_cast<std::size_t>(32768) * 133, '\0');
        // A record is 133 bytes with its kind at offset 8. A kind of 0 would mark a free slot, so
        // each record gets kind 1.
        for (std::size_t n = 0; n < 32768; ++n) full[n * 133 + 8] = 1;
        write_file(r.inst / "mess-of-.d8a", full);
        SettingsRecord counts;
        // The counters add up to the 32768 records, while each of them stays within a signed
        // 16-bit number.
        counts.nondated_count = 32766;
        counts.onetime_count = 1;
        counts.recurring_count = 1;
        r.inst.write_settings(counts);
        // The text after the kind is there to be left over: its first letter must still be in the
        // queue when the run ends.
        EXPECT_EQ(r.go(std::string("M") + keys + "Never typed\r"), 101);
        EXPECT_EQ(r.session->terminal().lines.back(), "Runtime error 101 at add to mess-of-.d8a");
        // The first key after the kind is still waiting: no field or editor asked.
        ASSERT_FALSE(r.all_keys_read());
        EXPECT_EQ(r.session->hp.terminal.keys.front().ch, 'N');
        // The whole file is compared, so neither a changed record nor an added one would pass.
        EXPECT_EQ(read_file(r.inst / "mess-of-.d8a"), full);
        const SettingsRecord after = r.inst.read_settings();
        EXPECT_EQ(after.nondated_count, counts.nondated_count);
        EXPECT_EQ(after.onetime_count, 1);
        EXPECT_EQ(after.recurring_count, 1);
    }
}

// stat.inf's counters are signed 16-bit: at 32767 a new message is stored
// and its counter stays there instead of turning to -32768.
TEST(AddScreen, ACounterAtItsTopStaysThere) {
    // One case for each counter. An empty date stands for today, and 0 reminders skips the
    // question about days in advance.
    const std::pair<const char*, const char*> cases[] = {
        {"non-dated", "NTop\r"}, {"one time", "O\r0\rTop\r"}, {"weekly", "W\r0\rTop\r"}};
    for (const auto& [name, keys] : cases) {
        SCOPED_TRACE(name);
        AddRun r;
        SettingsRecord full;
        full.nondated_count = full.onetime_count = full.recurring_count = INT16_MAX;
        r.inst.write_settings(full);
        ASSERT_EQ(r.go(std::string("M") + keys + "\x1b\x1b"), 0);
        // The message itself must be stored although its counter can no longer grow.
        ASSERT_EQ(r.inst.read_messages().size(), 1u);
        const SettingsRecord st = r.inst.read_settings();
        EXPECT_EQ(st.nondated_count, INT16_MAX);
        EXPECT_EQ(st.onetime_count, INT16_MAX);
        EXPECT_EQ(st.recurring_count, INT16_MAX);
    }
    // Below the top a counter grows as ever, from -32768 too.
    AddRun r;
    SettingsRecord low;
    low.nondated_count = INT16_MIN;
    r.inst.write_settings(low);
    ASSERT_EQ(r.go("MNLow\r\x1b\x1b"), 0);
    // -32768 + 1 = -32767: a negative counter is counted up like any other and not reset.
    EXPECT_EQ(r.inst.read_settings().nondated_count, INT16_MIN + 1);
}

TEST(AddScreen, WeekdayForTodayIsStoredWithTodaysDayNumber) {
    AddRun r;
    // After M the first W chooses weekly and the second is the date typed. The next Enter takes
    // the 0 offered for the reminders, so the days in advance are not asked.
    ASSERT_EQ(r.go("MWW\r\rStand-up\r\x1b\x1b"), 0);
    std::string bytes = read_file(r.inst / "mess-of-.d8a");
    // One record: 13 bytes up to and including the length of the text, then 120 bytes of room for
    // it, of which 119 are used.
    ASSERT_EQ(bytes.size(), 133u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\x03", 2));              // ordinal 255, Wednesday
    // The length is passed because the bytes hold zeros, at which a plain C string would end.
    EXPECT_EQ(bytes.substr(2, 6), std::string("\x96\x00\x00\xE4\x7E\x15", 6));  // 12-15-1993
    EXPECT_EQ(bytes.substr(8, 5), std::string("\x05\x00\x00\x00\x77", 5));  // weekly, no reminders, 119 chars
}

// A weekday form is checked by its month, start day and year, not by the
// date found: on the system calendar's last day it may find a day of 2100.
TEST(AddScreen, WeekdayFormsOfTheLastDayFindDaysOf2100) {
    // December 31, 2099 is a Thursday, so the next Tuesday is January 5. The fourth Friday of
    // December, the 25th, is past, which leaves January 22. December 2099 has Sundays on the 6th,
    // 13th, 20th and 27th; the fifth one counted from there is January 3, 2100, with or without
    // the year typed. An ordinal of 255 goes with a weekday typed without a number.
    const struct {
        const char* typed;
        Date date;
        std::uint8_t ordinal, weekday;
        const char* weekday_column;
    } cases[] = {
        {"TU", {1, 5, 2100}, 255, 2, "Tue00"},
        {"W", {1, 6, 2100}, 255, 3, "Wed00"},
        {"4 FR", {1, 22, 2100}, 4, 5, "Fri00"},
        {"12/5 SU", {1, 3, 2100}, 5, 0, "Sun00"},
        {"12/5 SU/2099", {1, 3, 2100}, 5, 0, "Sun00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        AddRun r(civil_date(2099, 12, 31));
        ASSERT_EQ(r.go(std::string("MW") + c.typed + "\r0\rMeeting\r\x1b\x1b"), 0);
        EXPECT_TRUE(r.all_keys_read());
        EXPECT_EQ(r.box_wait(), r.waits.size()) << "no wrong-format box";
        std::vector<MessageRecord> records = r.inst.read_messages();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].target, dn(c.date.month, c.date.day, c.date.year));
        EXPECT_EQ(records[0].ordinal, c.ordinal);
        EXPECT_EQ(records[0].weekday, c.weekday);
        // The text editor shows the date found in the date column.
        const auto editor = std::find_if(r.waits.begin(), r.waits.end(), [](const ScreenBuffer& b) {
            // The prompt in row 21 tells the editor's screen from the date and reminder fields,
            // which use the same row.
            return text_at(b, 21, 2, 27) == "Enter message to be stored.";
        });
        ASSERT_NE(editor, r.waits.end());
        EXPECT_EQ(text_at(*editor, 24, 13, 5), c.weekday_column);
    }
}

TEST(AddScreen, NewMessagesFillFreeSlotsFirst) {
    AddRun r;
    // A record of kind 0 is a free slot; this one lies between two used ones, so filling it can be
    // told from appending.
    r.inst.write_messages({nondated("first"), message(0, 0, "gone"), nondated("third")});
    SettingsRecord st;
    st.nondated_count = 2;
    r.inst.write_settings(st);
    // The first message goes into record 1, the gap. With no gap left the second is appended as
    // record 3, which makes four records, all non-dated and all due.
    ASSERT_EQ(r.go("MNInto the gap\rNAt the end\r\x1b\x1b"), 0);
    std::vector<MessageRecord> records = r.inst.read_messages();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].text(), edited("Into the gap"));
    EXPECT_EQ(records[1].kind, 1);
    EXPECT_EQ(records[3].text(), edited("At the end"));
    EXPECT_EQ(r.inst.read_settings().nondated_count, 4);
    EXPECT_EQ(r.app().due.due_count, 4);
}

// Esc, or an arrow that ends a field, abandons the adding and goes back to
// the add screen, which two more Escs leave and end MBELL.
TEST(AddScreen, LeavingAnyFieldOrTheEditorStoresNothing) {
    // Each script stops in a different question, the earlier ones answered. "W\r\x02", for
    // instance, takes today as the date and presses Down in the reminders field.
    const struct {
        const char* where;
        const char* keys;
    } cases[] = {
        {"editor of a non-dated message", "NHalf typed\x1b"},
        {"date field", "O12/2\x1b"},
        {"date field by the Up arrow", "O12/20\x01"},
        {"number of reminders", "O12/20\r\x1b"},
        {"number of reminders by the Down arrow", "W\r\x02"},
        {"days in advance", "O12/20\r3\r\x1b"},
        {"increment of days", "S12/20\r0\r\x1b"},
        {"editor of a dated message", "O12/20\r0\rNot this\x1b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        AddRun r;
        ASSERT_EQ(r.go(std::string("M") + c.keys + "\x1b\x1b"), 0);
        EXPECT_TRUE(r.all_keys_read());
        EXPECT_TRUE(r.inst.read_messages().empty());
        SettingsRecord st = r.inst.read_settings();
        // The counters must stay at 0 as well, or they would no longer agree with the empty
        // database.
        EXPECT_EQ(st.nondated_count + st.onetime_count + st.recurring_count, 0);
        // Back on the add screen as drawn afresh: no adding title.
        ASSERT_GE(r.waits.size(), 2u);
        // The last wait is the main screen and the one before it the add screen reading its Esc.
        // The size is asserted first because an unsigned size below 2 would wrap around here.
        EXPECT_NE(text_at(r.waits[r.waits.size() - 2], 2, 3, 6), "Adding");
    }
}

TEST(AddScreen, MarksWhileAddingAWeeklyMessage) {
    AddRun r;
    ASSERT_EQ(r.go("MWW\r\rStand-up\r\x1b\x1b"), 0);
    // Each key read is a wait: 0 main, 1 the add screen reading the kind, 2 and 3 the date field
    // reading W and Enter, 4 the reminders field, 5 the first key of the text.
    const ScreenBuffer& date_field = r.waits.at(2);
    EXPECT_TRUE(cells_are(date_field, 16, 29, "►", 15));
    // The items not chosen keep a plain mark. The chosen one, at row 16 and column 25, is missing
    // from this list and is checked below with its highlight.
    for (auto [row, col] : {std::pair{11, 5}, {8, 25}, {10, 25}, {12, 25}, {14, 25}, {18, 25}, {8, 64}, {13, 53},
                            {16, 53}})
        EXPECT_TRUE(cells_are(date_field, row, col, "*", 7));
    EXPECT_TRUE(cells_are(date_field, 16, 24, " * ", 112));
    // The blanks at the end belong to the check: they cover what a longer title would leave
    // behind.
    EXPECT_TRUE(cells_are(date_field, 2, 3, "Adding weekly message.            ", 13));
    EXPECT_TRUE(cells_are(date_field, 21, 2, "Enter date:", 14));
    EXPECT_TRUE(cells_are(date_field, 21, 13, std::string(20, ' '), 120));
    // The example starts in column 33 + 12 = 45, the same column as under the longer prompt for a
    // starting date.
    EXPECT_TRUE(cells_are(date_field, 21, 33, std::string(12, ' ') + "(Example: 12/15/87, W, +5, 3 Tu)", 14));

    const ScreenBuffer& times_field = r.waits.at(4);
    EXPECT_TRUE(cells_are(times_field, 21, 2,
                          "How many times do you want to be reminded before target date?:", 14));
    EXPECT_TRUE(cells_are(times_field, 21, 64, "0 ", 120));

    const ScreenBuffer& editor = r.waits.at(5);
    EXPECT_TRUE(cells_are(editor, 21, 2,
                          "Enter message to be stored. Hit [Return] when finished." + std::string(20, ' '), 14));
    // The date typed was W and today is a Wednesday, so the editor shows today's own date.
    EXPECT_TRUE(cells_are(editor, 23, 13, "12-15", 14));
    EXPECT_TRUE(cells_are(editor, 24, 13, "Wed93", 10));
}

TEST(AddScreen, MarksWhileAddingOtherKinds) {
    {
        AddRun r;
        ASSERT_EQ(r.go("MNx\r\x1b\x1b"), 0);
        // A non-dated message has no date or reminder questions: the editor comes right after the
        // kind, with N/A in place of a date.
        const ScreenBuffer& editor = r.waits.at(2);
        EXPECT_TRUE(cells_are(editor, 8, 29, "►", 15));
        EXPECT_TRUE(cells_are(editor, 8, 24, " * ", 112));
        EXPECT_TRUE(cells_are(editor, 16, 25, "*", 7));
        EXPECT_TRUE(cells_are(editor, 2, 3, "Adding non-dated message.         ", 13));
        EXPECT_TRUE(cells_are(editor, 21, 2, "Enter message to be stored. Hit [Return] when finished.", 14));
        EXPECT_TRUE(cells_are(editor, 23, 13, "N/A", 14));
    }
    {
        AddRun r;
        // Starting date today, 3 reminders, 6 days in advance, every 7 days, text x. Every answer
        // takes two waits, the digit and Enter, except the empty date with one; so the advance
        // field is first seen at wait 5 and the period field at wait 7.
        ASSERT_EQ(r.go("MS\r3\r6\r7\rx\r\x1b\x1b"), 0);
        const ScreenBuffer& date_field = r.waits.at(2);
        EXPECT_TRUE(cells_are(date_field, 18, 29, "►", 15));
        EXPECT_TRUE(cells_are(date_field, 18, 24, " * ", 112));
        EXPECT_TRUE(cells_are(date_field, 2, 3, "Adding some number message.       ", 13));
        EXPECT_TRUE(cells_are(date_field, 21, 2, "Enter starting date:", 14));
        EXPECT_TRUE(cells_are(date_field, 21, 22, std::string(20, ' '), 120));
        EXPECT_TRUE(cells_are(date_field, 21, 45, "(Example: 12/15/87, W, +5, 3 Tu)", 14));
        const ScreenBuffer& advance_field = r.waits.at(5);
        EXPECT_TRUE(cells_are(advance_field, 21, 2,
                              "How many days in advance do you want your first reminder?:", 14));
        // The field offers the number of reminders just given, 3, which is also the fewest days
        // that can hold them.
        EXPECT_TRUE(cells_are(advance_field, 21, 60, "3 ", 120));
        const ScreenBuffer& period_field = r.waits.at(7);
        EXPECT_TRUE(cells_are(period_field, 21, 2, "What increment of days do you want?:", 14));
        EXPECT_TRUE(cells_are(period_field, 21, 38, "1  ", 120));
        std::vector<MessageRecord> records = r.inst.read_messages();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].period(), 7);
        EXPECT_EQ(records[0].advance, 6);
        // 6 days divided by 3 reminders.
        EXPECT_EQ(records[0].step, 2);
    }
}

TEST(AddScreen, FewerDaysThanRemindersShowTheBoxAndAskAgain) {
    AddRun r;
    // Five reminders do not fit into 3 days, so the box appears and q closes it. The question then
    // takes 10.
    ASSERT_EQ(r.go("MO12/20\r5\r3\rq10\rDentist\r\x1b\x1b"), 0);
    std::size_t box = r.box_wait();
    // Makes sure that a wait follows the box, since the next line indexes it.
    ASSERT_LT(box + 1, r.waits.size());
    const ScreenBuffer& again = r.waits[box + 1];
    EXPECT_FALSE(box_shown(again));
    // The screen is prepared anew after the box: title, highlighted kind and prompt are there
    // again, and the field offers 5, the number of reminders, not the refused 3.
    EXPECT_TRUE(cells_are(again, 2, 3, "Adding one time message.          ", 13));
    EXPECT_TRUE(cells_are(again, 10, 24, " * ", 112));
    EXPECT_TRUE(cells_are(again, 21, 2, "How many days in advance do you want your first reminder?:", 14));
    EXPECT_TRUE(cells_are(again, 21, 60, "5 ", 120));
    std::vector<MessageRecord> records = r.inst.read_messages();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].advance, 10);
    EXPECT_EQ(records[0].first_advance, 10);
    // 10 days divided by 5 reminders.
    EXPECT_EQ(records[0].step, 2);
}

TEST(AddScreen, AnswersThatAreNotNumbersAreAskedAgainSilently) {
    AddRun r;
    // In order: x is no number of reminders, then 2; y is no number of days, then 4; the period -3
    // brings the box, which q closes, then 30; the last x is the text.
    ASSERT_EQ(r.go("MS12/20\rx\r2\ry\r4\r-3\rq30\rx\r\x1b\x1b"), 0);
    // Only the period below 1 showed the box.
    std::size_t box = r.box_wait();
    ASSERT_LT(box, r.waits.size());
    // Searching on from the wait after the box finds no second one, so x and y were refused
    // without it.
    EXPECT_EQ(r.box_wait(box + 1), r.waits.size());
    std::vector<MessageRecord> records = r.inst.read_messages();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].advance, 4);
    EXPECT_EQ(records[0].step, 2);
    EXPECT_EQ(records[0].period(), 30);
}

TEST(AddScreen, WrongDatesShowTheBoxEarlyYearsAskAgainSilently) {
    AddRun r(civil_date(1993, 1, 31));
    // January 30 is already past on the 31st and February has no 30th, so 30 brings the box,
    // closed by q. The year 79 is asked again without a box, and 2/5 is then accepted as February
    // 5, 1993.
    ASSERT_EQ(r.go("MO30\rq12/15/79\r2/5\r\rx\r\x1b\x1b"), 0);
    std::size_t box = r.box_wait();
    ASSERT_LT(box + 1, r.waits.size());
    // After the box the add screen is drawn afresh and prepared again.
    EXPECT_TRUE(cells_are(r.waits[box + 1], 21, 2, "Enter date:", 14));
    EXPECT_TRUE(cells_are(r.waits[box + 1], 21, 13, std::string(20, ' '), 120));
    EXPECT_EQ(r.box_wait(box + 1), r.waits.size());  // 12/15/79 said nothing
    std::vector<MessageRecord> records = r.inst.read_messages();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].target, dn(2, 5, 1993));
}

// Whatever key closes the box, Esc and X included, only closes the box: the
// adding goes on with its question asked again, and the add screen stays.
TEST(AddScreen, TheKeyThatClosesTheBoxOnlyClosesIt) {
    const struct {
        const char* where;
        // The literals are split after \x1b because a hexadecimal escape takes in every hex digit
        // that follows: joined, the 1 of 12/20 would become part of the escape.
        const char* keys;  // after M; Esc or X closes the box
        std::size_t stored;
    } cases[] = {
        {"date, closed by Esc", "O2/30\r\x1b" "12/20\r0\rDentist\r", 1},
        {"date, closed by X", "O2/30\rX12/20\r0\rDentist\r", 1},
        {"days in advance, closed by Esc", "O12/20\r5\r3\r\x1b" "9\rDentist\r", 1},
        {"increment of days, closed by x", "S\r0\r0\rx9\rPalm\r", 1},
        {"new today, closed by Esc", "C2/30\r\x1b", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        AddRun r;
        // Two more Escs: one leaves the add screen, one ends MBELL.
        ASSERT_EQ(r.go(std::string("M") + c.keys + "\x1b\x1b"), 0);
        // Without this check a case whose box did not appear could pass, its closing key having
        // done something else.
        EXPECT_LT(r.box_wait(), r.waits.size());
        EXPECT_TRUE(r.all_keys_read());
        EXPECT_EQ(r.inst.read_messages().size(), c.stored);
        // The system date must be unchanged, which matters above all for the refused 2/30 as the
        // new today.
        EXPECT_EQ(r.session->hp.clock.date.day, 15);
    }
}

// ---- Change of today (C) -----------------------------------------------------

TEST(AddScreen, ChangeOfToday) {
    // A date without a year stays in the current year even when it is past: 7/4 is July 4, 1993. A
    // bare 20 is a day of the current month, and an empty field keeps today. An impossible date,
    // the year 2100 and a refusal by the system bring the box, while the year 75 is passed over
    // silently.
    const struct {
        const char* typed;
        bool system_allows;
        CivilDate expected;
        bool box;
    } cases[] = {
        {"7/4", true, civil_date(1993, 7, 4), false},      {"20", true, civil_date(1993, 12, 20), false},
        {"", true, kToday, false},                         {"2/30", true, kToday, true},
        {"12/15/75", true, kToday, false},                 {"1/1/2100", true, kToday, true},
        {"1-2-2000", true, civil_date(2000, 1, 2), false}, {"7/4", false, kToday, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"" + (c.system_allows ? "" : ", refused"));
        AddRun r;
        r.session->hp.clock.allow_set = c.system_allows;
        // The q is there to close the box, so it is typed just where one is expected; otherwise
        // the add screen would read it as one more key.
        ASSERT_EQ(r.go(std::string("MC") + c.typed + "\r" + (c.box ? "q" : "") + "\x1b\x1b"), 0);
        EXPECT_TRUE(r.all_keys_read());
        EXPECT_EQ(r.box_wait() < r.waits.size(), c.box);
        const CivilDate& now = r.session->hp.clock.date;
        // Year, month and day are packed into one number, 19930704 for July 4, 1993, so a single
        // comparison covers the date.
        EXPECT_EQ(now.year * 10000 + now.month * 100 + now.day,
                  c.expected.year * 10000 + c.expected.month * 100 + c.expected.day);
        // The program's own today has to agree with the system clock, also where the change was
        // refused.
        EXPECT_EQ(r.app().today.day_number, dn(c.expected.month, c.expected.day, c.expected.year));
    }
}

TEST(AddScreen, ChangeOfTodayMarksTheItemAndAsksAtRow21) {
    AddRun r;
    // Three Escs: for the field, for the add screen and for MBELL.
    ASSERT_EQ(r.go("MC\x1b\x1b\x1b"), 0);
    const ScreenBuffer& field = r.waits.at(2);
    EXPECT_TRUE(cells_are(field, 16, 57, "►", 15));
    // The mark for C itself, at row 16 and column 53, is left out; it is the highlighted one
    // checked next.
    for (auto [row, col] : {std::pair{11, 5}, {8, 25}, {10, 25}, {12, 25}, {14, 25}, {16, 25}, {18, 25}, {8, 64},
                            {13, 53}})
        EXPECT_TRUE(cells_are(field, row, col, "*", 7));
    EXPECT_TRUE(cells_are(field, 16, 52, " * ", 112));
    EXPECT_TRUE(cells_are(field, 21, 2, "Enter new date please:", 15));
    EXPECT_TRUE(cells_are(field, 21, 24, std::string(20, ' '), 120));
    EXPECT_EQ(r.session->hp.clock.date.day, 15);
    EXPECT_TRUE(r.all_keys_read());
}

// Esc or an arrow ends the field and changes nothing; the add screen stays.
TEST(AddScreen, LeavingTheNewTodayFieldChangesNothing) {
    // A date that would have been accepted is typed first, so the test shows that it is the
    // leaving key that discards it.
    for (const char* keys : {"MC7/4\x1b\x1b\x1b", "MC7/4\x01\x1b\x1b", "MC20\x02\x1b\x1b"}) {
        SCOPED_TRACE(keys);
        AddRun r;
        ASSERT_EQ(r.go(keys), 0);
        EXPECT_TRUE(r.all_keys_read());
        EXPECT_EQ(r.box_wait(), r.waits.size());
        // Month and day as one number: 12 * 100 + 15 = 1215.
        EXPECT_EQ(r.session->hp.clock.date.month * 100 + r.session->hp.clock.date.day, 1215);
        EXPECT_EQ(r.app().today.date_text, "Wednesday 12-15-1993");
    }
}

TEST(AddScreen, ChangeOfTodayMovesTheHeaderAndTheDueList) {
    AddRun r;
    // Due on the old today, so it has to drop out of the due list when the date moves to July.
    r.inst.write_messages({message(2, dn(12, 15, 1993), "Today's appointment")});
    ASSERT_EQ(r.go("MC7/4\r\x1b\x1b"), 0);
    std::size_t after = r.waits.size() - 2;  // the add screen reading its Esc
    EXPECT_TRUE(cells_are(r.waits[after], 2, 51, "Sunday 7-4-1993", 10));
    EXPECT_EQ(r.app().today.date_text, "Sunday 7-4-1993");
    EXPECT_EQ(r.app().due.due_count, 0);  // December 15 is not due on July 4
    const ScreenBuffer& main = r.waits.back();  // the main screen on the way back
    EXPECT_TRUE(cells_are(main, 24, 36, "Sunday 7-4-1993", 10));
    // 19 columns is the length of the message's text; slot A has to be blank there.
    EXPECT_EQ(text_at(main, 6, 19, 19), std::string(19, ' '));
}

}  // namespace
}  // namespace mb::test
