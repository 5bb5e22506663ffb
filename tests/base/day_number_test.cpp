#include "base/day_number.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace mb {
namespace {

using namespace std::chrono;

// Julian Day Number of 1970-01-01, the epoch of sys_days.
constexpr long kUnixEpochJdn = 2440588;

TEST(DayNumber, AgreesWithChronoOnEveryDateOfYears1To9999) {
    const sys_days first = year_month_day{year{1}, January, day{1}};
    const sys_days last = year_month_day{year{9999}, December, day{31}};
    long failures = 0;
    for (sys_days d = first; d <= last; d += days{1}) {
        const year_month_day ymd{d};
        const int y = int(ymd.year()), m = int(unsigned(ymd.month())), dd = int(unsigned(ymd.day()));
        const double expected = double(d.time_since_epoch().count() + kUnixEpochJdn);
        const DayNumber n = day_number_of(m, dd, y);
        const Date back = date_of(n);
        const int weekday = int(weekday_of(m, dd, y));
        const bool ok = n == expected && back == Date{m, dd, y} &&
                        weekday == int(std::chrono::weekday{d}.c_encoding()) &&
                        is_valid_date(m, dd, y) == (y >= 1980 && y <= 2099) && is_real_date(m, dd, y) &&
                        days_in_month(m, y) == int(unsigned((ymd.year() / ymd.month() / std::chrono::last).day())) &&
                        is_leap_year(y) == ymd.year().is_leap();
        if (!ok && ++failures <= 5) ADD_FAILURE() << y << "-" << m << "-" << dd << " gives " << n;
    }
    EXPECT_EQ(failures, 0);
}

struct DayCase {
    int month, day, year;
    double expected;
};

TEST(DayNumber, ReferenceValuesAndRunOver) {
    const DayCase cases[] = {
        {1, 1, 1980, 2444240}, {12, 31, 2099, 2488069}, {2, 29, 2000, 2451604}, {12, 15, 1993, 2449337},
        {1, 1, 2000, 2451545},
        // linear in month and day: day 0, day past the month, month 13
        {2, 29, 1993, day_number_of(3, 1, 1993)}, {13, 1, 1993, day_number_of(1, 1, 1994)},
        {3, 0, 1993, day_number_of(2, 28, 1993)}, {1, 32, 1993, day_number_of(2, 1, 1993)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(day_number_of(c.month, c.day, c.year), c.expected) << c.month << "/" << c.day << "/" << c.year;
    EXPECT_EQ(date_of(2451604), (Date{2, 29, 2000}));
    EXPECT_EQ(date_of(day_number_of(2, 28, 2100) + 1), (Date{3, 1, 2100}));
    EXPECT_EQ(date_of(day_number_of(2, 28, 1900) + 1), (Date{3, 1, 1900}));
}

TEST(DayNumber, WeekdaysOutsideTheSystemCalendarToo) {
    EXPECT_EQ(weekday_of(1, 1, 1980), 2);
    EXPECT_EQ(weekday_of(12, 31, 2099), 4);
    EXPECT_EQ(weekday_of(2, 28, 2100), 0);
}

// Days past the end of each month, in a leap year and in a common one, and
// the years around the range.
TEST(DayNumber, RealDatesAreThoseChronoKnows) {
    long failures = 0;
    for (int y : {0, 1, 1900, 1993, 2000, 2024, 9999, 10000})
        for (int m = 0; m <= 13; ++m)
            for (int d = 0; d <= 32; ++d) {
                const bool real = year_month_day{year{y}, month{unsigned(m)}, day{unsigned(d)}}.ok() && y >= 1 &&
                                  y <= 9999;
                if (is_real_date(m, d, y) != real && ++failures <= 5)
                    ADD_FAILURE() << y << "-" << m << "-" << d << " should " << (real ? "" : "not ") << "be real";
            }
    EXPECT_EQ(failures, 0);
}

TEST(DayNumber, ValidDatesAreThoseOfTheSystemCalendar) {
    EXPECT_TRUE(is_valid_date(2, 29, 1992));
    EXPECT_TRUE(is_valid_date(2, 29, 2000));
    EXPECT_FALSE(is_valid_date(2, 29, 1993));
    EXPECT_FALSE(is_valid_date(12, 31, 1979));
    EXPECT_FALSE(is_valid_date(1, 1, 2100));
    EXPECT_FALSE(is_valid_date(4, 31, 1994));
    EXPECT_FALSE(is_valid_date(0, 1, 1994));
    EXPECT_FALSE(is_valid_date(13, 1, 1994));
    EXPECT_FALSE(is_valid_date(1, 0, 1994));
}

TEST(DayNumber, FirstWeekdayFromGivesTheNthWeekdayOfAMonth) {
    // December 1993: Wednesday the 1st.
    const DayNumber dec1 = day_number_of(12, 1, 1993);
    EXPECT_EQ(first_weekday_from(dec1, 3), dec1);                                    // the day itself
    EXPECT_EQ(first_weekday_from(dec1, 2), day_number_of(12, 7, 1993));              // six days on at most
    EXPECT_EQ(first_weekday_from(day_number_of(12, 15, 1993), 2), day_number_of(12, 21, 1993));  // 3rd Tuesday
    // February 1993 has no fifth Friday: the first Friday of March.
    EXPECT_EQ(first_weekday_from(day_number_of(2, 29, 1993), 5), day_number_of(3, 5, 1993));
}

TEST(DayNumber, DamagedDayNumbersStillGiveADate) {
    EXPECT_EQ(date_of(0).year, 1);
    EXPECT_EQ(date_of(-1e30).year, 1);
    EXPECT_EQ(date_of(1e30).year, 9999);
    EXPECT_EQ(weekday_name(7), "Unknown");
    EXPECT_EQ(weekday_name(3), "Wednesday");
    // Far outside the calendar the weekday is still the remainder of the
    // whole day number plus one, as for every day within it.
    for (double d : {-1.0, -8.5, 1e15 + 3, -1e15, 0x1p62 + 0x1p11, 0x1p63, -0x1p70, 1e300, -3e307}) {
        double w = std::fmod(std::trunc(d) + 1, 7.0);
        EXPECT_EQ(weekday_of_day_number(d), int(w < 0 ? w + 7 : w)) << d;
    }
}

}  // namespace
}  // namespace mb
