// What was true at the last sync, kept in mess-of-.syn in the install
// directory: the folder synced with, and for each UID the record that holds
// it, the record's 133 bytes as they were synced, and the file of the folder
// that holds it with a digest of that file's content. It is a text file of
// lines, fields separated by one blank, with bytes below 33, above 126 and
// "%" written as %XX:
//
//   mindbell-sync 1
//   folder /home/me/.calendars/mindbell
//   item UID RECORD FILE SIZE-DIGEST RECORD-BYTES-IN-HEX
//
// While a sync writes the database it also holds one line
//
//   counters DATABASE-DIGEST ND OT RC ND OT RC
//
// (the digest of the database the sync is about to write, the three
// counters of stat.inf before and after), so that a sync cut short between
// the database and stat.inf is finished by the next one, once.
// It is written crash-safely (a new file, fsync, rename).
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>

#include "base/records.h"

namespace mb::sync {

inline const std::string kSyncStateFile = "mess-of-.syn";

struct SyncedItem {
    long record = -1;
    MessageRecord as_synced;
    std::string file;
    std::string file_digest;
};

// nondated_count, onetime_count, recurring_count.
using Counters = std::array<std::int16_t, 3>;

struct PendingCounters {
    std::string database_digest;
    Counters before{};
    Counters after{};
};

struct SyncState {
    std::string folder;
    std::map<std::string, SyncedItem> items;  // by UID
    std::optional<PendingCounters> pending;
};

std::string format_state(const SyncState& state);
// `damaged` is set when the text is not a state file or has lines that do
// not parse (those lines are left out).
SyncState parse_state(const std::string& text, bool& damaged);

// DIRECTORY/mess-of-.syn; an empty state when the file does not exist.
SyncState load_state(const std::string& directory, bool& damaged);
void save_state(const std::string& directory, const SyncState& state);

}  // namespace mb::sync
