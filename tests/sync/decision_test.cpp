// The three-way decision, one row per situation a sync meets.
#include "sync/decision.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace mb::sync {
namespace {

struct Case {
    const char* name;
    Side database;
    Side folder;
    bool agree;
    Action expected;
};

const Case kCases[] = {
    // New on one side.
    {"added_here_is_written", Side::added, Side::absent, false, Action::write_file},
    {"added_in_folder_is_imported", Side::absent, Side::added, false, Action::import_new},
    // New on both sides under one UID.
    {"added_on_both_the_same_is_adopted", Side::added, Side::added, true, Action::adopt},
    {"added_on_both_differing_keeps_both", Side::added, Side::added, false, Action::conflict},
    // Changed on one side.
    {"unchanged_is_kept", Side::same, Side::same, false, Action::keep},
    {"unchanged_and_agreeing_is_kept", Side::same, Side::same, true, Action::keep},
    {"changed_here_is_rewritten", Side::changed, Side::same, false, Action::write_file},
    {"changed_in_folder_is_imported", Side::same, Side::changed, false, Action::import_change},
    // A file rewritten without changing the message (another client's
    // formatting), or a crashed sync that wrote the file already.
    {"changed_in_folder_to_the_same_is_adopted", Side::same, Side::changed, true, Action::adopt},
    {"changed_here_and_written_before_is_adopted", Side::changed, Side::changed, true, Action::adopt},
    {"changed_on_both_differing_is_merged", Side::changed, Side::changed, false, Action::merge},
    // Removed or finished on one side.
    {"finished_here_removes_the_file", Side::gone, Side::same, false, Action::remove_file},
    {"removed_in_folder_finishes_the_message", Side::same, Side::gone, false, Action::finish},
    {"gone_on_both_is_forgotten", Side::gone, Side::gone, false, Action::forget},
    // Removed on one side, changed on the other: the change is kept.
    {"removed_in_folder_but_changed_here_is_written_back", Side::changed, Side::gone, false, Action::restore_file},
    {"finished_here_but_changed_in_folder_comes_back", Side::gone, Side::changed, false, Action::restore_message},
    {"nothing_anywhere", Side::absent, Side::absent, false, Action::none},
};

class Decision : public ::testing::TestWithParam<Case> {};

TEST_P(Decision, Acts) {
    const Case& c = GetParam();
    EXPECT_EQ(action_name(decide(c.database, c.folder, c.agree)), action_name(c.expected))
        << side_name(c.database) << " / " << side_name(c.folder) << (c.agree ? " agreeing" : "");
}

INSTANTIATE_TEST_SUITE_P(Table, Decision, ::testing::ValuesIn(kCases), test::CaseName{});

TEST(Decision, OnlyTheActionsThatKeepBothSidesAreConflicts) {
    EXPECT_TRUE(is_conflict(Action::conflict));
    EXPECT_TRUE(is_conflict(Action::restore_file));
    EXPECT_TRUE(is_conflict(Action::restore_message));
    EXPECT_FALSE(is_conflict(Action::import_change));
    EXPECT_FALSE(is_conflict(Action::finish));
}

}  // namespace
}  // namespace mb::sync
