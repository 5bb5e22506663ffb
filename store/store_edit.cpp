/*
 * Applies many message changes as one edit that can be completed or undone after a crash.
 * MessageEdit gathers the changes in memory, and change_of turns it into the data to be written.
 * StoreEditWriter's begin writes the journal and the UIDs, then finish writes the database, the
 * counters and the reduced UIDs, and removes the journal last. If a journal is still there later,
 * finish_cut_store_edit compares the database with the journal's digest: a match means the rest is
 * carried through, otherwise the UIDs are brought back in line with the old database.
 */
#include "store/store_edit.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>

#include "base/runtime_error.h"
#include "store/data_files.h"
#include "store/digest.h"
#include "store/durable_file.h"
#include "store/install_lock.h"

namespace mb {
namespace {

constexpr std::string_view kHeader = "mindbell-edit 1";

std::string counters_text(const Counters& c) {
    return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
}

// Goes through update_settings, so the other fields of the settings record keep their current
// values.
void write_counters(MessageStore& store, const Counters& c) {
    store.update_settings([&c](SettingsRecord& s) { set_counters(s, c); });
}

struct Journal {
    std::string database_digest;
    Counters before{}, after{};
    std::string uids;
};

// Counters going from 5 2 1 to 6 2 1 give the line "counters 5 2 1 6 2 1". The UIDs come last
// because they run to the end of the text, however many lines they take.
std::string format_journal(const Journal& j, std::string_view uids) {
    std::string text = std::string(kHeader) + "\ndatabase " + j.database_digest + "\ncounters " +
                       counters_text(j.before) + " " + counters_text(j.after) + "\nuids\n";
    text.reserve(text.size() + uids.size());
    return text.append(uids);
}

// The next line of `text`, taken off it.
std::string_view take_line(std::string_view& text) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline takes all the text; adding 1 to npos would wrap to 0 and leave
    // it in place.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

std::optional<Journal> parse_journal(std::string_view text) {
    Journal j;
    if (take_line(text) != kHeader) return std::nullopt;
    const std::string_view database = take_line(text);
    if (database.substr(0, 9) != "database ") return std::nullopt;
    j.database_digest = std::string(database.substr(9));
    std::string_view counters = take_line(text);
    if (counters.substr(0, 9) != "counters ") return std::nullopt;
    counters.remove_prefix(9);
    // Six numbers, the first three before the edit and the last three after it. A missing number,
    // or one beyond 16 bits such as 40000, rejects the journal.
    for (std::size_t i = 0; i < 6; ++i) {
        std::int16_t n = 0;
        const auto [end, ec] = std::from_chars(counters.data(), counters.data() + counters.size(), n);
        if (ec != std::errc()) return std::nullopt;
        (i < 3 ? j.before[i] : j.after[i - 3]) = n;
        counters.remove_prefix(static_cast<std::size_t>(end - counters.data()));
        if (!counters.empty() && counters.front() == ' ') counters.remove_prefix(1);
    }
    if (take_line(text) != "uids") return std::nullopt;
    j.uids = std::string(text);
    return j;
}

}  // namespace

// The slots are worked out from the member records_, since the parameter has already been moved
// from.
MessageEdit::MessageEdit(std::vector<MessageRecord> records, MessageIds ids)
    : records_(std::move(records)), ids_(std::move(ids)), slots_(records_) {}

// With records 0 to 4 and only 1 free, the first two additions go to 1 and 5. A slot at the end
// always equals the current size, so push_back puts the record exactly there. A full database
// returns none and changes nothing.
std::optional<long> MessageEdit::add(const MessageRecord& r, const std::string& uid) {
    const std::optional<long> slot = slots_.take();
    if (!slot) return std::nullopt;
    if (*slot == static_cast<long>(records_.size()))
        records_.push_back(r);
    else
        records_[static_cast<std::size_t>(*slot)] = r;
    ids_.set(*slot, uid);
    ++added_[r.kind];
    database_changed_ = true;
    return slot;
}

void MessageEdit::change(long record, const MessageRecord& r) {
    MessageRecord& old = records_[static_cast<std::size_t>(record)];
    // Compared before the record is overwritten. A change from kind 2 to kind 3 counts one out of
    // onetime and one into recurring; an unchanged kind leaves the tallies alone.
    if (old.kind != r.kind) {
        ++removed_[old.kind];
        ++added_[r.kind];
    }
    old = r;
    database_changed_ = true;
}

// The kind is tallied before it is overwritten. The UID stays in ids_ for now, and the slot is not
// offered to a later add in this edit.
void MessageEdit::finish(long record, MessageRecord freed) {
    ++removed_[records_[static_cast<std::size_t>(record)].kind];
    freed.kind = kind::kFree;
    records_[static_cast<std::size_t>(record)] = freed;
    database_changed_ = true;
}

MessageIds MessageEdit::ids_after() const { return without_free(ids_, records_); }

StoreChange change_of(MessageEdit edit, MessageIds ids_before) {
    StoreChange c;
    // Must come first: it reads the records and UIDs that the following lines move out of the
    // edit.
    c.ids_after = edit.ids_after();
    c.records = std::move(edit.records_);
    c.database_changed = edit.database_changed();
    c.ids_before = std::move(ids_before);
    c.ids_during = std::move(edit.ids_);
    c.removed = edit.removed();
    c.added = edit.added();
    return c;
}

StoreEditWriter::StoreEditWriter(MessageStore& store, StoreChange change, WriteStep step)
    : store_(store), change_(std::move(change)), step_(std::move(step)) {}

void StoreEditWriter::step(std::string_view what) const {
    if (step_) step_(what);
}

// Must run before finish, which uses the bytes, counters and UID text prepared here. The UIDs
// written at this point still include those of finished messages, so they fit whichever database a
// crash leaves.
void StoreEditWriter::begin() {
    // A file the edit may not replace stops it before its first write.
    if (change_.database_changed) check_replaceable(file_in(store_.directory(), kMessageFile));
    check_replaceable(file_in(store_.directory(), kMessageIdsFile));
    const bool uids_grow = change_.ids_during.all() != change_.ids_before.all();
    // Mostly no slot turns free and the UIDs during the edit are those after.
    uids_shrink_ = change_.ids_after.all() != change_.ids_during.all();
    if (change_.database_changed || uids_grow || uids_shrink_) ids_after_ = change_.ids_after.text();
    if (change_.database_changed) {
        database_ = database_bytes(change_.records);
        Journal j;
        // The digest is that of the new database, so that recovery can tell whether the database
        // was replaced.
        j.database_digest = content_digest(database_);
        // Read from stat.inf just now, because recovery compares the file with these exact values.
        j.before = counters_of(store_.settings());
        j.after = counters_after(j.before, change_.removed, change_.added);
        after_ = j.after;
        step("journal");
        write_file_durably(file_in(store_.directory(), kStoreJournalFile), format_journal(j, ids_after_));
        journal_ = true;
    }
    if (uids_grow) {
        step("uids");
        try {
            if (uids_shrink_)
                change_.ids_during.save(store_.directory());
            else
                change_.ids_during.save(store_.directory(), ids_after_);
        } catch (const RuntimeError&) {
            // Nothing of the edit is written yet: it is given up whole.
            if (journal_) {
                try {
                    remove_file_durably(file_in(store_.directory(), kStoreJournalFile));
                    // Reached only if the removal worked. If it failed, that error is swallowed
                    // and the failed UID write is the one passed on.
                    journal_ = false;
                } catch (const RuntimeError&) {
                }
            }
            throw;
        }
    }
}

// The database goes first, as its digest decides whether recovery carries on. An error in any step
// leaves the journal in place, since its removal comes last.
void StoreEditWriter::finish() {
    if (change_.database_changed) {
        step("database");
        store_.write_database(database_);
        step("counters");
        write_counters(store_, after_);
    }
    // mess-of-.uid holds the UIDs written in begin, the writers being held
    // off by the UID lock.
    if (uids_shrink_) {
        step("uids");
        change_.ids_after.save(store_.directory(), ids_after_);
    }
    if (journal_) {
        step("done");
        remove_file_durably(file_in(store_.directory(), kStoreJournalFile));
        journal_ = false;
    }
}

void write_store_edit(MessageStore& store, StoreChange change, const WriteStep& step) {
    StoreEditWriter writer(store, std::move(change), step);
    writer.begin();
    writer.finish();
}

// Returns false when there is no journal. Each repair compares before it writes and the journal
// goes last, so a recovery that is itself cut short can be run again.
bool finish_cut_store_edit(MessageStore& store, const WriteStep& step) {
    const std::string journal_path = file_in(store.directory(), kStoreJournalFile);
    const std::optional<std::string> text = read_whole_file(journal_path);
    if (!text) return false;
    const UidLock uid_lock = UidLock::acquire(store.directory());
    remove_stale_temporaries(store.directory().empty() ? "." : store.directory());
    const std::optional<std::string> bytes = read_whole_file(file_in(store.directory(), kMessageFile));
    const std::vector<MessageRecord> records = bytes ? store.read_all() : std::vector<MessageRecord>();
    const MessageIds ids = MessageIds::load(store.directory());
    // A journal that does not parse was cut while it was written: nothing
    // after it was.
    const std::optional<Journal> j = parse_journal(*text);
    if (j && bytes && content_digest(*bytes) == j->database_digest) {
        // Final values are stored rather than differences, so nothing is counted twice: if
        // stat.inf already holds 6 2 1 instead of the earlier 5 2 1, it is left alone.
        if (counters_of(store.settings()) == j->before && j->before != j->after) {
            if (step) step("counters");
            write_counters(store, j->after);
        }
        // The UIDs after the edit, and those an export gave messages since.
        MessageIds after = MessageIds::from_text(j->uids);
        // The journal's UID wins where both have one; a current UID is kept only for a record that
        // still holds a message.
        for (const auto& [record, uid] : ids.all())
            if (holds_message(records, record) && !after.uid_of(record)) after.set(record, uid);
        if (after.all() != ids.all()) {
            if (step) step("uids");
            after.save(store.directory());
        }
    } else if (const MessageIds old = without_free(ids, records); old.all() != ids.all()) {
        // The old database: the UIDs the edit gave its new messages go.
        if (step) step("uids");
        old.save(store.directory());
    }
    if (step) step("done");
    remove_file_durably(journal_path);
    return true;
}

}  // namespace mb
