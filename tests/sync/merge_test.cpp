// The merge of both sides' changes to one message, part by part, as a
// table on values: the message at the last sync, here, in the folder, and
// what the merge keeps (or the parts that conflict).
#include "sync/merge.h"

#include <gtest/gtest.h>

#include "base/day_number.h"
#include "base/text.h"
#include "support/harness.h"

namespace mb::sync {
namespace {

const DayNumber kWed = day_number_of(12, 15, 1993);

struct Version {
    std::string text = "Team meeting";
    std::uint8_t kind = kind::kWeekly;
    DayNumber target = kWed;
    std::uint8_t first_advance = 0;
    std::uint8_t step = 0;
};

MessageRecord record(const Version& v) {
    return test::message(v.kind, v.target, v.text, v.first_advance, v.step, v.first_advance, 255, 3);
}

struct MergeCase {
    std::string name;
    Version here, there;
    Version merged;                // when no part conflicts
    std::vector<Part> conflicts;   // else the parts that do
};

Version text(std::string t, DayNumber target = kWed) {
    Version v;
    v.text = std::move(t);
    v.target = target;
    return v;
}
Version at(DayNumber target) {
    Version v;
    v.target = target;
    return v;
}
Version reminding(std::uint8_t first, std::uint8_t step, DayNumber target = kWed) {
    Version v;
    v.first_advance = first;
    v.step = step;
    v.target = target;
    return v;
}

std::vector<MergeCase> merge_cases() {
    const Version base;
    return {
        {"unchanged", base, base, base, {}},
        {"text_here", text("Team meeting, room 2"), base, text("Team meeting, room 2"), {}},
        {"text_there", base, text("Team meeting, room 2"), text("Team meeting, room 2"), {}},
        {"text_alike", text("Team meeting, room 2"), text("Team meeting, room 2"), text("Team meeting, room 2"), {}},
        {"text_differently", text("Team meeting, room 2"), text("Team meeting, room 3"), {}, {Part::text}},
        // A dismissal on one side, the text on the other: both kept.
        {"text_here_dismissed_there", text("Team meeting, room 2"), at(kWed + 7), text("Team meeting, room 2", kWed + 7),
         {}},
        {"dismissed_here_text_there", at(kWed + 7), text("Team meeting, room 2"), text("Team meeting, room 2", kWed + 7),
         {}},
        // Dismissed on both: the one further along, never a conflict.
        {"dismissed_on_both", at(kWed + 14), at(kWed + 7), at(kWed + 14), {}},
        {"dismissed_further_there", at(kWed + 7), at(kWed + 21), at(kWed + 21), {}},
        {"reminders_there_text_here", text("Team meeting, room 2"), reminding(3, 1),
         [] {
             Version v = reminding(3, 1);
             v.text = "Team meeting, room 2";
             return v;
         }(),
         {}},
        {"reminders_differently", reminding(3, 1), reminding(5, 2), {}, {Part::reminders}},
        // Moved to another weekday here, dismissed there: the move wins and
        // gives the position.
        {"moved_here_dismissed_there", at(kWed + 1), at(kWed + 7), at(kWed + 1), {}},
        {"moved_differently", at(kWed + 1), at(kWed + 2), {}, {Part::series}},
        {"moved_alike", at(kWed + 1), at(kWed + 8), at(kWed + 8), {}},
        {"text_and_move_differently_on_both", text("A", kWed + 1), text("B", kWed + 2), {}, {Part::text, Part::series}},
        {"kind_there_text_here", text("Team meeting, room 2"),
         [] {
             Version v;
             v.kind = kind::kPeriod;
             return v;
         }(),
         [] {
             Version v = text("Team meeting, room 2");
             v.kind = kind::kPeriod;
             return v;
         }(),
         {}},
    };
}

class MergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeTest, KeepsEachSidesChangesToItsOwnParts) {
    const MergeCase& c = GetParam();
    const Merged m = merge_message(record(Version{}), record(c.here), record(c.there));
    EXPECT_EQ(m.conflicts, c.conflicts);
    if (!c.conflicts.empty()) return;
    const MessageRecord want = record(c.merged);
    EXPECT_EQ(trim_right(m.message.text()), trim_right(want.text()));
    EXPECT_EQ(m.message.kind, want.kind);
    EXPECT_EQ(m.message.target, want.target);
    EXPECT_EQ(m.message.first_advance, want.first_advance);
    EXPECT_EQ(m.message.step, want.step);
}

INSTANTIATE_TEST_SUITE_P(Table, MergeTest, ::testing::ValuesIn(merge_cases()), test::CaseName());

}  // namespace
}  // namespace mb::sync
