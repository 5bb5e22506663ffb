// The store edit on values: where new messages go (the first free slot,
// else the end, up to the last addressable record) and how the counters
// follow the kinds counted out and in.
#include "store/store_edit.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace mb::test {
namespace {

// Only the kind marks the slot as free; the text and the other fields stay as nondated() filled
// them in.
MessageRecord free_slot() {
    MessageRecord r = nondated("free");
    r.kind = kind::kFree;
    return r;
}

struct PlacementCase {
    std::string name;
    std::vector<std::uint8_t> kinds;  // the database before, by kind
    int added;
    std::vector<long> slots;  // where the new messages go (-1: full)
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, FirstFreeSlotElseTheEnd) {
    const PlacementCase& c = GetParam();
    std::vector<MessageRecord> records;
    for (std::uint8_t k : c.kinds) {
        MessageRecord r = k == kind::kFree ? free_slot() : nondated("old");
        // Sets the kind once more because a case may hold one that neither helper makes, such as 2
        // or 9.
        r.kind = k;
        records.push_back(r);
    }
    MessageEdit edit(records, MessageIds());
    // A slot freed within the edit is not taken again by it.
    if (!records.empty() && records.front().kind != kind::kFree) edit.finish(0, records.front());
    std::vector<long> slots;
    for (int i = 0; i < c.added; ++i) {
        const auto slot = edit.add(nondated("new " + std::to_string(i)), "uid-" + std::to_string(i));
        slots.push_back(slot ? *slot : -1);
    }
    EXPECT_EQ(slots, c.slots);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i] < 0) continue;
        EXPECT_EQ(edit.ids().uid_of(slots[i]), "uid-" + std::to_string(i));
    }
}

// In gaps_first record 0 is finished before the adds, so they take the gaps at 1 and 3 and then
// the end at 5. Kind 9 does not count as free, so damaged_kind_not_reused passes over record 1 and
// gives 2, then 3.
INSTANTIATE_TEST_SUITE_P(Cases, Placement,
                         ::testing::Values(PlacementCase{"empty", {}, 2, {0, 1}},
                                           PlacementCase{"gaps_first", {1, 0, 2, 0, 3}, 3, {1, 3, 5}},
                                           PlacementCase{"damaged_kind_not_reused", {1, 9, 0}, 2, {2, 3}},
                                           PlacementCase{"freed_in_the_edit_stays_free", {2, 1}, 1, {2}}),
                         [](const ::testing::TestParamInfo<PlacementCase>& p) { return p.param.name; });

TEST(Placement, NoRoomBeyondTheLastAddressableRecord) {
    // Leaves two places: the gap made at record 5 and the single record that can still be
    // appended. The third add() therefore gets nullopt.
    std::vector<MessageRecord> records(kMaxMessageRecords - 1, nondated("full"));
    records[5] = free_slot();
    MessageEdit edit(records, MessageIds());
    EXPECT_EQ(edit.room(), 2);
    EXPECT_EQ(edit.add(nondated("a"), "a"), 5);
    EXPECT_EQ(edit.add(nondated("b"), "b"), kMaxMessageRecords - 1);
    EXPECT_EQ(edit.add(nondated("c"), "c"), std::nullopt);
    EXPECT_EQ(edit.records().size(), static_cast<std::size_t>(kMaxMessageRecords));
}

TEST(Counting, KindsOutAndInStopAtZeroAndAt32767) {
    struct Case {
        Counters before;
        KindTally removed, added;
        Counters after;
    };
    // A tally is indexed by kind: 1 and 2 go to the first two counters, 3 to 6 all to the third,
    // so 1 + 4 gives 5 in the first row. The second row fixes the order: 0 - 2 stops at 0 before
    // the 1 is added, giving 1; adding first would give 0.
    const Case cases[] = {
        {{3, 2, 1}, {0, 1, 0, 0, 0, 0, 0}, {0, 0, 1, 1, 1, 1, 1}, {2, 3, 5}},
        {{0, 0, 0}, {0, 2, 1, 1, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0}, {1, 0, 0}},   // counted out of 0: stays 0
        {{32767, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, {0, 5, 0, 0, 0, 0, 0}, {32767, 0, 0}},
        {{1, 1, 1}, {9, 0, 0, 0, 0, 0, 0}, {9, 0, 0, 0, 0, 0, 0}, {1, 1, 1}},   // free slots count in none
    };
    for (const Case& c : cases) EXPECT_EQ(counters_after(c.before, c.removed, c.added), c.after);
}

TEST(Counting, AChangeOfKindCountsOutAndInAndTheUidsOfFreedSlotsGo) {
    MessageIds ids;
    ids.set(0, "a");
    ids.set(1, "b");
    MessageEdit edit({nondated("a"), message(kind::kOneTime, 2449337, "b")}, ids);
    // Record 0 is counted out at index 1 and in at index 5, and keeps its uid although kind and
    // text change.
    edit.change(0, message(kind::kWeekly, 2449337, "a weekly"));
    // Finishing the one-time message counts it out at index 2, counts nothing in, and drops uid
    // "b" from ids_after().
    edit.finish(1, edit.records()[1]);
    EXPECT_EQ(edit.removed(), (KindTally{0, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(edit.added(), (KindTally{0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(edit.ids_after().all(), (std::map<long, std::string>{{0, "a"}}));
    EXPECT_TRUE(edit.database_changed());
}

}  // namespace
}  // namespace mb::test
