// Dismissing a due message from the main screen's slot menu (D): the rule of
// calendar/dismissal.h, the finishing box where it asks, the store's write.
#pragma once

namespace mb {

struct ScreenContext;

// position: 1 to due_count. On return the database, stat.inf, the due list
// and due_count are up to date; the caller redraws. No file stays open.
void dismiss_message(ScreenContext& ctx, int position);

}  // namespace mb
