#include "calendar/year_of_targets.h"

#include <algorithm>
#include <cmath>

namespace mb {

YearOfTargets::YearOfTargets(int year) : year_(year), exact_(year > 1 && year < 9999) {
    for (int m = 1; m <= 13; ++m) month_start_[static_cast<std::size_t>(m - 1)] = day_number_of(m, 1, year);
}

std::optional<Date> YearOfTargets::find(DayNumber target) const {
    if (!exact_) {
        const Date d = date_of(target);
        return d.year == year_ ? std::optional<Date>(d) : std::nullopt;
    }
    const double t = std::trunc(target);
    if (!(t >= month_start_.front() && t < month_start_.back())) return std::nullopt;
    const auto next = std::upper_bound(month_start_.begin(), month_start_.end(), t);
    const auto month = static_cast<int>(next - month_start_.begin());
    return Date{month, static_cast<int>(t - *(next - 1)) + 1, year_};
}

MonthFlags month_flags(const MessageStore& store, int year) {
    MonthFlags flags{};
    visit_targets_in_year(store, year,
                          [&flags](long, const Date& d) { flags[static_cast<std::size_t>(d.month - 1)] = true; });
    return flags;
}

}  // namespace mb
