#include "base/day_number.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace mb {
namespace {

// The whole part of a / b for the positive values that occur from year 1 on;
// floor division keeps it exact below that too.
std::int64_t whole(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

void put_digits(char* out, int value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10) out[i] = static_cast<char>('0' + value % 10);
}

}  // namespace

DayNumber day_number_of(int month, int day, int year) {
    std::int64_t t = 12 * (std::int64_t{year} + 4800) + month - 3;  // months since March of -4800
    std::int64_t m = t - 12 * whole(t, 12);                          // 0 = March .. 11 = February
    std::int64_t c = whole(365 * t + 2 * m + 7, 12);                 // days before that month
    std::int64_t e = day + c + whole(t, 48) - 32083;                 // plus a leap day every 4th year
    return static_cast<DayNumber>(whole(t, 4800) + e - whole(t, 1200) + 38);
}

Date date_of(DayNumber day_number) {
    // Clamp to day numbers of years 1 to 9999 so a damaged record can be shown.
    constexpr double kFirst = 1721426;  // 0001-01-01
    constexpr double kLast = 5373484;   // 9999-12-31
    double clamped = std::isnan(day_number) ? kFirst : std::clamp(std::trunc(day_number), kFirst, kLast);
    auto j = static_cast<std::int64_t>(clamped);
    std::int64_t l = j + 68569;
    std::int64_t n = whole(4 * l, 146097);
    l = l - whole(146097 * n + 3, 4);
    std::int64_t i = whole(4000 * (l + 1), 1461001);
    l = l - whole(1461 * i, 4) + 31;
    std::int64_t k = whole(80 * l, 2447);
    std::int64_t day = l - whole(2447 * k, 80);
    l = whole(k, 11);
    std::int64_t month = k + 2 - 12 * l;
    std::int64_t year = 100 * (n - 49) + i + l;
    return Date{static_cast<int>(month), static_cast<int>(day), static_cast<int>(year)};
}

int weekday_of_day_number(DayNumber day_number) {
    // In integers, exactly as the remainder of the double: the agenda and the
    // screens then need no maths library.
    const double t = std::trunc(day_number) + 1;
    if (!std::isfinite(t)) return 0;  // a damaged record
    int w = 0;
    if (std::fabs(t) < 0x1p62) {
        w = static_cast<int>(static_cast<std::int64_t>(t) % 7);
    } else {
        // t = mantissa * 2^exponent with exponent >= 10; 2^k mod 7 runs 1, 2, 4.
        const auto bits = std::bit_cast<std::uint64_t>(t);
        const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
        const int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1075;
        constexpr int kPowerOfTwo[] = {1, 2, 4};
        w = static_cast<int>(mantissa % 7) * kPowerOfTwo[exponent % 3] % 7;
        if (t < 0) w = -w;
    }
    if (w < 0) w += 7;
    return w;
}

int weekday_of(int month, int day, int year) { return weekday_of_day_number(day_number_of(month, day, year)); }

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int month, int year) {
    static constexpr std::array<int, 12> kLength = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kLength[static_cast<std::size_t>(month - 1)] + (month == 2 && is_leap_year(year) ? 1 : 0);
}

bool is_real_date(int month, int day, int year) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    return day <= days_in_month(month, year);
}

bool is_valid_date(int month, int day, int year) {
    return year >= 1980 && year <= 2099 && is_real_date(month, day, year);
}

std::string iso_date(DayNumber day_number) {
    const Date d = date_of(day_number);
    char text[10];
    put_digits(text, d.year, 4);
    text[4] = '-';
    put_digits(text + 5, d.month, 2);
    text[7] = '-';
    put_digits(text + 8, d.day, 2);
    return std::string(text, sizeof text);
}

DayNumber first_weekday_from(DayNumber day_number, int weekday) {
    int have = weekday_of_day_number(day_number);
    int ahead = ((weekday - have) % 7 + 7) % 7;
    return day_number + ahead;
}

std::string weekday_name(int weekday) {
    static const std::array<const char*, 7> kNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};
    return weekday >= 0 && weekday < 7 ? kNames[static_cast<std::size_t>(weekday)] : "Unknown";
}

std::string weekday_abbreviation(int weekday) {
    static const std::array<const char*, 7> kShort = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return weekday >= 0 && weekday < 7 ? kShort[static_cast<std::size_t>(weekday)] : "???";
}

}  // namespace mb
