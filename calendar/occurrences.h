// The occurrences of a dated message over a span of days: what the main
// screen shows of it on those days to a user who starts mbell every day and
// dismisses each message on the day it is shown. The dates are the ones
// dismissing moves a message through (calendar/reschedule.h).
#pragma once

#include <vector>

#include "base/records.h"

namespace mb {

struct Occurrence {
    DayNumber date = 0;  // the message's date this time (its target then)
    bool early = false;  // only announced within the span: the date lies after it
};

// How a message's days on the main screen follow from its fields:
//  - An occurrence with date T and advance a is due from day T - a on, and
//    stays due until it is dismissed.
//  - Dismissed before T (an early reminder), advance drops by step: the
//    same occurrence comes back on a later reminder day, at the latest on T.
//  - Dismissed on T (or, when it was already past, on the day it is shown),
//    a one-time message is finished; a recurring one moves to its next
//    occurrence after that day, whose advance is first_advance again, so it
//    is due from the day after the dismissal or from T' - first_advance,
//    whichever is later.
// Over the span [first, last] each occurrence is listed once: at its date
// when it lies within the span or before it (still due from earlier days),
// and as early when its date lies after the span but it is due within it.
// step only decides on which later days a reminder returns, so it never
// changes what is listed. Non-dated and free records have no occurrences.
// Appends them to `out`, in date order.
void append_occurrences(const MessageRecord& r, DayNumber first, DayNumber last, std::vector<Occurrence>& out);

// The last day an agenda reaches: 9999-12-31, where dates stop.
constexpr DayNumber kLastAgendaDay = 5373484;

}  // namespace mb
