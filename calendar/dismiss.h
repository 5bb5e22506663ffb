// Dismissing a due message: finish it (delete or archive), move a recurring
// one to its next date, or step an early reminder on.
#pragma once

#include <array>
#include <string>

#include "core/records.h"

namespace mb {

struct App;

// position: 1 to due_count. On return the database, stat.inf, the due list
// and due_count are up to date; the caller redraws. No file stays open.
void dismiss_message(App& app, int position);

// The three lines of one archive.txt entry for a message archived today.
std::array<std::string, 3> archive_entry(const App& app, const MessageRecord& r);
// Appends the entry to archive.txt, which must exist (see file_exists).
void append_archive_entry(const App& app, const MessageRecord& r);
// The box shown when archive.txt is missing; waits for one key.
void show_archive_error_box(App& app);

}  // namespace mb
