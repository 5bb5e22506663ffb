#include "ical/ical_transfer.h"


#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "base/runtime_error.h"
#include "store/data_files.h"
#include "store/data_folder.h"
#include "store/digest.h"
#include "store/durable_file.h"
#include "store/install_lock.h"
#include "store/message_ids.h"
#include "store/store_edit.h"
#include "ical/calendar_reader.h"
#include "ical/calendar_writer.h"
#include "ical/ical_mapping.h"
#include "ical/library_quiet.h"
#include "ical/parallel.h"
#include "ical/report_text.h"

namespace mb::ical {
namespace {

bool is_message(std::uint8_t k) { return k >= kind::kNonDated && k <= kind::kPeriod; }

std::string file_name(const std::string& path) { return path == "-" ? "standard input" : path; }

// A file is replaced durably (store/durable_file.h), so that a failed export
// (a full disk) leaves the former export whole; standard output is written
// as it is.
bool write_output(const std::string& path, const std::string& text, std::ostream& out, std::string& why) {
    if (path == "-") {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) why = "standard output cannot be written";
        return static_cast<bool>(out);
    }
    try {
        write_file_durably(path, text);
        return true;
    } catch (const FileRefusal& e) {
        why = e.why();
    } catch (const RuntimeError& e) {
        why = e.sys_errno() != 0 ? std::strerror(e.sys_errno()) : e.line();
    }
    return false;
}

// A damaged mess-of-.uid mended (a UID twice, a control character in one),
// with one line on `err` when it was. True when it was.
bool mend_ids(MessageIds& ids, const std::vector<MessageRecord>& records, std::ostream& err) {
    const std::size_t replaced = ids.repair(records);
    if (replaced > 0) err << "mbell: " << repaired_ids_line(replaced) << "\n";
    return replaced > 0;
}

// A UID for an event whose own cannot be kept: the same for the same
// event (its kind, its UID, start, rule, due date and summary), so that
// importing the file again still finds it. Without `with_uid`, the UID an
// import gave such an event before UIDs with blanks were kept.
std::string derived_uid(const icalcomponent* item, bool with_uid = true) {
    auto* c = const_cast<icalcomponent*>(item);
    std::uint64_t h = fnv1a({});
    // Each part ends with a byte no text has, so that parts cannot run into each other.
    auto mix = [&h](std::string_view bytes) { h = fnv1a(std::string_view("\xFF", 1), fnv1a(bytes, h)); };
    mix(icalcomponent_kind_to_string(icalcomponent_isa(c)));
    // Two events whose UIDs cannot be kept stay two.
    if (const char* uid = icalcomponent_get_uid(c); with_uid && uid && *uid) mix(uid);
    for (icalproperty_kind k : {ICAL_DTSTART_PROPERTY, ICAL_RRULE_PROPERTY, ICAL_DUE_PROPERTY, ICAL_SUMMARY_PROPERTY}) {
        icalproperty* p = icalcomponent_get_first_property(c, k);
        char* text = p ? icalproperty_as_ical_string_r(p) : nullptr;
        mix(text ? text : "");
        std::free(text);
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, "import-%016llx@mindbell", static_cast<unsigned long long>(h));
    return buf;
}

struct Counts {
    long added = 0, updated = 0, unchanged = 0, skipped = 0;
};

std::string counts_line(const Counts& c) {
    return std::to_string(c.added) + " added, " + std::to_string(c.updated) + " updated, " + std::to_string(c.unchanged) +
           " unchanged, " + std::to_string(c.skipped) + " skipped";
}

bool same_record(const MessageRecord& a, const MessageRecord& b) { return encode_message(a) == encode_message(b); }

}  // namespace

int run_export(const MessageStore& store, const std::string& path, std::time_t now, std::ostream& out,
               std::ostream& err) {
    if (!database_there(store)) {
        err << "mbell: no message database in " << store.directory() << "\n";
        return 1;
    }
    // The messages are read and their new UIDs kept under the UID lock, so
    // that an import or sync beside the export (which hold it throughout)
    // never has its UIDs written over, and a running mbell, which holds it
    // while it takes or frees a slot, never has a slot change in between.
    std::vector<MessageRecord> records;
    std::vector<long> live;
    std::vector<std::string> uids;
    long unkept = 0;
    std::string unkept_why;
    {
        const UidLock uid_lock = UidLock::acquire(store.directory());
        records = store.read_all();
        MessageIds ids = MessageIds::load(store.directory());
        bool made = mend_ids(ids, records, err);
        for (long n = 0; n < static_cast<long>(records.size()); ++n) {
            if (!is_message(records[static_cast<std::size_t>(n)].kind)) continue;
            live.push_back(n);
            if (auto uid = ids.uid_of(n)) {
                uids.push_back(*uid);
            } else {
                uids.push_back(ids.ensure(n));
                made = true;
                ++unkept;
            }
        }
        try {
            if (made) ids.save(store.directory());
            unkept = 0;
        } catch (const FileRefusal& e) {
            unkept_why = e.why();
        } catch (const RuntimeError& e) {
            unkept_why = e.line();
        }
    }
    const std::string text = calendar_text_of(live.size(), [&](std::size_t i) {
        return to_component(records[static_cast<std::size_t>(live[i])], uids[i], now);
    });
    std::string why;
    if (!write_output(path, text, out, why)) {
        err << "mbell: " << path << ": " << why << "\n";
        return 1;
    }
    if (unkept > 0) {
        err << "mbell: the UIDs cannot be kept in " << kMessageIdsFile << " (" << unkept_why
            << "); the next export gives " << unkept << " messages new ones\n";
        return 1;
    }
    return 0;
}

namespace {

// The events of a file, each mapped as soon as it is parsed and freed at
// once; `derived[i]` is the UID of an event whose own cannot be kept.
struct ImportFile {
    std::vector<Incoming> incoming;
    std::vector<std::string> derived;
    // The UID an earlier import gave an event whose UID holds a blank or a
    // control character, which mess-of-.uid could not hold then.
    std::vector<std::string> formerly;
};

bool formerly_unkept(std::string_view uid) {
    return std::any_of(uid.begin(), uid.end(), [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; });
}

// An empty text, or why the file cannot be read.
std::string read_events(const std::string& path, DayNumber today, ImportFile& file) {
    std::string text;
    std::string error = read_file_text(path, text);
    if (!error.empty()) return error;
    const LibraryQuiet quiet;
    return visit_calendar(
        text,
        [&](std::size_t n) {
            file.incoming.resize(n);
            file.derived.resize(n);
            file.formerly.resize(n);
        },
        [&](std::size_t i, const icalcomponent* item) {
            file.incoming[i] = to_message(item, today);
            if (file.incoming[i].record && !sound_uid(file.incoming[i].uid)) file.derived[i] = derived_uid(item);
            if (file.incoming[i].record && formerly_unkept(file.incoming[i].uid))
                file.formerly[i] = derived_uid(item, false);
        });
}

// An event to store, by its index in the file, with the record of the
// message its UID already holds (-1: a new message).
struct Placed {
    std::size_t item;
    long number;
    std::string_view uid;
    bool takes_uid;  // the message held it under the UID it was formerly given
};

// The import worked out on values: the report, the events to store, the
// counts and the edit of the database. The `fresh` new messages need as
// many free slots in the edit before any event is stored.
struct ImportPlan {
    std::vector<std::string> lines;
    std::vector<Placed> placed;
    Counts counts;
    long fresh = 0;
    MessageEdit edit;
    bool uids_changed = false;  // a message takes the UID it was formerly given for its event's own
};

// Which events are stored and where, with the report lines in file order.
std::vector<Placed> place_events(const ImportFile& file, const std::vector<MessageRecord>& records,
                                 const MessageIds& ids, ImportPlan& plan) {
    std::unordered_map<std::string_view, long> held;  // the UIDs of the messages
    for (const auto& [n, uid] : ids.all())
        if (n < static_cast<long>(records.size()) && is_message(records[static_cast<std::size_t>(n)].kind))
            held.emplace(uid, n);
    std::vector<Placed> placed;
    placed.reserve(file.incoming.size());
    std::unordered_set<std::string_view> seen;
    seen.reserve(file.incoming.size());
    for (std::size_t i = 0; i < file.incoming.size(); ++i) {
        const Incoming& in = file.incoming[i];
        plan.lines.insert(plan.lines.end(), in.report.begin(), in.report.end());
        if (!in.record) {
            ++plan.counts.skipped;
            continue;
        }
        // An event gets a derived UID only where its own is not sound.
        const bool sound = file.derived[i].empty();
        const std::string_view uid = sound ? std::string_view(in.uid) : std::string_view(file.derived[i]);
        if (!in.uid.empty() && !sound)
            plan.lines.push_back(quoted_summary(in.summary) + ": its UID (" + std::to_string(in.uid.size()) +
                                 " bytes) holds control characters or is too long for a UID: it is kept as " +
                                 std::string(uid) + "; imported as nearest");
        if (!seen.insert(uid).second) {
            plan.lines.push_back(quoted_summary(in.summary) + ": an earlier event of the file has the same UID; skipped");
            ++plan.counts.skipped;
            continue;
        }
        auto h = held.find(uid);
        bool takes_uid = false;
        if (h == held.end() && !file.formerly[i].empty() && uid != file.formerly[i]) {
            h = held.find(file.formerly[i]);
            takes_uid = h != held.end();
        }
        placed.push_back({i, h == held.end() ? -1 : h->second, uid, takes_uid});
        plan.fresh += h == held.end();
    }
    return placed;
}

ImportPlan plan_import(const ImportFile& file, std::vector<MessageRecord> records, MessageIds ids) {
    ImportPlan plan{{}, {}, {}, 0, MessageEdit({}, {}), false};
    plan.placed = place_events(file, records, ids, plan);
    records.reserve(records.size() + static_cast<std::size_t>(plan.fresh));
    plan.edit = MessageEdit(std::move(records), std::move(ids));
    return plan;
}

// The events into the edit, which has room for the new ones.
void store_events(const ImportFile& file, ImportPlan& plan) {
    for (const Placed& p : plan.placed) {
        const MessageRecord& record = *file.incoming[p.item].record;
        if (p.takes_uid) {
            plan.edit.ids().set(p.number, std::string(p.uid));
            plan.uids_changed = true;
        }
        if (p.number < 0) {
            plan.edit.add(record, std::string(p.uid));
            ++plan.counts.added;
        } else if (same_record(plan.edit.records()[static_cast<std::size_t>(p.number)], record)) {
            ++plan.counts.unchanged;
        } else {
            plan.edit.change(p.number, record);
            ++plan.counts.updated;
        }
    }
}

}  // namespace

int run_import(MessageStore& store, const std::string& path, bool dry_run, DayNumber today, std::ostream& out,
               std::ostream& err, const WriteStep& before_write) {
    // A dry run reads with the right to read alone.
    const MessageStore reader(store.directory(), StoreAccess::read_only);
    const MessageStore& source = dry_run ? reader : store;
    if (!database_there(source)) {
        err << "mbell: no message database in " << store.directory() << "\n";
        return 1;
    }
    ImportFile file;
    if (const std::string error = read_events(path, today, file); !error.empty()) {
        err << "mbell: " << file_name(path) << ": " << error << "; nothing imported\n";
        return 1;
    }
    // A dry run changes nothing and needs no lock.
    std::optional<InstallLock> lock =
        dry_run ? std::optional<InstallLock>() : InstallLock::try_acquire(store.directory());
    if (!dry_run && !lock) {
        err << "mbell: " << store.directory() << " is in use by a running mbell; end it and import again\n";
        return 1;
    }
    // Held from the reading of the UIDs to the last write, so that an
    // export beside the import waits rather than writes over them.
    std::optional<UidLock> uid_lock;
    if (!dry_run) {
        uid_lock.emplace(UidLock::acquire(store.directory()));
        finish_cut_store_edit(store, before_write);
    }
    // The settings are read before anything is written: a missing stat.inf
    // stops the import here, not after the messages were replaced.
    (void)source.settings();

    std::vector<MessageRecord> records = source.read_all();
    const MessageIds ids = MessageIds::load(store.directory());
    MessageIds mended = ids;
    const bool was_damaged = mend_ids(mended, records, err);
    ImportPlan plan = plan_import(file, std::move(records), std::move(mended));
    for (const std::string& line : plan.lines) out << line << "\n";
    if (plan.fresh > plan.edit.room()) {
        err << "mbell: " << file_name(path) << " holds " << plan.fresh << " new messages, but only "
            << plan.edit.room() << " can still be added; nothing imported\n";
        return 1;
    }
    store_events(file, plan);
    if (dry_run) {
        out << file_name(path) << ": " << counts_line(plan.counts) << " (dry run: nothing stored)\n";
        return 0;
    }
    try {
        if (plan.edit.database_changed())
            write_store_edit(store, change_of(std::move(plan.edit), ids), before_write);
        else if (was_damaged || plan.uids_changed)
            plan.edit.ids().save(store.directory());
    } catch (const FileRefusal& e) {
        err << "mbell: " << e.why() << "; nothing imported\n";
        return 1;
    }
    out << file_name(path) << ": " << counts_line(plan.counts) << "\n";
    return 0;
}

}  // namespace mb::ical
