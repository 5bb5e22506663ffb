// Events and to-dos in the forms real clients write, each into the message
// the add screen would have made, with its report lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "base/day_number.h"
#include "ical/ical_mapping.h"
#include "base/cp437.h"
#include "support/harness.h"

namespace mb::test {
namespace {

// Times with a zone are read as dates of this machine's zone; the tests
// pin it.
class PinnedZone {
public:
    // Saves TZ, replaces it and makes the C library read it again, so that the local dates the
    // mapping computes are those of this zone. TZ belongs to the whole process, so two of these
    // must not overlap on different threads.
    explicit PinnedZone(const char* zone) {
        // getenv points into the environment, and the setenv below may overwrite that storage, so
        // the old value is copied first. With TZ unset, getenv gives null and saved_ stays empty.
        if (const char* old = std::getenv("TZ")) saved_ = old;
        setenv("TZ", zone, 1);
        // setenv alone changes the environment; functions such as localtime_r need not look at TZ
        // again until tzset has run.
        tzset();
    }
    // Runs also when an ASSERT leaves the test body early, so a failed case can't carry its zone
    // into the next. A TZ that was unset is unset again, not made empty: an empty TZ means UTC,
    // while a missing one means the system's zone.
    ~PinnedZone() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

// Handed to to_message() in place of the clock, so the expected dates hold on whatever day the
// tests run. A weekly event since Monday 2026-12-07 next falls on 12-21, the day after this one.
const DayNumber kToday = day_number_of(12, 20, 2026);  // a Sunday

std::string calendar(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\n" + body + "END:VCALENDAR\r\n";
}
// Takes the property lines between UID and END:VEVENT, with a CRLF after the last one too. A
// VALARM from alarm() can be appended to them, since it nests inside the event. The fixed UID will
// do because a calendar made here holds one event.
std::string event(const std::string& lines) { return calendar("BEGIN:VEVENT\r\nUID:e1@test\r\n" + lines + "END:VEVENT\r\n"); }

// Outlook names its zones by Windows names in a VTIMEZONE of its own.
const std::string kEasternZone =
    "BEGIN:VTIMEZONE\r\nTZID:Eastern Standard Time\r\n"
    "BEGIN:STANDARD\r\nDTSTART:16011104T020000\r\nRRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=11\r\n"
    "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:16010311T020000\r\nRRULE:FREQ=YEARLY;BYDAY=2SU;BYMONTH=3\r\n"
    "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

// The trigger goes straight behind the colon, so this serves durations such as -P7D, counted back
// from the start. A trigger with a parameter, such as VALUE=DATE-TIME, doesn't fit, and
// alarm_absolute writes out its own VALARM.
std::string alarm(const std::string& trigger) {
    return "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:" + trigger + "\r\nEND:VALARM\r\n";
}

struct Expect {
    std::uint8_t kind;
    Date target;  // month, day, year; {} for a non-dated message
    // Which weekday of the month, so 4 with weekday 4 is the fourth Thursday. A kPeriod message
    // keeps its length in days here instead: every 2 weeks is 14 with weekday 0.
    std::uint8_t ordinal = 0;
    // Counted from Sunday as 0, so TU is 2 and FR is 5; 255 means that no weekday of the month
    // applies.
    std::uint8_t weekday = 255;
    std::uint8_t first_advance = 0;
    // Days from one reminder to the next: alarms 10, 7, 4 and 1 days ahead give first_advance 10
    // and step 3. A single alarm 9 days ahead gives 9 and 9, so the next step lands on the day
    // itself.
    std::uint8_t step = 0;
};

struct MapCase {
    std::string name;
    std::string ics;
    ical::Outcome outcome;
    // Decides which half of the test runs: without a value, to_message() must give no record and
    // exactly one report line.
    std::optional<Expect> expect;   // empty: skipped
    // An empty list is a demand too: the report must then be empty.
    std::vector<std::string> report;  // parts the report lines hold, in order
    // Compared without its trailing blanks. Empty means unchecked, so a row can't ask for a blank
    // text this way.
    std::string text = "";            // the message text (UTF-8), when checked
};

// The zoned rows turn on the pinned Europe/Berlin, one hour ahead of UTC in January. 23:30Z on the
// 15th is 00:30 on the 16th; 20:00 at -0500 is 02:00 the next day, while 09:00 is 15:00 the same
// day; 07:00 in Tokyo is 23:00 on the day before. Another zone in the test would need other dates
// here. Some literals are split after a hex escape, as before "denscheidt", because the escape
// would otherwise swallow the hex digits that follow.
std::vector<MapCase> map_cases() {
    using ical::Outcome;
    // Counting from DTSTART gives the targets: every 3 days from 12-01 runs 12-19, 12-22, and
    // 12-22 is the first not before kToday. UNTIL alone doesn't tell whether a series has ended:
    // yearly from 2020-03-10 until 2027-01-01 has its last date in March 2026 and is skipped. 1600
    // times 48 hours from January 2020 reach into 2028, so that one is kept. An alarm 12 hours
    // before an all-day event falls on the day before and counts as 1 day, hence step 6 beside
    // -P1W.
    return {
        {"all_day_one_time", event("DTSTART;VALUE=DATE:20270115\r\nDTEND;VALUE=DATE:20270116\r\nSUMMARY:Dentist\r\n"),
         Outcome::exact, Expect{kind::kOneTime, {1, 15, 2027}}, {}, "Dentist"},
        {"timed_floating", event("DTSTART:20270115T233000\r\nDURATION:PT1H\r\nSUMMARY:Late call\r\n"), Outcome::exact,
         Expect{kind::kOneTime, {1, 15, 2027}}, {}},
        {"utc_time_local_date", event("DTSTART:20270115T233000Z\r\nSUMMARY:Webinar\r\n"), Outcome::exact,
         Expect{kind::kOneTime, {1, 16, 2027}}, {}},
        {"vtimezone_evening_next_day_here",
         calendar(kEasternZone + "BEGIN:VEVENT\r\nUID:e2@test\r\nDTSTART;TZID=Eastern Standard Time:20270115T200000\r\n"
                                 "DTEND;TZID=Eastern Standard Time:20270115T210000\r\nSUMMARY:Call New York\r\nEND:VEVENT\r\n"),
         Outcome::exact, Expect{kind::kOneTime, {1, 16, 2027}}, {}},
        {"vtimezone_morning_same_day",
         calendar(kEasternZone + "BEGIN:VEVENT\r\nUID:e3@test\r\nDTSTART;TZID=Eastern Standard Time:20270115T090000\r\n"
                                 "SUMMARY:Breakfast\r\nEND:VEVENT\r\n"),
         Outcome::exact, Expect{kind::kOneTime, {1, 15, 2027}}, {}},
        {"olson_tzid_without_vtimezone", event("DTSTART;TZID=Asia/Tokyo:20270115T070000\r\nSUMMARY:Tokyo\r\n"),
         Outcome::exact, Expect{kind::kOneTime, {1, 14, 2027}}, {}},
        {"folded_utf8_summary",
         event("DTSTART;VALUE=DATE:20270115\r\nSUMMARY:Geburtstag von J\xC3\xBCrgen M\xC3\xBCller-L\xC3\xBC"
               "denscheidt und Familie\\, Gr\xC3\r\n \xBC\xC3\x9F" "e aus K\xC3\xB6ln\r\n"),
         Outcome::exact, Expect{kind::kOneTime, {1, 15, 2027}}, {},
         "Geburtstag von J\xC3\xBCrgen M\xC3\xBCller-L\xC3\xBC" "denscheidt und Familie, Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln"},
        {"escaped_commas_semicolons", event("DTSTART;VALUE=DATE:20270115\r\nSUMMARY:Call Bob\\, Alice\\; then lunch\r\n"),
         Outcome::exact, Expect{kind::kOneTime, {1, 15, 2027}}, {}, "Call Bob, Alice; then lunch"},
        {"yearly_since_long_ago", event("DTSTART;VALUE=DATE:19900310\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Anna\r\n"),
         Outcome::exact, Expect{kind::kYearly, {3, 10, 2027}}, {}},
        {"yearly_without_year", event("DTSTART;VALUE=DATE:16040310\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=10\r\nSUMMARY:Ben\r\n"),
         Outcome::exact, Expect{kind::kYearly, {3, 10, 2027}}, {}},
        {"yearly_nth_weekday",
         event("DTSTART;VALUE=DATE:20201126\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=4TH\r\nSUMMARY:Thanksgiving\r\n"),
         Outcome::exact, Expect{kind::kYearly, {11, 25, 2027}, 4, 4}, {}},
        {"monthly_nth_weekday", event("DTSTART;VALUE=DATE:20250121\r\nRRULE:FREQ=MONTHLY;BYDAY=3TU\r\nSUMMARY:Club\r\n"),
         Outcome::exact, Expect{kind::kMonthly, {1, 19, 2027}, 3, 2}, {}},
        {"monthly_month_day", event("DTSTART;VALUE=DATE:20260115\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=15\r\nSUMMARY:Rent\r\n"),
         Outcome::exact, Expect{kind::kMonthly, {1, 15, 2027}}, {}},
        {"weekly_byday", event("DTSTART;VALUE=DATE:20260107\r\nRRULE:FREQ=WEEKLY;BYDAY=WE\r\nSUMMARY:Choir\r\n"),
         Outcome::exact, Expect{kind::kWeekly, {12, 23, 2026}}, {}},
        {"weekly_timed_with_zone",
         event("DTSTART;TZID=Europe/Berlin:20260105T183000\r\nRRULE:FREQ=WEEKLY;WKST=MO\r\nSUMMARY:Training\r\n"),
         Outcome::exact, Expect{kind::kWeekly, {12, 21, 2026}}, {}},
        // 07:00 on a Wednesday in Tokyo is Tuesday evening here: the rule's
        // weekday moves with the start.
        {"weekly_byday_in_a_zone_a_day_ahead",
         event("DTSTART;TZID=Asia/Tokyo:20260107T070000\r\nRRULE:FREQ=WEEKLY;BYDAY=WE\r\nSUMMARY:Call Tokyo\r\n"),
         Outcome::exact, Expect{kind::kWeekly, {12, 22, 2026}}, {}},
        {"daily_interval", event("DTSTART;VALUE=DATE:20261201\r\nRRULE:FREQ=DAILY;INTERVAL=3\r\nSUMMARY:Water plants\r\n"),
         Outcome::exact, Expect{kind::kPeriod, {12, 22, 2026}, 3, 0}, {}},
        {"alarms_evenly_spaced",
         event("DTSTART;VALUE=DATE:20270110\r\nSUMMARY:Exam\r\n" + alarm("-P10D") + alarm("-P7D") + alarm("-P4D") + alarm("-P1D")),
         Outcome::exact, Expect{kind::kOneTime, {1, 10, 2027}, 0, 255, 10, 3}, {}},
        {"alarm_in_weeks_and_hours", event("DTSTART;VALUE=DATE:20270110\r\nSUMMARY:Trip\r\n" + alarm("-P1W") + alarm("-PT12H")),
         Outcome::exact, Expect{kind::kOneTime, {1, 10, 2027}, 0, 255, 7, 6}, {}},
        {"alarm_minutes_before_a_timed_event", event("DTSTART:20270110T100000\r\nSUMMARY:Doctor\r\n" + alarm("-PT15M")),
         Outcome::nearest, Expect{kind::kOneTime, {1, 10, 2027}},
         {"\"Doctor\": a reminder on the event's day (TRIGGER:-PT15M) is not held; imported as nearest"}},
        {"alarm_absolute",
         event("DTSTART;VALUE=DATE:20270110\r\nSUMMARY:Visa\r\n"
               "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER;VALUE=DATE-TIME:20270101T090000Z\r\nEND:VALARM\r\n"),
         Outcome::exact, Expect{kind::kOneTime, {1, 10, 2027}, 0, 255, 9, 9}, {}},
        {"alarms_unevenly_spaced",
         event("DTSTART;VALUE=DATE:20270110\r\nSUMMARY:Taxes\r\n" + alarm("-P10D") + alarm("-P3D") + alarm("-P1D")),
         Outcome::nearest, Expect{kind::kOneTime, {1, 10, 2027}, 0, 255, 10, 7},
         {"\"Taxes\": reminders 10, 3, 1 days before: held as 10, 3 days before; imported as nearest"}},
        {"last_weekday", event("DTSTART;VALUE=DATE:20261130\r\nRRULE:FREQ=MONTHLY;BYDAY=-1MO\r\nSUMMARY:Report\r\n"),
         Outcome::nearest, Expect{kind::kMonthly, {12, 28, 2026}, 4, 1},
         {"\"Report\": the last Monday of a month (FREQ=MONTHLY;BYDAY=-1MO): held as the 4th Monday; imported as nearest"}},
        {"several_weekdays", event("DTSTART;VALUE=DATE:20261207\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR\r\nSUMMARY:Gym\r\n"),
         Outcome::nearest, Expect{kind::kWeekly, {12, 21, 2026}},
         {"\"Gym\": it repeats on several days of the week", "held on Monday only; imported as nearest"}},
        {"exdate", event("DTSTART;VALUE=DATE:20261207\r\nRRULE:FREQ=WEEKLY\r\nEXDATE;VALUE=DATE:20261228\r\nSUMMARY:Yoga\r\n"),
         Outcome::nearest, Expect{kind::kWeekly, {12, 21, 2026}}, {"\"Yoga\": its exceptions (EXDATE) are not held; imported as nearest"}},
        {"hourly", event("DTSTART:20261201T080000\r\nRRULE:FREQ=HOURLY;INTERVAL=4\r\nSUMMARY:Pills\r\n"), Outcome::nearest,
         Expect{kind::kPeriod, {12, 20, 2026}, 1, 0}, {"\"Pills\": it repeats within a day", "held as every 1 day; imported as nearest"}},
        // Followed day by day: minute by minute, libical would run to 2099
        // looking for February 30.
        {"minutely_on_a_day_that_never_comes",
         event("DTSTART:20200105T000000Z\r\nRRULE:FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30;UNTIL=20991231T000000Z\r\n"
               "SUMMARY:Never\r\n"),
         Outcome::skipped, std::nullopt,
         {"\"Never\": its repeat rule can never occur: none of its months has day 30 "
          "(FREQ=MINUTELY;UNTIL=20991231T000000Z;BYMONTHDAY=30;BYMONTH=2); skipped"}},
        {"every_two_days_by_the_hour_still_counting",
         event("DTSTART:20200105T000000Z\r\nRRULE:FREQ=HOURLY;INTERVAL=48;COUNT=1600\r\nSUMMARY:Filter\r\n"), Outcome::nearest,
         Expect{kind::kPeriod, {12, 21, 2026}, 2, 0},
         {"held as every 2 days; imported as nearest", "\"Filter\": its end (COUNT=1600) is not held: it repeats on"}},
        {"weekly_interval", event("DTSTART;VALUE=DATE:20261207\r\nRRULE:FREQ=WEEKLY;INTERVAL=2\r\nSUMMARY:Bins\r\n"),
         Outcome::nearest, Expect{kind::kPeriod, {12, 21, 2026}, 14, 0},
         {"\"Bins\": every 2 weeks: held as every 14 days; imported as nearest"}},
        {"count_ended", event("DTSTART;VALUE=DATE:20200101\r\nRRULE:FREQ=DAILY;COUNT=5\r\nSUMMARY:Course\r\n"),
         Outcome::skipped, std::nullopt, {"\"Course\": a series that has ended (COUNT=5); skipped"}},
        {"until_ended", event("DTSTART;VALUE=DATE:20200101\r\nRRULE:FREQ=WEEKLY;UNTIL=20261219\r\nSUMMARY:Old\r\n"),
         Outcome::skipped, std::nullopt, {"\"Old\": a series that has ended (UNTIL 2026-12-19); skipped"}},
        {"until_ahead_but_no_date_left",
         event("DTSTART;VALUE=DATE:20200310\r\nRRULE:FREQ=YEARLY;UNTIL=20270101\r\nSUMMARY:Lease\r\n"), Outcome::skipped,
         std::nullopt, {"\"Lease\": a series that has ended (UNTIL 2027-01-01); skipped"}},
        {"count_still_running",
         event("DTSTART;VALUE=DATE:20261201\r\nRRULE:FREQ=DAILY;INTERVAL=2;COUNT=100000\r\nSUMMARY:Long\r\n"),
         Outcome::nearest, Expect{kind::kPeriod, {12, 21, 2026}, 2, 0},
         {"\"Long\": its end (COUNT=100000) is not held: it repeats on; imported as nearest"}},
        {"until_ahead", event("DTSTART;VALUE=DATE:20261207\r\nRRULE:FREQ=WEEKLY;UNTIL=20271231\r\nSUMMARY:Term\r\n"),
         Outcome::nearest, Expect{kind::kWeekly, {12, 21, 2026}},
         {"\"Term\": its end (UNTIL 2027-12-31) is not held: it repeats on; imported as nearest"}},
        {"one_time_past", event("DTSTART;VALUE=DATE:20261201\r\nSUMMARY:Gone\r\n"), Outcome::skipped, std::nullopt,
         {"\"Gone\": a one-time event on 2026-12-01, before today; skipped"}},
        {"today_is_kept", event("DTSTART;VALUE=DATE:20261220\r\nSUMMARY:Now\r\n"), Outcome::exact,
         Expect{kind::kOneTime, {12, 20, 2026}}, {}},
        {"todo", calendar("BEGIN:VTODO\r\nUID:t1@test\r\nSUMMARY:Buy milk\r\nEND:VTODO\r\n"), Outcome::exact,
         Expect{kind::kNonDated, {}}, {}, "Buy milk"},
        {"todo_with_due", calendar("BEGIN:VTODO\r\nUID:t2@test\r\nDUE;VALUE=DATE:20270105\r\nSUMMARY:Pay bill\r\nEND:VTODO\r\n"),
         Outcome::nearest, Expect{kind::kNonDated, {}},
         {"\"Pay bill\": the to-do's date 2027-01-05 is not held (a to-do is a non-dated message); imported as nearest"}},
        {"todo_completed",
         calendar("BEGIN:VTODO\r\nUID:t3@test\r\nSTATUS:COMPLETED\r\nCOMPLETED:20261201T100000Z\r\nSUMMARY:Done\r\nEND:VTODO\r\n"),
         Outcome::skipped, std::nullopt, {"\"Done\": a completed to-do; skipped"}},
        {"text_cut", event("DTSTART;VALUE=DATE:20270115\r\nSUMMARY:" + std::string(130, 'x') + "\r\n"), Outcome::nearest,
         Expect{kind::kOneTime, {1, 15, 2027}}, {": a text of 130 characters, cut to 119; imported as nearest"},
         std::string(119, 'x')},
        {"outside_cp437", event("DTSTART;VALUE=DATE:20270115\r\nSUMMARY:\xE6\x97\xA5\xE6\x9C\xAC trip?\r\n"), Outcome::nearest,
         Expect{kind::kOneTime, {1, 15, 2027}},
         {"\"\xE6\x97\xA5\xE6\x9C\xAC trip?\": 2 characters outside code page 437 stored as \"?\"; imported as nearest"},
         "?? trip?"},
        // U+263A and U+266A are in code page 437 only as the control codes 1 and 13.
        {"control_glyphs", event("DTSTART;VALUE=DATE:20270115\r\nSUMMARY:\xE2\x98\xBA song \xE2\x99\xAA\r\n"),
         Outcome::nearest, Expect{kind::kOneTime, {1, 15, 2027}},
         {"\"\xE2\x98\xBA song \xE2\x99\xAA\": 2 characters outside code page 437 stored as \"?\"; imported as nearest"},
         "? song ?"},
        {"monthly_31st", event("DTSTART;VALUE=DATE:20260131\r\nRRULE:FREQ=MONTHLY\r\nSUMMARY:Salary\r\n"), Outcome::nearest,
         Expect{kind::kMonthly, {12, 31, 2026}}, {"\"Salary\": on day 31 of the month"}},
        // A series still to begin begins on the first date its own rule
        // gives, and a monthly rule stays monthly.
        {"future_start_on_the_last_day_of_the_month",
         event("DTSTART;VALUE=DATE:20270131\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-1\r\nSUMMARY:Close books\r\n"),
         Outcome::nearest, Expect{kind::kMonthly, {1, 31, 2027}},
         {"held as day 28", "it begins on 2027-01-31, its first date, and then repeats on day 31 of every month"}},
        {"future_start_on_the_last_weekday_of_the_month",
         event("DTSTART;VALUE=DATE:20270129\r\nRRULE:FREQ=MONTHLY;BYSETPOS=-1;BYDAY=MO,TU,WE,TH,FR\r\nSUMMARY:Payroll\r\n"),
         Outcome::nearest, Expect{kind::kMonthly, {1, 29, 2027}},
         {"BYSETPOS part is not held", "held as day 29 of every month"}},
        {"monthly_5th_weekday", event("DTSTART;VALUE=DATE:20270129\r\nRRULE:FREQ=MONTHLY;BYDAY=5FR\r\nSUMMARY:Party\r\n"),
         Outcome::nearest, Expect{kind::kMonthly, {1, 29, 2027}, 5, 5}, {"\"Party\": on the 5th Friday"}},
        {"cancelled", event("DTSTART;VALUE=DATE:20270115\r\nSTATUS:CANCELLED\r\nSUMMARY:Off\r\n"), Outcome::skipped,
         std::nullopt, {"\"Off\": cancelled (STATUS:CANCELLED); skipped"}},
        {"changed_occurrence",
         event("DTSTART;VALUE=DATE:20270115\r\nRECURRENCE-ID;VALUE=DATE:20270114\r\nSUMMARY:Moved\r\n"), Outcome::skipped,
         std::nullopt, {"\"Moved\": a changed occurrence of a series (RECURRENCE-ID); skipped"}},
        {"no_start", event("SUMMARY:Floating idea\r\n"), Outcome::skipped, std::nullopt,
         {"\"Floating idea\": no start date (DTSTART); skipped"}},
        {"control_characters_never_reach_the_terminal",
         event("DTSTART;VALUE=DATE:20261201\r\nSUMMARY:Evil\x1B]0;owned\x07\xC2\x9B" "2J end\r\n"), Outcome::skipped,
         std::nullopt, {"\"Evil?]0;owned??2J end\": a one-time event on 2026-12-01, before today; skipped"}},
        {"after_2099", event("DTSTART;VALUE=DATE:21000101\r\nSUMMARY:Far\r\n"), Outcome::skipped, std::nullopt,
         {"\"Far\": its date 2100-01-01 lies after 2099; skipped"}},
    };
}

class MapTest : public ::testing::TestWithParam<MapCase> {};

// Sends one calendar through read_calendar() and to_message() and compares the outcome, then the
// report, then the record. Checks that later lines depend on are ASSERTs; the others are EXPECTs,
// so one run shows as many differences as it can.
TEST_P(MapTest, HoldsWhatTheAddScreenWouldMake) {
    // Has to stand before the parsing and live to the end of the body, so that zoned times become
    // local dates of this zone wherever along the way that happens.
    PinnedZone zone("Europe/Berlin");
    const MapCase& c = GetParam();
    ical::ParsedCalendar parsed = ical::read_calendar(c.ics);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    // A VTIMEZONE is not an item, and an event that will be skipped still is one: skipping is
    // decided in to_message(). The check also guards items[0] below.
    ASSERT_EQ(parsed.items.size(), 1u);
    ical::Incoming in = ical::to_message(parsed.items[0], kToday);
    EXPECT_EQ(in.outcome, c.outcome);
    std::string report;
    for (const auto& line : in.report) report += line + "\n";
    // Where the next search starts. Moving it past each find checks the order and keeps one
    // stretch of the report from serving two parts.
    std::size_t at = 0;
    for (const auto& part : c.report) {
        std::size_t found = report.find(part, at);
        EXPECT_NE(found, std::string::npos) << "missing: " << part << "\nin: " << report;
        // After a miss the position stays: npos plus a length would wrap round to a small number
        // and send the search back towards the start.
        if (found != std::string::npos) at = found + part.size();
    }
    if (c.report.empty()) {
        EXPECT_EQ(report, "");
    }
    if (!c.expect) {
        EXPECT_FALSE(in.record);
        EXPECT_EQ(in.report.size(), 1u);
        return;
    }
    ASSERT_TRUE(in.record);
    const MessageRecord& r = *in.record;
    const Expect& e = *c.expect;
    EXPECT_EQ(r.kind, e.kind);
    // Target 0 stands for no date, so it is compared as a number and the row's empty Date is left
    // aside.
    if (e.kind == kind::kNonDated) {
        EXPECT_EQ(r.target, 0);
    } else {
        EXPECT_EQ(date_of(r.target), e.target);
    }
    EXPECT_EQ(r.ordinal, e.ordinal);
    EXPECT_EQ(r.weekday, e.weekday);
    EXPECT_EQ(r.first_advance, e.first_advance);
    EXPECT_EQ(r.advance, e.first_advance);
    EXPECT_EQ(r.step, e.step);
    // As the text editor leaves it: 119 characters, blank-padded.
    EXPECT_EQ(r.text_length, 119);
    if (!c.text.empty()) {
        // The record holds code page 437, one byte per character, while the rows are written in
        // UTF-8: the letter ü is byte 0x81 in the one and two bytes in the other.
        std::string text = cp437_to_utf8(r.text());
        // Cuts the padding: the index of the last non-blank plus 1 is the length to keep. For a
        // text of blanks npos + 1 wraps to 0 and gives an empty string.
        EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), c.text);
    }
    // The import finds a message again by its UID, so a record without one could not be matched
    // the next time.
    EXPECT_FALSE(in.uid.empty());
}

// The rows are built when gtest registers the tests, before a PinnedZone exists, so map_cases()
// must hold finished dates and not convert times itself.
INSTANTIATE_TEST_SUITE_P(Clients, MapTest, ::testing::ValuesIn(map_cases()), CaseName());

}  // namespace
}  // namespace mb::test
