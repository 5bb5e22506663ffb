// The export and the import of a whole installation: all or nothing, the
// UIDs kept beside the database, the counters following what was stored.
#include "ical/ical_transfer.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "base/day_number.h"
#include "store/data_files.h"
#include "store/install_lock.h"
#include "store/message_ids.h"
#include "base/runtime_error.h"
#include "ical/ical_mapping.h"
#include "support/harness.h"

namespace mb::test {
namespace {

const DayNumber kToday = day_number_of(12, 20, 2026);
// Handed to run_export() in place of the clock: the export tests compare whole outputs of separate
// runs, which a changing time could make differ.
constexpr std::time_t kStamp = 1797811200;  // 2026-12-20 00:00 UTC

// Every file of the directory and its bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    // A map sorts by name, so two snapshots compare equal whatever order the directory is listed
    // in. Contents are compared, not times: a file rewritten with the same bytes counts as
    // unchanged, while one added or removed shows.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().filename().string()] = read_file(e.path());
    return files;
}

struct Outcome {
    int code;
    std::string out, err;
};

// Opens a store of its own that is gone on return, so each run begins with a new store on the same
// directory, and the caller reads the files after it has ended.
Outcome import_file(const Installation& inst, const std::string& path, bool dry_run = false) {
    MessageStore store(inst.dir().string());
    std::ostringstream out, err;
    int code = ical::run_import(store, path, dry_run, kToday, out, err);
    return {code, out.str(), err.str()};
}

// Puts the calendar beside the installation, not in it, so snapshot() doesn't see it. The
// directory's name in the file name keeps two installations of one test apart, and a later call
// for the same installation uses the same path again.
Outcome import_text(const Installation& inst, const std::string& ics, bool dry_run = false) {
    write_file(inst.dir().parent_path() / (inst.dir().filename().string() + ".ics"), ics);
    return import_file(inst, (inst.dir().parent_path() / (inst.dir().filename().string() + ".ics")).string(), dry_run);
}

// The name "-" sends the calendar to out, which the tests then compare or import again. Exporting
// also stores UIDs for messages that have none, so the call can change the installation.
Outcome export_all(const Installation& inst) {
    MessageStore store(inst.dir().string());
    std::ostringstream out, err;
    int code = ical::run_export(store, "-", kStamp, out, err);
    return {code, out.str(), err.str()};
}

std::string calendar(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\n" + body + "END:VCALENDAR\r\n";
}
// Makes six lines when more is empty; more stands before SUMMARY and must bring its own CRLF. The
// summary goes in unescaped, so a comma or semicolon in it needs a backslash from the caller.
std::string vevent(const std::string& uid, const std::string& date, const std::string& summary, const std::string& more = "") {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T000000Z\r\nDTSTART;VALUE=DATE:" + date + "\r\n" + more +
           "SUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}
std::string vtodo(const std::string& uid, const std::string& summary) {
    return "BEGIN:VTODO\r\nUID:" + uid + "\r\nSUMMARY:" + summary + "\r\nEND:VTODO\r\n";
}

const std::string kThree = calendar(vevent("a@test", "20270115", "Dentist") +
                                    vevent("b@test", "19900310", "Anna", "RRULE:FREQ=YEARLY\r\n") + vtodo("c@test", "Milk"));

std::string trimmed_text(const MessageRecord& r) {
    std::string t = r.text();
    return t.substr(0, t.find_last_not_of(' ') + 1);
}

struct BadCase {
    std::string name;
    // May hold zero bytes, so a row with them must give the length as well, or the string would
    // end at the first.
    std::string bytes;
    std::string error;
};

std::vector<BadCase> bad_cases() {
    const std::string good_event = vevent("a@test", "20270115", "Dentist");
    return {
        {"empty", "", "the file is empty"},
        {"blank_lines", "\xEF\xBB\xBF\r\n  \r\n\n", "the file holds only blank lines"},
        {"binary", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0", 20), "not an iCalendar file (it holds binary data)"},
        {"plain_text", "Dentist on Friday\nMilk\n", "not an iCalendar file (it does not begin with BEGIN:VCALENDAR)"},
        {"cut_mid_event",
         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + good_event + "BEGIN:VEVENT\r\nUID:b@test\r\nDTSTART;VALUE=DATE:2027",
         "the file is cut short: it ends inside a VEVENT (begun on line 9)"},
        {"cut_before_calendar_end", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + good_event,
         "the file is cut short: it ends inside a VCALENDAR (begun on line 1)"},
        {"no_vcalendar", good_event, "no VCALENDAR: a VEVENT stands outside any calendar (line 1)"},
        {"broken_rrule", calendar(good_event + vevent("b@test", "20270115", "Club", "RRULE:FREQ=SOMETIMES;BYDAY=3TU\r\n")),
         "a broken VEVENT \"Club\": Can't parse as RECUR value in RRULE property: FREQ=SOMETIMES;BYDAY=3TU (line 10)"},
        {"broken_date", calendar(vevent("b@test", "2027XX15", "Club")),
         "a broken VEVENT \"Club\": Can't parse as DATE value in DTSTART property: 2027XX15 (line 4)"},
        {"mismatched_end", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
         "END:VTODO where END:VEVENT was due (line 3)"},
        // A date no calendar has is refused, not moved to another day.
        {"february_31", calendar(vevent("b@test", "20260231", "Club")),
         "a broken VEVENT \"Club\": DTSTART 20260231 is no date (line 4)"},
        {"month_13", calendar(vevent("b@test", "20261301", "Club")),
         "a broken VEVENT \"Club\": DTSTART 20261301 is no date (line 4)"},
        {"day_and_month_0", calendar(vevent("b@test", "20260000", "Club")),
         "a broken VEVENT \"Club\": DTSTART 20260000 is no date (line 4)"},
        {"hour_25",
         calendar("BEGIN:VEVENT\r\nUID:b@test\r\nDTSTART:20270101T250000\r\nSUMMARY:Club\r\nEND:VEVENT\r\n"),
         "a broken VEVENT \"Club\": DTSTART 20270101T250000 is no date (line 4)"},
        // A bare CR of the file never reaches the terminal.
        {"bare_cr_in_an_error_line",
         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + good_event + "BEGIN:VEVENT\r\nUID:b@test\r\nEND:VEVENT\rEND:VCALENDAR\r\n",
         "END:VEVENT?END:VCALENDAR where END:VEVENT was due (line 11)"},
        {"control_bytes_in_the_version",
         "BEGIN:VCALENDAR\r\nVERSION:1.0\r\x1b[2J\r\n" + good_event + "END:VCALENDAR\r\n",
         "a calendar of version 1.0??[2J, not iCalendar 2.0"},
        {"vcalendar_1_0", "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nDTSTART:20270115T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         "a calendar of version 1.0, not iCalendar 2.0"},
    };
}

class BadFileTest : public ::testing::TestWithParam<BadCase> {};

// Runs the dry import first and the real one second on the same installation; both must give the
// same error and leave the files byte for byte as they were.
TEST_P(BadFileTest, ChangesNothing) {
    const BadCase& c = GetParam();
    Installation inst;
    inst.write_messages({nondated("Kept"), message(kind::kOneTime, kToday + 3, "Also kept", 2, 1, 2)});
    const auto before = snapshot(inst.dir());
    for (bool dry : {true, false}) {
        Outcome run = import_text(inst, c.bytes, dry);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        // The colon in front and the closing words behind fix both ends of the reason, so a
        // message that goes on after the expected text does not pass.
        EXPECT_NE(run.err.find(": " + c.error + "; nothing imported\n"), std::string::npos) << run.err;
        EXPECT_EQ(snapshot(inst.dir()), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, ::testing::ValuesIn(bad_cases()), CaseName());

TEST(Import, MissingFileIsAnError) {
    Installation inst;
    const auto before = snapshot(inst.dir());
    Outcome run = import_file(inst, (inst / "no-such.ics").string());
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("no-such.ics: cannot be read: No such file or directory; nothing imported"), std::string::npos)
        << run.err;
    EXPECT_EQ(snapshot(inst.dir()), before);
}

TEST(Import, StoresMessagesUidsAndCounters) {
    Installation inst;
    // The free record in slot 1 is the hole the import should fill, between two messages that must
    // keep their places.
    inst.write_messages({nondated("Old"), message(kind::kFree, 0, "free"), nondated("Older")});
    SettingsRecord s;
    s.nondated_count = 2;
    inst.write_settings(s);
    Outcome run = import_text(inst, kThree);
    ASSERT_EQ(run.code, 0) << run.err;
    // The colon keeps 13 added from passing as 3 added, and the newline rules out the dry run's
    // ending.
    EXPECT_NE(run.out.find(": 3 added, 0 updated, 0 unchanged, 0 skipped\n"), std::string::npos) << run.out;
    auto records = inst.read_messages();
    ASSERT_EQ(records.size(), 5u);
    // The free slot first, then the end of the file.
    EXPECT_EQ(trimmed_text(records[1]), "Dentist");
    EXPECT_EQ(records[1].kind, kind::kOneTime);
    EXPECT_EQ(trimmed_text(records[3]), "Anna");
    EXPECT_EQ(date_of(records[3].target), (Date{3, 10, 2027}));
    EXPECT_EQ(trimmed_text(records[4]), "Milk");
    SettingsRecord after = inst.read_settings();
    EXPECT_EQ(after.nondated_count, 3);
    EXPECT_EQ(after.onetime_count, 1);
    EXPECT_EQ(after.recurring_count, 1);
    // Read afresh from disk and indexed by record slot: the UIDs stand at 1, 3 and 4, where the
    // messages went.
    MessageIds ids = MessageIds::load(inst.dir().string());
    EXPECT_EQ(ids.uid_of(1), "a@test");
    EXPECT_EQ(ids.uid_of(3), "b@test");
    EXPECT_EQ(ids.uid_of(4), "c@test");
    EXPECT_FALSE(ids.uid_of(0));
}

TEST(Import, TheSameFileTwiceAddsNothing) {
    Installation inst;
    ASSERT_EQ(import_text(inst, kThree).code, 0);
    const auto before = snapshot(inst.dir());
    Outcome again = import_text(inst, kThree);
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.out.find(": 0 added, 0 updated, 3 unchanged, 0 skipped\n"), std::string::npos) << again.out;
    EXPECT_EQ(snapshot(inst.dir()), before);
}

// The UID decides which message is meant, not the text or the date: slot 0 is rewritten in place.
// Messages whose UIDs are missing from the new file stay, so there are still 3.
TEST(Import, AHeldUidUpdatesItsMessage) {
    Installation inst;
    ASSERT_EQ(import_text(inst, kThree).code, 0);
    // The dentist became a yearly check-up; the to-do is gone from the file.
    Outcome run = import_text(inst, calendar(vevent("a@test", "20270201", "Check-up", "RRULE:FREQ=YEARLY\r\n")));
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find(": 0 added, 1 updated, 0 unchanged, 0 skipped\n"), std::string::npos) << run.out;
    auto records = inst.read_messages();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(trimmed_text(records[0]), "Check-up");
    EXPECT_EQ(records[0].kind, kind::kYearly);
    EXPECT_EQ(trimmed_text(records[2]), "Milk");
    SettingsRecord after = inst.read_settings();
    // The change of kind moves the message from one counter to the other: one-time goes from 1 to
    // 0, recurring from 1 to 2 with Anna.
    EXPECT_EQ(after.onetime_count, 0);
    EXPECT_EQ(after.recurring_count, 2);
    EXPECT_EQ(after.nondated_count, 1);
}

TEST(Import, DryRunReportsAndStoresNothing) {
    Installation inst;
    const auto before = snapshot(inst.dir());
    // One event for each path: past and skipped, kept as it is, and kept with a change that is
    // reported. The last still counts as added, hence 2 added and 1 skipped.
    Outcome run = import_text(inst, calendar(vevent("a@test", "20261201", "Gone") + vevent("b@test", "20270115", "Dentist") +
                                         vevent("c@test", "20261207", "Gym", "RRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\n")),
                          true);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), "\"Gone\": a one-time event on 2026-12-01, before today; skipped\n");
    EXPECT_NE(run.out.find("\"Gym\": it repeats on several days of the week"), std::string::npos);
    EXPECT_NE(run.out.find(": 2 added, 0 updated, 0 unchanged, 1 skipped (dry run: nothing stored)\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(snapshot(inst.dir()), before);
}

TEST(Import, RefusedWhileAnMbellHoldsTheDirectory) {
    Installation inst;
    const auto before = snapshot(inst.dir());
    // Kept in a variable so the lock is still held while the import runs. Both sit in the same
    // process, so the lock must count between two holders there as well.
    auto held = InstallLock::try_acquire(inst.dir().string());
    ASSERT_TRUE(held);
    Outcome run = import_text(inst, kThree);
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("is in use by a running mbell; end it and import again"), std::string::npos) << run.err;
    EXPECT_EQ(snapshot(inst.dir()), before);
}

TEST(Import, KeepsTheNewUidsBeforeTheDatabaseChanges) {
    Installation inst;
    inst.write_messages({nondated("Kept")});
    // mess-of-.uid cannot be replaced: the import stops before the database
    // changes, rather than storing events that a second import adds again.
    fs::create_directory(inst / "mess-of-.uid");
    // With a file in it the directory can be neither replaced by renaming a file over it nor
    // deleted by a plain remove, so saving the UIDs has to fail.
    write_file(inst / "mess-of-.uid" / "in-the-way", "");
    const std::string database = read_file(inst / "mess-of-.d8a");
    EXPECT_THROW(import_text(inst, kThree), RuntimeError);
    EXPECT_EQ(read_file(inst / "mess-of-.d8a"), database);
    fs::remove_all(inst / "mess-of-.uid");
    // With the obstacle gone the same import must succeed, and the one after it must find the
    // three UIDs it saved; 1 kept message and 3 new ones make 4.
    ASSERT_EQ(import_text(inst, kThree).code, 0);
    Outcome again = import_text(inst, kThree);
    EXPECT_NE(again.out.find(": 0 added, 0 updated, 3 unchanged, 0 skipped\n"), std::string::npos) << again.out;
    EXPECT_EQ(inst.read_messages().size(), 4u);
}

TEST(Import, MoreNewEventsThanFreeSlotsChangeNothing) {
    Installation inst;
    // Leaves room for 2 records while kThree brings 3. The import has to count before it stores,
    // or the first two would go in.
    std::vector<MessageRecord> full(kMaxMessageRecords - 2, nondated("Full"));
    inst.write_messages(full);
    const auto before = snapshot(inst.dir());
    Outcome run = import_text(inst, kThree);
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("holds 3 new messages, but only 2 can still be added; nothing imported"), std::string::npos)
        << run.err;
    EXPECT_EQ(snapshot(inst.dir()), before);
}

TEST(Import, EventsWithoutAUidOrWithBlanksInItAreFoundAgain) {
    Installation inst;
    const std::string ics = calendar(
        "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20270115\r\nSUMMARY:No UID\r\nEND:VEVENT\r\n" +
        vevent("with blanks in it", "20270116", "Blank UID"));
    Outcome first = import_text(inst, ics);
    ASSERT_EQ(first.code, 0) << first.err;
    // Report lines quote the summary, and both summaries hold the word UID, so this fails if
    // either event is reported at all.
    EXPECT_EQ(first.out.find("UID"), std::string::npos) << first.out;
    Outcome second = import_text(inst, ics);
    // An event without a UID must be given the same one on both runs, or it would be added again
    // as new.
    EXPECT_NE(second.out.find(": 0 added, 0 updated, 2 unchanged, 0 skipped\n"), std::string::npos) << second.out;
    EXPECT_EQ(inst.read_messages().size(), 2u);
}

TEST(Import, ASecondEventWithTheSameUidIsSkipped) {
    Installation inst;
    Outcome run = import_text(inst, calendar(vevent("a@test", "20270115", "First") + vevent("a@test", "20270116", "Second")));
    ASSERT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("\"Second\": an earlier event of the file has the same UID; skipped\n"), std::string::npos);
    EXPECT_EQ(inst.read_messages().size(), 1u);
}

// A large file is parsed and mapped on several threads: it must give what
// the same events give in files small enough for one thread.
TEST(Import, ALargeFileGivesWhatItsPartsGive) {
    // 07:00 at +1100 is 20:00 UTC of the day before, so the zone can move these events to another
    // day. The test does not pin TZ: both installations are filled under the same zone, whichever
    // it is. The partial calendars need this block too.
    const std::string zone =
        "BEGIN:VTIMEZONE\r\nTZID:Far East\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
        "TZOFFSETFROM:+1100\r\nTZOFFSETTO:+1100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    std::vector<std::string> items;
    for (int i = 0; i < 3000; ++i) {
        const std::string day = "202701" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1);
        const std::string uid = "big" + std::to_string(i) + "@test", text = "Event " + std::to_string(i);
        // Six kinds, 500 of each, mixed so that neighbours take different paths: a rule held as
        // nearest, a zone with two weekdays, a UTC time with an alarm, a series long ended (the
        // 500 skipped below), a to-do, and an event without a UID.
        switch (i % 6) {
            case 0: items.push_back(vevent(uid, day, text, "RRULE:FREQ=MONTHLY;BYDAY=-1FR\r\n")); break;
            case 1:
                items.push_back("BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTART;TZID=Far East:" + day +
                                "T070000\r\nRRULE:FREQ=WEEKLY;BYDAY=TU,TH\r\nSUMMARY:" + text + "\r\nEND:VEVENT\r\n");
                break;
            case 2:
                items.push_back("BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTART:" + day + "T233000Z\r\nSUMMARY:" + text +
                                "\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P3D\r\nEND:VALARM\r\nEND:VEVENT\r\n");
                break;
            case 3: items.push_back(vevent(uid, "20200101", text, "RRULE:FREQ=DAILY;COUNT=4\r\n")); break;
            case 4: items.push_back(vtodo(uid, text)); break;
            default:
                items.push_back("BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:" + day + "\r\nSUMMARY:" + text + " \xC3\xA9\r\nEND:VEVENT\r\n");
        }
    }
    Installation whole, parts;
    std::string all;
    for (const std::string& item : items) all += item;
    Outcome run = import_text(whole, calendar(zone + all));
    ASSERT_EQ(run.code, 0) << run.err;
    std::string reports;
    for (std::size_t from = 0; from < items.size(); from += 500) {
        std::string some;
        for (std::size_t i = from; i < std::min(items.size(), from + 500); ++i) some += items[i];
        Outcome part = import_text(parts, calendar(zone + some));
        ASSERT_EQ(part.code, 0) << part.err;
        // Drops the last line, the counts, which differ between whole and parts. The search starts
        // at size - 2 to pass over the final newline; it finds the newline before the counts, and
        // + 1 keeps that one.
        reports += part.out.substr(0, part.out.rfind('\n', part.out.size() - 2) + 1);
    }
    EXPECT_EQ(run.out.substr(0, run.out.rfind('\n', run.out.size() - 2) + 1), reports);
    EXPECT_NE(run.out.find(": 2500 added, 0 updated, 0 unchanged, 500 skipped\n"), std::string::npos) << run.out;
    // Byte equality covers the slot order as well, so the result must not depend on which thread
    // ends first.
    EXPECT_EQ(read_file(whole / "mess-of-.d8a"), read_file(parts / "mess-of-.d8a"));
    EXPECT_EQ(read_file(whole / "mess-of-.uid"), read_file(parts / "mess-of-.uid"));
}

TEST(Export, KeepsEachMessagesUidFromOneExportToTheNext) {
    Installation inst;
    inst.write_messages({nondated("Milk"), message(kind::kFree, 0, "x"), message(kind::kWeekly, kToday + 1, "Choir")});
    Outcome first = export_all(inst);
    ASSERT_EQ(first.code, 0) << first.err;
    MessageIds ids = MessageIds::load(inst.dir().string());
    ASSERT_TRUE(ids.uid_of(0));
    ASSERT_TRUE(ids.uid_of(2));
    EXPECT_FALSE(ids.uid_of(1));
    EXPECT_NE(first.out.find("UID:" + *ids.uid_of(0) + "\r\n"), std::string::npos);
    Outcome second = export_all(inst);
    // Holds because the first export stored its UIDs on disk and kStamp is fixed.
    EXPECT_EQ(second.out, first.out);
}

TEST(Export, ToAFileReplacesItWholeOrNotAtAll) {
    Installation inst;
    inst.write_messages({nondated("Milk")});
    MessageStore store(inst.dir().string());
    const fs::path file = inst.dir().parent_path() / (inst.dir().filename().string() + "-export.ics");
    write_file(file, "the former export");
    // Mode 0640. With the common umask 022 a new file would get 0644, so the check below shows
    // that the old file's mode is carried over.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::ostringstream out, err;
    ASSERT_EQ(ical::run_export(store, file.string(), kStamp, out, err), 0) << err.str();
    EXPECT_EQ(read_file(file), export_all(inst).out);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::remove(file);
    // A device is written as it is; a folder that is not there is an error.
    EXPECT_EQ(ical::run_export(store, "/dev/null", kStamp, out, err), 0) << err.str();
    std::ostringstream bad_err;
    EXPECT_EQ(ical::run_export(store, (inst / "no-such-folder" / "x.ics").string(), kStamp, out, bad_err), 1);
    EXPECT_NE(bad_err.str().find("x.ics: No such file or directory"), std::string::npos) << bad_err.str();
}

TEST(Export, WithoutADatabaseIsAnError) {
    Installation inst;
    inst.remove("mess-of-.d8a");
    Outcome run = export_all(inst);
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("no message database"), std::string::npos);
}

// Exports, imports into an empty installation and exports again. Comparing the two calendars as
// text covers dates, rules, reminders, texts, order and UIDs in one step.
TEST(Transfer, RoundTripKeepsEventsAndUids) {
    Installation inst;
    // The targets lie on or after kToday, because an import moves an older series to its next date
    // and skips a past one-time event, and the second export would then differ. Club is on a third
    // Tuesday, Party on a fifth Friday and Salary on the 31st. Byte 0x81 is ü in code page 437 and
    // has to survive the way through UTF-8; the comma and semicolon have to survive escaping.
    inst.write_messages({message(kind::kYearly, kToday + 3, "Birthday of Anna", 10, 3, 10),
                         message(kind::kMonthly, day_number_of(1, 19, 2027), "Club", 5, 5, 5, 3, 2),
                         nondated("Buy milk \x81"), message(kind::kPeriod, kToday, "Water plants", 0, 0, 0, 45, 0),
                         message(kind::kWeekly, kToday + 1, "Meeting"),
                         message(kind::kOneTime, kToday + 30, "Dentist, Dr. Who; room 3", 6, 2, 6),
                         message(kind::kMonthly, day_number_of(1, 31, 2027), "Salary"),
                         message(kind::kMonthly, day_number_of(1, 29, 2027), "Party", 0, 0, 0, 5, 5)});
    Outcome exported = export_all(inst);
    ASSERT_EQ(exported.code, 0) << exported.err;
    write_file(inst.dir().parent_path() / "round.ics", exported.out);
    Installation empty;
    Outcome imported = import_file(empty, (inst.dir().parent_path() / "round.ics").string());
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_NE(imported.out.find(": 8 added, 0 updated, 0 unchanged, 0 skipped\n"), std::string::npos) << imported.out;
    Outcome again = export_all(empty);
    EXPECT_EQ(again.out, exported.out);
}

}  // namespace
}  // namespace mb::test
