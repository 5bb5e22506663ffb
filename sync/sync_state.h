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
// A line "counters ..." that an earlier version kept while it wrote the
// database is passed over: the store edit's journal (store/store_edit.h)
// now finishes a cut sync.
// It is written durably (store/durable_file.h).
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

struct SyncState {
    std::string folder;
    std::map<std::string, SyncedItem> items;  // by UID
};

std::string format_state(const SyncState& state);
// `damaged` is set when the text is not a state file or has lines that do
// not parse (those lines are left out).
SyncState parse_state(const std::string& text, bool& damaged);

// DIRECTORY/mess-of-.syn; an empty state when the file does not exist.
SyncState load_state(const std::string& directory, bool& damaged);
// The same, with `text` the file as read (none when it does not exist), so
// that a sync compares its new state with it rather than reading it again.
SyncState load_state(const std::string& directory, bool& damaged, std::optional<std::string>& text);
void save_state(const std::string& directory, const SyncState& state);
// `text` as format_state made it.
void save_state(const std::string& directory, const std::string& text);

}  // namespace mb::sync
