// The date forms typed when adding a message, and the new today typed for
// the change of date, resolved against a given today.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/day_number.h"
#include "ui/date_entry.h"

namespace mb {
namespace {

using Outcome = DateEntryOutcome;

struct DateCase {
    const char* typed;
    Date today;  // month, day, year
    Outcome outcome;
    Date date{};  // expected when resolved
    int ordinal = 0;
    int weekday = 255;
};

constexpr Date kWed = {12, 15, 1993};  // a Wednesday
constexpr Date kLastDay = {12, 31, 2099};  // the system calendar's last, a Thursday
constexpr int kPlain = 255;
constexpr int kAny = 255;  // weekday form without n

DateCase box(const char* typed, Date today) { return {typed, today, Outcome::kWrongFormat}; }
DateCase again(const char* typed, Date today) { return {typed, today, Outcome::kAskAgain}; }
DateCase plain(const char* typed, Date today, Date date) { return {typed, today, Outcome::kDate, date, 0, kPlain}; }
DateCase weekday(const char* typed, Date today, Date date, int ordinal, int wd) {
    return {typed, today, Outcome::kDate, date, ordinal, wd};
}

const std::vector<DateCase> kDateCases = {
    // Nothing typed means today.
    plain("", kWed, kWed),
    plain("    ", kWed, kWed),
    // A day of the month: this month, or next once it has passed.
    plain("15", {12, 20, 1993}, {1, 15, 1994}),
    plain("15", {6, 20, 1993}, {7, 15, 1993}),
    plain("15", kWed, kWed),
    plain("  15  ", {12, 10, 1993}, {12, 15, 1993}),
    box("30", {1, 31, 1993}),  // February 30
    box("0", kWed),
    box("X", kWed),
    // Month/day: this year, or next once it has passed.
    plain("12/15", {12, 16, 1993}, {12, 15, 1994}),
    plain("12/15", kWed, kWed),
    plain("1/1", kWed, {1, 1, 1994}),
    plain("2/29", {3, 2, 1995}, {2, 29, 1996}),  // next year is a leap year
    box("2/29", {3, 2, 1996}),                   // 1997 is not
    box("13/1", kWed),
    box("0/5", kWed),
    box("12/0", kWed),
    box("12/", kWed),
    box("12 /15", kWed),  // a month part is a number or nothing
    // Month/day/year: two-digit years are of the 1900s; a past one is wrong.
    box("12/15/87", kWed),
    again("12/15/79", kWed),
    again("12/15/05", kWed),
    again("12/15/1979", kWed),
    box("12/15/0", kWed),
    plain("12/15/2005", kWed, {12, 15, 2005}),
    plain("12/15/93", kWed, kWed),
    plain("12-15-2005", kWed, {12, 15, 2005}),
    plain("12\\15\\2005", kWed, {12, 15, 2005}),
    plain("12-15/2005", kWed, {12, 15, 2005}),
    plain("2/29/96", kWed, {2, 29, 1996}),
    box("2/29/97", kWed),
    plain("12/31/2099", kWed, {12, 31, 2099}),
    box("1/1/2100", kWed),
    box("12/15/93x", kWed),
    // The year part is held in five characters: what follows is dropped.
    plain("12/15/019930", kWed, kWed),
    box("12/15/1993/and more words typed", kWed),
    // +N days from today, across month and year ends.
    plain("+5", {12, 29, 1993}, {1, 3, 1994}),
    plain("+5", {2, 26, 1993}, {3, 3, 1993}),
    plain("+400", kWed, {1, 19, 1995}),
    plain("+ 5", {12, 29, 1993}, {1, 3, 1994}),
    box("+0", kWed),
    box("+", kWed),
    box("+1", {12, 31, 2099}),
    plain("1/+5", {12, 29, 1993}, {2, 3, 1994}),  // January 29 + 5 has passed: a year on
    // A weekday without n: from today on; stored with ordinal 255.
    weekday("W", kWed, kWed, kAny, 3),
    weekday("W", {12, 16, 1993}, {12, 22, 1993}, kAny, 3),
    weekday("w", {12, 16, 1993}, {12, 22, 1993}, kAny, 3),
    weekday("TU", {12, 14, 1993}, {12, 14, 1993}, kAny, 2),
    weekday("12/W/93", kWed, kWed, kAny, 3),
    // A weekday with a month whose day has passed: that month next year,
    // from today's day of the month.
    weekday("1/W", kWed, {1, 19, 1994}, kAny, 3),
    box("2/W", {3, 29, 1996}),  // February 29, 1997 does not exist
    box("1/W/93", kWed),
    // The n-th weekday: this month, or next once it has passed.
    weekday("3 TU", kWed, {12, 21, 1993}, 3, 2),
    weekday("3 TU", {12, 22, 1993}, {1, 18, 1994}, 3, 2),
    weekday("3tu", kWed, {12, 21, 1993}, 3, 2),
    weekday("12/3 TU", kWed, {12, 21, 1993}, 3, 2),
    weekday("12/3 TU", {12, 22, 1993}, {12, 20, 1994}, 3, 2),
    weekday("12/3 TU/94", kWed, {12, 20, 1994}, 3, 2),
    box("12/3 TU/93", {12, 22, 1993}),
    weekday("1 SU", kWed, {1, 2, 1994}, 1, 0),
    box("5 FR", {2, 10, 1993}),
    weekday("5 SA", {2, 10, 1992}, {2, 29, 1992}, 5, 6),
    weekday("5 FR", {2, 10, 1992}, {3, 6, 1992}, 5, 5),  // no fifth Friday: the first of March
    weekday("5 TH", {1, 31, 2025}, {3, 6, 2025}, 5, 4),
    box("6 MO", kWed),
    box("255 MO", kWed),
    box("32767 MO", kWed),
    // Letters are searched SU, M, TU, W, TH, F, SA anywhere in the text.
    weekday("3 SAT", kWed, {12, 18, 1993}, 3, 6),
    weekday("3 SATURDAY", kWed, {12, 21, 1993}, 3, 2),
    weekday("3 THURSDAY", kWed, {12, 16, 1993}, 3, 4),
    weekday("2 SUN", kWed, {1, 9, 1994}, 2, 0),
    again("1/W/79", kWed),
    box("0/W", kWed),
    // A weekday form is checked by its month, start day and year, not by
    // the date found, which may lie in 2100.
    weekday("TU", kLastDay, {1, 5, 2100}, kAny, 2),
    weekday("W", kLastDay, {1, 6, 2100}, kAny, 3),
    weekday("12/W", kLastDay, {1, 6, 2100}, kAny, 3),
    weekday("4 FR", kLastDay, {1, 22, 2100}, 4, 5),  // December's has passed
    weekday("12/5 SU", kLastDay, {1, 3, 2100}, 5, 0),
    weekday("12/5 SU/2099", kLastDay, {1, 3, 2100}, 5, 0),
    weekday("1/W", kLastDay, {2, 3, 2100}, kAny, 3),  // from January 31, 2100
    box("12/1 MO/2100", kLastDay),                    // the form's own year
    box("2/W", {3, 29, 2099}),                        // February 29, 2100 does not exist
};

std::string describe(const Date& d) {
    return std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year);
}

TEST(DateEntry, FormsTable) {
    for (const DateCase& c : kDateCases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\" on " + describe(c.today));
        DateEntry e = resolve_date_entry(c.typed, c.today);
        ASSERT_EQ(e.outcome, c.outcome);
        if (c.outcome != Outcome::kDate) continue;
        EXPECT_EQ(describe(e.date), describe(c.date));
        EXPECT_EQ(e.day_number, day_number_of(c.date.month, c.date.day, c.date.year));
        EXPECT_EQ(e.ordinal, c.ordinal);
        EXPECT_EQ(e.weekday, c.weekday);
    }
}

// Any text, of any length, on any day of the calendar: the parser ends, and
// every date it accepts is a real one, not before today, of the weekday it
// names.
TEST(DateEntry, AnyTextGivesARealDateOrARefusal) {
    std::mt19937 gen(1993);
    const std::string alphabet = "0123456789/-\\+ SUMTWHFAuotwhfa.XZ";
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
    std::uniform_int_distribution<int> any_byte(0, 255);
    std::uniform_int_distribution<int> day(0, 43829);  // 1980-01-01 to 2099-12-31
    const DayNumber first = day_number_of(1, 1, 1980);
    for (int i = 0; i < 60000; ++i) {
        std::string typed;
        const bool bytes = i % 5 == 0;
        for (int n = length(gen); n > 0; --n)
            typed.push_back(static_cast<char>(bytes ? any_byte(gen) : alphabet[static_cast<std::size_t>(pick(gen))]));
        Date today = date_of(first + day(gen));
        DateEntry e = resolve_date_entry(typed, today);
        NewToday t = parse_new_today(typed, today);
        (void)t;
        if (e.outcome != Outcome::kDate) continue;
        SCOPED_TRACE("typed \"" + typed + "\" on " + describe(today));
        ASSERT_EQ(e.day_number, day_number_of(e.date.month, e.date.day, e.date.year));
        ASSERT_EQ(date_of(e.day_number), e.date) << "a real date";
        // A plain date is within the system calendar; a weekday form of
        // 2099 may find a day up to a year and a month later.
        if (e.weekday == 255)
            ASSERT_TRUE(is_valid_date(e.date.month, e.date.day, e.date.year));
        else
            ASSERT_LT(e.day_number, day_number_of(2, 1, 2101));
        ASSERT_GE(e.day_number, day_number_of(today.month, today.day, today.year));
        if (e.weekday == 255) {
            ASSERT_EQ(e.ordinal, 0);
        } else {
            ASSERT_EQ(weekday_of(e.date.month, e.date.day, e.date.year), e.weekday);
            ASSERT_TRUE(e.ordinal == 255 || (e.ordinal >= 1 && e.ordinal <= 5));
        }
    }
}

struct NewTodayCase {
    const char* typed;
    NewTodayOutcome outcome;
    Date date{};  // asked of the system when kDate
};

TEST(NewTodayEntry, FormsTable) {
    using O = NewTodayOutcome;
    const std::vector<NewTodayCase> cases = {
        {"7/4", O::kDate, {7, 4, 1993}},
        {"20", O::kDate, {12, 20, 1993}},
        {"", O::kDate, {12, 15, 1993}},
        {"7/", O::kDate, {7, 15, 1993}},
        {"2/30", O::kDate, {2, 30, 1993}},  // the system refuses it
        {"1/1/2100", O::kDate, {1, 1, 2100}},
        {"1-2-94", O::kDate, {1, 2, 1994}},
        {"7/x4", O::kDate, {7, 4, 1993}},  // the day keeps its digits only
        // Only the forms of a date: +days and weekdays are not read here,
        // and a day that has passed is taken as typed (its help says so).
        {"+5", O::kDate, {12, 5, 1993}},
        {"3 TU", O::kDate, {12, 3, 1993}},
        {"W", O::kDate, {12, 15, 1993}},
        {"10", O::kDate, {12, 10, 1993}},
        {"12/15/75", O::kIgnored},
        {"7/4/ab", O::kIgnored},  // a year that is not a number counts as 0
        {"X/4", O::kWrongFormat},
        {"99999", O::kWrongFormat},
    };
    for (const NewTodayCase& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        NewToday t = parse_new_today(c.typed, kWed);
        ASSERT_EQ(t.outcome, c.outcome);
        if (c.outcome == O::kDate) {
            EXPECT_EQ(describe(Date{t.month, t.day, t.year}), describe(c.date));
        }
    }
}

}  // namespace
}  // namespace mb
