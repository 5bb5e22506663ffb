// The rule of a dismissal as a function of the record and today.
#include "calendar/dismissal.h"

#include <gtest/gtest.h>

#include "base/day_number.h"
#include "support/dismissal_cases.h"
#include "support/harness.h"

namespace mb::test {
namespace {

// Takes the year first, unlike day_number_of, which wants month, day, year.
DayNumber day(int year, int month, int d) { return day_number_of(month, d, year); }

class DismissalRule : public ::testing::TestWithParam<DismissCase> {};

// Covers messages that stay in use after a dismissal. A target after today only steps the
// reminder; a target of today or earlier is rescheduled. A case that ends in a question to finish
// does not belong in this table, since neither branch expects it.
TEST_P(DismissalRule, TargetAndAdvance) {
    const DismissCase& c = GetParam();
    MessageRecord r = message(c.kind, c.target, "Dismiss me", c.advance, c.step, c.first_advance);
    // Fills the ordinal and weekday bytes together from one 16-bit value.
    r.set_period(c.date_form);
    const Dismissal d = dismissal_of(r, day(c.today.year, c.today.month, c.today.day));
    EXPECT_EQ(d.step, r.target > day(c.today.year, c.today.month, c.today.day) ? DismissalStep::step_reminder
                                                                               : DismissalStep::reschedule);
    EXPECT_EQ(d.after.target, c.expected_target);
    EXPECT_EQ(d.after.advance, c.expected_advance);
    // Only target and advance change.
    MessageRecord rest = d.after;
    // With the two permitted changes undone, the encoded bytes must equal the original, so a
    // change to any other stored field fails here.
    rest.target = r.target;
    rest.advance = r.advance;
    EXPECT_EQ(encode_message(rest), encode_message(r));
}

// The case name becomes the end of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Dismiss, DismissalRule, ::testing::ValuesIn(dismissal_cases()),
                         [](const ::testing::TestParamInfo<DismissCase>& i) { return std::string(i.param.name); });

struct StepCase {
    const char* name;
    MessageRecord record;
    DismissalStep step;
    MessageRecord after;
};

// Has to stay above kSteps, whose targets are computed from it.
const DayNumber kToday = day(2026, 12, 20);

// Works on its own copy, so one expression can build both the record before and the record after.
MessageRecord with_kind(MessageRecord r, std::uint8_t k) {
    r.kind = k;
    return r;
}

// The numbers after the text are advance, step and first advance. The weekly case moves its target
// on by 7 days and its advance from 0 back to 10; a finished one-time message keeps its target and
// becomes free.
const StepCase kSteps[] = {
    {"non_dated_asks", nondated("Water"), DismissalStep::ask_to_finish, with_kind(nondated("Water"), 0)},
    // Finished on its day or later, a one-time message leaves its slot with
    // its first advance back.
    {"one_time_on_its_day_asks", message(kind::kOneTime, kToday, "Dentist", 0, 3, 10), DismissalStep::ask_to_finish,
     message(kind::kFree, kToday, "Dentist", 10, 3, 10)},
    {"one_time_past_asks", message(kind::kOneTime, kToday - 4, "Parcel", 2, 1, 2), DismissalStep::ask_to_finish,
     message(kind::kFree, kToday - 4, "Parcel", 2, 1, 2)},
    {"free_is_not_a_message", with_kind(nondated("gone"), 0), DismissalStep::not_a_message,
     with_kind(nondated("gone"), 0)},
    {"kind_9_is_not_a_message", message(9, kToday, "odd", 3, 1, 3), DismissalStep::not_a_message,
     message(9, kToday, "odd", 3, 1, 3)},
    {"weekly_today_reschedules", message(kind::kWeekly, kToday, "Choir", 0, 0, 10), DismissalStep::reschedule,
     message(kind::kWeekly, kToday + 7, "Choir", 10, 0, 10)},
};

class DismissalSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(DismissalSteps, WhatTheRecordNeeds) {
    const StepCase& c = GetParam();
    const Dismissal d = dismissal_of(c.record, kToday);
    EXPECT_EQ(d.step, c.step);
    // Comparing encoded bytes covers the kind and the text as well as the target and advance.
    EXPECT_EQ(encode_message(d.after), encode_message(c.after));
}

INSTANTIATE_TEST_SUITE_P(Dismiss, DismissalSteps, ::testing::ValuesIn(kSteps),
                         [](const ::testing::TestParamInfo<StepCase>& i) { return std::string(i.param.name); });

// The record is changed in place: the one-time advance goes from 1 to its first advance of 10,
// while the weekly one stays at 1.
TEST(LeaveFinished, OnlyAOneTimeMessageGetsItsFirstAdvanceBack) {
    MessageRecord one_time = message(kind::kOneTime, kToday, "x", 1, 3, 10);
    leave_finished(one_time);
    EXPECT_EQ(one_time.advance, 10);
    MessageRecord weekly = message(kind::kWeekly, kToday, "x", 1, 3, 10);
    leave_finished(weekly);
    EXPECT_EQ(weekly.advance, 1);
}

}  // namespace
}  // namespace mb::test
