// The date arithmetic of a dismissal against the step-by-step loops it
// replaces, over many targets and periods, and its answers for damaged
// records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/day_number.h"
#include "calendar/reschedule.h"
#include "support/harness.h"

namespace mb::test {
namespace {

const DayNumber kToday = day_number_of(12, 20, 2026);

MessageRecord every(std::uint8_t k, DayNumber target, std::uint16_t period) {
    MessageRecord r = message(k, target, "x");
    if (k == kind::kPeriod) r.set_period(period);
    return r;
}

TEST(NextOccurrence, WeeklyAndPeriodEqualTheStepByStepLoop) {
    // Period 7 is run as a weekly message, the others as period messages. The loop's answer is the
    // first date strictly after today, so a target whose steps land on today goes one period
    // further.
    for (int p : {1, 2, 7, 13, 30, 365, 400, 65535}) {
        const auto period = static_cast<std::uint16_t>(p);
        for (DayNumber target = kToday - 3000; target <= kToday; target += 17) {
            const std::uint8_t k = period == 7 ? kind::kWeekly : kind::kPeriod;
            DayNumber loop = target;
            while (loop <= kToday) loop += period;
            ASSERT_EQ(next_occurrence(every(k, target, period), kToday), loop)
                << "period " << period << " target " << target;
        }
    }
}

TEST(NextOccurrence, ExactNearTheEndOfDayNumbers) {
    // Around 2^40 a rounded quotient could be off by one; the result is not.
    const DayNumber today = 1099511627000.0;
    // The three checks together allow one answer: after today, at most one period after it, and a
    // whole number of periods from the target. The second target lies exactly 16777000 periods
    // back, so its result must be today + 65535.
    for (DayNumber target : {today - 1099511627775.0, today - 65535.0 * 16777000.0, today - 1.0, today}) {
        DayNumber t = next_occurrence(every(kind::kPeriod, target, 65535), today);
        EXPECT_GT(t, today);
        EXPECT_LE(t - 65535, today);
        EXPECT_EQ(std::fmod(t - target, 65535.0), 0.0);
    }
}

TEST(NextOccurrence, MonthlyFromAncientTargetEndsAfterToday) {
    MessageRecord r = message(kind::kMonthly, -1e30, "x", 0, 0, 0, 5, 5);
    DayNumber t = next_occurrence(r, kToday);
    EXPECT_GT(t, kToday);
    // A gap can exceed a month: a month without a fifth Friday gives the next month's first, and
    // the month after that is looked at next, as from 2024-07-05 to 2024-08-30, 56 days.
    EXPECT_LE(t, kToday + 70);
}

TEST(NextOccurrence, EveryPassMovesOnWhateverTheDateForm) {
    // All 65536 pairs of ordinal and weekday: none leaves the target standing.
    for (int ordinal = 0; ordinal <= 255; ++ordinal) {
        for (int weekday = 0; weekday <= 255; ++weekday) {
            for (std::uint8_t k : {kind::kYearly, kind::kMonthly}) {
                // Starting 400 days back makes a plain yearly date take two passes: 2025-11-15
                // goes to 2026-11-15, still past, then to 2027-11-15, 330 days ahead.
                MessageRecord r = message(k, kToday - 400, "x", 0, 0, 0, static_cast<std::uint8_t>(ordinal),
                                          static_cast<std::uint8_t>(weekday));
                DayNumber t = next_occurrence(r, kToday);
                ASSERT_GT(t, kToday) << ordinal << "/" << weekday;
                ASSERT_LE(t, kToday + 400) << ordinal << "/" << weekday;
            }
        }
    }
}

TEST(StepReminder, NeverBelowZeroAndEndsForEveryStep) {
    for (int step = 0; step <= 255; ++step) {
        for (int ahead = 1; ahead <= 255; ahead += 7) {
            // Step 0 counts as 1, or the stepping would not end. With ahead 8 and step 10 the
            // advance falls from 255 by tens to 5, the first value below 8; with step 100 it goes
            // to 155, 55 and then stops at 0.
            MessageRecord r = message(kind::kOneTime, kToday + ahead, "x", 255, static_cast<std::uint8_t>(step), 255);
            step_reminder(r, kToday);
            EXPECT_GT(r.target - r.advance, kToday);
            const int s = std::max(step, 1);
            // The reminder day it stops on is the first step that lies after today.
            if (r.advance > 0) {
                EXPECT_LE(r.target - (r.advance + s), kToday);
            }
        }
    }
}

TEST(Reschedule, FinishedKindsKeepTheirDates) {
    MessageRecord nd = nondated("x");
    EXPECT_TRUE(finished_on_dismissal(nd, kToday));
    MessageRecord once = message(kind::kOneTime, kToday, "x", 3, 1, 3);
    EXPECT_TRUE(finished_on_dismissal(once, kToday));
    once.target = kToday + 1;
    EXPECT_FALSE(finished_on_dismissal(once, kToday));
    MessageRecord weekly = message(kind::kWeekly, kToday - 100, "x");
    EXPECT_FALSE(finished_on_dismissal(weekly, kToday));

    // Kind 9 is none of the dated kinds, so even a past target with an advance left stays as it
    // is; comparing the encoded bytes covers the whole stored record.
    MessageRecord odd = message(9, kToday - 5, "x", 4, 1, 2);
    MessageRecord before = odd;
    reschedule_after_dismissal(odd, kToday);
    EXPECT_EQ(encode_message(odd), encode_message(before));
}

}  // namespace
}  // namespace mb::test
