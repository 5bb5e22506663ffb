#include "sync/sync_plan.h"

#include <map>
#include <optional>
#include <set>

#include "base/day_number.h"
#include "store/data_files.h"
#include "store/store_edit.h"
#include "ical/ical_mapping.h"
#include "ical/ical_rewrite.h"
#include "ical/report_text.h"
#include "base/cp437.h"
#include "base/text.h"
#include "sync/decision.h"
#include "sync/digest.h"
#include "sync/merge.h"

namespace mb::sync {

namespace {

bool synced_kind(std::uint8_t k) { return k >= kind::kNonDated && k <= kind::kPeriod; }

// A message as the folder would hold it, for comparing two messages: the
// fields a file carries and nothing else (not the reminder reached so far,
// not the bytes after the text).
std::string canonical(const MessageRecord& r) { return ical::message_calendar(r, "mindbell-sync", 0); }


// The message as synced, or changed only where a file does not tell (the
// reminder reached so far).
bool unchanged(const MessageRecord& now, const MessageRecord& synced) {
    return encode_message(now) == encode_message(synced) || canonical(now) == canonical(synced);
}

std::string quoted(const MessageRecord& r) { return ical::quoted_summary(cp437_to_utf8(trim_right(r.text()))); }

const char* uid_of_item(const icalcomponent* item) {
    return icalcomponent_get_uid(const_cast<icalcomponent*>(item));
}

// The message of a file, read twice: placed on its next occurrence from
// today on (what an import makes of it; none for a one-time event already
// past), and on its own dates (what the file itself tells: the date
// Mindbell's own file or X-MINDBELL-NEXT names, or another client's
// series from its first date).
struct Remote {
    std::string file;
    std::string bytes;
    std::string digest;
    std::optional<MessageRecord> placed;
    std::optional<MessageRecord> raw;
    std::vector<std::string> report;
    // A file as it was at the last sync is read only when it is needed.
    bool parsed = false;
    // The message to keep of a file synced before: one already past when it
    // changed (an appointment not yet dismissed on the other machine) is
    // still a message here.
    const MessageRecord& known() const { return placed ? *placed : *raw; }
    // Where the file's series stands for Mindbell: where Mindbell left it,
    // or from today on for a series of another client's.
    const MessageRecord& standing() const { return raw && mindbell_dates() ? *raw : known(); }
    // Its dates are Mindbell's: its own file, or another client's series
    // that carries the date Mindbell shows next.
    bool mindbell_dates() const {
        return ical::mindbell_calendar(bytes) || bytes.find(std::string(ical::kNextProperty) + ";") != std::string::npos ||
               bytes.find(std::string(ical::kNextProperty) + ":") != std::string::npos;
    }
};

struct Local {
    long record = -1;
    MessageRecord r;
};

class Planner {
public:
    explicit Planner(const SyncInputs& in) : in_(in), edit_(in.records, in.ids) {
        plan_.state.folder = in.last.folder;
    }

    SyncPlan run() {
        gather_remote();
        gather_local();

        std::set<std::string> uids;
        for (const auto& [uid, item] : in_.last.items) uids.insert(uid);
        for (const auto& [uid, l] : local_) uids.insert(uid);
        for (const auto& [uid, r] : remote_) uids.insert(uid);
        for (const std::string& uid : uids) {
            if (frozen_.count(uid)) {
                if (auto b = in_.last.items.find(uid); b != in_.last.items.end()) plan_.state.items[uid] = b->second;
                continue;
            }
            sync_one(uid);
        }
        plan_.change = change_of(std::move(edit_), in_.ids_read);
        return std::move(plan_);
    }

private:
    void note(std::string line) { plan_.notes.push_back(std::move(line)); }

    // A file that cannot be read leaves alone whatever was synced with it.
    void freeze_file(const std::string& name) {
        for (const auto& [uid, item] : in_.last.items)
            if (item.file == name) frozen_.insert(uid);
    }

    // The UID of a file that is byte for byte as it was at the last sync.
    std::optional<std::string> unchanged_uid(const std::string& name, const std::string& digest) {
        if (last_by_file_.empty())
            for (const auto& [uid, item] : in_.last.items) last_by_file_.emplace(item.file, uid);
        const auto it = last_by_file_.find(name);
        if (it == last_by_file_.end() || in_.last.items.at(it->second).file_digest != digest) return std::nullopt;
        return it->second;
    }

    void gather_remote() {
        std::map<std::string, std::string> file_of_uid;
        for (const VdirFile& f : in_.files) {
            names_in_use_.insert(f.name);
            if (!f.refused.empty()) {
                note("skipped: " + f.name + ": " + f.refused + "; the file is left alone");
                freeze_file(f.name);
                continue;
            }
            Remote r;
            r.file = f.name;
            r.bytes = f.bytes;
            r.digest = content_digest(f.bytes);
            std::string uid;
            if (auto known = unchanged_uid(f.name, r.digest)) {
                uid = *known;
            } else {
                std::optional<std::string> read_uid = read_file_message(r);
                if (!read_uid) continue;
                uid = *read_uid;
            }
            if (auto other = file_of_uid.find(uid); other != file_of_uid.end()) {
                note("skipped: " + f.name + ": its UID is also that of " + other->second +
                     "; both files are left alone");
                frozen_.insert(uid);
                continue;
            }
            file_of_uid[uid] = f.name;
            if (r.parsed && !r.placed && !r.raw) {
                for (auto& line : r.report) note("skipped: " + f.name + ": " + line);
                if (r.report.empty()) note("skipped: " + f.name + ": Mindbell cannot hold it");
                frozen_.insert(uid);
                continue;
            }
            remote_.emplace(uid, std::move(r));
        }
    }

    // Reads the message of a file into `r`; its UID, or none (with a note)
    // when the file is no item Mindbell can tell.
    std::optional<std::string> read_file_message(Remote& r) {
        r.parsed = true;
        const ical::ParsedCalendar parsed = ical::read_calendar(r.bytes);
        if (!parsed.ok() || parsed.items.empty()) {
            note("skipped: " + r.file + ": " + (parsed.ok() ? "it holds no event or to-do" : parsed.error) +
                 "; the file is left alone");
            freeze_file(r.file);
            return std::nullopt;
        }
        // A recurring event may come with overrides of single occurrences
        // (the same UID, a RECURRENCE-ID): the master speaks.
        const icalcomponent* item = ical::master_item(parsed);
        if (!item) item = parsed.items.front();
        const char* first_uid = uid_of_item(item);
        for (const icalcomponent* c : parsed.items) {
            const char* u = uid_of_item(c);
            if ((u == nullptr) != (first_uid == nullptr) || (u && std::string_view(u) != first_uid)) {
                note("skipped: " + r.file + ": it holds more than one item; the file is left alone");
                freeze_file(r.file);
                return std::nullopt;
            }
        }
        ical::Incoming placed = ical::to_message(item, in_.today);
        if (placed.uid.empty()) {
            note("skipped: " + r.file + ": it has no UID; the file is left alone");
            freeze_file(r.file);
            return std::nullopt;
        }
        if (!sound_uid(placed.uid)) {
            note("skipped: " + r.file + ": its UID holds control characters or is over " +
                 std::to_string(kMaxUidBytes) + " bytes; the file is left alone");
            freeze_file(r.file);
            return std::nullopt;
        }
        if (placed.outcome != ical::Outcome::skipped) r.placed = placed.record;
        ical::Incoming raw = ical::to_message(item, ical::earliest_day());
        if (raw.outcome != ical::Outcome::skipped) r.raw = raw.record;
        r.report = std::move(placed.report);
        // Each changed occurrence is reported as the import reports it.
        for (const icalcomponent* c : parsed.items)
            if (c != item)
                for (std::string& line : ical::to_message(c, in_.today).report) r.report.push_back(std::move(line));
        return placed.uid;
    }

    void gather_local() {
        std::vector<long> without_uid;
        for (long n = 0; n < static_cast<long>(in_.records.size()); ++n) {
            const MessageRecord& r = in_.records[static_cast<std::size_t>(n)];
            if (r.kind == kind::kFree) continue;
            const auto uid = in_.ids.uid_of(n);
            if (!synced_kind(r.kind)) {
                // A damaged record: neither sent nor taken as finished.
                if (uid) frozen_.insert(*uid);
                continue;
            }
            if (uid && !local_.count(*uid))
                local_[*uid] = {n, r};
            else
                without_uid.push_back(n);
        }
        for (const long n : without_uid) {
            const MessageRecord& r = in_.records[static_cast<std::size_t>(n)];
            std::string uid = reattached_uid(n, r);
            if (uid.empty()) {
                do uid = in_.new_uid();
                while (local_.count(uid) || remote_.count(uid) || in_.last.items.count(uid));
            }
            local_[uid] = {n, r};
            edit_.ids().set(n, uid);
        }
    }

    // A record that lost its UID (mess-of-.uid gone) while it stayed as it
    // was synced gets its UID back from the state.
    std::string reattached_uid(long n, const MessageRecord& r) {
        if (last_by_record_.empty())
            for (const auto& [uid, item] : in_.last.items) last_by_record_.emplace(item.record, uid);
        const auto [first, end] = last_by_record_.equal_range(n);
        for (auto it = first; it != end; ++it) {
            const SyncedItem& item = in_.last.items.at(it->second);
            if (!local_.count(it->second) && encode_message(item.as_synced) == encode_message(r)) return it->second;
        }
        return {};
    }


    std::string new_file_name(const std::string& uid, const std::string& preferred = {}) {
        std::string name = preferred.empty() ? file_name_for_uid(uid) : preferred;
        for (int k = 1; names_in_use_.count(name); ++k)
            name = file_name_for_uid(derived_uid(uid + "#" + std::to_string(k)));
        names_in_use_.insert(name);
        return name;
    }

    void ensure_read(Remote& r) {
        if (!r.parsed) read_file_message(r);
    }

    // The file of a message: the folder's current file with what changed
    // rewritten, or Mindbell's own form for a message new to the folder.
    std::string file_bytes(const std::string& uid, const MessageRecord& m, Remote* r, const SyncedItem* b) {
        if (r) {
            ensure_read(*r);
            if (r->raw) {
                const DayNumber shift = b && !same_series(b->as_synced, m) && b->as_synced.kind == m.kind
                                            ? m.target - b->as_synced.target
                                            : 0;
                if (auto out = ical::rewrite_calendar(r->bytes, *r->raw, m, shift, in_.stamp)) {
                    if (out->rule_replaced)
                        note("rewritten: " + r->file + ": its repeat rule cannot give the moved dates of " + quoted(m) +
                             "; Mindbell's rule took its place");
                    if (out->first_date_kept)
                        note("kept: " + r->file + ": " + quoted(m) +
                             " keeps its first date, which its changed occurrences (RECURRENCE-ID) name; the date "
                             "Mindbell shows next is in " + std::string(ical::kNextProperty));
                    if (out->next_is_changed_occurrence)
                        note(quoted(m) + ": its occurrence on " + iso_date(m.target) +
                             " is changed in the file (RECURRENCE-ID); Mindbell shows it there as the series gives it");
                    return std::move(out->text);
                }
                note("rewritten in Mindbell's own form: " + r->file + ": its client's form cannot hold the change to " +
                     quoted(m));
            }
        }
        return ical::message_calendar(m, uid, in_.stamp);
    }

    // Writes the message as the file `name` and returns its state entry.
    SyncedItem write(const std::string& uid, long record, const MessageRecord& r, const std::string& name,
                     Remote* current = nullptr, const SyncedItem* base = nullptr) {
        std::string bytes = file_bytes(uid, r, current, base);
        SyncedItem item{record, r, name, content_digest(bytes)};
        plan_.writes.push_back({name, std::move(bytes)});
        ++plan_.counts.written;
        return item;
    }


    // A message of the folder's into a new slot, with its UID.
    bool add_message(const std::string& uid, const MessageRecord& r, const std::string& file,
                     const std::string& digest) {
        const auto slot = edit_.add(r, uid);
        if (!slot) {
            note("skipped: " + file + ": the database is full; left for a later sync");
            return false;
        }
        ++plan_.counts.added;
        plan_.state.items[uid] = {*slot, r, file, digest};
        return true;
    }

    // The file already tells what the database holds: its bytes, or its
    // message on its own dates (not the date an import would place it on,
    // which a late dismissal here also reaches). Without a last sync, an
    // import's placing is the message too.
    bool agree(const std::string& uid, const Local& l, Remote& r, bool synced_before) {
        ensure_read(r);
        if (!r.placed && !r.raw) return false;
        const std::string mine = canonical(l.r);
        return without_stamp(r.bytes) == without_stamp(ical::message_calendar(l.r, uid, 0)) ||
               (r.raw && canonical(*r.raw) == mine) || (!synced_before && r.placed && canonical(*r.placed) == mine);
    }

    // The folder's version for a merge: its parts as the file tells them;
    // where only it changed the series, the series from where it stands
    // (from today on, for another client's series Mindbell never wrote).
    Merged merged(const Local& l, const SyncedItem& b, const Remote& r) const {
        const MessageRecord& there = r.raw ? *r.raw : r.known();
        Merged m = merge_message(b.as_synced, l.r, there);
        if (!m.conflict() && !same_series(there, b.as_synced) && same_series(l.r, b.as_synced)) {
            copy_series(m.message, r.standing());
        }
        return m;
    }

    // Changed on both sides: the database's version keeps the UID and goes
    // to the folder; the folder's version stays as a new message under a
    // UID made from the old one and the file's digest, so that a sync cut
    // short and run again makes the same copy, not a second one.
    void keep_both(const std::string& uid, const SyncedItem* b, const Local& l, Remote& r) {
        std::string copy_uid;
        for (int k = 0; copy_uid.empty(); ++k) {
            const std::string candidate = derived_uid(uid + " " + r.digest + (k ? "#" + std::to_string(k) : ""));
            if (!in_.last.items.count(candidate)) copy_uid = candidate;
        }
        const bool copy_made_before = remote_.count(copy_uid) || local_.count(copy_uid);
        if (!copy_made_before) {
            const std::string name = new_file_name(copy_uid);
            std::string bytes = ical::message_calendar(r.known(), copy_uid, in_.stamp);
            const std::string digest = content_digest(bytes);
            if (!add_message(copy_uid, r.known(), name, digest)) {
                // No room for the copy: the folder's version must not be
                // overwritten, so this UID waits.
                if (b) plan_.state.items[uid] = *b;
                return;
            }
            plan_.writes.push_back({name, std::move(bytes), true});
            ++plan_.counts.written;
        }
        plan_.state.items[uid] = write(uid, l.record, l.r, r.file, &r, b);
        ++plan_.counts.conflicts;
        note("conflict: " + quoted(l.r) + " changed here and in the folder; both kept, the folder's version " +
             quoted(r.known()) + " as a new message");
    }

    void sync_one(const std::string& uid) {
        const auto b_it = in_.last.items.find(uid);
        const SyncedItem* b = b_it == in_.last.items.end() ? nullptr : &b_it->second;
        const auto l_it = local_.find(uid);
        const Local* l = l_it == local_.end() ? nullptr : &l_it->second;
        const auto r_it = remote_.find(uid);
        Remote* r = r_it == remote_.end() ? nullptr : &r_it->second;

        const Side db = b ? (l ? (unchanged(l->r, b->as_synced) ? Side::same : Side::changed) : Side::gone)
                          : (l ? Side::added : Side::absent);
        const Side folder = b ? (r ? (r->digest == b->file_digest ? Side::same : Side::changed) : Side::gone)
                              : (r ? Side::added : Side::absent);
        const bool both_agree = l && r && !(db == Side::same && folder == Side::same) && agree(uid, *l, *r, b != nullptr);

        const Action action = decide(db, folder, both_agree);
        switch (action) {
        case Action::none:
        case Action::forget:
            break;
        case Action::remove_file:
            plan_.removals.push_back(r->file);
            ++plan_.counts.removed;
            break;
        case Action::keep:
        case Action::adopt:
            plan_.state.items[uid] = {l->record, l->r, r->file, r->digest};
            break;
        case Action::write_file:
            plan_.state.items[uid] = write(uid, l->record, l->r, r ? r->file : new_file_name(uid), r, b);
            break;
        case Action::restore_file:
            plan_.state.items[uid] = write(uid, l->record, l->r, new_file_name(uid, b->file));
            ++plan_.counts.conflicts;
            note("conflict: " + quoted(l->r) + " was removed from the folder but changed here; kept and written back");
            break;
        case Action::import_new:
            // A new file of a one-time event already past is not imported,
            // as the import of a calendar does not; it stays in the folder.
            if (!r->placed) {
                for (const auto& line : r->report) plan_.quiet_notes.push_back("skipped: " + r->file + ": " + line);
            } else if (add_message(uid, *r->placed, r->file, r->digest)) {
                for (const auto& line : r->report) note(line);
            }
            break;
        case Action::restore_message:
            if (add_message(uid, r->known(), r->file, r->digest)) {
                ++plan_.counts.conflicts;
                note("conflict: " + quoted(r->known()) +
                     " was finished here but changed in the folder; kept as a message again");
            }
            break;
        case Action::import_change:
        case Action::merge: {
            const bool changed_here = action == Action::merge;
            const Merged m = merged(*l, *b, *r);
            if (m.conflict()) {
                keep_both(uid, b, *l, *r);
                break;
            }
            change_record(*l, m.message);
            for (const auto& line : r->report) note(line);
            // The file is rewritten where it does not yet hold the merge: a
            // change only there leaves a message that every Mindbell reads
            // from it alike.
            const std::string merged_text = canonical(m.message);
            const bool held = (r->raw && canonical(*r->raw) == merged_text) ||
                              (!changed_here && r->placed && canonical(*r->placed) == merged_text);
            if (held)
                plan_.state.items[uid] = {l->record, m.message, r->file, r->digest};
            else
                plan_.state.items[uid] = write(uid, l->record, m.message, r->file, r, b);
            break;
        }
        case Action::finish:
            edit_.finish(l->record, l->r);
            ++plan_.counts.finished;
            break;
        case Action::conflict:
            keep_both(uid, b, *l, *r);
            break;
        }
    }

    void change_record(const Local& l, const MessageRecord& m) {
        if (encode_message(m) == encode_message(l.r)) return;
        edit_.change(l.record, m);
        ++plan_.counts.changed;
    }

    const SyncInputs& in_;
    SyncPlan plan_;
    // The database and its UIDs as the sync changes them.
    MessageEdit edit_;
    std::map<std::string, Local> local_;
    std::map<std::string, Remote> remote_;
    std::set<std::string> frozen_;
    std::multimap<long, std::string> last_by_record_;
    std::map<std::string, std::string> last_by_file_;
    std::set<std::string> names_in_use_;
};

}  // namespace

std::string without_stamp(std::string_view text) {
    std::string out;
    bool in_stamp = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
        text.remove_prefix(line.size());
        const bool continuation = line.front() == ' ' || line.front() == '\t';
        if (!continuation) in_stamp = line.substr(0, 8) == "DTSTAMP:" || line.substr(0, 8) == "DTSTAMP;";
        if (!in_stamp) out += line;
    }
    return out;
}

SyncPlan plan_sync(const SyncInputs& in) { return Planner(in).run(); }

}  // namespace mb::sync
