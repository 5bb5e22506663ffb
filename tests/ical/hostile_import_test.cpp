// Files from outside, read as an attacker or an unusual program would write
// them, through the import and the export on real files: UIDs kept byte for
// byte, rules that can never occur decided without iterating, long and
// broken texts, the library's own words kept off the terminal, and a
// database that may be read but not written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>

#include "base/day_number.h"
#include "base/runtime_error.h"
#include "ical/ical_transfer.h"
#include "store/message_ids.h"
#include "support/harness.h"
#include "support/reader.h"

namespace mb::test {
namespace {

const DayNumber kToday = day_number_of(12, 20, 2026);
constexpr std::time_t kStamp = 1797811200;  // 2026-12-20 00:00 UTC

struct Outcome {
    int code = -1;
    std::string out, err;
    std::string stderr_bytes;  // what reached the process's standard error itself
};

// Standard error of the process, as libical would write to it, caught.
class CaughtStderr {
public:
    CaughtStderr() : file_(std::tmpfile()) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~CaughtStderr() { release(); }
    std::string release() {
        if (saved_ < 0) return text_;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
        std::rewind(file_);
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) text_.append(buf, n);
        std::fclose(file_);
        return text_;
    }

private:
    std::FILE* file_;
    int saved_ = -1;
    std::string text_;
};

Outcome import_file(const fs::path& dir, const fs::path& ics, bool dry_run = false) {
    MessageStore store(dir.string());
    std::ostringstream out, err;
    Outcome r;
    CaughtStderr caught;
    r.code = ical::run_import(store, ics.string(), dry_run, kToday, out, err);
    r.stderr_bytes = caught.release();
    r.out = out.str();
    r.err = err.str();
    return r;
}

Outcome import_text(const Installation& inst, const std::string& ics, bool dry_run = false) {
    const fs::path file = inst.dir().parent_path() / (inst.dir().filename().string() + ".ics");
    write_file(file, ics);
    return import_file(inst.dir(), file, dry_run);
}

Outcome export_all(const fs::path& dir) {
    MessageStore store(dir.string());
    std::ostringstream out, err;
    Outcome r;
    r.code = ical::run_export(store, "-", kStamp, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

std::string calendar(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\n" + body + "END:VCALENDAR\r\n";
}
std::string event(const std::string& uid, const std::string& lines) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T000000Z\r\n" + lines + "END:VEVENT\r\n";
}

std::string trimmed_text(const MessageRecord& r) {
    std::string t = r.text();
    return t.substr(0, t.find_last_not_of(' ') + 1);
}

// --- UIDs ---

struct UidCase {
    std::string name;
    std::string in_file;  // the UID as the file writes it
    std::string uid;      // the UID itself
};

class UidTest : public ::testing::TestWithParam<UidCase> {};

// Through the import, mess-of-.uid and the export, and the import of that
// export elsewhere: the same UID, and a second import finds its message.
TEST_P(UidTest, GoesThroughByteForByte) {
    const UidCase& c = GetParam();
    Installation inst;
    inst.write_messages({});
    const std::string ics = calendar(event(c.in_file, "DTSTART;VALUE=DATE:20270115\r\nSUMMARY:Meeting\r\n"));
    Outcome first = import_text(inst, ics);
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out.find("UID"), std::string::npos) << first.out;
    EXPECT_EQ(MessageIds::load(inst.dir().string()).uid_of(0), c.uid);
    Outcome again = import_text(inst, ics);
    EXPECT_NE(again.out.find(": 0 added, 0 updated, 1 unchanged, 0 skipped\n"), std::string::npos) << again.out;

    Outcome exported = export_all(inst.dir());
    ASSERT_EQ(exported.code, 0) << exported.err;
    Installation elsewhere;
    elsewhere.write_messages({});
    write_file(elsewhere / "round.ics", exported.out);
    Outcome back = import_file(elsewhere.dir(), elsewhere / "round.ics");
    ASSERT_EQ(back.code, 0) << back.err;
    EXPECT_EQ(MessageIds::load(elsewhere.dir().string()).uid_of(0), c.uid);
}

INSTANTIATE_TEST_SUITE_P(
    Uids, UidTest,
    ::testing::Values(UidCase{"blank", "meeting 42@example.org", "meeting 42@example.org"},
                      UidCase{"escaped_newline", "evil\\nline2 with space", "evil\nline2 with space"},
                      UidCase{"tab", "tab\there", "tab\there"},
                      UidCase{"escaped_comma_and_semicolon", "a\\,b\\;c", "a,b;c"},
                      UidCase{"percent", "100%20sure", "100%20sure"},
                      UidCase{"non_ascii", "t\xC3\xABrmin-\xE2\x82\xAC@x", "t\xC3\xABrmin-\xE2\x82\xAC@x"},
                      UidCase{"a_few_thousand_bytes", std::string(3000, 'u') + "@long", std::string(3000, 'u') + "@long"}),
    CaseName());

// An event imported before UIDs with blanks were kept got a UID made from
// its content, as one without a UID does; its file imported again finds
// that message and gives it the event's own UID.
TEST(Import, AUidFormerlyReplacedIsTakenBack) {
    Installation inst;
    inst.write_messages({});
    const std::string lines = "DTSTART;VALUE=DATE:20270115\r\nSUMMARY:Meeting\r\n";
    const std::string without = "BEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\n";
    ASSERT_EQ(import_text(inst, calendar(without)).code, 0);
    const std::string formerly = *MessageIds::load(inst.dir().string()).uid_of(0);
    Outcome again = import_text(inst, calendar(event("meeting 42@example.org", lines)));
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.out.find(": 0 added, 0 updated, 1 unchanged, 0 skipped\n"), std::string::npos) << again.out;
    EXPECT_EQ(MessageIds::load(inst.dir().string()).uid_of(0), "meeting 42@example.org") << formerly;
    EXPECT_EQ(inst.read_messages().size(), 1u);
}

// Two messages with one UID and one with ESC and BEL in it, in a damaged
// mess-of-.uid: one line says so, the export writes each UID once and no
// control byte, and importing that export adds nothing.
TEST(Export, ADamagedUidFileIsRepaired) {
    Installation inst;
    inst.write_messages({nondated("One"), nondated("Two"), nondated("Three")});
    write_file(inst / "mess-of-.uid", "0 same@x\n1 same@x\n2 bell\x1b[2J\x07@x\n");
    Outcome exported = export_all(inst.dir());
    ASSERT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(exported.err,
              "mbell: mess-of-.uid was damaged (2 UIDs held twice or holding control characters); those messages have "
              "new UIDs\n");
    EXPECT_EQ(exported.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(exported.out.find('\x07'), std::string::npos);
    std::set<std::string> uids;
    std::istringstream lines(exported.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("UID:", 0) == 0) {
            EXPECT_TRUE(uids.insert(line).second) << line;
        }
    EXPECT_EQ(uids.size(), 3u);
    EXPECT_TRUE(uids.count("UID:same@x\r"));

    write_file(inst / "round.ics", exported.out);
    Outcome back = import_file(inst.dir(), inst / "round.ics");
    ASSERT_EQ(back.code, 0) << back.err;
    EXPECT_NE(back.out.find(": 0 added, "), std::string::npos) << back.out;
    EXPECT_EQ(back.err, "");  // mended for good
    EXPECT_EQ(inst.read_messages().size(), 3u);
}

// --- what one event maps to ---

struct MapCase {
    std::string name;
    std::string lines;   // of the VEVENT, after its UID
    std::string report;  // its report line
    std::string stored;  // the message's text ("" when skipped)
};

class HostileEventTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(HostileEventTest, IsReportedInOneLineOfItsOwn) {
    const MapCase& c = GetParam();
    Installation inst;
    inst.write_messages({});
    Outcome run = import_text(inst, calendar(event("x@test", c.lines)));
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // libical's own words never reach the terminal.
    EXPECT_EQ(run.stderr_bytes, "");
    std::istringstream lines(run.out);
    std::string first;
    std::getline(lines, first);
    EXPECT_EQ(first, c.report) << run.out;
    for (char ch : run.out) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 && ch != '\n') << run.out;
    const std::vector<MessageRecord> stored = inst.read_messages();
    if (c.stored.empty()) {
        EXPECT_TRUE(stored.empty());
    } else {
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(trimmed_text(stored[0]), c.stored);
    }
}

std::vector<MapCase> hostile_events() {
    const std::string day = "DTSTART;VALUE=DATE:20270115\r\n";
    const std::string long_text = std::string(1 << 20, 'L');
    return {
        // Impossible, though with COUNT or UNTIL: decided before libical's
        // iterator would look for it for a second.
        {"sixth_monday_of_a_month", day + "RRULE:FREQ=MONTHLY;BYDAY=6MO;COUNT=2\r\nSUMMARY:Six\r\n",
         "\"Six\": its repeat rule can never occur: no month has 6 Mondays (FREQ=MONTHLY;COUNT=2;BYDAY=6MO); skipped", ""},
        {"sixth_from_last_monday", day + "RRULE:FREQ=MONTHLY;BYDAY=-6MO;UNTIL=20301231\r\nSUMMARY:Six\r\n",
         "\"Six\": its repeat rule can never occur: no month has 6 Mondays (FREQ=MONTHLY;UNTIL=20301231;BYDAY=-6MO); "
         "skipped",
         ""},
        {"fifty_fourth_monday_of_a_year", day + "RRULE:FREQ=YEARLY;BYDAY=54MO;COUNT=2\r\nSUMMARY:Year\r\n",
         "\"Year\": its repeat rule can never occur: no year has 54 Mondays (FREQ=YEARLY;COUNT=2;BYDAY=54MO); skipped",
         ""},
        {"february_30", day + "RRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30;COUNT=2\r\nSUMMARY:Feb\r\n",
         "\"Feb\": its repeat rule can never occur: none of its months has day 30 "
         "(FREQ=DAILY;COUNT=2;BYMONTHDAY=30;BYMONTH=2); skipped",
         ""},
        {"april_31", day + "RRULE:FREQ=YEARLY;BYMONTH=4,6;BYMONTHDAY=31;UNTIL=20991231\r\nSUMMARY:Apr\r\n",
         "\"Apr\": its repeat rule can never occur: none of its months has day 31 "
         "(FREQ=YEARLY;UNTIL=20991231;BYMONTHDAY=31;BYMONTH=4,6); skipped",
         ""},
        // A megabyte of SUMMARY: cut before libical sees it, at most about
        // 60 characters of it in the report line.
        {"a_summary_of_a_megabyte", day + "SUMMARY:" + long_text + "\r\n",
         "\"" + std::string(60, 'L') + "...\": a text of 4088 characters, cut to 119; imported as nearest",
         std::string(119, 'L')},
        // Each invalid sequence one "?", nothing after it lost.
        {"latin_1_byte", day + "SUMMARY:caf\xE9 ok\r\n",
         "\"caf? ok\": 1 sequence of bytes that are not UTF-8 stored as \"?\"; imported as nearest", "caf? ok"},
        {"lead_byte_before_a_blank", day + "SUMMARY:x\xC3 abc\r\n",
         "\"x? abc\": 1 sequence of bytes that are not UTF-8 stored as \"?\"; imported as nearest", "x? abc"},
        {"four_byte_lead_before_ascii", day + "SUMMARY:x\xF0" "abcdef\r\n",
         "\"x?abcdef\": 1 sequence of bytes that are not UTF-8 stored as \"?\"; imported as nearest", "x?abcdef"},
        {"overlong_slash", day + "SUMMARY:a\xC0\xAF" "b and \xE0\x80\xAF" "c\r\n",
         "\"a?b and ?c\": 2 sequences of bytes that are not UTF-8 stored as \"?\"; imported as nearest", "a?b and ?c"},
        // Control characters of the file are "?" in a report line.
        {"escape_in_the_summary", day + "SUMMARY:\x1b]0;owned\x07 and \x1b[2J\r\nRRULE:FREQ=MONTHLY;BYDAY=6MO\r\n",
         "\"?]0;owned? and ?[2J\": its repeat rule can never occur: no month has 6 Mondays (FREQ=MONTHLY;BYDAY=6MO); "
         "skipped",
         ""},
        // An alarm that is not kept is reported.
        {"alarm_minutes_before",
         "DTSTART:20270115T100000\r\nSUMMARY:Doctor\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n",
         "\"Doctor\": a reminder on the event's day (TRIGGER:-PT15M) is not held; imported as nearest", "Doctor"},
        // libical's complaint about this line stays off the terminal.
        {"an_end_without_a_name", day + "RRULE:FREQ=MONTHLY;BYDAY=6MO\r\nSUMMARY:Odd\r\nEND:\r\n",
         "\"Odd\": its repeat rule can never occur: no month has 6 Mondays (FREQ=MONTHLY;BYDAY=6MO); skipped", ""},
    };
}

INSTANTIATE_TEST_SUITE_P(Events, HostileEventTest, ::testing::ValuesIn(hostile_events()), CaseName());

// The program's own export, read back: no report line for a message it
// holds exactly.
TEST(Transfer, TheOwnExportReadsBackWithoutReportLines) {
    Installation inst;
    const DayNumber d = kToday + 5;
    inst.write_messages({
        nondated("Water"),
        message(kind::kOneTime, d, "Once"),
        message(kind::kOneTime, d + 9, "Once ahead", 6, 2, 6),
        message(kind::kOneTime, d + 40, "Once ahead once", 3, 0, 3),
        message(kind::kYearly, d, "Birthday"),
        message(kind::kYearly, d, "Birthday ahead", 10, 3, 10),
        message(kind::kYearly, day_number_of(3, 31, 2027), "Last of March"),
        message(kind::kYearly, day_number_of(2, 29, 2028), "Leap day"),
        message(kind::kYearly, day_number_of(5, 9, 2027), "Mothers", 0, 0, 0, 2, 0),
        message(kind::kYearly, day_number_of(5, 31, 2027), "Last May Monday", 0, 0, 0, 5, 1),
        message(kind::kMonthly, day_number_of(1, 19, 2027), "Club", 5, 5, 5, 3, 2),
        message(kind::kMonthly, day_number_of(1, 31, 2027), "Salary"),
        message(kind::kMonthly, day_number_of(1, 29, 2027), "Last Friday", 0, 0, 0, 5, 5),
        message(kind::kMonthly, day_number_of(1, 15, 2027), "Rent", 3, 1, 3),
        message(kind::kMonthly, day_number_of(1, 4, 2027), "First Monday", 0, 0, 0, 1, 1),
        message(kind::kWeekly, kToday + 1, "Meeting"),
        message(kind::kWeekly, kToday + 3, "Meeting ahead", 2, 1, 2),
        message(kind::kPeriod, kToday, "Plants", 0, 0, 0, 45, 0),
        message(kind::kPeriod, kToday + 2, "Filter", 0, 0, 0, 2, 0),
        message(kind::kPeriod, kToday + 20, "Ahead", 4, 2, 4, 30, 0),
        nondated("Text with \x81 and ; , \\ in it"),
        message(kind::kOneTime, d, std::string(119, 'W')),
        message(kind::kWeekly, d, "Weekly"),
        message(kind::kYearly, day_number_of(12, 25, 2027), "Christmas", 1, 0, 1),
    });
    Outcome exported = export_all(inst.dir());
    ASSERT_EQ(exported.code, 0) << exported.err;
    Installation empty;
    empty.write_messages({});
    write_file(empty / "own.ics", exported.out);
    Outcome imported = import_file(empty.dir(), empty / "own.ics");
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(imported.out, (empty / "own.ics").string() + ": 24 added, 0 updated, 0 unchanged, 0 skipped\n");
    EXPECT_EQ(export_all(empty.dir()).out, exported.out);
}

// --- a database that may be read but not written ---

TEST(Import, ADatabaseThatCannotBeWrittenIsNotCalledMissing) {
    Installation inst;
    inst.write_messages({nondated("Kept")});
    const std::string ics = calendar(event("r@test", "DTSTART;VALUE=DATE:20270115\r\nSUMMARY:New\r\n"));
    write_file(inst.dir().parent_path() / "reader.ics", ics);
    fs::permissions(inst.dir().parent_path() / "reader.ics", fs::perms(0644));
    const fs::path ics_path = inst.dir().parent_path() / "reader.ics";
    // The dry run needs only the right to read: 10 when it reports the new
    // event, 20 when it says anything about a missing database.
    EXPECT_EQ(as_reader(inst,
                        [&] {
                            Outcome r = import_file(inst.dir(), ics_path, true);
                            if (r.err.find("no message database") != std::string::npos) return 20;
                            return r.code == 0 && r.out.find("1 added") != std::string::npos ? 10 : 30;
                        }),
              10);
    // The import itself: the open's run-time error (5, access denied).
    EXPECT_EQ(as_reader(inst,
                        [&] {
                            try {
                                Outcome r = import_file(inst.dir(), ics_path);
                                return r.err.find("no message database") != std::string::npos ? 20 : 30;
                            } catch (const RuntimeError& e) {
                                return e.code();
                            }
                        }),
              5);
    EXPECT_EQ(inst.read_messages().size(), 1u);
}

}  // namespace
}  // namespace mb::test
