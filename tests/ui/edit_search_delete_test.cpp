// The edit screen's S, D and K in headless runs of MBELL on real files: M on
// the main screen, E on the add screen, then the command's keys. Screens are
// taken at every key wait, the sound with the virtual clock's times.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "base/day_number.h"
#include "store/data_files.h"
#include "base/records.h"
#include "support/harness.h"
#include "support/scenario.h"

namespace mb::test {
namespace {

// Runs the whole program on real files in a scratch installation and checks what search, delete
// and kill all put on the screen, into the files and through the speaker. A test builds an EditRun
// from message and settings records, which writes the files and queues the keys that lead to the
// edit screen. It then queues its own keys, keeping the wait index each call returns, and starts
// the program with run(). Only after that do the recorded screens, clock times and file snapshots
// exist, and the test looks them up by those indices. Expected boxes and tones come from small
// builders, so a check compares whole boxes or whole tone lists.
const CivilDate kToday = civil_date(1993, 12, 15);  // a Wednesday
const KeyEvent kPgUp = key_special(scan::kPgUp);
const KeyEvent kPgDn = key_special(scan::kPgDn);

// Takes the date as year, month, day so that test data sorts by eye; day_number_of wants month,
// day, year, hence the swapped arguments.
DayNumber dn(int year, int month, int day) { return day_number_of(month, day, year); }

std::string blanks(std::size_t n) { return std::string(n, ' '); }
// What the message text editor stores: 119 characters, blank-padded.
std::string padded(const std::string& text) { return text + blanks(119 - text.size()); }

// The counters are set by hand and not derived from the messages, so a test can make them disagree
// with the file on purpose, as the delete tests do with a counter already at 0.
SettingsRecord counts(std::int16_t nondated, std::int16_t onetime, std::int16_t recurring) {
    SettingsRecord s;
    s.nondated_count = nondated;
    s.onetime_count = onetime;
    s.recurring_count = recurring;
    s.saying_day = 0;
    return s;
}

using Files = std::map<std::string, std::string>;

// The files a snapshot covers. A test that claims nothing changed can only speak for the names in
// this list.
const char* const kAllFiles[] = {"mess-of-.d8a", "stat.inf", "archive.txt", "help.dat", "saywhat.dat", "saypnt.dat"};

Files files_of(const Installation& inst) {
    Files f;
    // A file that does not exist gets no entry instead of an empty one, so comparing two snapshots
    // also notices a file that was created or removed. Looking up such a name with at() throws.
    for (const char* name : kAllFiles)
        if (fs::exists(inst / name)) f[name] = read_file(inst / name);
    return f;
}

// One run of MBELL: the keys as queued, and what it showed and held at each
// wait for a key (wait i reads the i-th key queued).
struct EditRun {
    // Declared before the session and the log because both are built on it: members are destroyed
    // in reverse order, so the installation outlives them.
    Installation inst;
    // A pointer because the session is made in the constructor body, after the message and
    // settings files have been written.
    std::unique_ptr<Session> session;
    std::unique_ptr<WaitLog> log;
    std::vector<long long> clock_at_wait;
    std::vector<Files> files_at_wait;
    std::vector<ScreenBuffer> shows;  // every screen shown, key waits included
    // Number of keys queued so far, which is also the index of the wait that comes after them. All
    // returned wait indices come from this counter.
    std::size_t queued = 0;
    std::size_t entry = 0;  // the first wait on the edit screen
    // Runs at each wait, before the key is read: files changed behind
    // MBELL's back.
    std::function<void(std::size_t wait)> between;

    // Writes the files, attaches the recorders and queues the first two keys, but does not start
    // the program. Tests can therefore still change files, set between or queue more keys until
    // run() is called.
    EditRun(const std::vector<MessageRecord>& records, const SettingsRecord& settings) {
        inst.write_messages(records);
        inst.write_settings(settings);
        session = std::make_unique<Session>(inst, kToday);
        log = std::make_unique<WaitLog>(*session, inst);
        HeadlessTerminal& t = session->terminal();
        // The hook already on the terminal is copied into inner and still runs first; the log has
        // to be created before this line for its recording to be kept. Calling an empty
        // std::function would throw, so some hook must be installed by now.
        t.on_wait = [this, inner = t.on_wait](const ScreenBuffer& b) {
            inner(b);
            // The vector has not grown yet, so its size is the index of the present wait. The call
            // comes before the snapshot below, so files_at_wait for this wait already contains
            // what between changed, while the screen passed to inner was taken before it.
            if (between) between(clock_at_wait.size());
            clock_at_wait.push_back(session->hp.clock.elapsed_ms);
            files_at_wait.push_back(files_of(inst));
        };
        t.on_present = [this](const ScreenBuffer& b) { shows.push_back(b); };
        // M is read at wait 0 and E at wait 1, so entry is 2, the first wait on the edit screen.
        entry = keys("ME");
    }
    // The terminal hooks hold this object's address, so a copy would leave them recording into the
    // old one. Declaring the copy operations also keeps the compiler from supplying a move.
    EditRun(const EditRun&) = delete;
    EditRun& operator=(const EditRun&) = delete;

    // Queues keys as typed (\r Enter, \x1b Esc); returns the wait that
    // follows them, which shows the screen they left.
    std::size_t keys(std::string_view typed) {
        // One key per byte is assumed when the size is added below, so only single-byte characters
        // may be passed. An empty string queues nothing and returns the current index.
        session->type(typed);
        queued += typed.size();
        return queued;
    }
    std::size_t key(KeyEvent k) {
        session->press(k);
        // Increments first, so the result is the wait after this key, as with keys().
        return ++queued;
    }
    // A key pressed when the virtual clock reaches `at_ms`, read after the
    // keys queued before it.
    std::size_t key_at(long long at_ms, KeyEvent k) {
        session->terminal().press_at(at_ms, k);
        // Timed keys share the counter with typed ones; the indices stay right only if keys are
        // read in the order in which they were queued here.
        return ++queued;
    }
    // Leaves the edit screen, the add screen and MBELL; returns the wait on
    // the add screen.
    std::size_t leave() {
        // The first Esc ends the edit screen, so the wait after it shows the add screen; the other
        // two leave that screen and the program. Call it last, with the edit screen waiting for a
        // command and no box open.
        std::size_t add_screen = keys("\x1b");
        keys("\x1b\x1b");
        return add_screen;
    }

    void run() {
        // A failed ASSERT returns from this function only, not from the test that called it, so
        // the checks after run() still execute on whatever was recorded.
        ASSERT_EQ(session->run(), 0);
        EXPECT_TRUE(session->terminal().keys.empty() && session->terminal().timed_keys.empty())
            << "keys left unread";
        // This is what makes the indices trustworthy: one extra or one skipped key read would
        // shift each later wait against the numbers the test kept.
        EXPECT_EQ(log->screens().size(), queued) << "one wait per key queued";
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(log->open_files().empty()) << log->open_files().front();
    }
    const ScreenBuffer& at(std::size_t wait) const { return log->screen(wait); }
    const RecordingSpeaker& speaker() const { return session->hp.speaker; }
};

// ---- Reading the edit screen ------------------------------------------------

// The rows of a box drawn with the double-line frame, as UTF-8.
std::vector<std::string> box_rows(const ScreenBuffer& s, int left, int top, int right, int bottom) {
    // Both corners are included and coordinates start at 1, so the width is right - left + 1:
    // columns 22 to 61 give 40 cells, frame included.
    std::vector<std::string> rows;
    for (int row = top; row <= bottom; ++row) rows.push_back(text_at(s, row, left, right - left + 1));
    return rows;
}

std::vector<std::string> framed(const std::vector<std::string>& lines) {
    // The first line sets the width in bytes, so there must be at least one line, and the lines
    // must be plain ASCII of equal length. The bar is built by repeating a character because it
    // takes several bytes in UTF-8.
    const std::size_t width = lines.front().size();
    std::string bar;
    for (std::size_t i = 0; i < width; ++i) bar += "═";
    std::vector<std::string> rows{"╔" + bar + "╗"};
    for (const std::string& l : lines) rows.push_back("║" + l + "║");
    rows.push_back("╚" + bar + "╝");
    return rows;
}

// The prompts of search and kill all: columns 22 to 61, rows 10 to 14.
std::vector<std::string> prompt_box(const ScreenBuffer& s) { return box_rows(s, 22, 10, 61, 14); }
// Checks blanks as well as letters, so a line drawn without padding in the right colour fails.
// Pass the inside of a box, since the frame may have another attribute: 38 columns from 23 lie
// inside a frame at 22 and 61.
bool lines_in_text_attribute(const ScreenBuffer& s, int col, int first_row, int last_row, int width) {
    for (int row = first_row; row <= last_row; ++row)
        for (int c = col; c < col + width; ++c)
            if (s.cells[static_cast<std::size_t>((row - 1) * kCols + c - 1)].attr != 15) return false;
    return true;
}

const std::vector<std::string> kNextOccurrencePrompt = framed({
    " Search for next occurrence?          ",
    "  Y) es search for next one.          ",
    "  N) o start new search.              ",
});

std::vector<std::string> enter_text_prompt(const std::string& field) {
    // The typed text sits on the third inner line, row 13 on the screen. It may have at most 38
    // characters, or the unsigned subtraction wraps.
    return framed({"Enter text to search for:             ", blanks(38), field + blanks(38 - field.size())});
}

// The count as shown, right-aligned in 3 characters (or wider).
std::vector<std::string> result_prompt(const std::string& count) {
    // The count grows to the left while the word after it stays put: "  3" follows 13 blanks and
    // "1000" follows 12, and both lines come to 38 characters.
    return framed({blanks(16 - count.size()) + count + " FOUND" + blanks(16), blanks(38),
                   "            press any key             "});
}

// The calendar shows `heading` (row 5) and, as the marked day's first
// message, one dated `date` (row 23) reading `text`.
::testing::AssertionResult shows_message(const ScreenBuffer& s, const std::string& heading,
                                         const std::string& date, const std::string& text) {
    // Heading and text are read only as far as the expected strings reach, so a longer text on the
    // screen that begins the same also passes. The date is compared over its full 5 cells: "1-5"
    // must be followed by two blanks.
    const std::string got_heading = text_at(s, 5, 11, static_cast<int>(heading.size()));
    const std::string got_date = text_at(s, 23, 13, 5);
    const std::string got_text = text_at(s, 23, 19, static_cast<int>(text.size()));
    if (got_heading == heading && got_date == date + blanks(5 - date.size()) && got_text == text)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "shows \"" << got_heading << "\", \"" << got_date << "\", \""
                                         << got_text << "\"";
}

// The date marker (attribute 240) on `day` of the month shown, at its grid
// cell: weeks from Sunday, 3 columns and 2 rows apart from column 5, row 9.
::testing::AssertionResult marked(const ScreenBuffer& s, int year, int month, int day) {
    // For 5 January 1994 the month starts on a Saturday, weekday 6, so the cell is 6 + 5 - 1 = 10.
    // That is week 1, day 3, hence row 11 and column 14.
    const int cell = weekday_of(month, 1, year) + day - 1;
    const int row = 2 * (cell / 7) + 9, col = 3 * (cell % 7) + 5;
    std::string number = std::to_string(day);
    // One-digit days are right-aligned in two cells, and the leading blank must carry the marker
    // attribute too.
    if (number.size() < 2) number.insert(0, " ");
    return cells_are(s, row, col, number, 240);
}

// Callers compare with the padded form, such as "  0", since the three cells are returned as they
// stand.
std::string day_count_shown(const ScreenBuffer& s) { return text_at(s, 24, 9, 3); }

// ---- Search ------------------------------------------------------------------

// Dated messages in every case of "rent", among others that must not match.
std::vector<MessageRecord> rent_messages() {
    // The file order differs from the date order on purpose: the first match is dated January 1994
    // and the next ones December 1993, so a search that sorted by date would fail. "parents" is
    // here because it contains "rent" inside a word.
    return {
        nondated("Pay the rent"),                                            // 0: not dated
        message(kind::kYearly, dn(1994, 1, 5), "RENT review"),               // 1: the first in the file
        message(kind::kFree, dn(1993, 12, 17), "rent of a freed slot"),      // 2: free
        message(kind::kOneTime, dn(1993, 12, 20), "Rent for December"),      // 3: the earliest date
        message(kind::kMonthly, dn(1993, 12, 23), "Water the plants"),       // 4: no match
        message(kind::kWeekly, dn(1993, 12, 22), "Call my parents"),         // 5
    };
}

TEST(EditSearch, FindsRentRentAndParentInFileOrderAndWalksThem) {
    // The counters match the records: one undated, one one-time and three recurring messages. The
    // freed slot is not counted.
    EditRun r(rent_messages(), counts(1, 1, 3));
    const std::size_t field = r.keys("S");
    const std::size_t result = r.keys("rent\r");
    const std::size_t first = r.keys(" ");
    const std::size_t question = r.keys("S");
    // Any key other than Y or N should close the question without using up the result, which the
    // next S then proves by asking again.
    const std::size_t not_yes = r.keys("q");
    const std::size_t still_next = r.keys("S");
    const std::size_t second = r.keys("Y");
    // Lower-case y, so both cases of the answer are covered within one walk through the results.
    const std::size_t third = r.keys("Sy");
    const std::size_t again = r.keys("S");
    const std::size_t by_esc = r.keys("\x1b");
    // The blank closes the result box, and the calendar then goes to the first match of the
    // repeated search.
    const std::size_t end = r.keys(" ");
    r.leave();
    r.run();

    EXPECT_EQ(prompt_box(r.at(field)), enter_text_prompt("")) << "nothing to prefill on entry";
    EXPECT_TRUE(cells_are(r.at(field), 11, 23, "Enter text to search for:", 15));
    EXPECT_EQ(prompt_box(r.at(result)), result_prompt("  3"));
    EXPECT_TRUE(lines_in_text_attribute(r.at(result), 23, 11, 13, 38));

    EXPECT_TRUE(shows_message(r.at(first), "January-94", "1-5", "RENT review"))
        << "the first match in the file, not the earliest date";
    EXPECT_TRUE(marked(r.at(first), 1994, 1, 5));
    EXPECT_EQ(prompt_box(r.at(question)), kNextOccurrencePrompt);
    EXPECT_TRUE(lines_in_text_attribute(r.at(question), 23, 11, 13, 38));

    EXPECT_TRUE(shows_message(r.at(not_yes), "January-94", "1-5", "RENT review"))
        << "a key but Y and N ends S without a jump";
    EXPECT_EQ(prompt_box(r.at(still_next)), kNextOccurrencePrompt) << "the result not visited is still next";
    EXPECT_TRUE(shows_message(r.at(second), "December-93", "12-20", "Rent for December"));
    EXPECT_TRUE(marked(r.at(second), 1993, 12, 20));
    EXPECT_TRUE(shows_message(r.at(third), "December-93", "12-22", "Call my parents"));

    EXPECT_EQ(prompt_box(r.at(again)), enter_text_prompt("rent"))
        << "after the last result S asks for a text at once, prefilled";
    EXPECT_EQ(prompt_box(r.at(by_esc)), result_prompt("  3")) << "Esc ends the field and the search runs";
    EXPECT_TRUE(shows_message(r.at(end), "January-94", "1-5", "RENT review"));

    // Compares the contents of the listed files, so even a rewrite with a different byte would
    // show.
    EXPECT_EQ(r.files_at_wait.at(end), r.files_at_wait.at(r.entry)) << "searching changes no file";
}

TEST(EditSearch, NStartsANewSearchWithItsFirstResultAndTheTextStaysAsTyped) {
    EditRun r(
        {
            message(kind::kOneTime, dn(1993, 12, 20), "rent"),
            message(kind::kOneTime, dn(1994, 1, 3), "Buy milk"),
            message(kind::kOneTime, dn(1993, 12, 28), "rent again"),
            message(kind::kWeekly, dn(1994, 2, 2), "MILK round"),
        },
        counts(0, 3, 1));
    // S opens the field, Enter runs the search and the blank closes the count, so this wait
    // already shows the first match. The second match, "rent again", is left unvisited so that the
    // next S has something to ask about.
    const std::size_t rent = r.keys("Srent\r ");
    const std::size_t question = r.keys("S");
    const std::size_t field = r.keys("N");
    // Four deletions for the four letters of the prefilled "rent"; without them the new text would
    // be mixed with the old one.
    for (int i = 0; i < 4; ++i) r.key(kDel);
    const std::size_t result = r.keys("mIlK\r");
    const std::size_t first = r.keys(" ");
    const std::size_t second = r.keys("SY");
    const std::size_t prefilled = r.keys("S");
    // Enter accepts the prefilled text unchanged and the blank closes the count, so the walk
    // starts over at the first match.
    const std::size_t end = r.keys("\r ");
    r.leave();
    r.run();

    EXPECT_TRUE(shows_message(r.at(rent), "December-93", "12-20", "rent"));
    EXPECT_EQ(prompt_box(r.at(question)), kNextOccurrencePrompt);
    EXPECT_EQ(prompt_box(r.at(field)), enter_text_prompt("rent"));
    EXPECT_TRUE(cells_are(r.at(field), 13, 23, "rent", 120)) << "the field being edited";
    EXPECT_EQ(prompt_box(r.at(result)), result_prompt("  2"));
    EXPECT_TRUE(shows_message(r.at(first), "January-94", "1-3", "Buy milk"));
    EXPECT_TRUE(shows_message(r.at(second), "February-94", "2-2", "MILK round"));
    EXPECT_EQ(prompt_box(r.at(prefilled)), enter_text_prompt("mIlK")) << "not upper-cased";
    EXPECT_TRUE(shows_message(r.at(end), "January-94", "1-3", "Buy milk"));
}

TEST(EditSearch, AnEmptyTextFindsNothingAndTheCalendarStays) {
    const struct {
        const char* name;
        const char* typed;
    } cases[] = {{"nothing typed", ""}, {"only blanks", "   "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first record lies in January and the second on the current day. If an empty text
        // matched everything, the count would be 2 and the calendar would leave December.
        EditRun r({message(kind::kOneTime, dn(1994, 1, 3), "rent"), message(kind::kOneTime, dn(1993, 12, 15), "Today")},
                  counts(0, 2, 0));
        r.keys("S");
        // The empty case queues no key here, so its field is ended by Enter straight away.
        r.keys(c.typed);
        const std::size_t result = r.keys("\r");
        const std::size_t after = r.keys(" ");
        const std::size_t again = r.keys("S");
        // Esc ends the field, which runs the search again, and the blank closes its result box.
        // Only then is the edit screen ready for leave().
        r.keys("\x1b ");
        r.leave();
        r.run();

        EXPECT_EQ(prompt_box(r.at(result)), result_prompt("  0"));
        EXPECT_TRUE(shows_message(r.at(r.entry), "December-93", "12-15", "Today"));
        EXPECT_TRUE(shows_message(r.at(after), "December-93", "12-15", "Today"));
        EXPECT_TRUE(marked(r.at(after), 1993, 12, 15));
        EXPECT_EQ(prompt_box(r.at(again)), enter_text_prompt("")) << "no result to go on with";
    }
}

// More than 999 results: the count takes cells of the blanks before it.
TEST(EditSearch, AThousandResultsAreCountedInFull) {
    std::vector<MessageRecord> many;
    // Dates are a week apart, so no two messages share a day; the last lies 999 * 7 = 6993 days
    // after the first.
    for (int i = 0; i < 1000; ++i)
        many.push_back(message(kind::kOneTime, dn(1994, 1, 1) + 7 * i, "rent " + std::to_string(i)));
    EditRun r(many, counts(0, 1000, 0));
    const std::size_t result = r.keys("Srent\r");
    const std::size_t first = r.keys(" ");
    r.leave();
    r.run();
    EXPECT_EQ(prompt_box(r.at(result)), result_prompt("1000"));
    EXPECT_TRUE(shows_message(r.at(first), "January-94", "1-1", "rent 0"));
}

// A result keeps the date its message had at the search.
TEST(EditSearch, ADeletedResultStillJumpsToItsDate) {
    EditRun r(
        {
            message(kind::kOneTime, dn(1994, 1, 5), "rent A"),
            message(kind::kOneTime, dn(1994, 2, 7), "rent B"),
        },
        counts(0, 2, 0));
    const std::size_t first = r.keys("Srent\r ");
    // Page down goes from 5 January to 5 February, and two steps right reach 7 February, where the
    // second match lies.
    r.key(kPgDn);
    r.key(kRight);
    const std::size_t on_b = r.key(kRight);
    const std::size_t deleted = r.keys("DY");
    // Moves the marker to 7 January, so that landing on 7 February afterwards can only come from
    // the search jump.
    const std::size_t away = r.key(kPgUp);
    const std::size_t jump = r.keys("SY");
    r.leave();
    r.run();

    EXPECT_TRUE(shows_message(r.at(first), "January-94", "1-5", "rent A"));
    EXPECT_TRUE(shows_message(r.at(on_b), "February-94", "2-7", "rent B"));
    EXPECT_EQ(day_count_shown(r.at(deleted)), "  0");
    // The record keeps its place in the file and is merely marked free, so index 1 still refers to
    // the same message.
    EXPECT_EQ(r.inst.read_messages().at(1).kind, kind::kFree);
    EXPECT_EQ(text_at(r.at(away), 5, 11, 10), "January-94");
    EXPECT_TRUE(marked(r.at(away), 1994, 1, 7));
    EXPECT_EQ(text_at(r.at(jump), 5, 11, 11), "February-94");
    EXPECT_TRUE(marked(r.at(jump), 1994, 2, 7));
    EXPECT_EQ(day_count_shown(r.at(jump)), "  0");
}

TEST(EditSearch, AResultMovedAfterTheSearchStillJumpsToItsOldDate) {
    EditRun r(
        {
            message(kind::kOneTime, dn(1994, 1, 5), "rent A"),
            message(kind::kOneTime, dn(1994, 2, 7), "rent B"),
        },
        counts(0, 2, 0));
    const std::size_t first = r.keys("Srent\r ");
    // Set before run() but acting at one wait only, after the search has collected its results.
    // The references it captures stay valid because the run ends within this test.
    r.between = [&](std::size_t wait) {
        if (wait != first) return;
        std::vector<MessageRecord> m = r.inst.read_messages();
        m.at(1).target = dn(1994, 3, 9);
        r.inst.write_messages(m);
    };
    const std::size_t jump = r.keys("SY");
    // From 7 February, page down and two steps right lead to 9 March, which shows that the changed
    // date really reached the program while the jump still used the old one.
    r.key(kPgDn);
    r.key(kRight);
    const std::size_t moved = r.key(kRight);
    r.leave();
    r.run();

    EXPECT_TRUE(shows_message(r.at(first), "January-94", "1-5", "rent A"));
    EXPECT_EQ(text_at(r.at(jump), 5, 11, 11), "February-94");
    EXPECT_TRUE(marked(r.at(jump), 1994, 2, 7));
    EXPECT_EQ(day_count_shown(r.at(jump)), "  0");
    EXPECT_TRUE(shows_message(r.at(moved), "March-94", "3-9", "rent B")) << "where the message is now";
}

// ---- Delete -------------------------------------------------------------------

const std::vector<std::string> kDeleteBox = framed({
    "Are you sure you want to do this?  ",
    "If so, press:                      ",
    " Y to delete message for good,     ",
    " A to archive message and delete.  ",
    "Or press N to abort.               ",
});

// Five inner lines of 35 characters plus the frame make 37 columns, 23 to 59, and 7 rows, 10 to
// 16.
std::vector<std::string> delete_box(const ScreenBuffer& s) { return box_rows(s, 23, 10, 59, 16); }

// The bytes where two records differ.
std::vector<std::size_t> differences(const std::string& a, const std::string& b) {
    // Only the common length is compared; a difference in length is not reported. The delete test
    // passes two slices of one record each.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) at.push_back(i);
    return at;
}

TEST(EditDelete, YFreesTheSlotAndCountsItAnyOtherKeyChangesNothing) {
    // This yearly message and the two below share the current day, so whichever one a case uses is
    // the message shown when the edit screen opens.
    MessageRecord yearly = message(kind::kYearly, dn(1993, 12, 15), "Mum's birthday", 5, 1, 5, 255, 255);
    MessageRecord onetime = message(kind::kOneTime, dn(1993, 12, 15), "Dentist", 3, 3, 3);
    MessageRecord period = message(kind::kPeriod, dn(1993, 12, 15), "Water the palm");
    period.set_period(14);
    const struct {
        const char* name;
        MessageRecord shown;
        const char* answer;
        bool freed;
        // Both set all three counters, so a case also catches a deletion that lowers the wrong
        // one. The yearly and the some-number-of-days message both count as recurring.
        SettingsRecord before, after;
    } cases[] = {
        {"yearly, Y", yearly, "Y", true, counts(1, 1, 2), counts(1, 1, 1)},
        {"one time, y", onetime, "y", true, counts(1, 1, 2), counts(1, 0, 2)},
        {"some number of days, Y", period, "Y", true, counts(1, 1, 2), counts(1, 1, 1)},
        {"a counter already at 0 stays there", yearly, "Y", true, counts(1, 1, 0), counts(1, 1, 0)},
        {"N", yearly, "N", false, counts(1, 1, 2), counts(1, 1, 2)},
        {"n", onetime, "n", false, counts(1, 1, 2), counts(1, 1, 2)},
        {"Esc", yearly, "\x1b", false, counts(1, 1, 2), counts(1, 1, 2)},
        {"Enter", yearly, "\r", false, counts(1, 1, 2), counts(1, 1, 2)},
        {"X", yearly, "X", false, counts(1, 1, 2), counts(1, 1, 2)},
        {"q", onetime, "q", false, counts(1, 1, 2), counts(1, 1, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The message under test sits between two others, so damage to either neighbour would be
        // noticed, as would a record written to the wrong slot.
        EditRun r(
            {
                nondated("Buy milk"),
                c.shown,
                message(kind::kWeekly, dn(1993, 12, 22), "Team meeting"),
            },
            c.before);
        const std::size_t box = r.keys("D");
        const std::size_t end = r.keys(c.answer);
        r.leave();
        r.run();

        const std::size_t before = r.entry;
        // Records are 133 bytes long, so record 1 starts at byte 133. The baseline is taken on
        // entry to the edit screen and not from the test data, so it holds whatever the program
        // has written by then.
        const std::string old_bytes = r.files_at_wait.at(before).at("mess-of-.d8a").substr(133, 133);
        EXPECT_EQ(delete_box(r.at(box)), kDeleteBox);
        EXPECT_TRUE(lines_in_text_attribute(r.at(box), 24, 11, 15, 35));
        const std::vector<MessageRecord> after = r.inst.read_messages();
        ASSERT_EQ(after.size(), 3u);
        if (c.freed) {
            EXPECT_EQ(after[1].kind, kind::kFree);
            // Compares raw bytes because comparing decoded fields could miss a change in a part of
            // the record the test does not read.
            EXPECT_EQ(differences(old_bytes, record_bytes(r.inst, 1)).size(), 1u) << "only the kind changes";
            EXPECT_EQ(after[1].target, c.shown.target) << "freed where it was, never moved on";
            EXPECT_EQ(day_count_shown(r.at(end)), "  0");
        } else {
            EXPECT_EQ(record_bytes(r.inst, 1), old_bytes);
            EXPECT_TRUE(shows_message(r.at(end), "December-93", "12-15", c.shown.text()));
        }
        EXPECT_EQ(record_bytes(r.inst, 0), r.files_at_wait.at(before).at("mess-of-.d8a").substr(0, 133));
        EXPECT_EQ(after[2].kind, kind::kWeekly);
        const SettingsRecord st = r.inst.read_settings();
        EXPECT_EQ(st.nondated_count, c.after.nondated_count);
        EXPECT_EQ(st.onetime_count, c.after.onetime_count);
        EXPECT_EQ(st.recurring_count, c.after.recurring_count);
        // Holds for Y as well: deleting for good must leave the archive alone.
        EXPECT_EQ(r.files_at_wait.at(end).at("archive.txt"), r.files_at_wait.at(before).at("archive.txt"));
    }
}

TEST(EditDelete, OnADayWithoutMessagesDDoesNothing) {
    EditRun r({message(kind::kOneTime, dn(1993, 12, 20), "Later")}, counts(0, 1, 0));
    // No box opens, so the wait after D is still the edit screen and the Y queued next is read
    // there as a command.
    const std::size_t next = r.keys("D");
    const std::size_t end = r.keys("Y");  // not an answer: a key of the edit screen, which ignores it
    r.leave();
    r.run();
    EXPECT_NE(delete_box(r.at(next)), kDeleteBox);
    EXPECT_EQ(day_count_shown(r.at(next)), "  0");
    EXPECT_EQ(r.files_at_wait.at(end), r.files_at_wait.at(r.entry));
}

TEST(EditDelete, AArchivesThenFreesTheMessage) {
    // Earlier contents for the archive, so the test can tell appending from overwriting. The
    // stored 119 characters are written as two lines of 59, which leaves out the last one.
    const std::string old_entry =
        "Archived on: Monday 12-13-1993 ---------------------------\r\n" + padded("Old one").substr(0, 59) +
        "\r\n" + padded("Old one").substr(59, 59) + "\r\n";
    // Longer than 59 characters, so the second archive line carries real text and not just blanks.
    const std::string text =
        padded("Renew the car insurance before the end of the year, and ask about the no-claims bonus");
    for (const char* answer : {"A", "a"}) {
        SCOPED_TRACE(answer);
        EditRun r({message(kind::kYearly, dn(1993, 12, 15), text)}, counts(0, 0, 1));
        // Replaces the file after the constructor has run, which is early enough because nothing
        // is read before run().
        write_file(r.inst / "archive.txt", old_entry);
        r.keys("D");
        const std::size_t end = r.keys(answer);
        r.leave();
        r.run();

        EXPECT_EQ(read_file(r.inst / "archive.txt"),
                  old_entry + "Archived on: Wednesday 12-15-1993 ---------------------------\r\n" +
                      text.substr(0, 59) + "\r\n" + text.substr(59, 59) + "\r\n");
        EXPECT_EQ(r.inst.read_messages().at(0).kind, kind::kFree);
        EXPECT_EQ(r.inst.read_settings().recurring_count, 0);
        EXPECT_EQ(day_count_shown(r.at(end)), "  0");
    }
}

// The message freed by another run of MBELL while the box waits for the
// answer: neither archived nor counted a second time.
TEST(EditDelete, AMessageFreedMeanwhileIsNeitherArchivedNorCountedAgain) {
    for (const char* answer : {"Y", "A"}) {
        SCOPED_TRACE(answer);
        // The counter starts at 2 although the file has one message. The simulated other run
        // lowers it to 1, so a second count would show as 0, distinct from the expected value.
        EditRun r({message(kind::kOneTime, dn(1993, 12, 15), "Dentist")}, counts(0, 2, 0));
        const std::size_t box = r.keys("D");
        Files meanwhile;
        r.between = [&](std::size_t wait) {
            if (wait != box) return;
            std::vector<MessageRecord> m = r.inst.read_messages();
            m.at(0).kind = kind::kFree;
            r.inst.write_messages(m);
            r.inst.write_settings(counts(0, 1, 0));
            // Taken after both writes, this is the exact state that the answer has to leave
            // untouched, archive included.
            meanwhile = files_of(r.inst);
        };
        const std::size_t end = r.keys(answer);
        r.leave();
        r.run();
        EXPECT_EQ(r.files_at_wait.at(end), meanwhile);
        EXPECT_EQ(day_count_shown(r.at(end)), "  0");
    }
}

TEST(EditDelete, AWithoutArchiveTxtShowsTheErrorBoxAndKeepsTheMessage) {
    EditRun r({message(kind::kOneTime, dn(1993, 12, 15), "Dentist")}, counts(0, 1, 0));
    // Removed before the run starts, so the snapshot on entry already lacks the file and the
    // comparison at the end shows that it was not created either.
    r.inst.remove("archive.txt");
    const std::size_t question = r.keys("D");
    const std::size_t box = r.keys("A");
    // The error box uses up this key. Were it taken as an answer to the delete question, the
    // message would be gone at the end.
    const std::size_t end = r.keys("Y");  // the error box's key, not an answer
    r.leave();
    r.run();

    EXPECT_EQ(delete_box(r.at(question)), kDeleteBox);
    const ScreenBuffer& s = r.at(box);
    // The frame is checked with attribute 7 and the text inside with 15, which is why they are
    // compared separately.
    EXPECT_TRUE(cells_are(s, 10, 23, "╔═", 7));
    EXPECT_TRUE(cells_are(s, 11, 24, "Error!                             ", 15));
    EXPECT_TRUE(cells_are(s, 13, 24, "is missing!                        ", 15));
    EXPECT_TRUE(cells_are(s, 14, 24, "Message has not been deleted.      ", 15));
    EXPECT_TRUE(cells_are(s, 15, 23, "╚═", 7));
    EXPECT_TRUE(shows_message(r.at(end), "December-93", "12-15", "Dentist"));
    EXPECT_EQ(r.files_at_wait.at(end), r.files_at_wait.at(r.entry));
    EXPECT_FALSE(fs::exists(r.inst / "archive.txt")) << "archive.txt is never created";
}

// ---- Kill all -----------------------------------------------------------------

// Tones as (frequency, milliseconds until the next speaker event); 0 Hz is
// the speaker switched off.
using Tones = std::vector<std::pair<int, long long>>;

// Every speaker event of the run but the last, with its duration; the last
// must be the speaker switched off.
Tones tones_heard(const RecordingSpeaker& sp) {
    Tones t;
    EXPECT_FALSE(sp.timed.empty());
    // EXPECT does not stop the function, so an empty recording has to return here before back() is
    // called on it.
    if (sp.timed.empty()) return t;
    EXPECT_EQ(sp.timed.back().hz, 0) << "the speaker is left on";
    // A tone lasts until the next event, so n events give n - 1 tones. The last event has no end
    // and is only checked for being silence.
    for (std::size_t i = 0; i + 1 < sp.timed.size(); ++i)
        t.emplace_back(sp.timed[i].hz, sp.timed[i + 1].at_ms - sp.timed[i].at_ms);
    return t;
}

long long total_ms(const Tones& t) {
    // The start value is 0LL because std::accumulate sums in the type of that argument; a plain 0
    // would add up in int.
    return std::accumulate(t.begin(), t.end(), 0LL, [](long long a, const auto& p) { return a + p.second; });
}

// The warning: two rising runs of four tones, each tone followed by 6 ms of
// an inaudible 31600 Hz, then 100 ms of 32767 Hz; then eight falling chirps
// 5000 - 400j/i Hz (j 2 to 10, the fraction dropped) of 10 ms each.
Tones warning_sound() {
    // Gives 18 entries for the two rising runs and 72 for the chirps, which is where the offsets
    // in the answer test come from.
    Tones t;
    for (int pass = 0; pass < 2; ++pass) {
        for (int hz : {3115, 3150, 3185, 3220}) {
            t.emplace_back(hz, 30);
            t.emplace_back(31600, 6);
        }
        t.emplace_back(32767, 100);
    }
    for (int i = 3; i <= 10; ++i)
        for (int j = 2; j <= 10; ++j) t.emplace_back(5000 - 400 * j / i, 10);
    return t;
}

// Countdown step n: n + 500 Hz, then n + 200 Hz, each for 150 - n ms.
void add_countdown_step(Tones& t, int n) {
    // Step 1 sounds 501 and 201 Hz for 149 ms each; step 150 sounds 650 and 350 Hz for 0 ms. The
    // steps therefore get shorter as n rises.
    t.emplace_back(n + 500, 150 - n);
    t.emplace_back(n + 200, 150 - n);
}

const std::vector<std::string> kKillQuestion = framed({
    "If you choose Y then ALL of your      ",
    "messages will be ERASED! KILLED! DEAD!",
    "Are you sure you want to do this?     ",
});
const std::vector<std::string> kCountdownLines = framed({
    " Self-destruct sequence activated!!!! ",
    " You have 20 seconds to change your   ",
    " mind. Hit [RETURN] to Abort.         ",
});
const std::vector<std::string> kAbortedLines = framed({
    "Aborted                        Aborted",
    "               Aborted                ",
    "Aborted                        Aborted",
});
const std::vector<std::string> kErasedLines = framed({
    "      You have been cleansed.         ",
    "        Go and sin no more.           ",
    blanks(38),
});

// One message of each counted sort, to go with counters of 1, 1 and 1; the one-time message is on
// the current day and so is visible before and after.
std::vector<MessageRecord> some_messages() {
    return {
        nondated("Buy milk"),
        message(kind::kOneTime, dn(1993, 12, 15), "Dentist"),
        message(kind::kYearly, dn(1994, 5, 8), "Mum's day", 0, 0, 0, 2, 0),
    };
}

TEST(EditKillAll, AnyAnswerButYChangesNothingAfterTheWholeWarning) {
    for (const char* answer : {"N", "n", "\x1b", "\r", "q", " "}) {
        SCOPED_TRACE(std::string("answer ") + answer);
        EditRun r(some_messages(), counts(1, 1, 1));
        const std::size_t question = r.keys("K");
        const std::size_t end = r.keys(answer);
        r.leave();
        r.run();

        EXPECT_EQ(prompt_box(r.at(question)), kKillQuestion);
        EXPECT_TRUE(lines_in_text_attribute(r.at(question), 23, 11, 13, 38));
        const Tones heard = tones_heard(r.speaker());
        EXPECT_EQ(heard, warning_sound());
        // The first and the last chirp, worked out by hand.
        const int first_chirp[] = {4734, 4600, 4467, 4334, 4200, 4067, 3934, 3800, 3667};
        const int last_chirp[] = {4920, 4880, 4840, 4800, 4760, 4720, 4680, 4640, 4600};
        ASSERT_EQ(heard.size(), 18u + 72u);
        for (std::size_t j = 0; j < 9; ++j) {
            // Literal frequencies guard against a mistake shared by the program and
            // warning_sound(). Index 18 is the first tone after the rising runs, and 63 skips
            // seven chirps of nine tones.
            EXPECT_EQ(heard[18 + j].first, first_chirp[j]);
            EXPECT_EQ(heard[18 + 63 + j].first, last_chirp[j]);
        }
        EXPECT_EQ(total_ms(heard), 2 * (4 * 36 + 100) + 72 * 10);
        // The warning takes 2 * 236 + 720 = 1192 ms. Equality also means that no virtual time
        // passes before K is pressed.
        EXPECT_EQ(r.clock_at_wait.at(question), total_ms(warning_sound())) << "the question waits for the sound";
        EXPECT_EQ(r.files_at_wait.at(end), r.files_at_wait.at(r.entry));
        EXPECT_TRUE(shows_message(r.at(end), "December-93", "12-15", "Dentist"));
    }
}

TEST(EditKillAll, AKeyDuringTheCountdownAbortsIt) {
    EditRun r(some_messages(), counts(1, 1, 1));
    const long long warning_ms = total_ms(warning_sound());
    // The key is there when step 40 looks: that step becomes the last one,
    // with n = 150, and its two tones last 0 ms.
    Tones expected = warning_sound();
    expected.emplace_back(0, 0);  // off while Y, typed ahead, is read
    // Steps 1 to 39 run in full, each lasting 2 * (150 - n) ms, together 10140 ms.
    for (int n = 1; n < 40; ++n) add_countdown_step(expected, n);
    // Adds two tones of no length, so the total still equals the moment step 40 begins. That is
    // the time at which the key must arrive.
    add_countdown_step(expected, 150);
    const long long key_ms = total_ms(expected);
    ASSERT_EQ(key_ms, warning_ms + 39 * 2 * 150 - 2 * (39 * 40 / 2));

    // This wait shows the aborted lines and is the one that reads the timed K, which the countdown
    // has noticed but not taken.
    const std::size_t aborted = r.keys("KY");
    const std::size_t end = r.key_at(key_ms, key_char('K'));  // consumed: K does not run again
    // Timed Esc keys stand in for leave(): untimed ones would be ready from the start, like the Y
    // typed ahead, and would end the countdown at once.
    r.key_at(key_ms, key_esc());
    r.key_at(key_ms, key_esc());
    r.key_at(key_ms, key_esc());
    r.run();

    EXPECT_EQ(tones_heard(r.speaker()), expected);
    EXPECT_EQ(prompt_box(r.at(aborted)), kAbortedLines);
    bool countdown_shown = false;
    // The countdown is never on the screen at a key wait in this run, so it has to be looked for
    // among the screens presented.
    for (const ScreenBuffer& b : r.shows) countdown_shown = countdown_shown || prompt_box(b) == kCountdownLines;
    EXPECT_TRUE(countdown_shown);
    EXPECT_EQ(r.clock_at_wait.at(aborted), key_ms) << "the aborted lines at once";
    EXPECT_EQ(r.clock_at_wait.at(end), key_ms + 1000) << "then the screen stays for a second";
    EXPECT_TRUE(shows_message(r.at(end), "December-93", "12-15", "Dentist"));
    EXPECT_EQ(r.files_at_wait.at(end), r.files_at_wait.at(r.entry));
}

TEST(EditKillAll, WithoutAKeyEveryMessageIsErased) {
    SettingsRecord st = counts(1, 1, 1);
    // Starts switched off so that the value 1 expected at the end shows that the settings were
    // reset, not merely kept.
    st.sayings_on = 0;
    EditRun r(some_messages(), st);
    const std::string archived = "Archived on: Monday 12-13-1993 ---------------------------\r\nOld one\r\n\r\n";
    write_file(r.inst / "archive.txt", archived);
    // In milliseconds. The run is back on the edit screen after 1192 + 22500 + 2000 = 25692 ms, so
    // keys at this time cannot abort the countdown.
    const long long later = 10'000'000;  // long after the countdown

    Tones expected = warning_sound();
    expected.emplace_back(0, 0);
    for (int n = 1; n <= 150; ++n) add_countdown_step(expected, n);
    // Step 150 gives its last tone 0 ms, so the 150 ms before the speaker goes off belong to that
    // tone. The countdown thus takes 22350 + 150 ms.
    expected.back().second += 150;  // the last tone goes on

    const std::size_t end = r.keys("KY");
    const std::size_t add_screen = r.key_at(later, key_esc());
    r.key_at(later, key_esc());
    r.key_at(later, key_esc());
    r.run();
    const std::size_t before = r.entry;

    EXPECT_EQ(tones_heard(r.speaker()), expected);
    const long long countdown_ms = total_ms(expected) - total_ms(warning_sound());
    EXPECT_EQ(countdown_ms, 22350 + 150);
    EXPECT_EQ(r.clock_at_wait.at(end), total_ms(expected) + 2000) << "the erased lines stay for 2 seconds";
    ASSERT_FALSE(r.shows.empty());
    bool erased_shown = false;
    for (const ScreenBuffer& b : r.shows) erased_shown = erased_shown || prompt_box(b) == kErasedLines;
    EXPECT_TRUE(erased_shown);

    EXPECT_TRUE(r.inst.read_messages().empty());
    // read_messages() alone would report the records; the raw read shows that the file holds no
    // bytes at all.
    EXPECT_EQ(read_file(r.inst / "mess-of-.d8a"), "");
    const SettingsRecord now = r.inst.read_settings();
    EXPECT_EQ(now.nondated_count, 0);
    EXPECT_EQ(now.onetime_count, 0);
    EXPECT_EQ(now.recurring_count, 0);
    EXPECT_EQ(now.sayings_on, 1);
    EXPECT_EQ(now.saying_number, 6);
    EXPECT_EQ(now.saying_day, dn(1993, 12, 15));
    // The archive has an entry of its own here, so the check shows that erasing messages does not
    // extend to archived ones.
    EXPECT_EQ(read_file(r.inst / "archive.txt"), archived);
    for (const char* kept : {"help.dat", "saywhat.dat", "saypnt.dat"})
        EXPECT_EQ(r.files_at_wait.at(end).at(kept), r.files_at_wait.at(before).at(kept)) << kept;

    EXPECT_EQ(day_count_shown(r.at(end)), "  0");
    const ScreenBuffer& add = r.at(add_screen);
    // The add screen is reached after the erasure, so its four counts must come from the reset
    // state and not from what was shown on the way in.
    for (int col : {2, 23, 39, 56}) EXPECT_TRUE(cells_are(add, 4, col, "  0", 14)) << "count at column " << col;
    EXPECT_TRUE(cells_are(add, 13, 58, "Daily sayings are-ON ", 15));
}

}  // namespace
}  // namespace mb::test
