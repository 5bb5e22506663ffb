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
#include "base/records.h"
#include "sync/sync_state.h"
#include "sync/vdir.h"

namespace mb::sync {

struct SyncInputs {
    std::vector<MessageRecord> records;  // the whole database, free slots included
    MessageIds ids;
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
    std::vector<MessageRecord> records;  // the database after the sync
    bool database_changed = false;
    // The UIDs of the old and of the new messages, written before anything
    // else, so that no message is without its UID at any moment; and the
    // UIDs once the sync is done.
    MessageIds ids_during;
    MessageIds ids_after;
    SyncState state;  // the state after the sync (no pending counters)
    // Messages counted out and in, by kind (index = kind).
    std::array<int, 7> removed_of_kind{};
    std::array<int, 7> added_of_kind{};
    SyncCounts counts;
    std::vector<std::string> notes;  // conflicts, files left alone, approximations
};

SyncPlan plan_sync(const SyncInputs& in);

// The text of a message file as it compares with another: without DTSTAMP,
// which changes at every write.
std::string without_stamp(std::string_view calendar_text);

}  // namespace mb::sync
