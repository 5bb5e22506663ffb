/*
 * Runs the sync in-process on a real installation and checks the files it leaves. Tests write
 * messages, sync, edit either side and sync again; every helper reads the disk afresh, so it sees
 * what the last sync or edit left there. Lookups go from a message's text to its record number,
 * from there to its UID, and through the state to its file, so a text must be looked up before it
 * is changed. in_agreement walks the same chain for every message and then checks that nothing is
 * left over on the other side.
 */
#include "sync_fixture.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "base/day_number.h"
#include "store/message_ids.h"
#include "store/store_edit.h"
#include "base/text.h"
#include "ical/ical_mapping.h"
#include "sync/digest.h"
#include "sync/sync_plan.h"
#include "sync/sync_state.h"
#include "sync/vdir.h"

namespace mb::sync::test {

const DayNumber kToday = day_number_of(12, 15, 1993);

SyncedInstallation::SyncedInstallation() {
    inst.write_help();
    inst.write_default_sayings();
    write_file(inst / "archive.txt", "");
}

void SyncedInstallation::write_messages(const std::vector<MessageRecord>& records) {
    inst.write_messages(records);
    SettingsRecord s = inst.read_settings();
    // Starts from zero so that the counters describe only these records. Free records count
    // nowhere; eight non-dated messages, one weekly and one appointment give 8, 1 and 1.
    s.nondated_count = s.onetime_count = s.recurring_count = 0;
    for (const MessageRecord& r : records) {
        if (r.kind == kind::kNonDated) ++s.nondated_count;
        else if (r.kind == kind::kOneTime) ++s.onetime_count;
        else if (r.kind != kind::kFree) ++s.recurring_count;
    }
    inst.write_settings(s);
}

SyncRun SyncedInstallation::sync(const std::function<void(std::string_view)>& before_write) const {
    // A new store for each sync, so it starts from the files as a new process would.
    MessageStore s = store();
    SyncContext context;
    context.today = kToday;
    context.stamp = kStamp;
    // Called within this process, so a callback that ends the process stops the sync just before
    // that write.
    context.before_write = before_write;
    context.verbose = verbose;
    std::ostringstream out, err;
    SyncRun r;
    r.code = run_sync(s, folder(), context, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

std::map<std::string, std::string> SyncedInstallation::files() const {
    std::map<std::string, std::string> out;
    for (const VdirFile& f : read_vdir(folder())) out[f.name] = f.bytes;
    return out;
}

long SyncedInstallation::record_of(const std::string& text) const {
    const auto records = store().read_all();
    // A freed record can keep its old text, so the kind is checked too. With equal texts the
    // lowest record number wins.
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].kind != kind::kFree && trim_right(records[i].text()) == text) return static_cast<long>(i);
    return -1;
}

std::string SyncedInstallation::uid_of(const std::string& text) const {
    return MessageIds::load(dir()).uid_of(record_of(text)).value_or("");
}

std::string SyncedInstallation::file_of(const std::string& text) const {
    bool damaged = false;
    const SyncState state = load_state(dir(), damaged);
    // The name comes from the state, not from the UID, because another client's file keeps the
    // name it came with.
    const auto it = state.items.find(uid_of(text));
    return it == state.items.end() ? "" : it->second.file;
}

MessageRecord SyncedInstallation::file_message(const std::string& name) const {
    const auto parsed = ical::read_calendar(read_file(inst / "vdir" / name));
    // An unreadable or empty file gives a default record, as does an item that maps to no message.
    if (!parsed.ok() || parsed.items.empty()) return {};
    return ical::to_message(parsed.items.front(), kToday).record.value_or(MessageRecord{});
}

void SyncedInstallation::rewrite_file(const std::string& name, const std::function<void(MessageRecord&)>& change) const {
    const auto parsed = ical::read_calendar(read_file(inst / "vdir" / name));
    // A failed check returns before anything is written, so the file stays as it was.
    ASSERT_TRUE(parsed.ok() && !parsed.items.empty()) << name;
    ical::Incoming m = ical::to_message(parsed.items.front(), kToday);
    ASSERT_TRUE(m.record);
    change(*m.record);
    // Keeping the UID makes this a change to the same message instead of a new one. The stamp is
    // an hour later than the one the syncs here use.
    write_file(inst / "vdir" / name, ical::message_calendar(*m.record, m.uid, kStamp + 3600));
}

std::vector<std::string> message_list(const MessageStore& store) {
    std::vector<std::string> out;
    for (const MessageRecord& r : store.read_all()) {
        if (r.kind == kind::kFree) continue;
        // A weekly due on kToday + 7 reads as "5", that day number, its first advance and its
        // text. The current advance is left out, so a stepped reminder does not show.
        out.push_back(std::to_string(r.kind) + " " + std::to_string(static_cast<long>(r.target)) + " " +
                      std::to_string(r.first_advance) + " " + trim_right(r.text()));
    }
    // Sorting hides which slot each message landed in, while a message imported twice still shows
    // as two lines.
    std::sort(out.begin(), out.end());
    return out;
}

::testing::AssertionResult in_agreement(const SyncedInstallation& s) {
    const MessageStore store = s.store();
    const auto records = store.read_all();
    const MessageIds ids = MessageIds::load(s.dir());
    bool damaged = false;
    const SyncState state = load_state(s.dir(), damaged);
    const auto files = s.files();
    if (damaged) return ::testing::AssertionFailure() << "mess-of-.syn is damaged";
    if (std::filesystem::exists(s.inst / kStoreJournalFile)) return ::testing::AssertionFailure() << "the store edit's journal is left";

    std::set<std::string> uids;
    std::set<std::string> files_of_messages;
    // Non-dated, one-time and recurring, in the order in which the settings' counters are put
    // together below.
    Counters counted{0, 0, 0};
    for (std::size_t i = 0; i < records.size(); ++i) {
        const MessageRecord& r = records[i];
        if (r.kind == kind::kFree) continue;
        counted[r.kind == kind::kNonDated ? 0 : r.kind == kind::kOneTime ? 1 : 2]++;
        const auto uid = ids.uid_of(static_cast<long>(i));
        if (!uid) return ::testing::AssertionFailure() << "record " << i << " has no UID";
        // insert reports false when the UID is already there, which means two records share it.
        if (!uids.insert(*uid).second) return ::testing::AssertionFailure() << "UID " << *uid << " twice";
        const auto item = state.items.find(*uid);
        if (item == state.items.end()) return ::testing::AssertionFailure() << "the state lacks " << *uid;
        // Compares the encoded records whole, so a difference in any encoded field counts, even
        // one that message_list leaves out.
        if (item->second.record != static_cast<long>(i) ||
            encode_message(item->second.as_synced) != encode_message(r))
            return ::testing::AssertionFailure() << "the state holds another record for " << *uid;
        const auto file = files.find(item->second.file);
        if (file == files.end()) return ::testing::AssertionFailure() << "no file " << item->second.file;
        // The digest covers the file's bytes, so a file rewritten without the state being updated
        // is found even if its message reads the same.
        if (content_digest(file->second) != item->second.file_digest)
            return ::testing::AssertionFailure() << "the state holds another digest for " << item->second.file;
        const auto parsed = ical::read_calendar(file->second);
        if (!parsed.ok() || parsed.items.empty() || ical::to_message(parsed.items.front(), kToday).uid != *uid)
            return ::testing::AssertionFailure() << item->second.file << " does not hold " << *uid;
        files_of_messages.insert(item->second.file);
    }
    // The loop has shown that each message's UID has an entry; equal sizes then rule out entries
    // for messages that are gone.
    if (state.items.size() != uids.size())
        return ::testing::AssertionFailure() << "the state knows " << state.items.size() << " items for "
                                             << uids.size() << " messages";
    // The opposite direction: a file that no message led to is an orphan, such as one whose
    // removal was cut off.
    for (const auto& [name, bytes] : files)
        if (!files_of_messages.count(name)) return ::testing::AssertionFailure() << "file " << name << " is no message's";
    const SettingsRecord settings = store.settings();
    const Counters counters{settings.nondated_count, settings.onetime_count, settings.recurring_count};
    if (counters != counted)
        return ::testing::AssertionFailure() << "counters " << counters[0] << " " << counters[1] << " "
                                             << counters[2] << " for " << counted[0] << " " << counted[1] << " "
                                             << counted[2] << " messages";
    // rfind from position 0 matches only at the start of the name. The iterator does not descend,
    // so this looks at the install directory itself and not inside the folder.
    for (const auto& e : std::filesystem::directory_iterator(s.inst.dir()))
        if (e.path().filename().string().rfind(".mbell-", 0) == 0)
            return ::testing::AssertionFailure() << "a temporary file is left: " << e.path();
    return ::testing::AssertionSuccess();
}

}  // namespace mb::sync::test
