// Day numbers (Julian Day Numbers of the proleptic Gregorian calendar),
// weekdays and the rules of the calendar (leap years, month lengths, which
// dates exist), for the whole program and its port layer. Calendar dates
// exist only where a date is typed, shown, printed or stepped by months and
// years; everything else compares day numbers.
#pragma once

#include <string>

#include "base/records.h"

namespace mb {

struct Date {
    int month = 0;
    int day = 0;
    int year = 0;
    bool operator==(const Date&) const = default;
};

// Linear in month and day and checks neither: day 0 is the last day of the
// previous month, month 13 is January of the next year.
DayNumber day_number_of(int month, int day, int year);
// The inverse of day_number_of for every date of years 1 to 9999. Values
// outside what a date can hold (from a damaged file) are clamped first.
Date date_of(DayNumber day_number);
// 0 = Sunday .. 6 = Saturday.
int weekday_of(int month, int day, int year);
int weekday_of_day_number(DayNumber day_number);
bool is_leap_year(int year);
// Days in the month (1 to 12) of the year.
int days_in_month(int month, int year);
// A date that exists, in the years 1 to 9999.
bool is_real_date(int month, int day, int year);
// The system calendar's range: a real date from 1980-01-01 to 2099-12-31.
bool is_valid_date(int month, int day, int year);
// YYYY-MM-DD, as the agenda and report lines write a date.
std::string iso_date(DayNumber day_number);
// The first day number from `day_number` on whose weekday is `weekday`.
DayNumber first_weekday_from(DayNumber day_number, int weekday);

// "Sunday" .. "Saturday", "Unknown" outside 0-6.
std::string weekday_name(int weekday);
// "Sun" .. "Sat".
std::string weekday_abbreviation(int weekday);

}  // namespace mb
