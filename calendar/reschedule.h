// The date arithmetic of a dismissal: the next occurrence of a recurring
// message and the step of an early reminder. Pure functions on one record;
// calendar/dismissal.h puts them together into the rule of a dismissal.
#pragma once

#include "base/records.h"

namespace mb {

// True when dismissing the record finishes it (the user is asked whether to
// delete or archive it): a non-dated message, or a one-time message whose
// target day has come.
bool finished_on_dismissal(const MessageRecord& r, DayNumber today);

// The early reminder acknowledged (target > today): advance drops by step,
// never below 0, until the next reminder day target - advance lies after
// today. A step of 0 counts as 1.
void step_reminder(MessageRecord& r, DayNumber today);

// The first occurrence after today of a recurring record (kinds 3 to 6)
// whose target is today or past; any other record keeps its target.
//  - yearly / monthly: one year / month at a time from the calendar date of
//    target, as a plain date or as the ordinal-th weekday of the month;
//  - weekly: target + 7 until after today;
//  - some number of days: target + period until after today (a period of 0
//    counts as 1).
DayNumber next_occurrence(const MessageRecord& r, DayNumber today);

// Whether `from`, stepped by next_occurrence from its target at most
// `max_steps` times, lands on `day` rather than past it.
bool reached_by_steps(MessageRecord from, DayNumber day, int max_steps);

// A yearly or monthly record that holds the ordinal-th weekday of a month,
// rather than a plain date. Pairs that cannot name such a day (an ordinal
// of 0 or above 5, a weekday above 6) are plain dates, so that every pass
// moves the target on.
bool holds_nth_weekday(const MessageRecord& r);

// What a dismissal does to the dates of a record that it does not finish:
// the reminder step when target > today; otherwise, for kinds 3 to 6, the
// next occurrence with advance reset to first_advance.
void reschedule_after_dismissal(MessageRecord& r, DayNumber today);

}  // namespace mb
