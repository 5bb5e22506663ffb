// Finishing a message from a screen: the box that asks whether to delete it
// for good or archive it first, then the message store's finish, the one
// path by which dismissing and the edit screen's D take a message away.
#pragma once

#include <functional>

#include "base/records.h"

namespace mb {

struct Display;
struct ScreenContext;

// The question as the main screen's dismissal asks it (four lines) or as the
// edit screen's D asks it (five lines, one row taller).
enum class FinishBox { dismissal, deletion };

enum class FinishResult {
    finished,      // deleted, or archived and deleted
    kept,          // N or any other key, or archive.txt missing: nothing written
    already_free,  // the record held no message any more: nothing written
};

// Asks, then finishes the message in `record` as answered (Y deletes, A
// archives and deletes). `as_freed` is passed to MessageStore::finish.
FinishResult finish_with_prompt(ScreenContext& ctx, long record, FinishBox box,
                                const std::function<void(MessageRecord&)>& as_freed = {});

// The box shown when archive.txt is missing; waits for one key.
void show_archive_error_box(Display& display);

}  // namespace mb
