#include "calendar/due_list.h"

#include <algorithm>
#include <vector>

#include "core/data_files.h"

namespace mb {
namespace {

bool is_due(const MessageRecord& r, DayNumber today) {
    if (r.kind == kind::kNonDated) return true;
    if (r.kind >= kind::kOneTime && r.kind <= kind::kPeriod) return r.target - r.advance <= today;
    return false;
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
    MessageBytes bytes;
    for (long first = 0; first < count; first += kChunk) {
        long n = std::min(kChunk, count - first);
        f.read_many(chunk.data(), n);
        for (long i = 0; i < n; ++i) {
            std::copy_n(chunk.begin() + static_cast<std::ptrdiff_t>(i * static_cast<long>(kMessageRecordSize)),
                        kMessageRecordSize, bytes.begin());
            MessageRecord r = decode_message(bytes);
            if (is_due(r, today)) by_kind[r.kind].push_back(static_cast<std::int16_t>(first + i));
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
