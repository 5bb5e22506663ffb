// Where a day number falls within one year, from the day numbers of the first
// days of its months: the month scans pass over every record, and this
// spares them date_of's divisions.
#pragma once

#include <array>
#include <optional>

#include "base/day_number.h"
#include "store/message_store.h"

namespace mb {

class YearOfTargets {
public:
    explicit YearOfTargets(int year);
    // The target's month and day when it lies in the year. Years at the ends
    // of the range, where date_of clamps damaged targets, go through date_of
    // itself.
    std::optional<Date> find(DayNumber target) const;
    int year() const { return year_; }

private:
    int year_;
    bool exact_;
    std::array<DayNumber, 13> month_start_{};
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
        if (const std::optional<Date> d = months.find(v.target())) visit(record, *d);
    });
}

// The months of one year that hold the target day of a message; index 0 is
// January.
using MonthFlags = std::array<bool, 12>;

// The months of `year` that hold a message's target day in `store`.
MonthFlags month_flags(const MessageStore& store, int year);

}  // namespace mb
