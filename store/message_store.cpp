#include "store/message_store.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>

#include "base/runtime_error.h"
#include "base/text.h"
#include "store/data_files.h"
#include "store/durable_file.h"
#include "store/install_lock.h"
#include "store/message_ids.h"
#include "store/placement.h"
#include "store/record_file.h"

namespace mb {
namespace {

// Scans read this many records at a time: 34 KB, which stays in the cache
// while it is decoded and keeps the screen program's peak memory small.
constexpr long kChunk = 256;

// Reads records 0 to count - 1 of an open file in chunks, from the start,
// while `visit(first, records)` returns true.
template <class Visit>
void read_chunks(RecordFile& f, long count, Visit visit) {
    f.seek(0);
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min(kChunk, std::max(count, 1L))) *
                                    kMessageRecordSize);
    for (long first = 0; first < count; first += kChunk) {
        const long n = std::min(kChunk, count - first);
        f.read_many(chunk.data(), n);
        if (!visit(first, std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(n) * kMessageRecordSize)))
            return;
    }
}

// The kinds of records 0 to count - 1 of an open file, asked for in
// ascending order, read a chunk at a time as they are reached.
class ChunkedKinds {
public:
    ChunkedKinds(RecordFile& f, long count)
        : f_(f),
          count_(count),
          chunk_(static_cast<std::size_t>(std::min(kChunk, std::max(count, 1L))) * kMessageRecordSize) {
        f_.seek(0);
    }
    std::uint8_t operator()(long n) {
        if (n >= first_ + kChunk) {
            first_ = n;
            f_.read_many(chunk_.data(), std::min(kChunk, count_ - first_));
        }
        return RecordView(chunk_.data() + static_cast<std::size_t>(n - first_) * kMessageRecordSize).kind();
    }

private:
    RecordFile& f_;
    long count_;
    std::vector<std::uint8_t> chunk_;
    long first_ = -kChunk;
};

// The free slots of an open file by the one rule (store/placement.h).
FreeSlots free_slots_in(RecordFile& f, long count) { return FreeSlots(count, ChunkedKinds(f, count)); }

// The three lines of the archive entry of a message archived today
// ("Archived on: <today_text> ----...", then the text's two halves).
std::array<std::string, 3> archive_entry(const MessageRecord& r, const std::string& today_text) {
    const std::string text = r.text();
    return {
        "Archived on: " + today_text + " ---------------------------",
        text.substr(0, std::min<std::size_t>(text.size(), 59)),
        text.size() > 59 ? text.substr(59, 59) : std::string(),
    };
}

// A data file opened to be read: by a read-only store for reading alone,
// by any other as it opens the file to write it.
RecordFile open_as(StoreAccess access, const std::string& name, std::size_t record_size) {
    return access == StoreAccess::read_only ? RecordFile::open_for_reading(name, record_size)
                                            : RecordFile::open_existing(name, record_size);
}

long addressable(RecordFile& f) { return std::min(f.record_count(), kMaxMessageRecords); }

}  // namespace

std::string database_bytes(const std::vector<MessageRecord>& records) {
    std::string bytes;
    bytes.reserve(records.size() * kMessageRecordSize);
    for (const MessageRecord& r : records) {
        const MessageBytes b = encode_message(r);
        bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    return bytes;
}

MessageStore::MessageStore(std::string directory, StoreAccess access)
    : directory_(std::move(directory)), access_(access) {}

RecordFile MessageStore::open_to_read() const {
    return open_as(access_, path(kMessageFile), kMessageRecordSize);
}

std::string MessageStore::path(const std::string& name) const { return file_in(directory_, name); }

bool MessageStore::exists() const {
    return access_ == StoreAccess::read_only ? file_readable(path(kMessageFile)) : file_exists(path(kMessageFile));
}

bool MessageStore::settings_exist() const { return file_exists(path(kSettingsFile)); }

long MessageStore::record_count() const {
    RecordFile f = open_to_read();
    const long n = addressable(f);
    f.close();
    return n;
}

void MessageStore::scan_chunks(
    const std::function<void(long first, std::span<const std::uint8_t> records)>& visit) const {
    RecordFile f = open_to_read();
    read_chunks(f, addressable(f), [&visit](long first, std::span<const std::uint8_t> records) {
        visit(first, records);
        return true;
    });
    f.close();
}

MessageRecord MessageStore::read(long record) const {
    const long one[] = {record};
    return read_many(one).front();
}

std::vector<MessageRecord> MessageStore::read_many(std::span<const long> records) const {
    RecordFile f = open_to_read();
    std::vector<MessageRecord> out;
    out.reserve(records.size());
    for (long record : records) {
        f.seek(record);
        MessageBytes b;
        f.read(b.data());
        out.push_back(decode_message(b));
    }
    f.close();
    return out;
}

void MessageStore::replace(long record, const MessageRecord& r) {
    RecordFile f = RecordFile::open_existing(path(kMessageFile), kMessageRecordSize);
    f.seek(record);
    const MessageBytes b = encode_message(r);
    f.write(b.data());
    f.close();
}

void MessageStore::require_free_slot() const {
    // Below the limit there is room at the end: no need to read the records.
    if (record_count() < kMaxMessageRecords) return;
    if (free_slot_count() == 0) raise_runtime_error(dos_error::kWriteError, "add to " + kMessageFile);
}

long MessageStore::free_slot_count() const {
    RecordFile f = open_to_read();
    const long room = free_slots_in(f, addressable(f)).room();
    f.close();
    return room;
}

long MessageStore::add(const MessageRecord& r) {
    // The slot and its UID change together, never between an export's
    // reading of the messages and its giving them UIDs.
    const UidLock uid_lock = UidLock::acquire(directory_);
    RecordFile f = RecordFile::open_existing(path(kMessageFile), kMessageRecordSize);
    const long count = addressable(f);
    const std::optional<long> found = first_slot(count, ChunkedKinds(f, count));
    if (!found) raise_runtime_error(dos_error::kWriteError, "add to " + kMessageFile);
    const long slot = *found;
    const std::int64_t size_before = f.byte_size();
    MessageBytes old{};
    const bool into_gap = slot < count;
    if (into_gap) {
        f.seek(slot);
        f.read(old.data());
    }
    const MessageBytes b = encode_message(r);
    f.seek(slot);
    try {
        f.write(b.data());
    } catch (const RuntimeError&) {
        // A full disk: no part of the new record stays behind for the next
        // add to run on from.
        if (into_gap) {
            try {
                f.seek(slot);
                f.write(old.data());
            } catch (const RuntimeError&) {
            }
        }
        f.cut_to(size_before);
        throw;
    }
    f.close();
    forget_uid(slot);
    count_added(r.kind);
    return slot;
}

bool MessageStore::finish(long record, FinishHow how, const std::string& today_text,
                          const std::function<void(MessageRecord&)>& as_freed) {
    MessageRecord r = read(record);
    const std::uint8_t kind_before = r.kind;
    // Freed already (behind this process's back): nothing to archive or
    // count, and the slot may have been taken again by now.
    if (kind_before == kind::kFree) return false;
    // The entry goes out before the slot is freed: a failing append leaves
    // the message where it was.
    if (how == FinishHow::archive) {
        const std::array<std::string, 3> lines = archive_entry(r, today_text);
        append_text_lines(path(kArchiveFile), lines.data(), lines.size());
    }
    if (as_freed) as_freed(r);
    r.kind = kind::kFree;
    const UidLock uid_lock = UidLock::acquire(directory_);
    replace(record, r);
    forget_uid(record);
    count_removed(kind_before);
    return true;
}

bool MessageStore::archive_available() const { return file_exists(path(kArchiveFile)); }

std::vector<long> MessageStore::find_text(std::string_view wanted) const {
    std::vector<long> found;
    if (wanted.empty()) return found;
    const std::string upper = upper_ascii(wanted);
    scan([&found, &upper](long record, const RecordView& v) {
        if (has_target_day(v.kind()) && upper_ascii(v.text()).find(upper) != std::string::npos) found.push_back(record);
    });
    return found;
}

SettingsRecord MessageStore::settings() const {
    RecordFile f = open_as(access_, path(kSettingsFile), kSettingsRecordSize);
    f.seek(0);
    SettingsBytes b;
    f.read(b.data());
    f.close();
    return decode_settings(b);
}

void MessageStore::update_settings(const std::function<void(SettingsRecord&)>& change) {
    RecordFile f = RecordFile::open_existing(path(kSettingsFile), kSettingsRecordSize);
    f.seek(0);
    SettingsBytes b;
    f.read(b.data());
    SettingsRecord s = decode_settings(b);
    change(s);
    b = encode_settings(s);
    f.seek(0);
    f.write(b.data());
    f.close();
}

void MessageStore::create_new(DayNumber today) {
    const UidLock uid_lock = UidLock::acquire(directory_);
    RecordFile messages = RecordFile::create(path(kMessageFile), kMessageRecordSize);
    messages.close();
    RecordFile settings_file = RecordFile::create(path(kSettingsFile), kSettingsRecordSize);
    SettingsRecord s;
    s.saying_day = today;
    const SettingsBytes b = encode_settings(s);
    settings_file.write(b.data());
    settings_file.close();
    MessageIds().save(directory_);
}

// The counters are 16-bit: they stop at 32767 rather than wrap, and never go
// below 0 (a counter already at 0 was wrong before).
void MessageStore::count_added(std::uint8_t k, int n) {
    KindTally added{};
    if (k < added.size()) added[k] = n;
    update_settings([&added](SettingsRecord& s) { set_counters(s, counters_after(counters_of(s), {}, added)); });
}

void MessageStore::count_removed(std::uint8_t k, int n) {
    KindTally removed{};
    if (k < removed.size()) removed[k] = n;
    update_settings([&removed](SettingsRecord& s) { set_counters(s, counters_after(counters_of(s), removed, {})); });
}

std::vector<MessageRecord> MessageStore::read_all() const {
    std::vector<MessageRecord> out;
    scan([&out](long, const RecordView& v) { out.push_back(v.decode()); });
    return out;
}

void MessageStore::replace_all(const std::vector<MessageRecord>& records) {
    // A crash leaves the old database or the new one, never a mix.
    const UidLock uid_lock = UidLock::acquire(directory_);
    write_database(database_bytes(records));
    const MessageIds ids = MessageIds::load(directory_);
    if (const MessageIds kept = without_free(ids, records); kept.all() != ids.all()) kept.save(directory_);
}

void MessageStore::write_database(std::string_view bytes) {
    if (static_cast<long>(bytes.size() / kMessageRecordSize) > kMaxMessageRecords)
        raise_runtime_error(dos_error::kWriteError, "add to " + kMessageFile);
    write_file_durably(path(kMessageFile), bytes);
}

void MessageStore::forget_uid(long record) {
    // Most installations never have UIDs: no file, nothing to read.
    if (::access(path(kMessageIdsFile).c_str(), F_OK) != 0) return;
    MessageIds ids = MessageIds::load(directory_);
    if (!ids.uid_of(record)) return;
    ids.forget(record);
    ids.save(directory_);
}

}  // namespace mb
