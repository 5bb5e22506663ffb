// One sync worked out before anything is written: from the database, its
// UIDs, the state of the last sync and the files of the folder, the files to
// write and remove, the database after the sync, the UIDs and the state to
// keep, and the lines to report. Nothing here touches a file, so that the
// whole decision is tested on values; run_sync (sync/run_sync.h) writes the
// plan out in an order that a crash cannot spoil.
#pragma once

#include <array>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "store/message_ids.h"
#include "store/store_edit.h"
#include "base/records.h"
#include "sync/sync_state.h"
#include "sync/vdir.h"

namespace mb::sync {

struct SyncInputs {
    std::vector<MessageRecord> records;  // the whole database, free slots included
    MessageIds ids;                      // mended where mess-of-.uid was damaged
    MessageIds ids_read;                 // as mess-of-.uid holds them, before any mending
    SyncState last;                      // the state of the last sync
    std::vector<VdirFile> files;
    DayNumber today = 0;
    std::time_t stamp = 0;               // DTSTAMP of the files written
    std::function<std::string()> new_uid = make_uid;
};

struct FileWrite {
    std::string name;
    std::string bytes;
    // A conflict's copy of the folder's version: on the disk before the
    // file that overwrites that version is written.
    bool lands_first = false;
};

struct SyncCounts {
    int written = 0;   // files written in the folder
    int removed = 0;   // files removed from it
    int added = 0;     // messages added to the database
    int changed = 0;   // messages changed in it
    int finished = 0;  // messages finished in it
    int conflicts = 0;
};

struct SyncPlan {
    // In this order: a conflict's copy of the folder's version comes before
    // the file that overwrites it.
    std::vector<FileWrite> writes;
    std::vector<std::string> removals;
    // The database after the sync, its UIDs (during the sync: the old and
    // the new messages'; after it) and the messages counted out and in by
    // kind, as the store edit writes them.
    StoreChange change;
    SyncState state;  // the state after the sync
    SyncCounts counts;
    std::vector<std::string> notes;  // conflicts, files left alone, approximations
    // Items no sync takes (a one-time event already past, an ended series,
    // a completed to-do), new to the folder: left alone at every sync, and
    // said only when asked (--verbose), so that a phone's past does not
    // speak at every run.
    std::vector<std::string> quiet_notes;
};

SyncPlan plan_sync(const SyncInputs& in);

// The text of a message file as it compares with another: without DTSTAMP,
// which changes at every write.
std::string without_stamp(std::string_view calendar_text);

}  // namespace mb::sync
