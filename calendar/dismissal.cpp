/*
 * Works out a dismissal on a copy of the record, leaving the caller's record untouched and any
 * question to the user to the caller.
 */
#include "calendar/dismissal.h"

#include "calendar/reschedule.h"

namespace mb {

void leave_finished(MessageRecord& r) {
    if (r.kind == kind::kOneTime) r.advance = r.first_advance;
}

Dismissal dismissal_of(const MessageRecord& r, DayNumber today) {
    Dismissal d{DismissalStep::not_a_message, r};
    if (r.kind < kind::kNonDated || r.kind > kind::kPeriod) return d;
    if (finished_on_dismissal(r, today)) {
        d.step = DismissalStep::ask_to_finish;
        // Must precede clearing the kind, which leave_finished tests to restore the advance.
        leave_finished(d.after);
        d.after.kind = kind::kFree;
        return d;
    }
    d.step = r.target > today ? DismissalStep::step_reminder : DismissalStep::reschedule;
    reschedule_after_dismissal(d.after, today);
    return d;
}

}  // namespace mb
