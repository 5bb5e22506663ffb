/*
 * Reads and writes the message database and the settings record as fixed-size records, converting
 * between bytes and structs at the file boundary. Functions that take a RecordFile leave it open
 * for the caller, while the load, store and update functions open and close the file themselves.
 * The counters of messages by kind are changed through update_settings, apart from the message
 * write itself.
 */
#include "core/data_files.h"

#include <algorithm>

#include "core/runtime_error.h"

namespace mb {

RecordFile open_messages() { return RecordFile::open_existing(kMessageFile, kMessageRecordSize); }

MessageRecord read_next_message(RecordFile& file) {
    MessageBytes b;
    file.read(b.data());
    return decode_message(b);
}

MessageRecord read_message(RecordFile& file, long record) {
    file.seek(record);
    return read_next_message(file);
}

void write_message(RecordFile& file, long record, const MessageRecord& r) {
    file.seek(record);
    MessageBytes b = encode_message(r);
    file.write(b.data());
}

MessageRecord load_message(long record) {
    RecordFile f = open_messages();
    MessageRecord r = read_message(f, record);
    f.close();
    return r;
}

void store_message(long record, const MessageRecord& r) {
    RecordFile f = open_messages();
    write_message(f, record, r);
    f.close();
}

SettingsRecord load_settings() {
    RecordFile f = RecordFile::open_existing(kSettingsFile, kSettingsRecordSize);
    f.seek(0);
    SettingsBytes b;
    f.read(b.data());
    f.close();
    return decode_settings(b);
}

// Reads, changes and rewrites the record in a single opening; the second seek is needed because
// the read moved the position past the record.
void update_settings(const std::function<void(SettingsRecord&)>& change) {
    RecordFile f = RecordFile::open_existing(kSettingsFile, kSettingsRecordSize);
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

// Relies on the recurring kinds being numbered without a gap from kYearly to kPeriod. A kind
// outside the tests gives nullptr, and the callers then leave the counters alone.
std::int16_t* counter_of_kind(SettingsRecord& s, std::uint8_t k) {
    if (k == kind::kNonDated) return &s.nondated_count;
    if (k == kind::kOneTime) return &s.onetime_count;
    if (k >= kind::kYearly && k <= kind::kPeriod) return &s.recurring_count;
    return nullptr;
}

void count_message_added(std::uint8_t k) {
    update_settings([k](SettingsRecord& s) {
        // Stops at INT16_MAX instead of wrapping to a negative count.
        if (std::int16_t* c = counter_of_kind(s, k); c && *c < INT16_MAX) ++*c;
    });
}

void count_message_removed(std::uint8_t k) {
    update_settings([k](SettingsRecord& s) {
        if (std::int16_t* c = counter_of_kind(s, k); c && *c > 0) --*c;
    });
}

void create_data_files(DayNumber today) {
    RecordFile messages = RecordFile::create(kMessageFile, kMessageRecordSize);
    messages.close();
    RecordFile settings = RecordFile::create(kSettingsFile, kSettingsRecordSize);
    SettingsRecord s;
    s.saying_day = today;
    SettingsBytes b = encode_settings(s);
    settings.write(b.data());
    settings.close();
}

RecordFile seek_free_slot() {
    RecordFile f = open_messages();
    f.seek(0);
    // Only the first 32768 records are addressable: a free record beyond them
    // (in a file grown by other means) would take a message that nothing
    // ever reads again.
    long count = std::min(f.record_count(), kMaxMessageRecords);
    for (long n = 0; n < count; ++n) {
        MessageRecord r = read_next_message(f);
        if (r.kind == kind::kFree) {
            // Reading moved the position on to record n + 1, so it is set back for the caller's
            // write.
            f.seek(n);
            return f;
        }
    }
    // No free record was found: at the limit this is an error, otherwise the position after the
    // last record makes the next write append.
    if (count >= kMaxMessageRecords) raise_runtime_error(dos_error::kWriteError, "add to " + kMessageFile);
    f.seek(count);
    return f;
}

}  // namespace mb
