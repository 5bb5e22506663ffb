/*
 * Writes message records into a test installation, builds the due list from them for a fixed day
 * and checks which records come up, in what order and how many. The fixture's built() stores the
 * records, fills the shared member due and returns its (kind, record) pairs, counting positions
 * from 1. Tests of removal call built() first, because remove_due_entry then works on the list
 * left in due.
 */
#include "calendar/due_list.h"

#include <gtest/gtest.h>

#include "base/day_number.h"
#include "support/harness.h"

namespace mb::test {
namespace {

const DayNumber kToday = day_number_of(12, 20, 2026);

class DueListTest : public ::testing::Test {
protected:
    void SetUp() override { fs::current_path(inst.dir()); }
    Installation inst;
    CwdGuard guard;
    DueList due;

    std::vector<std::pair<int, int>> built(const std::vector<MessageRecord>& recs) {
        inst.write_messages(recs);
        build_due_list(due, kToday, MessageStore(inst.dir().string()));
        std::vector<std::pair<int, int>> out;
        for (int p = 1; p <= due.due_count; ++p) out.emplace_back(due.at(p).kind, due.at(p).record);
        return out;
    }
};

TEST_F(DueListTest, EmptyOrFreeDatabaseHasNothingDue) {
    EXPECT_TRUE(built({}).empty());
    MessageRecord free = nondated("gone");
    free.kind = 0;
    EXPECT_TRUE(built({free, free}).empty());
}

TEST_F(DueListTest, DueFromTheFirstReminderDayOn) {
    // A message is due once target - advance is today or earlier: a target 10 days off with
    // advance 10 gives today, with advance 9 tomorrow. Kinds 7 and 255 stay off the list although
    // their target is today.
    const struct {
        std::uint8_t kind;
        double target;
        std::uint8_t advance;
        bool due;
    } cases[] = {
        {2, kToday + 10, 10, true}, {2, kToday + 10, 9, false}, {2, kToday - 400, 0, true},
        {5, kToday - 30, 0, true},  {6, kToday, 0, true},       {3, kToday + 1, 0, false},
        {7, kToday, 0, false},      {255, kToday, 0, false},
    };
    for (const auto& c : cases) {
        auto list = built({message(c.kind, c.target, "m", c.advance)});
        EXPECT_EQ(list.size(), c.due ? 1u : 0u) << int(c.kind) << " " << c.target - kToday << " " << int(c.advance);
    }
}

TEST_F(DueListTest, OrderedByKindHighestFirstStable) {
    std::vector<MessageRecord> recs(8, message(2, kToday + 100, "not due"));
    recs[3] = nondated("a");
    recs[7] = nondated("b");
    recs[5] = message(5, kToday, "weekly");
    recs[1] = message(2, kToday, "once");
    EXPECT_EQ(built(recs), (std::vector<std::pair<int, int>>{{5, 5}, {2, 1}, {1, 3}, {1, 7}}));
}

TEST_F(DueListTest, RemovingShiftsTheRestDown) {
    built({nondated("a"), nondated("b"), nondated("c")});
    remove_due_entry(due, 1);
    EXPECT_EQ(due.due_count, 2);
    EXPECT_EQ(due.at(1).record, 1);
    EXPECT_EQ(due.at(2).record, 2);
    // The position freed at the end reads as kind 0, so no stale copy of the last entry remains.
    EXPECT_EQ(due.at(3).kind, 0);
}

// 1150 records are due. The 50 of kind 6, records 1100 to 1149, take positions 1 to 50, which
// leaves 950 places for records 0 to 949 of kind 1; the cut therefore follows the display order,
// not the file's.
TEST_F(DueListTest, MoreThanAThousandDueKeepsTheFirstThousandInDisplayOrder) {
    std::vector<MessageRecord> recs;
    for (int i = 0; i < 1100; ++i) recs.push_back(nondated("n"));
    for (int i = 0; i < 50; ++i) recs.push_back(message(6, kToday, "p"));
    auto list = built(recs);
    ASSERT_EQ(list.size(), 1000u);
    EXPECT_EQ(list.front(), (std::pair<int, int>{6, 1100}));
    EXPECT_EQ(list[50], (std::pair<int, int>{1, 0}));
    EXPECT_EQ(list.back(), (std::pair<int, int>{1, 949}));
    remove_due_entry(due, 1000);
    EXPECT_EQ(due.due_count, 999);
}

}  // namespace
}  // namespace mb::test
