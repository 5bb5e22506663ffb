// Dismissing a due message: finish it (delete or archive), move a recurring
// one to its next date, or step an early reminder on.
#pragma once

namespace mb {

struct App;

// position: 1 to due_count.
void dismiss_message(App& app, int position);

}  // namespace mb
