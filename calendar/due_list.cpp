#include "calendar/due_list.h"

#include <vector>

namespace mb {

// Only the fields the rule needs are decoded: the scan is the cost of every
// start-up.
void build_due_list(DueList& due, DayNumber today, const MessageStore& store) {
    due.entries.fill(DueEntry{});
    // Bucketed by kind as the scan finds them: display order without a sort.
    std::array<std::vector<std::int16_t>, kind::kPeriod + 1> by_kind;
    for_each_due(store, today, [&by_kind](long record, const RecordView& r) {
        by_kind[r.kind()].push_back(static_cast<std::int16_t>(record));
    });
    int position = 0;
    for (std::uint8_t k : kDisplayOrder) {
        for (std::int16_t record : by_kind[k]) {
            if (position == kDueListSize) break;
            due.at(++position) = DueEntry{static_cast<std::int16_t>(k), record};
        }
    }
    due.due_count = static_cast<std::int16_t>(position);
}

void remove_due_entry(DueList& due, int position) {
    if (position < 1 || position > due.due_count) return;
    for (int p = position; p < kDueListSize; ++p) due.at(p) = due.at(p + 1);
    due.at(kDueListSize) = DueEntry{};
    --due.due_count;
}

}  // namespace mb
