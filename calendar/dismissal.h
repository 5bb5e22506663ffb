// What dismissing a due message does to its record, decided from the record
// and today alone. ui/dismiss.cpp asks the user where the rule says so and
// has the message store write the result.
#pragma once

#include "base/records.h"

namespace mb {

enum class DismissalStep {
    not_a_message,  // free or a kind above 6: it only leaves the due list
    ask_to_finish,  // non-dated, or one-time on or after its day: delete or archive?
    step_reminder,  // an early reminder (target after today) steps on
    reschedule,     // a recurring message on or past its day moves to its next one
};

struct Dismissal {
    DismissalStep step = DismissalStep::not_a_message;
    // The record to write back (step_reminder, reschedule); for
    // ask_to_finish, the record as its freed slot keeps it (kind 0); for
    // not_a_message, the record unchanged.
    MessageRecord after;
};

Dismissal dismissal_of(const MessageRecord& r, DayNumber today);

// The bytes a message finished by dismissal leaves in its slot besides kind
// 0: a one-time message gets its first advance back.
void leave_finished(MessageRecord& r);

}  // namespace mb
