#include "ui/dismiss.h"

#include "calendar/dismissal.h"
#include "calendar/due_list.h"
#include "ui/screen_context.h"
#include "ui/finishing.h"

namespace mb {

void dismiss_message(ScreenContext& ctx, int position) {
    if (position < 1 || position > ctx.due.due_count) return;
    const long record = ctx.due.at(position).record;

    // Read, then let go of the file: the finishing box waits for a key, and
    // no file stays open while mbell waits.
    const Dismissal d = dismissal_of(ctx.store.read(record), ctx.today.day_number);
    switch (d.step) {
        case DismissalStep::not_a_message:
            // Changed behind mbell's back: nothing to write, but it leaves
            // the list like any dismissed entry.
            break;
        case DismissalStep::ask_to_finish:
            if (finish_with_prompt(ctx, record, FinishBox::dismissal, leave_finished) == FinishResult::kept)
                return;  // left alone: nothing written, still listed
            break;
        case DismissalStep::step_reminder:
        case DismissalStep::reschedule:
            ctx.store.replace(record, d.after);
            break;
    }
    remove_due_entry(ctx.due, position);
}

}  // namespace mb
