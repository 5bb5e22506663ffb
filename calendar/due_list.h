// The due list: the messages shown on the main screen today, in display
// order (kind 6 first, non-dated last). Program-wide; written only here and
// by the removal after a dismissal. The selection and the order are shared
// with the agenda (cli/agenda.h), which lists the same messages.
#pragma once

#include <array>
#include <cstdint>

#include "store/message_store.h"
#include "base/records.h"

namespace mb {

constexpr int kDueListSize = 1000;

struct DueEntry {
    std::int16_t kind = 0;    // 0: not in use
    std::int16_t record = 0;  // record number in mess-of-.d8a
};

struct DueList {
    // Positions 1 to 1000; slot 0 is unused so positions read as written.
    std::array<DueEntry, kDueListSize + 1> entries{};
    std::int16_t due_count = 0;

    DueEntry& at(int position) { return entries[static_cast<std::size_t>(position)]; }
    const DueEntry& at(int position) const { return entries[static_cast<std::size_t>(position)]; }
    // The entry at a position, or a free entry for positions outside 1..1000.
    DueEntry entry(int position) const {
        return position >= 1 && position <= kDueListSize ? at(position) : DueEntry{};
    }
};

// Due today: every non-dated message, and a dated one (kinds 2 to 6) from
// its first reminder day (target - advance) on. Inline: every start-up asks
// it of every record.
inline bool is_due(const RecordView& r, DayNumber today) {
    const std::uint8_t k = r.kind();
    if (k == kind::kNonDated) return true;
    if (k < kind::kOneTime || k > kind::kPeriod) return false;
    return r.target() - r.advance() <= today;
}

// The display order: kind 6 first, then 5 down to 2, non-dated last; within
// a kind the order of the file.
inline constexpr std::array<std::uint8_t, 6> kDisplayOrder = {kind::kPeriod, kind::kWeekly, kind::kMonthly,
                                                             kind::kYearly, kind::kOneTime, kind::kNonDated};

// A kind's place in the display order: 0 for kind 6 .. 5 for non-dated.
constexpr std::size_t display_rank(std::uint8_t k) { return static_cast<std::size_t>(kind::kPeriod - k); }

// One pass over the store: visit(record, view) for each due message, in
// file order.
template <class Visit>
void for_each_due(const MessageStore& store, DayNumber today, Visit&& visit) {
    store.scan([&visit, today](long record, const RecordView& r) {
        if (is_due(r, today)) visit(record, r);
    });
}

// Rebuilds the list from the store's messages. More than 1000 due messages:
// the first 1000 in display order are kept.
void build_due_list(DueList& due, DayNumber today, const MessageStore& store);
// Takes the entry at `position` (1 to due_count) out of the list.
void remove_due_entry(DueList& due, int position);

}  // namespace mb
