// Where a day number falls within one year, from a table of the year's days:
// the month scans pass over every record, and this spares them date_of's
// divisions.
#pragma once

#include <array>
#include <cstdint>

#include "base/day_number.h"
#include "base/real6.h"
#include "store/message_store.h"

namespace mb {

class YearOfTargets {
public:
    explicit YearOfTargets(int year);
    // The target's month and day into `date` when it lies in the year. Years
    // at the ends of the range, where date_of clamps damaged targets, go
    // through date_of itself. Inline, and no std::optional, which the
    // compiler would build in memory for each record of a month scan.
    bool date_of_target(DayNumber target, Date& date) const {
        if (!exact_) return date_by_date_of(target, date);
        // The year's ends are whole days: a target's time of day cannot move
        // it across them.
        if (!(target >= first_day_ && target < end_day_)) return false;
        const auto day_of_year = static_cast<std::size_t>(target - first_day_);
        const std::uint8_t month = month_of_day_[day_of_year];
        date = Date{month + 1, static_cast<int>(day_of_year) - days_before_[month] + 1, year_};
        return true;
    }
    // The same for a target's bytes (RecordView::target_bits): most targets
    // are ruled out before they are decoded.
    bool date_of_bits(std::uint64_t bits, Date& date) const {
        if (exact_ && (real6_negative(bits) || real6_magnitude_key(bits) < first_key_ ||
                       real6_magnitude_key(bits) >= end_key_))
            return false;
        return date_of_target(decode_real6_bits(bits), date);
    }
    int year() const { return year_; }

private:
    bool date_by_date_of(DayNumber target, Date& date) const;

    int year_;
    bool exact_;
    DayNumber first_day_ = 0, end_day_ = 0;       // January 1st, and that of the next year
    std::uint64_t first_key_ = 0, end_key_ = 0;   // their real6_magnitude_key
    std::array<std::uint8_t, 366> month_of_day_{};  // 0 = January, by day of the year from 0
    std::array<int, 12> days_before_{};             // days of the year before each month
};

// Visits each message of `store` with a target day (see
// MessageStore::has_target_day) that lies in `year`, in record order, as
// visit(record number, date of the target). A template, as scan is: the
// month scans run on every change of month.
template <class Visit>
void visit_targets_in_year(const MessageStore& store, int year, Visit&& visit) {
    const YearOfTargets months(year);
    store.scan([&months, &visit](long record, const RecordView& v) {
        if (!MessageStore::has_target_day(v.kind())) return;
        Date d;
        if (months.date_of_bits(v.target_bits(), d)) visit(record, d);
    });
}

// The months of one year that hold the target day of a message; index 0 is
// January.
using MonthFlags = std::array<bool, 12>;

// The months of `year` that hold a message's target day in `store`.
MonthFlags month_flags(const MessageStore& store, int year);

}  // namespace mb
