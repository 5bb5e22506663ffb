#include "calendar/reschedule.h"

#include <algorithm>
#include <cmath>

#include "base/day_number.h"

namespace mb {
namespace {

// No day number lies this far from today; a target that does is damage,
// and stepping from it would lose all precision.
constexpr double kFarthestGap = 1099511627776.0;  // 2^40 days

// The first target + k * days (k >= 1) after today. Computed at once rather
// than by adding `days` over and over, so that a target of 0 from a damaged
// file costs no more than a sound one; the result is the loop's.
DayNumber step_past(DayNumber target, double days, DayNumber today) {
    if (target > today) return target;
    double gap = today - target;
    if (!(gap <= kFarthestGap)) {
        target = today;
        gap = 0;
    }
    double t = target + (std::floor(gap / days) + 1) * days;
    // The quotient may round to the neighbouring whole number near 2^40.
    if (t <= today)
        t += days;
    else if (t - days > today)
        t -= days;
    return t;
}

// One pass of a yearly or monthly record: from the month and year of t to
// the next year or month.
DayNumber next_calendar_date(const MessageRecord& r, DayNumber t) {
    Date d = date_of(t);
    int month = d.month;
    int year = d.year;
    if (r.kind == kind::kYearly) {
        ++year;
    } else if (++month == 13) {
        month = 1;
        ++year;
    }
    if (holds_nth_weekday(r)) return first_weekday_from(day_number_of(month, 7 * (r.ordinal - 1) + 1, year), r.weekday);
    return day_number_of(month, d.day, year);
}

}  // namespace

bool finished_on_dismissal(const MessageRecord& r, DayNumber today) {
    return r.kind == kind::kNonDated || (r.kind == kind::kOneTime && r.target <= today);
}

void step_reminder(MessageRecord& r, DayNumber today) {
    const int step = std::max<int>(1, r.step);
    int advance = r.advance;
    do {
        advance = advance < step ? 0 : advance - step;
    } while (advance > 0 && r.target - advance <= today);
    r.advance = static_cast<std::uint8_t>(advance);
}

bool holds_nth_weekday(const MessageRecord& r) {
    return r.ordinal >= 1 && r.ordinal <= 5 && r.weekday <= 6;
}

DayNumber next_occurrence(const MessageRecord& r, DayNumber today) {
    switch (r.kind) {
        case kind::kWeekly:
            return step_past(r.target, 7, today);
        case kind::kPeriod:
            return step_past(r.target, std::max<int>(1, r.period()), today);
        case kind::kYearly:
        case kind::kMonthly: {
            // date_of keeps every date within years 1 to 9999, so a target
            // from long ago takes at most some 120000 passes, and each pass
            // moves on by at least a month.
            DayNumber t = r.target;
            while (t <= today) {
                DayNumber next = next_calendar_date(r, t);
                if (next <= t) break;  // only past 9999-12-31, where dates stop
                t = next;
            }
            return t;
        }
        default:
            return r.target;
    }
}

bool reached_by_steps(MessageRecord from, DayNumber day, int max_steps) {
    for (int i = 0; i < max_steps && from.target < day; ++i) from.target = next_occurrence(from, from.target);
    return from.target == day;
}

void reschedule_after_dismissal(MessageRecord& r, DayNumber today) {
    if (r.kind < kind::kOneTime || r.kind > kind::kPeriod) return;
    if (r.target > today) {
        step_reminder(r, today);
    } else if (r.kind != kind::kOneTime) {
        r.target = next_occurrence(r, today);
        r.advance = r.first_advance;
    }
}

}  // namespace mb
