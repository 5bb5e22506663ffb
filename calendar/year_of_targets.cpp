/*
 * Fills one year's day table at construction, so that placing a target takes an index rather than
 * a division; month_flags then marks the month of each target found.
 */
#include "calendar/year_of_targets.h"

namespace mb {

YearOfTargets::YearOfTargets(int year) : year_(year), exact_(year > 1 && year < 9999) {
    if (!exact_) return;
    first_day_ = day_number_of(1, 1, year);
    end_day_ = day_number_of(1, 1, year + 1);
    // The same bounds in encoded form let date_of_bits compare a record's raw bytes before
    // decoding them.
    first_key_ = real6_magnitude_key(real6_bits(encode_real6(first_day_)));
    end_key_ = real6_magnitude_key(real6_bits(encode_real6(end_day_)));
    for (int m = 0; m < 12; ++m) {
        const int before = static_cast<int>(day_number_of(m + 1, 1, year) - first_day_);
        days_before_[static_cast<std::size_t>(m)] = before;
        // In 1993 March has before = 59, so entry 59 is 2. A common year leaves entry 365 unused,
        // as end_day_ shuts it out.
        for (int d = 0; d < days_in_month(m + 1, year); ++d)
            month_of_day_[static_cast<std::size_t>(before + d)] = static_cast<std::uint8_t>(m);
    }
}

bool YearOfTargets::date_by_date_of(DayNumber target, Date& date) const {
    const Date d = date_of(target);
    if (d.year != year_) return false;
    date = d;
    return true;
}

MonthFlags month_flags(const MessageStore& store, int year) {
    MonthFlags flags{};
    visit_targets_in_year(store, year,
                          [&flags](long, const Date& d) { flags[static_cast<std::size_t>(d.month - 1)] = true; });
    return flags;
}

}  // namespace mb
