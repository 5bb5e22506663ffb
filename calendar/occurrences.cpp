/*
 * Replays a record's dismissals on a copy, listing each occurrence as it is met, until one is due
 * or dated after the span or no next one follows.
 */
#include "calendar/occurrences.h"

#include <algorithm>

#include "calendar/reschedule.h"

namespace mb {

void append_occurrences(const MessageRecord& r, DayNumber first, DayNumber last, std::vector<Occurrence>& out) {
    if (r.kind < kind::kOneTime || r.kind > kind::kPeriod) return;
    MessageRecord at = r;
    DayNumber shown_from = first;
    for (;;) {
        if (!(at.target - at.advance <= last)) return;
        const DayNumber due_from = std::max(shown_from, at.target - at.advance);
        if (due_from > last) return;
        if (at.target > last) {
            out.push_back(Occurrence{at.target, true});
            return;
        }
        out.push_back(Occurrence{at.target, false});
        if (at.kind == kind::kOneTime) return;
        // An overdue message is dismissed on the day it is shown: weekly, target 90 and first 100
        // give 100, so the next date is 104.
        const DayNumber dismissed_on = std::max(at.target, due_from);
        const DayNumber next = next_occurrence(at, dismissed_on);
        if (!(next > dismissed_on)) return;  // past 9999-12-31, where dates stop
        at.target = next;
        at.advance = at.first_advance;
        shown_from = dismissed_on + 1;
    }
}

}  // namespace mb
