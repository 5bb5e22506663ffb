// The agenda end to end: the built mbell run as a process with options, on
// real files, without a terminal (stdin from /dev/null, output into files,
// no TERM, no controlling terminal).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "base/day_number.h"
#include "store/install_lock.h"
#include "support/harness.h"

namespace mb::test {
namespace {

// The build passes MB_BINARY_DIR as a string literal, which the compiler joins with "/mbell".
const std::string kMbell = MB_BINARY_DIR "/mbell";

// What a finished child left behind: its exit code, or 128 plus the signal number if a signal
// ended it, and what it wrote. out stays empty when the caller chose where stdout goes.
struct Ran {
    int code = -1;
    std::string out, err;
};

// Exit code of a child that could not become an ordinary user.
constexpr int kNoOrdinaryUser = 125;

// Runs `program` with `args` in `cwd`; `env` entries are set ("NAME=VALUE")
// on top of LC_ALL=C, with TERM and MBELL_TODAY unset. `out_path`: where
// stdout goes (a file of the test's own by default). `ordinary_user`: run as
// the user nobody when the tests run as root, whom permissions do not stop.
Ran run_program(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
                const std::vector<std::string>& env = {}, const std::string& out_path = {},
                bool ordinary_user = false) {
    // Holds the output files and has to live until they are read back at the end. Files rather
    // than pipes mean that a child with much output cannot block while the parent sits in waitpid.
    TempDir io;
    const std::string out = out_path.empty() ? (io / "out").string() : out_path;
    const std::string err = (io / "err").string();
    const pid_t pid = ::fork();
    // The child leaves this block through execv or _exit and does not return into the test runner.
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed twice. 126 means that the setup failed, 127 that the program
    // could not be started.
    if (pid == 0) {
        ::setsid();  // no controlling terminal
        int in = ::open("/dev/null", O_RDONLY);
        // The output files are opened before the user is changed below: the descriptors stay
        // usable afterwards, even where nobody could not create a file.
        int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        constexpr uid_t kNobody = 65534;
        // The user ID goes last, since without root the process may no longer change its groups.
        // The access check then asks as nobody whether the program can be reached and run; if not,
        // the code is 125 and the caller can skip instead of failing. Tests not run as root go on
        // as the user they have.
        if (ordinary_user && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
             ::access(program.c_str(), X_OK) != 0))
            ::_exit(kNoOrdinaryUser);
        ::unsetenv("TERM");
        ::unsetenv("MBELL_TODAY");
        ::setenv("LC_ALL", "C", 1);
        // Comes after the defaults, so that an entry such as LC_ALL=C.UTF-8 replaces the C locale.
        // putenv keeps the pointer instead of copying, which holds here because the strings in env
        // last until execv.
        for (const std::string& kv : env) ::putenv(const_cast<char*>(kv.c_str()));
        // execv wants argv[0] first and a null pointer at the end. The casts are for its parameter
        // type; it does not change the strings.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Ran r;
    // A child killed by signal 11 gives 139, which keeps crashes apart from the small exit codes
    // the tests expect.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // A path given by the caller, such as /dev/full, is not read back.
    if (out_path.empty()) r.out = read_file(out);
    r.err = read_file(err);
    return r;
}

Ran mbell(const std::vector<std::string>& args, const fs::path& cwd, const std::vector<std::string>& env = {}) {
    return run_program(kMbell, args, cwd, env);
}

namespace chr = std::chrono;
// The day number of a calendar date: days since 1970-01-01 plus that day's number, 2440588. For
// 2024-02-26 it is 19779 + 2440588 = 2460367. Going through std::chrono keeps the expected dates
// independent of the program's own date code.
DayNumber on(chr::year_month_day ymd) {
    return static_cast<DayNumber>(chr::sys_days(ymd).time_since_epoch().count()) + 2440588.0;
}

// Texts as the editor stores them: 119 characters, blank-padded.
MessageRecord padded(MessageRecord r) {
    // The padding lets the tests see that the blanks at the end do not reach the output: the
    // expected lines end right after the text.
    std::string t = r.text();
    t.resize(119, ' ');
    r.set_text(t);
    return r;
}

// Today is Monday 2024-02-26; the leap day is on Thursday.
const DayNumber kToday = on(chr::year{2024} / 2 / 26);

// One file with due, early, past and not yet due messages. A message shows from target - advance
// on: "Leap day party" has 02-29 less 5 days, 02-24, and is due early, while "Water the plants"
// has 03-01 less 2, 02-28, and is not yet due on 02-26. The freed record and the one of kind 7
// take up record numbers but stay out of the lists. Ten of the fifteen are due on kToday, the
// count several tests rely on.
std::vector<MessageRecord> every_kind() {
    MessageRecord every45 = message(kind::kPeriod, kToday, "Every 45 days");
    every45.set_period(45);
    MessageRecord every3 = message(kind::kPeriod, on(chr::year{2024} / 3 / 1), "Water the plants", 2, 1, 2);
    every3.set_period(3);
    MessageRecord freed = message(kind::kOneTime, kToday, "Deleted");
    freed.kind = kind::kFree;
    return {
        padded(nondated("Buy milk")),                                                               // 0
        padded(message(kind::kOneTime, kToday + 3, "Dentist")),                                    // 1 not yet
        padded(message(kind::kOneTime, kToday + 3, "Leap day party", 5, 1, 5)),                    // 2 early
        padded(message(kind::kWeekly, kToday, "Standup")),                                         // 3
        freed,                                                                                     // 4
        padded(message(kind::kYearly, on(chr::year{2024} / 3 / 10), "Anniversary")),               // 5 not yet
        padded(message(kind::kYearly, on(chr::year{2024} / 2 / 20), "Birthday")),                  // 6 past
        padded(message(kind::kMonthly, kToday + 3, "Fifth Thursday", 3, 1, 3, 5, 4)),              // 7 early
        every45,                                                                                   // 8
        every3,                                                                                    // 9 not yet
        padded(nondated("   Call   Ann")),                                                         // 10
        message(7, kToday, "Damaged kind"),                                                        // 11
        padded(message(kind::kOneTime, on(chr::year{2023} / 12 / 1), "Old appointment")),          // 12 past
        padded(message(kind::kWeekly, kToday + 7, "Planning", 10, 5, 10)),                         // 13 early
        padded(message(kind::kMonthly, on(chr::year{2024} / 1 / 31), "Rent")),                     // 14 past
    };
}

// Gives a test its own installation holding every_kind(). Tests may overwrite the messages, remove
// rights or add files there without touching another test's data.
class Agenda : public ::testing::Test {
protected:
    void SetUp() override { inst.write_messages(every_kind()); }
    // Takes the arguments by value so that it can append the fixed date. Tests that need another
    // date, MBELL_TODAY or a different user call mbell() or run_program() themselves.
    Ran run(std::vector<std::string> args) {
        args.push_back("--date=2024-02-26");
        return mbell(args, inst.dir());
    }
    Installation inst;
};

TEST_F(Agenda, ListIsTheMainScreensDueListInItsOrder) {
    Ran r = run({"--list"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Periodic messages come first, then weekly, monthly, yearly, one-time and non-dated ones;
    // within a kind the record number decides, so Standup (3) precedes Planning (13). The date
    // plays no part in this order. "Call   Ann" loses the blanks before it but keeps those inside.
    EXPECT_EQ(r.out,
              "2024-02-26 Mon  Every 45 days\n"
              "2024-02-26 Mon  Standup\n"
              "2024-03-04 Mon  Planning\n"
              "2024-02-29 Thu  Fifth Thursday\n"
              "2024-01-31 Wed  Rent\n"
              "2024-02-20 Tue  Birthday\n"
              "2024-02-29 Thu  Leap day party\n"
              "2023-12-01 Fri  Old appointment\n"
              "                Buy milk\n"
              "                Call   Ann\n");
    EXPECT_EQ(run({"--count"}).out, "10\n");
}

TEST_F(Agenda, DaysListEveryOccurrenceByDate) {
    // Two weeks over the leap day and the month end (02-26 to 03-10), as
    // dismissing each day moves the messages on: non-dated first, then by
    // date, and within a date in the due list's order. Rent spills from the
    // 31st to 03-02; the fifth Thursday of March is the 28th, after the span;
    // the planning meeting of 03-11 is announced 10 days ahead, within it.
    Ran r = run({"--days", "14"});
    EXPECT_EQ(r.code, 0) << r.err;
    // A past message appears under its own date and again where it next falls in the span, as Rent
    // does on 01-31 and 03-02. Dentist, absent from --list, appears because its date lies in the
    // span. "Every 45 days" has one line, its next date being 04-11. On 02-29 the monthly message
    // precedes the two one-time ones, which keep their file order.
    EXPECT_EQ(r.out,
              "                Buy milk\n"
              "                Call   Ann\n"
              "2023-12-01 Fri  Old appointment\n"
              "2024-01-31 Wed  Rent\n"
              "2024-02-20 Tue  Birthday\n"
              "2024-02-26 Mon  Every 45 days\n"
              "2024-02-26 Mon  Standup\n"
              "2024-02-29 Thu  Fifth Thursday\n"
              "2024-02-29 Thu  Dentist\n"
              "2024-02-29 Thu  Leap day party\n"
              "2024-03-01 Fri  Water the plants\n"
              "2024-03-02 Sat  Rent\n"
              "2024-03-04 Mon  Water the plants\n"
              "2024-03-04 Mon  Standup\n"
              "2024-03-04 Mon  Planning\n"
              "2024-03-07 Thu  Water the plants\n"
              "2024-03-10 Sun  Water the plants\n"
              "2024-03-10 Sun  Anniversary\n"
              "2024-03-11 Mon  Planning\n");
    EXPECT_EQ(run({"--days", "14", "--count"}).out, "19\n");
}

TEST(AgendaDays, RecurringDatesAreTheCalendarsOverMonthEndsAndALeapDay) {
    // 120 days from 2024-02-20 (to 06-18): a weekly, a fifth-Friday monthly
    // and a 45-day message, their dates worked out with std::chrono by the
    // rules dismissing follows.
    Installation inst;
    const chr::sys_days start = chr::year{2024} / 2 / 20;
    // The span counts its first day, so 120 days end 119 days after the start.
    const chr::sys_days last = start + chr::days(119);
    const chr::sys_days period_start = chr::year{2024} / 1 / 20;  // still due on the first day
    const chr::sys_days weekly_start = chr::year{2024} / 2 / 23;
    const chr::sys_days fifth_friday = chr::year{2024} / 3 / chr::Friday[5];
    MessageRecord every45 = message(kind::kPeriod, on(chr::year_month_day(period_start)), "Every 45 days");
    every45.set_period(45);
    inst.write_messages({message(kind::kWeekly, on(chr::year_month_day(weekly_start)), "Weekly"),
                         message(kind::kMonthly, on(chr::year_month_day(fifth_friday)), "Fifth Friday", 0, 0, 0, 5,
                                 5),
                         every45});

    // By date, then kind 6 before 5 before 4.
    std::multimap<std::pair<chr::sys_days, int>, std::string> want;
    // 01-20 lies before the span but is listed once, being still due on the first day; later steps
    // count from the start of the span on. That gives 01-20, 03-05, 04-19 and 06-03. The number in
    // the key, 0 to 2, ranks the kinds within a date.
    for (chr::sys_days d = period_start; d <= last; d += chr::days(45))
        if (d == period_start || d >= start) want.emplace(std::pair{d, 0}, "Every 45 days");
    // The first date, 02-23, already lies inside the span, so no test against the start is needed.
    for (chr::sys_days d = weekly_start; d <= last; d += chr::weeks(1)) want.emplace(std::pair{d, 1}, "Weekly");
    // Gives 03-29 and 05-03 here: April has four Fridays, so May's first takes its place.
    for (chr::year_month ym = chr::year{2024} / 3;;) {
        // A month without a fifth Friday gives the next month's first, and
        // the month after that is the next one looked at.
        const chr::year_month_weekday fifth{ym / chr::Friday[5]};
        const chr::sys_days d =
            fifth.ok() ? chr::sys_days(fifth) : chr::sys_days((ym + chr::months(1)) / chr::Friday[1]);
        if (d > last) break;
        want.emplace(std::pair{d, 2}, "Fifth Friday");
        const chr::year_month_day ymd(d);
        // Goes on from the month the date fell in, not the month asked for. After 05-03 the next
        // month looked at is June, so May's own fifth Friday, 05-31, is passed over; June has none
        // either, and 07-05 ends the loop.
        ym = ymd.year() / ymd.month() + chr::months(1);
    }
    static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::string expected;
    for (const auto& [key, text] : want) {
        const chr::year_month_day ymd(key.first);
        char date[32];
        // Date, blank, weekday and two blanks make 16 characters, the column where the text
        // begins.
        std::snprintf(date, sizeof date, "%04d-%02u-%02u %s  ", static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                      kWeekdays[chr::weekday(key.first).c_encoding()]);
        expected += date + text + "\n";
    }
    EXPECT_NE(expected.find("2024-03-05 Tue  Every 45 days\n"), std::string::npos);  // over the leap day
    EXPECT_NE(expected.find("2024-05-03 Fri  Fifth Friday\n"), std::string::npos);   // April has none
    const Ran r = mbell({"--days=120", "--date=2024-02-20"}, inst.dir());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
}

// Messages still due from before the span come first by date, a date's in
// display order then file order, whether they lie a few days back or
// decades (and whatever damaged targets a file holds beside them).
TEST(AgendaDays, StillDueFromLongAgoInDateThenDisplayOrder) {
    const DayNumber today = on(chr::year{2024} / 2 / 26);
    // Three messages share 01-17, 40 days back. The file puts the newest past message first and a
    // one-time message on either side of the weekly one, so the expected order cannot come from
    // file order alone.
    const std::vector<MessageRecord> near = {
        message(kind::kOneTime, today - 3, "One-time, 3 days back"),
        message(kind::kPeriod, today - 40, "Period, 40 days back"),
        message(kind::kOneTime, today - 40, "One-time, 40 days back"),
        message(kind::kWeekly, today + 1, "Weekly, tomorrow"),
        message(kind::kOneTime, today - 40, "One-time, 40 days back, second"),
    };
    // first_lines is what the extra records add at the top. A target of -1e30 is shown as the
    // first day of year 1, while 1e30 lies after the span and gives no line.
    const struct {
        const char* name;
        std::vector<MessageRecord> more;
        std::string first_lines;
    } cases[] = {
        {"near only", {}, ""},
        {"one from 1981",
         {message(kind::kOneTime, on(chr::year{1981} / 5 / 1), "One-time, 1981")},
         "1981-05-01 Fri  One-time, 1981\n"},
        {"damaged targets",
         {message(kind::kOneTime, 1e30, "Far beyond"), message(kind::kOneTime, -1e30, "Far before")},
         "0001-01-01 Mon  Far before\n"},
    };
    for (const auto& c : cases) {
        Installation inst;
        // The extra records go first in the file, which moves the record numbers of the near ones;
        // the order among those must stay the same.
        std::vector<MessageRecord> all = c.more;
        all.insert(all.end(), near.begin(), near.end());
        inst.write_messages(all);
        // Two days cover 02-26 and 02-27, just enough to take in the weekly message of tomorrow.
        const Ran r = mbell({"--days=2", "--date=2024-02-26"}, inst.dir());
        EXPECT_EQ(r.code, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.first_lines +
                             "2024-01-17 Wed  Period, 40 days back\n"
                             "2024-01-17 Wed  One-time, 40 days back\n"
                             "2024-01-17 Wed  One-time, 40 days back, second\n"
                             "2024-02-23 Fri  One-time, 3 days back\n"
                             "2024-02-27 Tue  Weekly, tomorrow\n")
            << c.name;
    }
}

TEST_F(Agenda, OneDayIsTheDueListByDate) {
    // Every day of the fixture's dates: --days 1 lists what --list lists.
    for (DayNumber day = kToday - 8; day <= kToday + 14; ++day) {
        // The lambda is called at once with date_of(day) and writes the date as the option wants
        // it, with leading zeros.
        const std::string date = "--date=" + [](Date d) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
            return std::string(buf);
        }(date_of(day));
        // --list sorts by kind and --days by date, so the lines are compared without their order.
        // A multiset rather than a set still notices a line printed once too often.
        auto sorted_lines = [](const std::string& text) {
            std::multiset<std::string> lines;
            std::istringstream in(text);
            for (std::string line; std::getline(in, line);) lines.insert(line);
            return lines;
        };
        const Ran list = mbell({"--list", date}, inst.dir());
        const Ran one = mbell({"--days=1", date}, inst.dir());
        // Stops here if the list fails, since two failed runs with empty output would compare as
        // equal.
        ASSERT_EQ(list.code, 0);
        EXPECT_EQ(sorted_lines(one.out), sorted_lines(list.out)) << date;
    }
}

TEST_F(Agenda, DateIsAsMbellTodayHasIt) {
    const Ran pinned = mbell({"--days", "14"}, inst.dir(), {"MBELL_TODAY=2024-02-26"});
    EXPECT_EQ(pinned.code, 0);
    EXPECT_EQ(pinned.out, run({"--days", "14"}).out);
    // --date wins over MBELL_TODAY.
    EXPECT_EQ(mbell({"--days", "14", "--date", "2024-02-26"}, inst.dir(), {"MBELL_TODAY=1999-01-01"}).out,
              pinned.out);
    // February 2024 has 29 days, so 02-30 has the right form but is no date. The complaint is one
    // line without the hint at --help that a bad option gets.
    const Ran bad = mbell({"--list"}, inst.dir(), {"MBELL_TODAY=2024-02-30"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.err, "mbell: MBELL_TODAY must be a date written YYYY-MM-DD, not \"2024-02-30\"\n");
}

// python3's json module reads the output back; each object becomes a line
// of its fields.
std::string parsed_back(const std::string& json) {
    TempDir tmp;
    write_file(tmp / "in.json", json);
    // The script insists on exactly the six fields and prints them in a fixed order, so the order
    // of keys in the JSON does not matter. JSON null and false come out as Python's None and
    // False, which is how the expectations spell them.
    const std::string script =
        "import json,sys\n"
        "for o in json.load(open(sys.argv[1], encoding='utf-8')):\n"
        "    assert sorted(o) == ['date','early','kind','target','text','weekday'], sorted(o)\n"
        "    print('|'.join(str(o[k]) for k in ('date','weekday','kind','text','target','early')))\n";
    // The child runs under LC_ALL=C, so PYTHONIOENCODING makes python3 write the texts as UTF-8.
    // env finds python3 through PATH.
    const Ran r = run_program("/usr/bin/env", {"python3", "-c", script, (tmp / "in.json").string()}, tmp.path(),
                              {"PYTHONIOENCODING=utf-8"});
    EXPECT_EQ(r.err, "");
    // A failure is returned as text, so that the caller's comparison shows it instead of an empty
    // list.
    return r.code == 0 ? r.out : "python3 failed: " + r.err;
}

TEST_F(Agenda, JsonIsTheSameListForScripts) {
    // Asks the shell for a python3 that runs, with its output hidden; without one there is nothing
    // to read the JSON back with.
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    Ran list = run({"--json"});
    EXPECT_EQ(list.code, 0);
    EXPECT_EQ(parsed_back(list.out),
              "2024-02-26|Mon|periodic|Every 45 days|2024-02-26|False\n"
              "2024-02-26|Mon|weekly|Standup|2024-02-26|False\n"
              "2024-03-04|Mon|weekly|Planning|2024-03-04|True\n"
              "2024-02-29|Thu|monthly|Fifth Thursday|2024-02-29|True\n"
              "2024-01-31|Wed|monthly|Rent|2024-01-31|False\n"
              "2024-02-20|Tue|yearly|Birthday|2024-02-20|False\n"
              "2024-02-29|Thu|onetime|Leap day party|2024-02-29|True\n"
              "2023-12-01|Fri|onetime|Old appointment|2023-12-01|False\n"
              "None|None|nondated|Buy milk|None|False\n"
              "None|None|nondated|Call   Ann|None|False\n");
    // A later occurrence keeps the stored date as its target.
    const std::string days = parsed_back(run({"--json", "--days", "14"}).out);
    EXPECT_NE(days.find("2024-03-02|Sat|monthly|Rent|2024-01-31|False\n"), std::string::npos) << days;
    EXPECT_NE(days.find("2024-03-11|Mon|weekly|Planning|2024-03-04|True\n"), std::string::npos) << days;

    // Quotes, backslashes and CP437 beyond ASCII (e acute, the PC's arrow
    // symbol in place of a control code) survive the trip.
    inst.write_messages({nondated("Say \"caf\x82\" \\ \x10 \x1b done")});
    EXPECT_EQ(parsed_back(run({"--json"}).out), "None|None|nondated|Say \"caf\u00e9\" \\ \u25ba \u2190 done|None|False\n");
    inst.write_messages({});
    EXPECT_EQ(run({"--json"}).out, "[]\n");
}

TEST_F(Agenda, LinesInUtf8OrTheLocalesCharset) {
    // One character that is a letter in CP437 and one control code shown as a symbol: both must
    // come out as UTF-8 under the C locale that run_program sets as well as under C.UTF-8.
    inst.write_messages({nondated("Caf\x82 \x10")});
    const std::string utf8 = std::string(16, ' ') + "Caf\u00e9 \u25ba\n";
    EXPECT_EQ(run({"--list"}).out, utf8);
    EXPECT_EQ(mbell({"--list", "--date=2024-02-26"}, inst.dir(), {"LC_ALL=C.UTF-8"}).out, utf8);
    EXPECT_EQ(run({"--count"}).out, "1\n");
}

TEST_F(Agenda, EmptyListPrintsNothing) {
    // Thirty days ahead without an advance is neither due today nor within seven days. An empty
    // result counts as success, with exit code 0 and no message; --count still prints its line.
    inst.write_messages({message(kind::kOneTime, kToday + 30, "Later")});
    for (const char* option : {"--list", "--days=7"}) {
        const Ran r = run({option});
        EXPECT_EQ(r.code, 0) << option;
        EXPECT_EQ(r.out, "") << option;
        EXPECT_EQ(r.err, "") << option;
    }
    EXPECT_EQ(run({"--count"}).out, "0\n");
}

// Every file of an installation, byte for byte.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = read_file(e.path());
    return files;
}

// Names the files added, removed or changed (not their bytes: mbell is one).
::testing::AssertionResult unchanged(const std::map<std::string, std::string>& before, const fs::path& dir) {
    const auto after = snapshot(dir);
    std::string changed;
    for (const auto& [name, bytes] : before)
        if (!after.count(name) || after.at(name) != bytes) changed += " " + name;
    for (const auto& [name, bytes] : after)
        if (!before.count(name)) changed += " new:" + name;
    if (changed.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "changed:" << changed;
}

// A copy of the built mbell in the installation, its slot naming it, as
// mbinst leaves it.
void install_mbell(const fs::path& dir) {
    std::string program = read_file(kMbell);
    std::string slot = dir.string();
    ASSERT_LE(slot.size(), 50u);
    slot.resize(50, ' ');
    // Confirms that the built program has its slot here before bytes are overwritten; elsewhere
    // the replacement would damage the program.
    ASSERT_EQ(program[7280], 50);
    program.replace(7281, 50, slot);
    write_file(dir / "mbell", program);
    // The copy needs its execute bit, or execv would refuse it.
    fs::permissions(dir / "mbell", fs::perms::owner_all);
}

TEST_F(Agenda, FromAnyDirectoryChangingNoFile) {
    install_mbell(inst.dir());
    // Taken after the program is installed, so the comparison covers mbell itself as well as the
    // database.
    const auto before = snapshot(inst.dir());
    TempDir elsewhere;
    const std::string program = (inst.dir() / "mbell").string();
    const std::vector<std::vector<std::string>> commands = {
        {"--list"}, {"--days", "366"}, {"--json"}, {"--count"}, {"--days=31", "--json"}, {"--help"}, {"--version"},
        {"--bogus"}};
    for (const auto& args : commands) {
        const Ran r = run_program(program, args, elsewhere.path(), {"MBELL_TODAY=2024-02-26"});
        // Codes 0 to 2 pass, which takes in the refusal of --bogus. A run-time error such as 5 or
        // 101, a failed start or a crash does not.
        EXPECT_LT(r.code, 3) << args.front() << ": " << r.err;
    }
    // Started in an unrelated directory, the program has to find the database through its slot;
    // the result must equal a run inside the installation.
    EXPECT_EQ(run_program(program, {"--list"}, elsewhere.path(), {"MBELL_TODAY=2024-02-26"}).out,
              run({"--list"}).out);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    EXPECT_TRUE(unchanged(before, inst.dir()));
}

TEST_F(Agenda, ReadsWhileTheInstallationIsHeld) {
    // The interactive mbell and the programs that change messages hold the
    // directory; the agenda takes no lock and reads on.
    auto lock = InstallLock::try_acquire(inst.dir().string());
    ASSERT_TRUE(lock && lock->held());
    const Ran r = run({"--count"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "10\n");
}

TEST(AgendaErrors, NoDatabaseNamesTheDirectoryAndMbinst) {
    Installation inst;
    inst.remove("mess-of-.d8a");
    const auto before = snapshot(inst.dir());
    for (const char* option : {"--list", "--days=3", "--json", "--count"}) {
        const Ran r = mbell({option}, inst.dir(), {"MBELL_TODAY=2024-02-26"});
        EXPECT_EQ(r.code, 1) << option;
        EXPECT_EQ(r.out, "") << option;
        EXPECT_EQ(r.err, "mbell: there is no message database (mess-of-.d8a) in " + inst.dir().string() +
                             "; run mbinst there to make one\n")
            << option;
    }
    EXPECT_TRUE(unchanged(before, inst.dir()));
}

TEST(AgendaErrors, ADatabaseThatCannotBeOpenedIsARunTimeError) {
    // There, but not a file to read: the open's error, not a missing database.
    Installation inst;
    inst.remove("mess-of-.d8a");
    // A directory under the database's name makes the path exist while it cannot be read as a
    // file. The exit code repeats the number in the message.
    fs::create_directory(inst / "mess-of-.d8a");
    const Ran r = mbell({"--list"}, inst.dir(), {"MBELL_TODAY=2024-02-26"});
    EXPECT_EQ(r.code, 5);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Runtime error 5 at open " + inst.dir().string() + "/mess-of-.d8a\n");
}

TEST_F(Agenda, ReadsADatabaseItMayNotWrite) {
    // Only read: a database the user may read but not write is listed.
    const std::vector<std::vector<std::string>> commands = {{"--list"}, {"--days=3", "--json"}};
    std::vector<std::string> expected;
    // Run before the rights are changed, with the same date as below, to give the lists the
    // restricted runs must match.
    for (const auto& args : commands) expected.push_back(run(args).out);
    // Others get to read and enter the directory, so that nobody can reach the database, but not
    // to write, so that no file can be created beside it. The database then loses its write bits,
    // the owner's included.
    fs::permissions(inst.dir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(inst / "mess-of-.d8a",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto before = snapshot(inst.dir());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        std::vector<std::string> args = commands[i];
        args.push_back("--date=2024-02-26");
        const Ran r = run_program(kMbell, args, inst.dir(), {}, {}, true);
        // Known only after the child has tried, so the skip comes after the first run.
        if (r.code == kNoOrdinaryUser) GTEST_SKIP() << "cannot run as an ordinary user";
        EXPECT_EQ(r.code, 0) << args.front() << ": " << r.err;
        EXPECT_EQ(r.out, expected[i]) << args.front();
    }
    EXPECT_TRUE(unchanged(before, inst.dir()));
}

TEST(AgendaErrors, AFailedWriteIsARunTimeError) {
    Installation inst;
    inst.write_messages({nondated("Buy milk")});
    // /dev/full takes the open but fails writes for want of space, so the error has to be noticed
    // on writing. No date is given because a non-dated message is due on whatever day the test
    // runs.
    const Ran r = run_program(kMbell, {"--list"}, inst.dir(), {}, "/dev/full");
    EXPECT_EQ(r.code, 101);
    EXPECT_EQ(r.err, "Runtime error 101 at write the agenda\n");
}

TEST(AgendaErrors, BadOptionsPrintOneLineAndChangeNothing) {
    Installation inst;
    inst.write_messages({nondated("Buy milk")});
    const auto before = snapshot(inst.dir());
    // Covers unknown options, a stray word, values out of range, left out, impossible or not
    // wanted, and pairs that exclude each other. Not all pairs do: --days goes with --json and
    // with --count in the tests above.
    const struct {
        std::vector<std::string> args;
        std::string complaint;
    } cases[] = {
        {{"--lst"}, "unknown option \"--lst\""},
        {{"-x"}, "unknown option \"-x\""},
        {{"list"}, "unexpected argument \"list\""},
        {{"--days", "0"}, "--days takes a number of days from 1 to 366, not \"0\""},
        {{"--days", "400"}, "--days takes a number of days from 1 to 366, not \"400\""},
        {{"--days"}, "--days needs a value: --days N"},
        {{"--date", "2024-13-01"}, "--date takes a date written YYYY-MM-DD, not \"2024-13-01\""},
        {{"--count=3"}, "--count takes no value"},
        {{"--list", "--days", "2"}, "--list and --days cannot be given together"},
        {{"--json", "--count"}, "--json and --count cannot be given together"},
        {{"-x"}, "unknown option \"-x\""},
    };
    for (const auto& c : cases) {
        const Ran r = mbell(c.args, inst.dir());
        EXPECT_EQ(r.code, 2) << c.complaint;
        EXPECT_EQ(r.out, "") << c.complaint;
        EXPECT_EQ(r.err, "mbell: " + c.complaint + "\nTry 'mbell --help' for more information.\n");
    }
    EXPECT_TRUE(unchanged(before, inst.dir()));
}

TEST(AgendaErrors, HelpAndVersionOnStdout) {
    Installation inst;
    const Ran help = mbell({"--help"}, inst.dir());
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    // Finding the text at position 0 checks how the help begins and leaves the rest free to
    // change.
    EXPECT_EQ(help.out.rfind("Usage: mbell [OPTION]...\n", 0), 0u);
    for (const char* option : {"--version", "-V"}) {
        const Ran version = mbell({option}, inst.dir());
        EXPECT_EQ(version.code, 0);
        EXPECT_EQ(version.out, std::string("mbell (Mindbell) ") + MB_VERSION + "\n");
    }
    EXPECT_EQ(mbell({"-h"}, inst.dir()).out, help.out);
}


TEST_F(Agenda, ExportsADatabaseItMayNotWrite) {
    // The export only reads too, once the messages have their UIDs.
    const Ran first = mbell({"--export", "-"}, inst.dir());
    ASSERT_EQ(first.code, 0) << first.err;
    fs::permissions(inst.dir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(inst / "mess-of-.d8a", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto before = snapshot(inst.dir());
    const Ran r = run_program(kMbell, {"--export", "-"}, inst.dir(), {}, {}, true);
    if (r.code == kNoOrdinaryUser) GTEST_SKIP() << "cannot run as an ordinary user";
    EXPECT_EQ(r.code, 0) << r.err;
    // DTSTAMP lines hold the time of the export and can differ between the two runs, so they are
    // dropped before comparing.
    auto without_stamps = [](const std::string& text) {
        std::string kept, line;
        std::istringstream in(text);
        while (std::getline(in, line))
            if (line.rfind("DTSTAMP", 0) != 0) kept += line + "\n";
        return kept;
    };
    EXPECT_EQ(without_stamps(r.out), without_stamps(first.out));
    EXPECT_TRUE(unchanged(before, inst.dir()));
}

}  // namespace
}  // namespace mb::test
