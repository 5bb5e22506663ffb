#include "ui/dismiss.h"

#include "calendar/dismissal.h"
#include "calendar/due_list.h"
#include "app/app.h"
#include "ui/finishing.h"

namespace mb {

void dismiss_message(App& app, int position) {
    if (position < 1 || position > app.due.due_count) return;
    const long record = app.due.at(position).record;

    // Read, then let go of the file: the finishing box waits for a key, and
    // no file stays open while mbell waits.
    const Dismissal d = dismissal_of(app.store.read(record), app.today.day_number);
    switch (d.step) {
        case DismissalStep::not_a_message:
            // Changed behind mbell's back: nothing to write, but it leaves
            // the list like any dismissed entry.
            break;
        case DismissalStep::ask_to_finish:
            if (finish_with_prompt(app, record, FinishBox::dismissal, leave_finished) == FinishResult::kept)
                return;  // left alone: nothing written, still listed
            break;
        case DismissalStep::step_reminder:
        case DismissalStep::reschedule:
            app.store.replace(record, d.after);
            break;
    }
    remove_due_entry(app.due, position);
}

}  // namespace mb
