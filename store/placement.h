// Where new messages go and how the messages are counted: the rules that
// the store (one message at a time) and the store edit (many at once, for
// the import and the sync) share.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include "store/data_files.h"
#include "base/records.h"

namespace mb {

// The one rule for placing new messages: the free slots among the
// addressable records, first to last, as they were when the rule was set
// up (a slot freed since is not taken again in the same change), then new
// records at the end up to kMaxMessageRecords.
class FreeSlots {
public:
    // `kind_of(n)` gives the kind of record n, for n below `count`, in
    // ascending order of n.
    template <class KindOf>
    FreeSlots(long count, KindOf&& kind_of) : count_(count) {
        for (long n = 0; n < std::min(count, kMaxMessageRecords); ++n)
            if (kind_of(n) == kind::kFree) free_.push_back(n);
    }
    explicit FreeSlots(const std::vector<MessageRecord>& records)
        : FreeSlots(static_cast<long>(records.size()),
                    [&records](long n) { return records[static_cast<std::size_t>(n)].kind; }) {}

    // The next slot, or none when the database is full. A slot at the end
    // counts as taken: the next one at the end lies after it.
    std::optional<long> take() {
        if (next_ < free_.size()) return free_[next_++];
        if (count_ >= kMaxMessageRecords) return std::nullopt;
        return count_++;
    }
    // How many new messages still fit.
    long room() const {
        return static_cast<long>(free_.size() - next_) + std::max(0L, kMaxMessageRecords - count_);
    }

private:
    std::vector<long> free_;
    std::size_t next_ = 0;
    long count_;
};

// The slot a new FreeSlots would take() first, reading kinds only up to
// the first free record: adding one message need not read them all.
template <class KindOf>
std::optional<long> first_slot(long count, KindOf&& kind_of) {
    for (long n = 0; n < std::min(count, kMaxMessageRecords); ++n)
        if (kind_of(n) == kind::kFree) return n;
    if (count >= kMaxMessageRecords) return std::nullopt;
    return count;
}

// Messages by kind (index = kind, 0 to 6).
using KindTally = std::array<int, 7>;
// stat.inf's nondated_count, onetime_count, recurring_count.
using Counters = std::array<std::int16_t, 3>;

inline Counters counters_of(const SettingsRecord& s) { return {s.nondated_count, s.onetime_count, s.recurring_count}; }

inline void set_counters(SettingsRecord& s, const Counters& c) {
    s.nondated_count = c[0];
    s.onetime_count = c[1];
    s.recurring_count = c[2];
}

// The counter a kind counts in: kind 1 nondated, 2 onetime, 3 to 6
// recurring; none for the others.
inline std::optional<std::size_t> counter_of_kind(std::size_t k) {
    if (k == kind::kNonDated) return 0;
    if (k == kind::kOneTime) return 1;
    if (k >= kind::kYearly && k <= kind::kPeriod) return 2;
    return std::nullopt;
}

// The counters once `removed` are counted out and then `added` in. A
// counter stops at 32767 and never goes below 0 (one already at 0 was
// wrong before).
inline Counters counters_after(Counters c, const KindTally& removed, const KindTally& added) {
    for (std::size_t k = 0; k < removed.size(); ++k)
        if (const auto i = counter_of_kind(k); i && removed[k] > 0 && c[*i] > 0)
            c[*i] = static_cast<std::int16_t>(std::max(0, c[*i] - removed[k]));
    for (std::size_t k = 0; k < added.size(); ++k)
        if (const auto i = counter_of_kind(k); i && added[k] > 0 && c[*i] < INT16_MAX)
            c[*i] = static_cast<std::int16_t>(std::min<int>(INT16_MAX, c[*i] + added[k]));
    return c;
}

}  // namespace mb
