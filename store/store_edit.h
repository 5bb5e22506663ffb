// Many messages changed at once (the import, the sync). The change is
// worked out on values first (MessageEdit: the one rule for where a new
// message goes, and the count by kind), then written by write_store_edit
// under one journal, mess-of-.jnl, so that a kill at any point leaves the
// old state or the new one, counters and UIDs included, and the next
// program that writes there (finish_cut_store_edit) completes it.
//
// The journal is a text file:
//
//   mindbell-edit 1
//   database SIZE-DIGEST          the database the edit writes (store/digest.h)
//   counters ND OT RC ND OT RC    stat.inf's three counters before and after
//   uids                          then, to the end, mess-of-.uid after the edit
//
// The writes, in order: the journal; the UIDs while the edit runs (the old
// ones and those of the new messages, so that no message is ever without
// its UID; a failure there gives the edit up, the journal removed again);
// the caller's own writes (the sync's folder); the database,
// whole; its counters; the UIDs after the edit; the journal removed. The
// caller holds the install lock and the UID lock throughout.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/message_ids.h"
#include "store/message_store.h"
#include "store/placement.h"
#include "base/records.h"

namespace mb {

inline const std::string kStoreJournalFile = "mess-of-.jnl";

struct StoreChange;

// A change of many messages, on values.
class MessageEdit {
public:
    MessageEdit(std::vector<MessageRecord> records, MessageIds ids);

    // A new message with its UID, placed by FreeSlots; none when full.
    std::optional<long> add(const MessageRecord& r, const std::string& uid);
    // The message of `record` becomes `r` (its kind counted out and in when
    // it changes).
    void change(long record, const MessageRecord& r);
    // The message leaves: kind 0, `freed`'s other bytes kept.
    void finish(long record, MessageRecord freed);
    long room() const { return slots_.room(); }

    const std::vector<MessageRecord>& records() const { return records_; }
    MessageIds& ids() { return ids_; }
    const MessageIds& ids() const { return ids_; }
    bool database_changed() const { return database_changed_; }
    const KindTally& removed() const { return removed_; }
    const KindTally& added() const { return added_; }
    // The UIDs once the change is written: those of free slots dropped.
    MessageIds ids_after() const;

private:
    friend StoreChange change_of(MessageEdit edit, MessageIds ids_before);
    std::vector<MessageRecord> records_;
    MessageIds ids_;
    FreeSlots slots_;
    bool database_changed_ = false;
    KindTally removed_{};
    KindTally added_{};
};

// What write_store_edit writes.
struct StoreChange {
    std::vector<MessageRecord> records;  // the whole database after
    bool database_changed = false;
    MessageIds ids_before;  // as read
    MessageIds ids_during;  // old and new UIDs
    MessageIds ids_after;
    KindTally removed{};
    KindTally added{};
};
StoreChange change_of(MessageEdit edit, MessageIds ids_before);

// Called before each write with what is about to be written ("journal",
// "uids", "database", "counters", "done"); the crash tests end the process
// there.
using WriteStep = std::function<void(std::string_view step)>;

class StoreEditWriter {
public:
    StoreEditWriter(MessageStore& store, StoreChange change, WriteStep step = {});
    // The journal and the UIDs while the edit runs.
    void begin();
    // The database, its counters, the UIDs after, and the journal removed.
    void finish();

private:
    void step(std::string_view what) const;
    MessageStore& store_;
    StoreChange change_;
    WriteStep step_;
    bool journal_ = false;
    Counters after_{};
    std::string database_;   // the records' bytes, made once for the digest and the write
    std::string ids_after_;  // ids_after's text, made once for the journal and the file
    bool uids_shrink_ = false;  // slots turned free: the UIDs after are fewer than during
};

// begin and finish at once.
void write_store_edit(MessageStore& store, StoreChange change, const WriteStep& step = {});

// A change cut short by a kill: when the journal names the database now on
// the disk, its counters and UIDs are brought to what the change wrote
// (keeping the UIDs an export has given messages since);
// otherwise the database is the old one and stays. Either way the journal
// goes, and temporary files a killed write left in the directory with it.
// Returns true when there was a journal. The caller holds the install lock;
// the UID lock is taken here.
bool finish_cut_store_edit(MessageStore& store, const WriteStep& step = {});

}  // namespace mb
