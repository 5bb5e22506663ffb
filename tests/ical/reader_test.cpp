// The export read back by an independent reader (python3-icalendar, with
// dateutil's RRULE expansion), each message's next dates set beside the
// program's own rules; and a file made by a real client (calcurse)
// imported.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "base/day_number.h"
#include "calendar/reschedule.h"
#include "store/install_lock.h"
#include "store/message_ids.h"
#include "ical/ical_transfer.h"
#include "support/harness.h"

namespace mb::test {
namespace {

// The fixed today that message targets are built from and that the imports compare against. The
// mbell helper below passes the same date as MBELL_TODAY, so both ways of running the code see one
// day.
const DayNumber kToday = day_number_of(12, 20, 2026);
// Passed to the reader script and to program_dates alike, because the two lists are compared
// whole. It must reach past a short month, or the two spilling messages would not differ from the
// client.
constexpr int kDates = 8;

// status is the exit code, or -1 when the command could not be started or did not exit normally,
// so a check against 0 covers those cases too.
struct Command {
    int status;
    std::string out;
};

// Captures standard output alone; a caller that wants error text in a failure message adds 2>&1 to
// the command. The string goes to the shell as it stands, so quoting is up to the caller.
Command run_shell(const std::string& command) {
    Command c{-1, {}};
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p) return c;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) c.out.append(buf, n);
    // The pipe has been read to its end by now, so the child cannot be stuck on a full pipe while
    // pclose waits for it.
    int status = ::pclose(p);
    c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return c;
}

// Debian's python3, where python3-icalendar lives, before any other.
std::string python() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// One line per component: UID|KIND|SUMMARY|DTSTART|next dates|alarm days.
const char* kReader = R"(
import sys
from icalendar import Calendar
from datetime import datetime
from dateutil.rrule import rrulestr
def day(x):
    return (x.date() if isinstance(x, datetime) else x).isoformat()
cal = Calendar.from_ical(open(sys.argv[1], 'rb').read())
assert cal.get('VERSION') == '2.0' and cal.get('PRODID')
for c in cal.walk():
    if c.name not in ('VEVENT', 'VTODO'):
        continue
    assert c.get('DTSTAMP') is not None
    start, dates = '', []
    if c.get('DTSTART') is not None:
        d = c.decoded('DTSTART')
        start = day(d)
        if c.get('RRULE') is not None:
            rule = rrulestr(c.get('RRULE').to_ical().decode(), dtstart=d)
            it = iter(rule)
            dates = [day(next(it)) for _ in range(int(sys.argv[2]))]
        else:
            dates = [start]
    alarms = [str(-a.decoded('TRIGGER').days) for a in c.walk('VALARM')]
    print('|'.join([str(c['UID']), c.name, str(c['SUMMARY']), start, ','.join(dates), ','.join(alarms)]))
)";

// Keeps empty fields, since the reader's lines are read by position. An empty string gives no
// parts at all.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep)) parts.push_back(part);
    // getline yields nothing after a final separator, so the last empty field is added by hand.
    // "u|VTODO|Buy milk|||" gives five parts from the loop and the sixth, the empty alarm list,
    // from here.
    if (!s.empty() && s.back() == sep) parts.emplace_back();
    return parts;
}

std::string iso(DayNumber day) {
    Date d = date_of(day);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

// The dates a message falls on, from its target, by the program's rules.
std::vector<std::string> program_dates(MessageRecord r, int count) {
    std::vector<std::string> dates;
    for (int i = 0; i < count; ++i) {
        dates.push_back(iso(r.target));
        // A one-time message has a single date, just as the reader prints only the start when
        // there is no RRULE.
        if (r.kind == kind::kOneTime) break;
        // Each step starts from the date just reached, not from the first one, so a date that
        // spilled into the next month carries over into the later ones. The record is a copy, and
        // the caller's target stays.
        r.target = next_occurrence(r, r.target);
    }
    return dates;
}

std::string join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : ",") + x;
    return s;
}

// The reader script needs both modules; if either is missing, python exits with an error and the
// test is skipped.
bool python_has_icalendar() { return run_shell(python() + " -c 'import icalendar, dateutil' 2>/dev/null").status == 0; }

TEST(IndependentReader, ReadsTheExportAndAgreesOnTheNextDates) {
    if (!python_has_icalendar()) GTEST_SKIP() << "python3-icalendar is not installed";
    Installation inst;
    // The order matters: the position in this list is the index given to uid_of, and the checks
    // after the loop name 0, 1, 9 and 10 directly. The 300-day period is held as 44 and 1, that is
    // 44 + 1 * 256.
    const std::vector<MessageRecord> messages = {
        message(kind::kOneTime, kToday + 30, "Dentist, Dr. Who; room 3", 6, 2, 6),
        message(kind::kYearly, day_number_of(3, 10, 2027), "Birthday of J\x81rgen", 10, 3, 10),
        message(kind::kYearly, day_number_of(11, 25, 2027), "Thanksgiving", 0, 0, 0, 4, 4),
        message(kind::kMonthly, day_number_of(1, 19, 2027), "Club", 5, 5, 5, 3, 2),
        message(kind::kMonthly, day_number_of(1, 15, 2027), "Rent", 3, 1, 3),
        message(kind::kWeekly, kToday + 3, "Choir", 1, 1, 1, 255, 3),
        message(kind::kPeriod, kToday, "Water plants", 0, 0, 0, 45, 0),
        message(kind::kPeriod, kToday + 1, "Every 300 days", 0, 0, 0, 44, 1),
        nondated("Buy milk"),
        message(kind::kMonthly, day_number_of(1, 31, 2027), "Salary"),
        message(kind::kMonthly, day_number_of(1, 29, 2027), "Party on the 5th Friday", 0, 0, 0, 5, 5),
    };
    inst.write_messages(messages);
    MessageStore store(inst.dir().string());
    std::ostringstream out, err;
    const fs::path file = inst / "export.ics";
    ASSERT_EQ(ical::run_export(store, file.string(), 1797811200, out, err), 0) << err.str();

    const std::string text = read_file(file);
    for (const std::string& line : split(text, '\n')) {
        if (line.empty()) continue;
        EXPECT_EQ(line.back(), '\r') << "a line without CRLF: " << line;
        // The split took the line feed but left the carriage return, so 75 octets of content
        // measure 76 here.
        EXPECT_LE(line.size(), 76u) << "a line longer than 75 octets: " << line;
    }
    write_file(inst / "reader.py", kReader);
    Command read = run_shell(python() + " " + (inst / "reader.py").string() + " " + file.string() + " " +
                             std::to_string(kDates) + " 2>&1");
    // A failed assert in the script ends python with a nonzero status, and its traceback is in
    // read.out because of the 2>&1.
    ASSERT_EQ(read.status, 0) << read.out;

    MessageIds ids = MessageIds::load(inst.dir().string());
    std::map<std::string, std::vector<std::string>> by_uid;
    for (const std::string& line : split(read.out, '\n'))
        if (!line.empty()) by_uid[split(line, '|')[0]] = split(line, '|');
    // Catches a lost component as well as two sharing a UID, since the second would overwrite the
    // first in the map.
    ASSERT_EQ(by_uid.size(), messages.size());

    for (long n = 0; n < static_cast<long>(messages.size()); ++n) {
        const MessageRecord& r = messages[static_cast<std::size_t>(n)];
        SCOPED_TRACE(r.text());
        auto uid = ids.uid_of(n);
        ASSERT_TRUE(uid);
        // A UID the reader never printed gives an empty entry here, which the size check on the
        // next line turns into a failure.
        const std::vector<std::string>& f = by_uid[*uid];
        ASSERT_EQ(f.size(), 6u);
        EXPECT_EQ(f[1], r.kind == kind::kNonDated ? "VTODO" : "VEVENT");
        if (r.kind == kind::kNonDated) {
            EXPECT_EQ(f[3], "");
            continue;
        }
        EXPECT_EQ(f[3], iso(r.target));
        // The reminder days a dismissal steps through.
        std::vector<std::string> alarms;
        // With a first advance of 10 and a step of 3 the days are 10, 7, 4 and 1. A step of 0
        // counts as 1, without which the loop would never end.
        for (int d = r.first_advance; d > 0; d -= std::max<int>(1, r.step)) alarms.push_back(std::to_string(d));
        EXPECT_EQ(f[5], join(alarms));
        std::vector<std::string> client = split(f[4], ',');
        std::vector<std::string> ours = program_dates(r, kDates);
        // The messages whose day some months lack: a plain monthly day after the 28th, or a fifth
        // weekday. In the list above these are the 31st and the 5th Friday.
        const bool spills = (r.kind == kind::kMonthly && !holds_nth_weekday(r) && date_of(r.target).day > 28) ||
                            (holds_nth_weekday(r) && r.ordinal == 5);
        if (!spills) {
            EXPECT_EQ(join(client), join(ours));
            continue;
        }
        // What the README says a client shows: the first date agrees; then
        // the client skips a month without the day, where Mindbell moves
        // into the next month and keeps to the day it landed on.
        EXPECT_EQ(client[0], ours[0]);
        EXPECT_NE(join(client), join(ours));
    }
    // The record holds the letter as the single byte 81; the export has to turn it into the two
    // bytes of UTF-8.
    EXPECT_EQ(by_uid[*ids.uid_of(1)][2], "Birthday of J\xC3\xBCrgen");
    // Commas and semicolons are escaped in iCalendar text, so getting them back plain shows that
    // the reader undid exactly what the export wrote.
    EXPECT_EQ(by_uid[*ids.uid_of(0)][2], "Dentist, Dr. Who; room 3");
    // The 31st: the client goes on to March 31, Mindbell to March 3.
    EXPECT_EQ(split(by_uid[*ids.uid_of(9)][4], ',')[1], "2027-03-31");
    // February 2027 has 28 days, so its 31st lies three days past the end.
    EXPECT_EQ(program_dates(messages[9], 2)[1], "2027-03-03");
    // The 5th Friday: the client skips to April 30, Mindbell takes March 5.
    EXPECT_EQ(split(by_uid[*ids.uid_of(10)][4], ',')[1], "2027-04-30");
    // The Fridays of February 2027 are the 5th, 12th, 19th and 26th; one week more is March 5.
    // March has only four Fridays too, which is why the client waits until April 30.
    EXPECT_EQ(program_dates(messages[10], 2)[1], "2027-03-05");
}

TEST(RealClient, ACalcurseExportIsImported) {
    if (run_shell("command -v calcurse >/dev/null 2>&1").status != 0) GTEST_SKIP() << "calcurse is not installed";
    TempDir folder;
    // calcurse's own data files: appointments and events, some repeating,
    // and to-dos.
    write_file(folder / "apts",
               "01/15/2027 @ 10:00 -> 01/15/2027 @ 11:00 |Dentist, Dr. Who\n"
               "03/10/1990 [1] {1Y} Birthday of Anna\n"
               "12/07/2026 @ 18:30 -> 12/07/2026 @ 20:00 {1W} |Choir\n"
               "12/01/2026 [1] {3D} Water plants\n"
               "01/15/2026 [1] {1M} Rent\n"
               "12/01/2026 [1] Past party\n");
    write_file(folder / "todo", "[1] Buy milk\n[0] Call Bob; then Alice\n");
    write_file(folder / "conf", "");
    // HOME and the data directory both point at the temporary folder, which keeps the calcurse
    // data of whoever runs the test out of it.
    Command exported = run_shell("HOME=" + folder.path().string() + " calcurse -D " + folder.path().string() +
                                 " -xical 2>&1");
    ASSERT_EQ(exported.status, 0) << exported.out;
    ASSERT_NE(exported.out.find("BEGIN:VCALENDAR"), std::string::npos) << exported.out;
    write_file(folder / "calcurse.ics", exported.out);

    Installation inst;
    MessageStore store(inst.dir().string());
    std::ostringstream out, err;
    ASSERT_EQ(ical::run_import(store, (folder / "calcurse.ics").string(), false, kToday, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("\"Past party\": a one-time event on 2026-12-01, before today; skipped"), std::string::npos)
        << out.str();
    // Six appointments and two to-dos make eight items; the past one-time event is the one
    // skipped.
    EXPECT_NE(out.str().find(": 7 added, 0 updated, 0 unchanged, 1 skipped"), std::string::npos) << out.str();

    std::map<std::string, MessageRecord> by_text;
    for (const MessageRecord& r : inst.read_messages()) {
        std::string t = r.text();
        // Stored text can end in padding blanks, which are cut so that the plain names below find
        // it. For a text of blanks alone, npos + 1 wraps to 0 and the key is empty.
        by_text[t.substr(0, t.find_last_not_of(' ') + 1)] = r;
    }
    struct Want {
        const char* text;
        std::uint8_t kind;
        Date target;
    };
    // Repeating events land on their first date from today on: Choir, weekly from December 7,
    // passes the 14th and reaches the 21st; Water plants, every 3 days from December 1, passes the
    // 19th and reaches the 22nd.
    const Want wants[] = {
        {"Dentist, Dr. Who", kind::kOneTime, {1, 15, 2027}},   {"Birthday of Anna", kind::kYearly, {3, 10, 2027}},
        {"Choir", kind::kWeekly, {12, 21, 2026}},              {"Water plants", kind::kPeriod, {12, 22, 2026}},
        {"Rent", kind::kMonthly, {1, 15, 2027}},               {"Buy milk", kind::kNonDated, {}},
        {"Call Bob; then Alice", kind::kNonDated, {}},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.text);
        auto it = by_text.find(w.text);
        ASSERT_NE(it, by_text.end());
        EXPECT_EQ(it->second.kind, w.kind);
        if (w.kind != kind::kNonDated) {
            EXPECT_EQ(date_of(it->second.target), w.target);
        }
    }
    EXPECT_EQ(by_text["Water plants"].period(), 3);
    SettingsRecord s = inst.read_settings();
    EXPECT_EQ(s.nondated_count, 2);
    EXPECT_EQ(s.onetime_count, 1);
    // Yearly, weekly, every few days and monthly, one of each; with the other two counts this
    // makes the seven added.
    EXPECT_EQ(s.recurring_count, 4);

    // calcurse writes no UIDs: each event is found again by its content.
    std::ostringstream again, again_err;
    ASSERT_EQ(ical::run_import(store, (folder / "calcurse.ics").string(), false, kToday, again, again_err), 0);
    // The past event was never stored, so it is skipped again rather than counted as unchanged.
    EXPECT_NE(again.str().find(": 0 added, 0 updated, 7 unchanged, 1 skipped"), std::string::npos) << again.str();
}

// The real program, run as a user runs it from the install directory.
Command mbell(const Installation& inst, const std::string& args) {
    // The directory is quoted here, but args is not: callers quote their own file names. Error
    // output is merged in, since the tests look for refusals in out.
    return run_shell("cd '" + inst.dir().string() + "' && MBELL_TODAY=2026-12-20 '" MB_BINARY_DIR "/mbell' " + args +
                     " 2>&1");
}

TEST(Program, ExportsImportsAndRefusesWhileHeld) {
    Installation from;
    from.write_messages({message(kind::kYearly, day_number_of(3, 10, 2027), "Anna", 7, 7, 7), nondated("Milk")});
    Command exported = mbell(from, "--export -");
    ASSERT_EQ(exported.status, 0) << exported.out;
    EXPECT_EQ(exported.out.rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
    write_file(from / "out.ics", exported.out);

    Installation to;
    const std::string file = (from / "out.ics").string();
    Command dry = mbell(to, "--import '" + file + "' --dry-run");
    EXPECT_EQ(dry.status, 0);
    EXPECT_NE(dry.out.find(": 2 added, 0 updated, 0 unchanged, 0 skipped (dry run: nothing stored)"), std::string::npos)
        << dry.out;
    EXPECT_TRUE(to.read_messages().empty());
    {
        // The lock is held by the test process while mbell runs as another one. It lasts to the
        // end of this block, so the refused import must run inside it and the successful one after
        // it.
        auto held = InstallLock::try_acquire(to.dir().string());
        ASSERT_TRUE(held);
        Command refused = mbell(to, "--import '" + file + "'");
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.out.find("is in use by a running mbell"), std::string::npos) << refused.out;
        EXPECT_TRUE(to.read_messages().empty());
    }
    // This takes the option with an equals sign, where the runs above used a space, so both
    // spellings are covered.
    Command imported = mbell(to, "--import='" + file + "'");
    EXPECT_EQ(imported.status, 0) << imported.out;
    EXPECT_EQ(to.read_messages().size(), 2u);
    Command again = mbell(to, "--export -");
    // The same events under the same UIDs; only DTSTAMP tells the runs apart.
    auto without_stamps = [](const std::string& text) {
        std::string out;
        for (const std::string& line : split(text, '\n'))
            if (line.rfind("DTSTAMP:", 0) != 0) out += line + "\n";
        return out;
    };
    EXPECT_EQ(without_stamps(again.out), without_stamps(exported.out));
}

}  // namespace
}  // namespace mb::test
