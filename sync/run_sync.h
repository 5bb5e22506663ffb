// mbell --sync FOLDER: the database and a vdir folder synced both ways
// (sync/sync_plan.h decides, this writes). The writes go in an order that a
// crash at any point leaves the next sync able to finish the job:
//
//  1. the store edit's journal (store/store_edit.h), when the database will
//     change;
//  2. the UIDs of old and new messages together (mess-of-.uid);
//  3. the folder's files, each by a new file, fsync and a rename, the folder
//     synced after the last; a conflict's copy is on the disk before the
//     file that overwrites the other version;
//  4. the database, whole, then its counters;
//  5. the UIDs without those of finished messages, and the journal removed;
//  6. the state of this sync.
//
// Each step only writes what the next run would also decide on its own: a
// file written in step 3 already holds the message it would write, so the
// next run finds both sides agreeing; a copy's UID is made from what it
// copies, so it is made once.
#pragma once

#include <ctime>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "store/message_ids.h"
#include "store/message_store.h"
#include "base/records.h"

namespace mb::sync {

struct SyncContext {
    DayNumber today = 0;
    std::time_t stamp = 0;  // DTSTAMP of the files written
    std::function<std::string()> new_uid = make_uid;
    // The summary line even when the sync changed nothing (a timer's run
    // that finds nothing to do prints nothing, so cron mails no one).
    bool verbose = false;
    // Called before each write with what is about to be written ("state",
    // "uids", "file NAME", "remove NAME", "database", "counters"); the crash
    // tests end the process there.
    std::function<void(std::string_view step)> before_write;
};

// Syncs the database of `store` with `folder` (made if missing). The
// report goes to `out` (one line per conflict or file left alone, then a
// summary when anything changed or `verbose`), refusals to `err`. Returns 0, or 1 when the sync cannot run
// (no database, the directory held by another mbell, another folder, an
// empty folder where messages were synced). A file that cannot be read or
// written is a run-time error, raised to the caller; whatever the sync had
// written by then, the next sync finishes.
int run_sync(MessageStore& store, const std::string& folder, const SyncContext& context, std::ostream& out,
             std::ostream& err);

}  // namespace mb::sync
