// Where a target falls in a year, against std::chrono's calendar: every day
// of the year and a few on either side, whole and with a time of day.
#include "calendar/year_of_targets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "base/real6.h"

namespace mb {
namespace {

namespace chr = std::chrono;

constexpr long kUnixEpochJdn = 2440588;  // 1970-01-01

TEST(YearOfTargets, FindsEveryDayOfItsYearAndNoneOutside) {
    for (int y : {1980, 1999, 2000, 2024, 2026, 2099}) {
        const YearOfTargets year(y);
        const chr::sys_days first = chr::year_month_day{chr::year{y - 1}, chr::December, chr::day{20}};
        const chr::sys_days last = chr::year_month_day{chr::year{y + 1}, chr::January, chr::day{10}};
        for (chr::sys_days d = first; d <= last; d += chr::days{1}) {
            const chr::year_month_day ymd{d};
            const double day = double(d.time_since_epoch().count() + kUnixEpochJdn);
            for (double time : {0.0, 0.75}) {
                Date found, by_bits;
                const bool in_year = year.date_of_target(day + time, found);
                EXPECT_EQ(year.date_of_bits(real6_bits(encode_real6(day + time)), by_bits), in_year);
                EXPECT_EQ(in_year, int(ymd.year()) == y) << y << ": " << day + time;
                if (in_year) {
                    EXPECT_EQ(found, (Date{int(unsigned(ymd.month())), int(unsigned(ymd.day())), y}));
                    EXPECT_EQ(by_bits, found);
                }
            }
        }
    }
}

TEST(YearOfTargets, DamagedTargetsLieInNoYear) {
    const YearOfTargets year(2026);
    Date d;
    for (double t : {std::nan(""), std::numeric_limits<double>::infinity(), -1.0, 0.0, 1e300})
        EXPECT_FALSE(year.date_of_target(t, d)) << t;
    // Bytes as a damaged record may hold them: a zero exponent under a
    // fraction, a day of the year with its sign set, the largest real.
    const Real6Bytes day = encode_real6(day_number_of(6, 1, 2026));
    Real6Bytes negative = day, zero = day, largest{};
    negative[5] |= 0x80;
    zero[0] = 0;
    largest.fill(0xFF);
    largest[5] = 0x7F;
    EXPECT_TRUE(year.date_of_bits(real6_bits(day), d));
    for (const Real6Bytes& b : {negative, zero, largest}) EXPECT_FALSE(year.date_of_bits(real6_bits(b), d));
}

}  // namespace
}  // namespace mb
