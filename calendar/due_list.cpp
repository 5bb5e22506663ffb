#include "calendar/due_list.h"

namespace mb {

// Only the fields the rule needs are decoded: the scan is the cost of every
// start-up.
bool is_due(const RecordView& r, DayNumber today) {
    const std::uint8_t k = r.kind();
    if (k == kind::kNonDated) return true;
    if (k < kind::kOneTime || k > kind::kPeriod) return false;
    return r.target() - r.advance() <= today;
}

void build_due_list(DueList& due, DayNumber today, const MessageStore& store) {
    due.entries.fill(DueEntry{});
    DueOrder<DueEntry> order;
    order.reserve(static_cast<std::size_t>(store.record_count()));
    for_each_due(store, today, [&order](long record, const RecordView& r) {
        order.add(r.kind(), DueEntry{static_cast<std::int16_t>(r.kind()), static_cast<std::int16_t>(record)});
    });
    int position = 0;
    order.visit([&due, &position](const DueEntry& e) {
        if (position == kDueListSize) return false;
        due.at(++position) = e;
        return true;
    });
    due.due_count = static_cast<std::int16_t>(position);
}

void remove_due_entry(DueList& due, int position) {
    if (position < 1 || position > due.due_count) return;
    for (int p = position; p < kDueListSize; ++p) due.at(p) = due.at(p + 1);
    due.at(kDueListSize) = DueEntry{};
    --due.due_count;
}

}  // namespace mb
