// The occurrences of a span against a user who starts mbell every day of it
// and dismisses what the main screen shows, with the program's own
// dismissal; and their dates against std::chrono.
#include "calendar/occurrences.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <vector>

#include "base/day_number.h"
#include "calendar/reschedule.h"
#include "support/harness.h"

namespace mb::test {
namespace {

namespace chr = std::chrono;

DayNumber jdn(chr::sys_days d) { return static_cast<DayNumber>(d.time_since_epoch().count()) + 2440588.0; }

struct Seen {
    DayNumber date;
    bool early;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
    Date d = date_of(s.date);
    return os << d.year << "-" << d.month << "-" << d.day << (s.early ? " early" : "");
}

std::vector<Seen> expanded(const MessageRecord& r, DayNumber first, DayNumber last) {
    std::vector<Occurrence> found;
    append_occurrences(r, first, last, found);
    std::vector<Seen> out;
    for (const Occurrence& o : found) out.push_back({o.date, o.early});
    return out;
}

// Day by day: whatever is due is seen with the date it shows, then
// dismissed; each date once, early when it lies after the span.
std::vector<Seen> seen_by_a_daily_user(MessageRecord r, DayNumber first, DayNumber last) {
    std::vector<Seen> out;
    for (DayNumber day = first; day <= last; ++day) {
        if (r.target - r.advance > day) continue;
        if (out.empty() || out.back().date != r.target) out.push_back({r.target, r.target > last});
        if (finished_on_dismissal(r, day)) break;
        reschedule_after_dismissal(r, day);
    }
    return out;
}

// Records as adding and editing make them: step at least 1 when there are
// reminders, a period of at least 1.
std::vector<MessageRecord> sample_records(DayNumber first, DayNumber last, int n) {
    std::mt19937 rng(1993);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<MessageRecord> out;
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::uint8_t>(pick(kind::kOneTime, kind::kPeriod));
        const auto first_advance = static_cast<std::uint8_t>(pick(0, 3) == 0 ? pick(0, 40) : pick(0, 6));
        const auto step = static_cast<std::uint8_t>(first_advance > 0 ? pick(1, first_advance) : 0);
        const auto advance = static_cast<std::uint8_t>(pick(0, first_advance));
        const DayNumber target = pick(static_cast<int>(first) - 60, static_cast<int>(last) + 45);
        MessageRecord r = message(k, target, "m", advance, step, first_advance);
        if (k == kind::kPeriod) {
            r.set_period(static_cast<std::uint16_t>(pick(1, 60)));
        } else if ((k == kind::kYearly || k == kind::kMonthly) && pick(0, 1) == 1) {
            r.ordinal = static_cast<std::uint8_t>(pick(1, 5));
            r.weekday = static_cast<std::uint8_t>(pick(0, 6));
            r.target = first_weekday_from(day_number_of(date_of(target).month, 7 * (r.ordinal - 1) + 1,
                                                        date_of(target).year),
                                          r.weekday);
        }
        out.push_back(r);
    }
    return out;
}

TEST(Occurrences, AreWhatADailyUserSeesAndDismisses) {
    const struct {
        const char* name;
        DayNumber first, last;
    } spans[] = {
        {"leap day and month end", jdn(chr::year{2024} / 2 / 20), jdn(chr::year{2024} / 3 / 10)},
        {"year end", jdn(chr::year{2023} / 12 / 25), jdn(chr::year{2024} / 1 / 7)},
        {"one day", jdn(chr::year{2026} / 12 / 20), jdn(chr::year{2026} / 12 / 20)},
        {"a whole leap year", jdn(chr::year{2024} / 1 / 1), jdn(chr::year{2024} / 12 / 31)},
    };
    for (const auto& s : spans) {
        for (const MessageRecord& r : sample_records(s.first, s.last, 3000)) {
            ASSERT_EQ(expanded(r, s.first, s.last), seen_by_a_daily_user(r, s.first, s.last))
                << s.name << ": kind " << int(r.kind) << " target " << Seen{r.target, false} << " advance "
                << int(r.advance) << " step " << int(r.step) << " first " << int(r.first_advance) << " ordinal "
                << int(r.ordinal) << " weekday " << int(r.weekday);
        }
    }
}

TEST(Occurrences, DatesAcrossAMonthEndAndALeapDay) {
    const DayNumber first = jdn(chr::year{2024} / 2 / 20);
    const DayNumber last = jdn(chr::year{2024} / 9 / 30);
    auto dates = [&](const MessageRecord& r) {
        std::vector<DayNumber> out;
        for (const Seen& s : expanded(r, first, last)) out.push_back(s.date);
        return out;
    };

    // Weekly from Monday 2024-02-26: every seventh day.
    const chr::sys_days monday = chr::year{2024} / 2 / 26;
    std::vector<DayNumber> weekly;
    for (chr::sys_days d = monday; jdn(d) <= last; d += chr::weeks(1)) weekly.push_back(jdn(d));
    EXPECT_EQ(dates(message(kind::kWeekly, jdn(monday), "w")), weekly);

    // Every 45 days from 2024-01-20 (before the span, so first seen on its
    // next date after the dismissal on 2024-01-20): 03-05 over the leap day.
    const chr::sys_days start = chr::year{2024} / 1 / 20;
    MessageRecord period = message(kind::kPeriod, jdn(start), "p");
    period.set_period(45);
    std::vector<DayNumber> every45;
    for (chr::sys_days d = start; jdn(d) <= last; d += chr::days(45))
        if (jdn(d) >= first) every45.push_back(jdn(d));
    EXPECT_EQ(every45.front(), jdn(chr::year{2024} / 3 / 5));
    MessageRecord seen_on_its_day = period;
    seen_on_its_day.target = every45.front();
    EXPECT_EQ(dates(seen_on_its_day), every45);

    // The fifth Friday: a month without one gives the first Friday of the
    // next month, and the month after that is the next one looked at.
    std::vector<DayNumber> fifth_friday;
    for (chr::year_month ym = chr::year{2024} / 3;;) {
        chr::year_month_weekday wanted{ym / chr::Friday[5]};
        chr::sys_days d = wanted.ok() ? chr::sys_days(wanted) : chr::sys_days((ym + chr::months(1)) / chr::Friday[1]);
        if (jdn(d) > last) break;
        fifth_friday.push_back(jdn(d));
        ym = chr::year_month_day(d).year() / chr::year_month_day(d).month() + chr::months(1);
    }
    EXPECT_EQ(fifth_friday,
              (std::vector<DayNumber>{jdn(chr::year{2024} / 3 / 29), jdn(chr::year{2024} / 5 / 3),
                                      jdn(chr::year{2024} / 7 / 5), jdn(chr::year{2024} / 8 / 30)}));
    EXPECT_EQ(dates(message(kind::kMonthly, fifth_friday.front(), "f", 0, 0, 0, 5, 5)), fifth_friday);

    // Monthly on the 31st, still due from before the span: 01-31, then it
    // spills over to 03-02 (a leap year) and goes on on the 2nd.
    EXPECT_EQ(dates(message(kind::kMonthly, jdn(chr::year{2024} / 1 / 31), "m")),
              (std::vector<DayNumber>{jdn(chr::year{2024} / 1 / 31), jdn(chr::year{2024} / 3 / 2), jdn(chr::year{2024} / 4 / 2),
                                      jdn(chr::year{2024} / 5 / 2), jdn(chr::year{2024} / 6 / 2),
                                      jdn(chr::year{2024} / 7 / 2), jdn(chr::year{2024} / 8 / 2),
                                      jdn(chr::year{2024} / 9 / 2)}));
}

TEST(Occurrences, PastDueAndEarly) {
    const DayNumber today = jdn(chr::year{2026} / 12 / 20);
    const struct {
        const char* name;
        MessageRecord r;
        std::vector<Seen> seen;  // over today .. today + 6
    } cases[] = {
        {"one time long past: its own date", message(kind::kOneTime, today - 400, "o"), {{today - 400, false}}},
        {"one time after the span, announced in it", message(kind::kOneTime, today + 10, "o", 5, 1, 10),
         {{today + 10, true}}},
        {"one time announced after the span", message(kind::kOneTime, today + 10, "o", 3, 1, 3), {}},
        {"weekly past due, then on after today", message(kind::kWeekly, today - 20, "w"),
         {{today - 20, false}, {today + 1, false}}},
        {"weekly whose reminders reach the next week", message(kind::kWeekly, today + 1, "w", 0, 2, 10),
         {{today + 1, false}, {today + 8, true}}},
        {"free slot", message(kind::kFree, today, "x"), {}},
        {"non-dated", nondated("n"), {}},
        {"unknown kind", message(7, today, "x"), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(expanded(c.r, today, today + 6), c.seen) << c.name;
}

}  // namespace
}  // namespace mb::test
