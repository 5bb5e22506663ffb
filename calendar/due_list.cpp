#include "calendar/due_list.h"

#include <algorithm>
#include <vector>

#include "core/data_files.h"
#include "core/real6.h"

namespace mb {
namespace {

// Reads only the fields the rule needs, straight from the record's bytes:
// the scan is the cost of every start-up.
bool is_due(const std::uint8_t* record, DayNumber today) {
    const std::uint8_t k = record[8];
    if (k == kind::kNonDated) return true;
    if (k < kind::kOneTime || k > kind::kPeriod) return false;
    Real6Bytes target;
    std::copy_n(record + 2, target.size(), target.begin());
    return decode_real6(target) - record[9] <= today;
}

}  // namespace

void build_due_list(DueList& due, DayNumber today) {
    due.entries.fill(DueEntry{});
    due.due_count = 0;

    // Bucket by kind while scanning: a stable order by kind, highest first,
    // without sorting the whole list.
    std::array<std::vector<std::int16_t>, 7> by_kind;
    RecordFile f = open_messages();
    long count = std::min(f.record_count(), kMaxMessageRecords);
    f.seek(0);
    constexpr long kChunk = 4096;
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(kChunk) * kMessageRecordSize);
    for (long first = 0; first < count; first += kChunk) {
        long n = std::min(kChunk, count - first);
        f.read_many(chunk.data(), n);
        for (long i = 0; i < n; ++i) {
            const std::uint8_t* record = chunk.data() + static_cast<std::size_t>(i) * kMessageRecordSize;
            if (is_due(record, today)) by_kind[record[8]].push_back(static_cast<std::int16_t>(first + i));
        }
    }
    f.close();

    int position = 0;
    for (int k = kind::kPeriod; k >= kind::kNonDated; --k) {
        for (std::int16_t record : by_kind[static_cast<std::size_t>(k)]) {
            if (position == kDueListSize) break;
            ++position;
            due.at(position) = DueEntry{static_cast<std::int16_t>(k), record};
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
