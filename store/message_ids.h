// The UIDs that iCalendar and sync give messages. The record layout has no
// room for them, so they live beside the database in mess-of-.uid: a text
// file of lines "RECORD UID" (record number in decimal, one blank, the UID),
// in record order. Where a UID holds a blank or a control character, the
// file begins with the line "mindbell-uid 2" and every UID in it is written
// with those bytes and "%" as %XX, so that no UID can break its line; a
// file without that line (every file of plain UIDs, as they always were)
// holds each UID as it is. It is written durably (store/durable_file.h).
// A missing file holds no UIDs. The message store keeps it in step with the
// records (store/message_store.h).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/records.h"

namespace mb {

inline const std::string kMessageIdsFile = "mess-of-.uid";

class MessageIds {
public:
    // Reads DIRECTORY/mess-of-.uid; a line that does not parse is skipped.
    // A file that exists but cannot be read is a run-time error, so that no
    // writer takes it for an empty one and writes over its UIDs.
    static MessageIds load(const std::string& directory);
    // Writes it back (or removes the file when no UID is left). The caller
    // holds the directory's UidLock (store/install_lock.h).
    void save(const std::string& directory) const;
    // The same, with its text() already made.
    void save(const std::string& directory, std::string_view text) const;
    // The file's text, and the UIDs of a text.
    std::string text() const;
    static MessageIds from_text(std::string_view text);

    std::optional<std::string> uid_of(long record) const;
    std::optional<long> record_of(std::string_view uid) const;
    // The record's UID, made and kept if it has none yet.
    const std::string& ensure(long record);
    void set(long record, std::string uid);
    void forget(long record);
    const std::map<long, std::string>& all() const { return by_record_; }
    // A damaged file mended: each UID of a message of `records` that is not
    // sound, or that a message of a lower record number has too, is
    // replaced by a new one. Returns how many were.
    std::size_t repair(const std::vector<MessageRecord>& records);

private:
    std::map<long, std::string> by_record_;
};

// The longest UID kept: RFC 5545 sets no bound, a real one is a few dozen
// bytes.
constexpr std::size_t kMaxUidBytes = 8192;

// A UID that an iCalendar file can hold: not empty, no longer than
// kMaxUidBytes, and no control character but a tab and a line feed (which
// a file holds as "\n").
bool sound_uid(std::string_view uid);

// The line (without the program's name) that says `replaced` UIDs were
// mended.
std::string repaired_ids_line(std::size_t replaced);

// A new random UID (RFC 4122 version 4 form, "@mindbell" appended).
std::string make_uid();

// Whether `record` holds a message in `records` (not past the end, not free).
bool holds_message(const std::vector<MessageRecord>& records, long record);
// `ids` without the UIDs of records past the end of `records` or free.
MessageIds without_free(const MessageIds& ids, const std::vector<MessageRecord>& records);

}  // namespace mb
