// E, M and C on the edit screen in headless runs of MBELL: M on the main
// screen, E on the add screen, the command on the marked day's message; the
// database and stat.inf read back from their files.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/day_number.h"
#include "app/app.h"
#include "store/data_files.h"
#include "base/records.h"
#include "screen/screen.h"
#include "support/harness.h"
#include "support/scenario.h"
#include "ui/edit_move_copy.h"
#include "ui/edit_month.h"

namespace mb::test {
namespace {

DayNumber dn(int month, int day, int year) { return day_number_of(month, day, year); }

// What the message text editor gives back: 119 characters, blank-padded.
std::string edited(const std::string& text) { return text + std::string(119 - text.size(), ' '); }

const KeyEvent kPgUp = key_special(scan::kPgUp);
const KeyEvent kPgDn = key_special(scan::kPgDn);
const KeyEvent kCtrlPgUp = key_special(scan::kCtrlPgUp);
const KeyEvent kCtrlPgDn = key_special(scan::kCtrlPgDn);

using Keys = std::vector<KeyEvent>;

// Printable characters as typed, \r Enter, \x1b Esc.
Keys typed(std::string_view text) {
    Keys k;
    for (char c : text) k.push_back(c == '\r' ? key_enter() : c == '\x1b' ? key_esc() : key_char(c));
    return k;
}
Keys repeat(KeyEvent key, int n) { return Keys(static_cast<std::size_t>(n), key); }
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Keys operator+(Keys a, KeyEvent b) {
    a.push_back(b);
    return a;
}

// The screen cell of a day on the grid of its month (row, column).
struct CellAt {
    int row;
    int col;
};
CellAt cell_of(int month, int day, int year) {
    int index = day - 1 + weekday_of(month, 1, year);
    return {2 * (index / 7 + 1) + 7, 3 * (index % 7 + 1) + 2};
}

std::string two_digits(int day) { return (day < 10 ? " " : "") + std::to_string(day); }

bool date_form_shown(const ScreenBuffer& b) { return text_at(b, 11, 23, 38) == "Would you like this to be stored as:  "; }

// One run of MBELL: main screen, add screen, the edit screen on today, the
// keys of the test, then Esc on the edit screen, the add screen and the
// main screen. Every wait is logged with the files open at it.
struct EditRun {
    Installation inst;
    std::unique_ptr<Session> session;
    std::unique_ptr<WaitLog> log;

    explicit EditRun(CivilDate today, const std::vector<MessageRecord>& records, const SettingsRecord& st = {}) {
        inst.write_messages(records);
        // Today's saying already chosen: start-up leaves stat.inf alone.
        SettingsRecord settings = st;
        settings.saying_day = day_number_of(today.month, today.day, today.year);
        inst.write_settings(settings);
        session = std::make_unique<Session>(inst, today);
        log = std::make_unique<WaitLog>(*session, inst);
    }
    EditRun(const EditRun&) = delete;
    EditRun& operator=(const EditRun&) = delete;

    // Runs with `keys` on the edit screen; fails unless MBELL ends with 0
    // after reading every key and no data file was open at a key wait.
    ::testing::AssertionResult go(const Keys& keys) {
        for (KeyEvent k : typed("ME") + keys + typed("\x1b\x1b\x1b")) session->press(k);
        int code = session->run();
        if (code != 0) return ::testing::AssertionFailure() << "exit code " << code;
        if (!session->hp.terminal.keys.empty())
            return ::testing::AssertionFailure() << session->hp.terminal.keys.size() << " keys left unread";
        if (!log->open_files().empty()) return ::testing::AssertionFailure() << "open: " << log->open_files().front();
        return ::testing::AssertionSuccess();
    }
    const std::vector<ScreenBuffer>& waits() const { return log->screens(); }
    // The wait at which the n-th key on the edit screen is read (0: the first).
    const ScreenBuffer& at_key(std::size_t n) const { return log->screen(2 + n); }
    // The edit screen reading the Esc that leaves it.
    const ScreenBuffer& browse_at_end() const { return waits().at(waits().size() - 3); }
    std::string messages_file() const { return read_file(inst / kMessageFile); }
    std::string settings_file() const { return read_file(inst / kSettingsFile); }
};

// ---- E: edit ---------------------------------------------------------------

const CivilDate kDecember10 = civil_date(1993, 12, 10);

// A one-time message on today with 3 reminders within 10 days, one given.
MessageRecord dentist() { return message(kind::kOneTime, dn(12, 10, 1993), "Dentist", 7, 3, 10, 0, 255); }
// Every 14 days, due today, 2 reminders within 4 days.
MessageRecord watering() {
    MessageRecord r = message(kind::kPeriod, dn(12, 10, 1993), "Water the palm", 4, 2, 4);
    r.set_period(14);
    return r;
}

// A period of 1000 days, wider than its field of three.
MessageRecord wide_period() {
    MessageRecord r = watering();
    r.set_period(1000);
    return r;
}

struct EditCase {
    const char* name;
    MessageRecord before;
    const char* keys;  // after E
    std::uint8_t first_advance;
    std::uint8_t step;
    std::uint16_t period;  // kind 6 only
    const char* text;
};

TEST(EditMessage, StoresTheRemindersTheIncrementAndTheText) {
    const std::vector<EditCase> cases = {
        {"5_within_10", dentist(), "5\r10\r\r", 10, 2, 0, "Dentist"},
        {"2_within_5_rounds_up", dentist(), "2\r5 \r\r", 5, 3, 0, "Dentist"},
        {"4_within_10_rounds_half_up", dentist(), "4\r10\r\r", 10, 3, 0, "Dentist"},
        {"3_within_10", dentist(), "3\r10\r\r", 10, 3, 0, "Dentist"},
        {"1_within_1", dentist(), "1\r1 \r\r", 1, 1, 0, "Dentist"},
        {"as_prefilled", dentist(), "\r\r\r", 10, 3, 0, "Dentist"},
        // No reminders: the first-reminder field is not asked.
        {"0_reminders", dentist(), "0\r\r", 0, 0, 0, "Dentist"},
        {"negative_reminders", dentist(), "-3\r\r", 0, 0, 0, "Dentist"},
        {"text_overwritten", dentist(), "\r\rDoctor\r", 10, 3, 0, "Doctort"},
        {"period_changed", watering(), "2\r4\r21\rw\r", 4, 2, 21, "water the palm"},
        {"period_of_three_digits", watering(), "0\r365\r\r", 0, 0, 365, "Water the palm"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditRun r(kDecember10, {c.before});
        ASSERT_TRUE(r.go(typed("E") + typed(c.keys)));
        std::vector<MessageRecord> after = r.inst.read_messages();
        ASSERT_EQ(after.size(), 1u);
        MessageRecord want = c.before;
        want.first_advance = c.first_advance;
        want.advance = c.first_advance;
        want.step = c.step;
        if (want.kind == kind::kPeriod) want.set_period(c.period);
        want.set_text(edited(c.text));
        EXPECT_EQ(encode_message(after[0]), encode_message(want));
    }
}

// The fields start as the message holds them; the count has no leading
// blank, so one digit typed over it is the new count.
TEST(EditMessage, FieldsArePrefilledAsStored) {
    EditRun r(kDecember10, {watering()});
    ASSERT_TRUE(r.go(typed("E\r\r\r\x1b")));
    EXPECT_TRUE(cells_are(r.at_key(1), 21, 48, "2 ", 120));
    EXPECT_TRUE(cells_are(r.at_key(2), 21, 48, "2 ", 15));
    EXPECT_TRUE(cells_are(r.at_key(2), 21, 64, "4 ", 120));
    EXPECT_TRUE(cells_are(r.at_key(3), 21, 77, "14 ", 120));
    EXPECT_TRUE(cells_are(r.at_key(4), 23, 19, "Water the palm ", 14));
}

TEST(EditMessage, OneDigitReplacesThePrefilledCount) {
    EditRun r(kDecember10, {dentist()});
    ASSERT_TRUE(r.go(typed("E5\r10\r\r")));
    EXPECT_TRUE(cells_are(r.at_key(2), 21, 48, "5 ", 120));
    EXPECT_EQ(r.inst.read_messages().at(0).step, 2);
}

// A refused value reads its field again from its prefilled value.
struct RefusedCase {
    const char* name;
    MessageRecord before;
    const char* keys;       // after E
    std::size_t reread_at;  // the key on the edit screen read by the field again
    int col;
    const char* shown;      // the field as it is read again, in attribute 120
    std::uint8_t first_advance;
    std::uint8_t step;
};

TEST(EditMessage, RefusedValuesAreReadAgain) {
    const std::vector<RefusedCase> cases = {
        {"first_reminder_below_the_count", dentist(), "3\r2 \r9 \r\r", 6, 64, "10", 9, 3},
        {"first_reminder_not_a_number", dentist(), "3\rx\r6 \r\r", 5, 64, "10", 6, 2},
        {"count_not_a_number", dentist(), "?\r5\r10\r\r", 3, 48, "3 ", 10, 2},
        {"empty_count", dentist(), "  \r2\r10\r\r", 4, 48, "3 ", 10, 5},
        {"increment_0", watering(), "\r\r0  \r21\r\r", 7, 77, "14 ", 4, 2},
        {"increment_negative", watering(), "\r\r-5\r21\r\r", 6, 77, "14 ", 4, 2},
        // A damaged value wider than its field starts the field empty, so
        // that Enter alone does not store its first digits.
        {"count_of_128", message(kind::kOneTime, dn(12, 10, 1993), "Wide", 128, 1, 128), "\r5\r10\r\r", 2, 48,
         "  ", 10, 2},
        {"first_reminder_of_128", message(kind::kOneTime, dn(12, 10, 1993), "Wide", 128, 64, 128), "\r\r9\r\r", 3,
         64, "  ", 9, 5},
        {"increment_of_1000", wide_period(), "\r\r\r21\r\r", 4, 77, "   ", 4, 2},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditRun r(kDecember10, {c.before});
        ASSERT_TRUE(r.go(typed("E") + typed(c.keys)));
        EXPECT_TRUE(cells_are(r.at_key(c.reread_at), 21, c.col, c.shown, 120));
        MessageRecord after = r.inst.read_messages().at(0);
        EXPECT_EQ(after.first_advance, c.first_advance);
        EXPECT_EQ(after.advance, c.first_advance);
        EXPECT_EQ(after.step, c.step);
        if (c.before.kind == kind::kPeriod) {
            EXPECT_EQ(after.period(), 21);
        }
    }
}

// Any key but Enter leaving a field or the editor abandons the edit; the
// edit screen then goes on (it needs its own Esc).
TEST(EditMessage, LeavingAFieldWithoutEnterWritesNothing) {
    const struct {
        const char* name;
        Keys keys;  // after E
    } cases[] = {
        {"esc_in_the_count", typed("7\x1b")},
        {"up_in_the_count", typed("7") + kUp},
        {"esc_in_the_first_reminder", typed("3\r12\x1b")},
        {"down_in_the_first_reminder", typed("3\r12") + kDown},
        {"esc_in_the_increment", typed("\r\r30\x1b")},
        {"up_in_the_increment", typed("\r\r30") + kUp},
        {"esc_in_the_text", typed("\r\r\rChanged\x1b")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditRun r(kDecember10, {watering()});
        const std::string messages = r.messages_file();
        const std::string settings = r.settings_file();
        ASSERT_TRUE(r.go(typed("E") + c.keys));
        EXPECT_EQ(r.messages_file(), messages);
        EXPECT_EQ(r.settings_file(), settings);
    }
}

// ---- M and C: the marker on a plain month ----------------------------------

TEST(MoveMessage, OneTimeFromThe10thToThe20th) {
    const MessageRecord weekly = message(kind::kWeekly, dn(12, 3, 1993), "Weekly", 0, 0, 0, 255, 5);
    EditRun r(kDecember10, {dentist(), weekly});
    const std::string weekly_bytes = record_bytes(r.inst, 1);
    // M, ten days on, Enter; then the browse goes back to the 10th.
    ASSERT_TRUE(r.go(typed("M") + repeat(kRight, 10) + key_enter() + repeat(kLeft, 10)));

    std::vector<MessageRecord> after = r.inst.read_messages();
    ASSERT_EQ(after.size(), 2u);
    MessageRecord want = dentist();
    want.target = dn(12, 20, 1993);
    want.advance = want.first_advance;
    EXPECT_EQ(encode_message(after[0]), encode_message(want));
    EXPECT_EQ(record_bytes(r.inst, 1), weekly_bytes);

    // In the mode the month is plain: the 3rd's message is not highlighted.
    const ScreenBuffer& mode = r.at_key(1);
    const CellAt third = cell_of(12, 3, 1993), tenth = cell_of(12, 10, 1993);
    EXPECT_TRUE(cells_are(r.at_key(0), third.row, third.col, " 3", 112));
    EXPECT_TRUE(cells_are(mode, third.row, third.col, " 3", 6));
    EXPECT_TRUE(cells_are(mode, tenth.row, tenth.col, "10", 240));
    // Back in browse mode on the 20th, where the message now is.
    const ScreenBuffer& browse = r.at_key(12);
    const CellAt twentieth = cell_of(12, 20, 1993);
    EXPECT_TRUE(cells_are(browse, twentieth.row, twentieth.col, "20", 240));
    EXPECT_TRUE(cells_are(browse, 24, 9, "  1", 15));
    EXPECT_TRUE(cells_are(browse, 23, 19, "Dentist", 14));
    EXPECT_TRUE(cells_are(browse, 23, 13, "12-20", 10));
    // And none on the 10th.
    EXPECT_TRUE(cells_are(r.browse_at_end(), tenth.row, tenth.col, "10", 240));
    EXPECT_TRUE(cells_are(r.browse_at_end(), 24, 9, "  0", 15));
}

// A yearly or monthly message moved or copied to the 16th: answer 2 stores
// the third Thursday, anything else a plain date, whatever it was before.
struct DateFormCase {
    const char* name;
    MoveMode mode;
    std::uint8_t kind;
    std::uint8_t ordinal_before;
    std::uint8_t weekday_before;
    KeyEvent answer;
    std::uint8_t ordinal;
    std::uint8_t weekday;
};

TEST(MoveMessage, YearlyAndMonthlyAskHowTheDateIsStored) {
    const std::uint8_t thursday = 4;
    ASSERT_EQ(weekday_of(12, 16, 1993), thursday);
    const std::vector<DateFormCase> cases = {
        {"move_monthly_answer_2", MoveMode::move, kind::kMonthly, 255, 255, key_char('2'), 3, thursday},
        {"move_monthly_answer_1", MoveMode::move, kind::kMonthly, 255, 255, key_char('1'), 255, 255},
        {"move_monthly_other_key", MoveMode::move, kind::kMonthly, 255, 255, key_char('q'), 255, 255},
        {"move_second_friday_answer_1", MoveMode::move, kind::kMonthly, 2, 5, key_char('1'), 255, 255},
        {"move_second_friday_other_key", MoveMode::move, kind::kMonthly, 2, 5, key_char('7'), 255, 255},
        {"move_second_friday_esc", MoveMode::move, kind::kMonthly, 2, 5, key_esc(), 255, 255},
        {"move_second_friday_arrow", MoveMode::move, kind::kMonthly, 2, 5, kDown, 255, 255},
        {"move_yearly_answer_2", MoveMode::move, kind::kYearly, 255, 255, key_char('2'), 3, thursday},
        {"copy_monthly_answer_2", MoveMode::copy, kind::kMonthly, 255, 255, key_char('2'), 3, thursday},
        {"copy_second_friday_answer_1", MoveMode::copy, kind::kMonthly, 2, 5, key_char('1'), 255, 255},
        {"copy_second_friday_other_key", MoveMode::copy, kind::kMonthly, 2, 5, key_char('x'), 255, 255},
        {"copy_yearly_answer_1", MoveMode::copy, kind::kYearly, 2, 5, key_char('1'), 255, 255},
    };
    for (const DateFormCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MessageRecord before =
            message(c.kind, dn(12, 10, 1993), "Rent", 1, 1, 3, c.ordinal_before, c.weekday_before);
        EditRun r(kDecember10, {before});
        const bool copy = c.mode == MoveMode::copy;
        ASSERT_TRUE(r.go(typed(copy ? "C" : "M") + repeat(kRight, 6) + key_enter() + c.answer));

        std::vector<MessageRecord> after = r.inst.read_messages();
        ASSERT_EQ(after.size(), copy ? 2u : 1u);
        MessageRecord want = before;
        want.target = dn(12, 16, 1993);
        want.advance = want.first_advance;
        want.ordinal = c.ordinal;
        want.weekday = c.weekday;
        EXPECT_EQ(encode_message(after.back()), encode_message(want));
        if (copy) {
            EXPECT_EQ(encode_message(after[0]), encode_message(before));
        }
        EXPECT_EQ(r.inst.read_settings().recurring_count, copy ? 1 : 0);

        // The question over the plain month, answered with one key; then
        // the edit screen on the 16th.
        EXPECT_TRUE(date_form_shown(r.at_key(8)));
        EXPECT_FALSE(date_form_shown(r.at_key(9)));
        const CellAt sixteenth = cell_of(12, 16, 1993);
        EXPECT_TRUE(cells_are(r.browse_at_end(), sixteenth.row, sixteenth.col, "16", 240));
        EXPECT_TRUE(cells_are(r.browse_at_end(), 24, 9, "  1", 15));
    }
}

// The question over the plain month of move mode (the marker on the 10th,
// the 3rd's weekly message not highlighted), the command still marked.
TEST(MoveMessage, DateFormBox) {
    EditRun r(kDecember10, {message(kind::kMonthly, dn(12, 10, 1993), "Rent"),
                            message(kind::kWeekly, dn(12, 3, 1993), "Weekly", 0, 0, 0, 255, 5)});
    ASSERT_TRUE(r.go(typed("M\r1")));
    const ScreenBuffer& box = r.at_key(2);
    EXPECT_TRUE(cells_are(box, 10, 22, "╔══════════════════════════════════════╗", 7));
    const char* lines[] = {"Would you like this to be stored as:  ", "1) Date.                              ",
                           "2) Such&such day of such&such week.   "};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(cells_are(box, 11 + i, 22, "║", 7));
        EXPECT_TRUE(cells_are(box, 11 + i, 23, lines[i], 15));
        EXPECT_TRUE(cells_are(box, 11 + i, 61, "║", 7));
    }
    EXPECT_TRUE(cells_are(box, 14, 22, "╚══════════════════════════════════════╝", 7));
    EXPECT_EQ(box.to_utf8(), golden("ui", "move_date_form.txt"));
}

// Other kinds are not asked; their ordinal and weekday bytes (for kind 6
// its period) stay.
TEST(MoveMessage, OtherKindsKeepOrdinalAndWeekday) {
    MessageRecord every_300 = message(kind::kPeriod, dn(12, 10, 1993), "Every 300 days", 2, 2, 6);
    every_300.set_period(300);
    const MessageRecord kept[] = {
        message(kind::kWeekly, dn(12, 10, 1993), "Weekly", 0, 0, 0, 255, 5),
        every_300,
        message(kind::kOneTime, dn(12, 10, 1993), "Once", 0, 0, 0, 0, 255),
    };
    for (MoveMode mode : {MoveMode::move, MoveMode::copy}) {
        for (const MessageRecord& before : kept) {
            SCOPED_TRACE(before.text() + (mode == MoveMode::copy ? " copied" : " moved"));
            EditRun r(kDecember10, {before});
            ASSERT_TRUE(r.go(typed(mode == MoveMode::copy ? "C" : "M") + kDown + key_enter()));
            MessageRecord want = before;
            want.target = dn(12, 17, 1993);
            want.advance = want.first_advance;
            std::vector<MessageRecord> after = r.inst.read_messages();
            ASSERT_EQ(after.size(), mode == MoveMode::copy ? 2u : 1u);
            EXPECT_EQ(encode_message(after.back()), encode_message(want));
            for (const ScreenBuffer& b : r.waits()) EXPECT_FALSE(date_form_shown(b));
        }
    }
}

// The copy takes the first free record, or a new one at the end, and counts
// in stat.inf; the original stays as it was.
TEST(CopyMessage, IntoTheFirstFreeRecordOrAtTheEnd) {
    const MessageRecord once = message(kind::kOneTime, dn(12, 10, 1993), "Once", 3, 1, 3, 0, 255);
    const MessageRecord weekly = message(kind::kWeekly, dn(12, 10, 1993), "Weekly", 0, 0, 0, 255, 5);
    const MessageRecord free_record = message(kind::kFree, 0, "");
    struct Case {
        const char* name;
        std::vector<MessageRecord> records;
        std::size_t copy_at;
        std::size_t records_after;
        SettingsRecord counts_before;
        SettingsRecord counts_after;
    };
    auto counts = [](std::int16_t nondated, std::int16_t onetime, std::int16_t recurring) {
        SettingsRecord s;
        s.nondated_count = nondated;
        s.onetime_count = onetime;
        s.recurring_count = recurring;
        return s;
    };
    const std::vector<Case> cases = {
        {"one_time_into_the_first_free", {free_record, once, free_record}, 0, 3, counts(2, 4, 7), counts(2, 5, 7)},
        {"one_time_at_the_end", {once}, 1, 2, counts(2, 4, 7), counts(2, 5, 7)},
        {"weekly_into_the_first_free", {weekly, free_record, free_record}, 1, 3, counts(2, 4, 7), counts(2, 4, 8)},
        {"weekly_at_the_end", {weekly}, 1, 2, counts(2, 4, 7), counts(2, 4, 8)},
        {"counter_stops_at_32767", {weekly}, 1, 2, counts(0, 0, 32767), counts(0, 0, 32767)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditRun r(kDecember10, c.records, c.counts_before);
        std::string before = r.messages_file();
        ASSERT_TRUE(r.go(typed("C") + kRight + key_enter()));
        std::vector<MessageRecord> after = r.inst.read_messages();
        ASSERT_EQ(after.size(), c.records_after);
        const MessageRecord& original = c.records[c.copy_at == 0 ? 1 : 0];
        MessageRecord want = original;
        want.target = dn(12, 11, 1993);
        want.advance = want.first_advance;
        EXPECT_EQ(encode_message(after[c.copy_at]), encode_message(want));
        for (std::size_t n = 0; n < c.records.size(); ++n) {
            if (n != c.copy_at) {
                EXPECT_EQ(encode_message(after[n]), encode_message(c.records[n])) << "record " << n;
            }
        }
        SettingsRecord st = r.inst.read_settings();
        EXPECT_EQ(st.nondated_count, c.counts_after.nondated_count);
        EXPECT_EQ(st.onetime_count, c.counts_after.onetime_count);
        EXPECT_EQ(st.recurring_count, c.counts_after.recurring_count);
    }
}

// A database without a free record among the 32768 a record number can
// address: C ends MBELL with run-time error 101 before a date is picked,
// and neither file changes.
TEST(CopyMessage, IntoAFullDatabaseIsRunTimeError101) {
    std::vector<MessageRecord> full(static_cast<std::size_t>(kMaxMessageRecords),
                                    message(kind::kWeekly, dn(12, 3, 1993), "Weekly", 0, 0, 0, 255, 5));
    full.front() = dentist();
    EditRun r(kDecember10, full);
    const std::string messages = r.messages_file();
    const std::string settings = r.settings_file();
    for (KeyEvent k : typed("MEC") + kRight + key_enter()) r.session->press(k);
    EXPECT_EQ(r.session->run(), 101);
    EXPECT_EQ(r.session->hp.terminal.keys.size(), 2u) << "the mode read no key";
    EXPECT_EQ(r.messages_file(), messages);
    EXPECT_EQ(r.settings_file(), settings);
}

// A copy onto the same day: two messages there.
TEST(CopyMessage, OntoTheSameDay) {
    EditRun r(kDecember10, {dentist()});
    ASSERT_TRUE(r.go(typed("C\r")));
    std::vector<MessageRecord> after = r.inst.read_messages();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].target, after[0].target);
    EXPECT_EQ(after[1].advance, after[1].first_advance);
    EXPECT_TRUE(cells_are(r.browse_at_end(), 24, 9, "  2", 15));
    EXPECT_EQ(r.inst.read_settings().onetime_count, 1);
}

// Where the marker goes: out of the month by day and week onto the last or
// first day, by month keeping the day as far as the month has it.
TEST(MoveMessage, MarkerSteps) {
    const struct {
        const char* name;
        CivilDate today;
        Keys keys;  // after M, before Enter
        Date target;
        const char* heading;  // shown in the mode before Enter
    } cases[] = {
        {"pgup_from_march_31_to_february_29", civil_date(2024, 3, 31), {kPgUp}, {2, 29, 2024}, "February-24"},
        {"pgup_from_march_31_to_february_28", civil_date(2023, 3, 31), {kPgUp}, {2, 28, 2023}, "February-23"},
        {"ctrl_pgup_likewise", civil_date(2023, 3, 31), {kCtrlPgUp}, {2, 28, 2023}, "February-23"},
        {"pgdn_from_january_31", civil_date(2023, 1, 31), {kPgDn}, {2, 28, 2023}, "February-23"},
        {"ctrl_pgdn_from_december", civil_date(1993, 12, 10), {kCtrlPgDn}, {1, 10, 1994}, "January-94"},
        {"pgup_from_january", civil_date(1994, 1, 10), {kPgUp}, {12, 10, 1993}, "December-93"},
        {"down_out_of_december", civil_date(1993, 12, 28), {kDown}, {1, 1, 1994}, "January-94"},
        {"up_out_of_the_month", civil_date(1993, 12, 3), {kUp}, {11, 30, 1993}, "November-93"},
        {"left_from_the_1st", civil_date(1993, 3, 1), {kLeft}, {2, 28, 1993}, "February-93"},
        {"right_from_the_last", civil_date(1993, 12, 31), {kRight}, {1, 1, 1994}, "January-94"},
        {"up_within_the_month", civil_date(1993, 12, 10), {kUp}, {12, 3, 1993}, "December-93"},
        {"there_and_back", civil_date(1993, 12, 10), {kPgDn, kPgDn, kPgUp, kPgUp}, {12, 10, 1993}, "December-93"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MessageRecord before = message(kind::kOneTime, dn(c.today.month, c.today.day, c.today.year), "Here");
        EditRun r(c.today, {before});
        ASSERT_TRUE(r.go(typed("M") + c.keys + key_enter()));
        EXPECT_EQ(date_of(r.inst.read_messages().at(0).target), c.target);

        const ScreenBuffer& mode = r.at_key(c.keys.size() + 1);
        EXPECT_TRUE(cells_are(mode, 5, 11, std::string(c.heading) + "  ", 15));
        const CellAt marker = cell_of(c.target.month, c.target.day, c.target.year);
        EXPECT_TRUE(cells_are(mode, marker.row, marker.col, two_digits(c.target.day), 240));
        EXPECT_TRUE(cells_are(r.browse_at_end(), marker.row, marker.col, two_digits(c.target.day), 240));
        EXPECT_TRUE(cells_are(r.browse_at_end(), 24, 9, "  1", 15));
    }
}

// X, x and Esc abandon the move or copy: no file changes; the marker stays
// where it was left and the edit screen goes on.
TEST(MoveMessage, XAndEscAbandon) {
    for (MoveMode mode : {MoveMode::move, MoveMode::copy}) {
        for (KeyEvent leave : {key_char('x'), key_char('X'), key_esc()}) {
            SCOPED_TRACE(std::string(mode == MoveMode::copy ? "copy" : "move") + " left with " +
                         std::to_string(leave.ch));
            EditRun r(kDecember10, {message(kind::kMonthly, dn(12, 10, 1993), "Rent")});
            const std::string messages = r.messages_file();
            const std::string settings = r.settings_file();
            ASSERT_TRUE(r.go(typed(mode == MoveMode::copy ? "C" : "M") + kRight + kRight + leave));
            EXPECT_EQ(r.messages_file(), messages);
            EXPECT_EQ(r.settings_file(), settings);
            const CellAt twelfth = cell_of(12, 12, 1993);
            EXPECT_TRUE(cells_are(r.browse_at_end(), twelfth.row, twelfth.col, "12", 240));
            EXPECT_TRUE(cells_are(r.browse_at_end(), 24, 9, "  0", 15));
            for (const ScreenBuffer& b : r.waits()) EXPECT_FALSE(date_form_shown(b));
        }
    }
}

// ---- The marker at the ends of the calendar --------------------------------

// move_or_copy on a state set up by hand: the first and last months a date
// can be in. The marker stays there rather than leave years 1 to 9999.
TEST(MoveMessage, MarkerStopsAtYears1And9999) {
    const struct {
        const char* name;
        int month;
        int day;
        int year;
        Keys keys;
    } cases[] = {
        {"december_9999", 12, 31, 9999, {kRight, kDown, kPgDn, kCtrlPgDn}},
        {"january_1", 1, 1, 1, {kLeft, kUp, kPgUp, kCtrlPgUp}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst;
        inst.write_messages({message(kind::kOneTime, dn(6, 15, 2000), "Far")});
        CwdGuard cwd;
        fs::current_path(inst.dir());
        HeadlessPlatform hp;
        App app(hp.platform());
        EditScreen e(app.screens);
        e.displayed_month = c.month;
        e.displayed_year = c.year;
        e.marked_day = c.day;
        e.day_list = {0};
        e.day_count = 1;
        for (KeyEvent k : c.keys + key_enter()) hp.terminal.press(k);
        move_or_copy(e, MoveMode::move);
        EXPECT_EQ(e.displayed_month, c.month);
        EXPECT_EQ(e.displayed_year, c.year);
        EXPECT_EQ(e.marked_day, c.day);
        EXPECT_EQ(inst.read_messages().at(0).target, dn(c.month, c.day, c.year));
    }
}

}  // namespace
}  // namespace mb::test
