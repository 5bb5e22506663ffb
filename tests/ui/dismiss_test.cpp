// Dismissing on real files: the slot letter, D, and what the database,
// stat.inf, archive.txt, the due list and the screen hold afterwards.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>

#include "base/day_number.h"
#include "store/message_store.h"
#include "screen/screen.h"
#include "support/dismissal_cases.h"
#include "support/harness.h"
#include "support/scenario.h"

namespace mb::test {
namespace {

// Takes the year first, so dates in the tests read from year to day, and reorders them to the
// month, day, year that day_number_of expects.
DayNumber day(int year, int month, int d) { return day_number_of(month, d, year); }

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The three counters of stat.inf (the daily saying rewrites the rest of the
// record at every start of a new day).
std::string counters_in(const Installation& inst) {
    // Reads the file afresh and joins the counts as text, such as "4/5/6", so one comparison
    // covers all three and a mismatch shows which one moved.
    const SettingsRecord s = inst.read_settings();
    return std::to_string(s.nondated_count) + "/" + std::to_string(s.onetime_count) + "/" +
           std::to_string(s.recurring_count);
}

class DismissOnce : public ::testing::TestWithParam<DismissCase> {};

// Runs one case per test on a fresh installation holding a single message, so that message is slot
// A and record 0. Keys are queued first and consumed by run(); the checks then compare the files
// with copies taken before the session.
TEST_P(DismissOnce, TargetAndAdvance) {
    const DismissCase& c = GetParam();
    Installation inst;
    MessageRecord r = message(c.kind, c.target, "Dismiss me", c.advance, c.step, c.first_advance);
    r.set_period(c.date_form);
    inst.write_messages({r});
    SettingsRecord counters;
    // Three different values, so a change to any one counter, or a swap of two, alters the text
    // "4/5/6".
    counters.nondated_count = 4;
    counters.onetime_count = 5;
    counters.recurring_count = 6;
    inst.write_settings(counters);
    const std::string settings_before = counters_in(inst);
    const std::string before = record_bytes(inst, 0);

    Session s(inst, civil_date(c.today.year, c.today.month, c.today.day));
    WaitLog log(s, inst);
    s.type("ad");
    s.press(key_esc());
    ASSERT_EQ(s.run(), 0);

    // The record is read back from disk, so this checks what was stored and not what the session
    // holds in memory.
    MessageRecord after = inst.read_messages().at(0);
    // Targets are compared as day numbers; the message turns both into dates because a bare day
    // number says little when a case fails.
    EXPECT_EQ(after.target, c.expected_target) << "expected " << date_of(c.expected_target).month << "-"
                                               << date_of(c.expected_target).day << "-"
                                               << date_of(c.expected_target).year << ", got "
                                               << date_of(after.target).month << "-" << date_of(after.target).day
                                               << "-" << date_of(after.target).year;
    EXPECT_EQ(after.advance, c.expected_advance);
    // Only target and advance change; nothing else of the record, nor stat.inf.
    const std::string bytes = record_bytes(inst, 0);
    // The comparison covers bytes 0 and 1, byte 8 (the kind) and everything from byte 10. Bytes 2
    // to 7 and byte 9 are left out, because the target and the advance may change.
    EXPECT_EQ(bytes.substr(0, 2), before.substr(0, 2));
    EXPECT_EQ(bytes.substr(8, 1), before.substr(8, 1));
    EXPECT_EQ(bytes.substr(10), before.substr(10));
    EXPECT_EQ(counters_in(inst), settings_before);
    // It left the due list and the screen at once.
    EXPECT_EQ(s.app->due.due_count, 0);
    // "Dismiss me" is ten characters long, so ten blanks at its place mean the whole text was
    // wiped.
    EXPECT_EQ(text_at(s.shown(), 6, 19, 10), blanks(10));
    // GoogleTest evaluates the streamed part only when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(log.open_files().empty()) << log.open_files().front();
}

// Target of the weekly messages below. Seven days on is December 27, the "12-27" looked for on the
// screen after a dismissal.
const DayNumber kToday = day(2026, 12, 20);

// Names each test after its case instead of a running number. GoogleTest needs these names to be
// unique and free of spaces and dashes.
INSTANTIATE_TEST_SUITE_P(Dismiss, DismissOnce, ::testing::ValuesIn(dismissal_cases()),
                         [](const ::testing::TestParamInfo<DismissCase>& i) { return std::string(i.param.name); });

// The box lines of the finishing prompt or the archive error box.
::testing::AssertionResult box_shows(const ScreenBuffer& sc, const std::array<std::string, 4>& lines) {
    // The frame has its corners in rows 10 and 15 and columns 23 and 59, which leaves four rows of
    // 35 columns for text. Each check returns at once on a mismatch, so the failure reported is
    // the first one found.
    if (auto r = cells_are(sc, 10, 23, "╔", 7); !r) return r;
    if (auto r = cells_are(sc, 10, 59, "╗", 7); !r) return r;
    if (auto r = cells_are(sc, 15, 23, "╚", 7); !r) return r;
    if (auto r = cells_are(sc, 15, 59, "╝", 7); !r) return r;
    for (int row = 11; row <= 14; ++row) {
        if (auto r = cells_are(sc, row, 23, "║", 7); !r) return r;
        if (auto r = cells_are(sc, row, 59, "║", 7); !r) return r;
        if (auto r = cells_are(sc, row, 24, lines[static_cast<std::size_t>(row - 11)], 15); !r) return r;
    }
    return ::testing::AssertionSuccess();
}

// Each line is padded to 35 characters, the full inner width, so the check also proves that
// nothing of the screen beneath shows through.
const std::array<std::string, 4> kPrompt = {
    "Press:                             ",
    " Y to delete message for good,     ",
    " A to archive message and delete,  ",
    " N to abort.                       ",
};

const std::array<std::string, 4> kArchiveError = {
    "Error!                             ",
    "The archive text file \"archive.txt\"",
    "is missing!                        ",
    "Message has not been deleted.      ",
};

// The counts are narrowed to 16 bits. Tests should pass numbers that match the messages they
// write, since a deletion is checked as one less than the number given here.
SettingsRecord counters(int nondated, int onetime, int recurring) {
    SettingsRecord s;
    s.nondated_count = static_cast<std::int16_t>(nondated);
    s.onetime_count = static_cast<std::int16_t>(onetime);
    s.recurring_count = static_cast<std::int16_t>(recurring);
    s.saying_day = 0;
    return s;
}

TEST(Dismiss, OneTimeRemindersThenFinishingPromptOnTheDay) {
    Installation inst;
    // Advance 10 and step 3 put the first reminder on December 20, ten days before the target.
    inst.write_messages({message(kind::kOneTime, day(2026, 12, 30), "Dentist at nine", 10, 3, 10)});
    inst.write_settings(counters(0, 1, 0));
    // Dismissed on each reminder day; on the days between it is not shown.
    const std::vector<std::pair<int, int>> days = {{20, 7}, {21, -1}, {23, 4}, {25, -1}, {26, 1}, {29, 0}};
    // Each day is a new session on the same installation, so the advance carries over only through
    // the file. It runs 10, 7, 4, 1, giving reminders on the 20th, 23rd, 26th and 29th; the last
    // step would pass zero and stops at 0, which leaves the 30th itself.
    for (auto [d, advance] : days) {
        Session s(inst, civil_date(2026, 12, d));
        // An advance of -1 marks a day without a reminder. No slot is chosen then, as the list
        // must be empty.
        if (advance < 0) {
            s.press(key_esc());
            ASSERT_EQ(s.run(), 0);
            EXPECT_EQ(s.app->due.due_count, 0) << "12-" << d;
            continue;
        }
        s.type("ad");
        s.press(key_esc());
        ASSERT_EQ(s.run(), 0);
        EXPECT_EQ(inst.read_messages().at(0).advance, advance) << "12-" << d;
    }
    Session s(inst, civil_date(2026, 12, 30));
    WaitLog log(s, inst);
    s.type("ady");
    s.press(key_esc());
    ASSERT_EQ(s.run(), 0);
    // One screen is logged for each wait for a key: a, d, y and Esc make four. Screen 2 is
    // therefore the one on which y was answered, the prompt.
    ASSERT_EQ(log.screens().size(), 4u);
    EXPECT_TRUE(box_shows(log.screen(2), kPrompt));
    MessageRecord r = inst.read_messages().at(0);
    EXPECT_EQ(r.kind, kind::kFree);
    // The reminders had brought the advance down to 0, so the 10 found here was written by the
    // deletion.
    EXPECT_EQ(r.advance, 10) << "a deleted one-time message gets its first advance back";
    EXPECT_EQ(inst.read_settings().onetime_count, 0);
    EXPECT_TRUE(log.open_files().empty()) << log.open_files().front();
}

// A message without a date has no next reminder to move to, so D brings up the finishing prompt at
// once.
TEST(Dismiss, NonDatedDeletedForGoodAndItsSlotReused) {
    Installation inst;
    inst.write_messages({nondated("Water the plants"), nondated("Stretch")});
    inst.write_settings(counters(2, 3, 4));
    const std::string before = record_bytes(inst, 0);
    Session s(inst);
    WaitLog log(s, inst);
    s.type("ad");
    s.press(key_char('Y'));
    s.press(key_esc());
    ASSERT_EQ(s.run(), 0);

    EXPECT_TRUE(box_shows(log.screen(2), kPrompt));
    std::string after = record_bytes(inst, 0);
    EXPECT_EQ(static_cast<unsigned char>(after[8]), 0) << "kind 0 frees the slot";
    // Putting the old kind back lets the whole record be compared in one go; any other byte that
    // changed would still show.
    after[8] = before[8];
    EXPECT_EQ(after, before) << "only the kind changes";
    SettingsRecord st = inst.read_settings();
    EXPECT_EQ(st.nondated_count, 1);
    EXPECT_EQ(st.onetime_count, 3);
    EXPECT_EQ(st.recurring_count, 4);
    // The second message has moved up to row 6, the place of slot A.
    EXPECT_TRUE(cells_are(s.shown(), 6, 19, "Stretch", 14));
    EXPECT_EQ(s.app->due.due_count, 1);
    EXPECT_TRUE(log.open_files().empty()) << log.open_files().front();

    // The next message added goes into the freed record.
    EXPECT_EQ(MessageStore(inst.dir().string()).add(nondated("Call mother")), 0);
    auto records = inst.read_messages();
    // Still two records: the new message took index 0 and the file did not grow.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text(), "Call mother");
    EXPECT_EQ(records[1].text(), "Stretch");
}

TEST(Dismiss, ArchiveAppendsThreeLinesEachTime) {
    Installation inst;
    // The 119th character tells whether the archive stops at two lines of 59, as the expected text
    // below has no z.
    const std::string long_text = std::string(59, 'x') + std::string(59, 'y') + "z";  // 119 characters
    // Both dated messages have reached their target by December 15, so D leads to the prompt and
    // not to another reminder, although the first still has an advance of 4.
    inst.write_messages({
        message(kind::kOneTime, day(1993, 12, 15), long_text, 4, 2, 6),
        message(kind::kOneTime, day(1993, 12, 1), "Short one"),
        nondated("Stays"),
    });
    inst.write_settings(counters(1, 2, 0));
    write_file(inst / "archive.txt", "Older entry\r\n");
    Session s(inst, civil_date(1993, 12, 15));
    WaitLog log(s, inst);
    // The first a picks the slot, d dismisses, and the second a answers the prompt with archive.
    s.type("ada");  // slot A: the long one
    s.type("ada");  // slot A again: the short one
    s.press(key_esc());
    ASSERT_EQ(s.run(), 0);

    // The heading carries the day of archiving, not the target: the short message was due on
    // December 1 and gets the same heading.
    const std::string head = "Archived on: Wednesday 12-15-1993 ---------------------------\r\n";
    // An entry is a heading and two text lines. A short text leaves its second line empty, so
    // entries keep the same number of lines.
    EXPECT_EQ(read_file(inst / "archive.txt"), "Older entry\r\n" + head + std::string(59, 'x') + "\r\n" +
                                                   std::string(59, 'y') + "\r\n" + head + "Short one\r\n\r\n");
    auto records = inst.read_messages();
    EXPECT_EQ(records[0].kind, kind::kFree);
    // The first advance of 6 is restored, not the 4 the record held before.
    EXPECT_EQ(records[0].advance, 6);
    EXPECT_EQ(records[1].kind, kind::kFree);
    EXPECT_EQ(records[2].kind, kind::kNonDated);
    EXPECT_EQ(inst.read_settings().onetime_count, 0);
    EXPECT_EQ(inst.read_settings().nondated_count, 1);
    EXPECT_TRUE(cells_are(s.shown(), 6, 19, "Stays", 14));
    EXPECT_TRUE(log.open_files().empty()) << log.open_files().front();
}

TEST(Dismiss, ArchiveMissingShowsErrorBoxAndKeepsTheMessage) {
    Installation inst;
    inst.remove("archive.txt");
    inst.write_messages({nondated("Keep this")});
    inst.write_settings(counters(1, 0, 0));
    const std::string db = read_file(inst / "mess-of-.d8a");
    const std::string st = counters_in(inst);
    Session s(inst);
    WaitLog log(s, inst);
    s.type("ada");
    s.type("n");  // any key closes the error box
    s.press(key_esc());
    ASSERT_EQ(s.run(), 0);
    // Five waits: a, d, a, the key that closes the error box, and Esc. The prompt is screen 2 and
    // the error box screen 3.
    ASSERT_EQ(log.screens().size(), 5u);
    EXPECT_TRUE(box_shows(log.screen(2), kPrompt));
    EXPECT_TRUE(box_shows(log.screen(3), kArchiveError));
    EXPECT_EQ(read_file(inst / "mess-of-.d8a"), db);
    EXPECT_EQ(counters_in(inst), st);
    EXPECT_FALSE(fs::exists(inst / "archive.txt")) << "archive.txt is never created";
    EXPECT_EQ(s.app->due.due_count, 1);
    EXPECT_TRUE(cells_are(s.shown(), 6, 19, "Keep this", 14));
    // The slot letter must be back as well, so the message can be chosen again.
    EXPECT_TRUE(cells_are(s.shown(), 6, 2, "A", 14));
    EXPECT_TRUE(log.open_files().empty()) << log.open_files().front();
}

// Sets a limit on the size of the files this process writes, as a full disk
// would stop them, and lifts it again on scope exit.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process, which would take the whole test run with it.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
        // Only the soft limit is lowered. The hard limit stays as it was, because an unprivileged
        // process could not raise it again afterwards.
        rlimit limit{bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the steps in reverse: the limit is lifted before the old signal handling returns.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }
    // Not copyable, since a copy would restore the limit and the handler a second time, perhaps
    // while another limit is in force.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*old_handler_)(int) = SIG_DFL;
};

// archive.txt that takes only part of the entry: the run-time error, the
// archive as it was (no half entry for the next one to run on from), and the
// message still stored.
TEST(Dismiss, ArchiveThatCannotTakeTheWholeEntryIsLeftAsItWas) {
    Installation inst;
    inst.write_messages({nondated("Keep this")});
    inst.write_settings(counters(1, 0, 0));
    std::string older;
    // Longer than every other file written, which the limit below must not stop.
    while (older.size() < 200) older += "Older entry\r\n";
    // Sixteen entries of 13 bytes make 208 bytes, so the limit set below is 228.
    write_file(inst / "archive.txt", older);
    const std::string db = read_file(inst / "mess-of-.d8a");
    const std::string st = counters_in(inst);
    Session s(inst);
    s.type("ada");
    int code = 0;
    {
        // The limit covers the whole process, so it lives in its own block and is gone before the
        // checks read files or GoogleTest writes a report.
        FileSizeLimit limit(older.size() + 20);  // room for a part of the first line
        code = s.run();
    }
    EXPECT_EQ(code, 101);
    ASSERT_FALSE(s.terminal().lines.empty());
    EXPECT_EQ(s.terminal().lines.back(), "Runtime error 101 at write archive.txt");
    // The bytes that did fit must have been taken out again, not just left unfinished at the end.
    EXPECT_EQ(read_file(inst / "archive.txt"), older);
    EXPECT_EQ(read_file(inst / "mess-of-.d8a"), db);
    EXPECT_EQ(counters_in(inst), st);
}

// The parameter is the key pressed at the finishing prompt; each one must act as a refusal.
class LeaveAlone : public ::testing::TestWithParam<KeyEvent> {};

TEST_P(LeaveAlone, NothingWrittenAndStillListed) {
    Installation inst;
    inst.write_messages({message(kind::kOneTime, day(2026, 12, 19), "Parcel"), nondated("Other")});
    inst.write_settings(counters(1, 1, 0));
    const std::string db = read_file(inst / "mess-of-.d8a");
    const std::string st = counters_in(inst);
    const std::string archive = read_file(inst / "archive.txt");
    Session s(inst);
    WaitLog log(s, inst);
    s.type("ad");
    s.press(GetParam());
    // Ends the session from the main screen. Had the answer itself ended it, this key would not be
    // waited for and only three screens would be logged.
    s.type("x");
    ASSERT_EQ(s.run(), 0);
    ASSERT_EQ(log.screens().size(), 4u) << "the answer ended MBELL";
    EXPECT_EQ(read_file(inst / "mess-of-.d8a"), db);
    EXPECT_EQ(counters_in(inst), st);
    EXPECT_EQ(read_file(inst / "archive.txt"), archive);
    EXPECT_EQ(s.app->due.due_count, 2);
    EXPECT_TRUE(cells_are(s.shown(), 6, 19, "Parcel", 14));
    EXPECT_TRUE(cells_are(s.shown(), 9, 19, "Other", 14));
    EXPECT_TRUE(log.open_files().empty()) << log.open_files().front();
}

// Esc and x also end the program from the main screen, so these cases show that the prompt
// consumes them.
INSTANTIATE_TEST_SUITE_P(Dismiss, LeaveAlone,
                         ::testing::Values(key_char('N'), key_char('n'), key_esc(), key_char('x'), key_enter(),
                                           key_special(scan::kDown)));

TEST(Dismiss, WeeklyLeavesTheListUntilTheNextBuild) {
    Installation inst;
    // The advance starts at 0 and the first advance is 10, so the 10 read back later shows that
    // dismissing restored it.
    inst.write_messages({message(kind::kWeekly, kToday, "Choir practice", 0, 0, 10)});
    inst.write_settings(counters(0, 0, 1));
    const std::string st = counters_in(inst);
    {
        Session s(inst);
        s.type("ad");
        s.press(key_esc());
        ASSERT_EQ(s.run(), 0);
        EXPECT_EQ(s.app->due.due_count, 0);
        EXPECT_EQ(text_at(s.shown(), 6, 19, 14), blanks(14));
    }
    MessageRecord r = inst.read_messages().at(0);
    // December 27 less 10 days is December 17, already past on the 20th, which is why the next
    // session lists the message again.
    EXPECT_EQ(r.target, kToday + 7);
    EXPECT_EQ(r.advance, 10);
    EXPECT_EQ(counters_in(inst), st) << "recurring messages never touch the counters";
    // By the rule it is due again (target - 10 <= today): the next build lists it.
    Session again(inst);
    again.press(key_esc());
    ASSERT_EQ(again.run(), 0);
    EXPECT_TRUE(cells_are(again.shown(), 6, 19, "Choir practice", 14));
    EXPECT_TRUE(cells_are(again.shown(), 6, 13, "12-27", 10));
}

TEST(Dismiss, RecordThatIsNoLongerAMessageLeavesTheList) {
    Installation inst;
    inst.write_messages({message(kind::kWeekly, kToday, "Gone"), nondated("Here")});
    Session s(inst);
    std::string damaged;
    // While the slot menu waits, the record is freed behind MBELL's back.
    s.terminal().on_wait = [&, waits = 0](const ScreenBuffer&) mutable {
        // The first wait is for the slot letter and the second for the menu choice, so the record
        // changes after it was listed and before D acts on it.
        if (++waits != 2) return;
        std::string db = read_file(inst / "mess-of-.d8a");
        // Byte 8 is the kind of the first record, and 9 is a value the dismissal does not accept
        // as a message.
        db[8] = 9;
        write_file(inst / "mess-of-.d8a", db);
        damaged = db;
    };
    s.type("ad");
    s.press(key_esc());
    ASSERT_EQ(s.run(), 0);
    // The file must equal the altered copy exactly: the dismissal drops the entry from the list
    // but writes nothing to the record.
    EXPECT_EQ(read_file(inst / "mess-of-.d8a"), damaged);
    EXPECT_EQ(s.app->due.due_count, 1);
    EXPECT_TRUE(cells_are(s.shown(), 6, 19, "Here", 14));
}

}  // namespace
}  // namespace mb::test
