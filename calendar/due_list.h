// The due list: the messages shown on the main screen today, in display
// order (kind 6 first, non-dated last). Program-wide; written only here and
// by the removal after a dismissal.
#pragma once

#include <array>
#include <cstdint>

#include "core/message_store.h"
#include "core/records.h"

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
// its first reminder day (target - advance) on.
bool is_due(const RecordView& r, DayNumber today);

// Rebuilds the list from the store's messages. More than 1000 due messages:
// the first 1000 in display order are kept.
void build_due_list(DueList& due, DayNumber today, const MessageStore& store = MessageStore());
// Takes the entry at `position` (1 to due_count) out of the list.
void remove_due_entry(DueList& due, int position);

}  // namespace mb
