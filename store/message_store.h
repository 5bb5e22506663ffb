// The message store: the only code that opens mess-of-.d8a, and stat.inf for
// its counters. Screens, rules, the agenda, iCalendar and sync all read and
// change messages through it. Each call opens its files, does its work and
// closes them again, so that nothing stays open while a key is awaited.
//
// The UIDs that iCalendar and sync give messages live beside the database in
// mess-of-.uid (see store/message_ids.h); the store keeps them in step: a
// finished message loses its UID, a slot taken by a new message starts
// without one, and a new database has none.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/records.h"

namespace mb {

class RecordFile;

// The bytes of a database of `records`, in order.
std::string database_bytes(const std::vector<MessageRecord>& records);

// How a finished message leaves the database.
enum class FinishHow {
    remove,   // its slot is freed
    archive,  // its archive entry is appended to archive.txt first
};

// read_only: for a program that only reads messages (the agenda). Its
// files are opened for reading alone, so that a database the user may read
// but not write is still read; nothing may be changed through such a store.
enum class StoreAccess { read_write, read_only };

class MessageStore {
public:
    // The store of the files in `directory` (the install directory; "." while
    // mbell runs, since the install directory is current then).
    explicit MessageStore(std::string directory, StoreAccess access = StoreAccess::read_write);

    const std::string& directory() const { return directory_; }
    // True when mess-of-.d8a exists and can be opened for reading and writing
    // (for reading, in a read-only store).
    bool exists() const;
    // The same for stat.inf.
    bool settings_exist() const;

    // Number of records the program addresses: the file's records, at most
    // kMaxMessageRecords.
    long record_count() const;

    // Every addressable record in file order, free ones included, with its
    // record number. The file is read in large chunks and closed before this
    // returns; `visit(long record, const RecordView& view)` must not call
    // the store. A template, so that the call per record can be inlined: a
    // scan is the cost of every start-up and of every month shown.
    template <class Visit>
    void scan(Visit&& visit) const {
        scan_chunks([&visit](long first, std::span<const std::uint8_t> records) {
            long record = first;
            for (std::size_t at = 0; at < records.size(); at += kMessageRecordSize)
                visit(record++, RecordView(records.data() + at));
        });
    }

    // One message. A record beyond the end is run-time error 100.
    MessageRecord read(long record) const;
    // Several messages in one open of the file, in the order asked for.
    std::vector<MessageRecord> read_many(std::span<const long> records) const;

    // Writes a message back in place; the counters stay as they are.
    void replace(long record, const MessageRecord& r);

    // Fails with run-time error 101 at "add to mess-of-.d8a" when none of the
    // first 32768 records is free and the file cannot grow (the add screen
    // asks before the user types anything).
    void require_free_slot() const;
    // Number of messages that can still be added (free slots among the
    // first 32768 records, plus the room to grow to 32768).
    long free_slot_count() const;
    // Stores a new message in the first free slot, or at the end; its
    // counter in stat.inf goes up. Returns the record number. A write that
    // fails midway (a full disk) cuts the file back to its former size and
    // then raises the run-time error.
    long add(const MessageRecord& r);

    // The message leaves the database: archived first when asked, then its
    // slot is freed (kind 0, the other bytes kept, after `as_freed` has
    // changed them if given) and its counter goes down. Returns false,
    // changing nothing, when the record is already free. Archiving needs
    // archive.txt (see archive_available); a failed append leaves the
    // message where it was.
    bool finish(long record, FinishHow how, const std::string& today_text,
                const std::function<void(MessageRecord&)>& as_freed = {});
    bool archive_available() const;

    // The record numbers of the messages with a target day whose text holds `wanted`
    // (compared in upper case), in file order. Nothing matches an empty text.
    std::vector<long> find_text(std::string_view wanted) const;

    // Kinds 2 and above carry a target day, damaged kinds above 6 too: the
    // calendar shows them on their day, where they can be mended or deleted.
    static bool has_target_day(std::uint8_t k) { return k >= kind::kOneTime; }

    // The settings record, read fresh.
    SettingsRecord settings() const;
    // Reads the settings record, changes it and writes it back.
    void update_settings(const std::function<void(SettingsRecord&)>& change);

    // An empty database and new settings (saying_day = today), replacing
    // both files; the UIDs go with the messages.
    void create_new(DayNumber today);

    // A message of kind k counted in or out of stat.inf, n at a time (kind
    // 1 counts in nondated, 2 in onetime, 3 to 6 in recurring, others in
    // none). The counters stop at 32767 and never go below 0.
    void count_added(std::uint8_t k, int n = 1);
    void count_removed(std::uint8_t k, int n = 1);

    // Every record, for the programs that change many messages at once
    // (import, sync).
    std::vector<MessageRecord> read_all() const;
    // Replaces the whole database at once, durably (store/durable_file.h),
    // so that a crash leaves the old database or the new one, never a mix.
    // Record numbers are positions in `records` (at most
    // kMaxMessageRecords); the UIDs of records that turned free are
    // dropped. The counters stay.
    void replace_all(const std::vector<MessageRecord>& records);
    // The database's bytes (database_bytes) written whole and durably, the
    // UIDs left as they are: the store edit (store/store_edit.h) writes
    // them and the counters itself, under its journal.
    void write_database(std::string_view bytes);

private:
    std::string path(const std::string& name) const;
    // mess-of-.d8a opened for what reading needs.
    RecordFile open_to_read() const;
    // The records for scan, as whole records in chunks read one at a time.
    void scan_chunks(const std::function<void(long first, std::span<const std::uint8_t> records)>& visit) const;
    // The record's UID is dropped: its message is gone.
    void forget_uid(long record);
    std::string directory_;
    StoreAccess access_;
};

}  // namespace mb
