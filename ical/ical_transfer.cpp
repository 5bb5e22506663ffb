#include "ical/ical_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "store/data_files.h"
#include "store/install_lock.h"
#include "store/message_ids.h"
#include "base/runtime_error.h"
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

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A plain file (or a new one) is written beside itself and renamed over, so
// that a failed export (a full disk) leaves the former export whole; a
// device, a pipe or standard output is written as it is.
bool write_output(const std::string& path, const std::string& text, std::ostream& out, std::string& why) {
    if (path == "-") {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) why = "standard output cannot be written";
        return static_cast<bool>(out);
    }
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        const bool ok = fd >= 0 && write_all(fd, text);
        why = std::strerror(errno);
        if (fd >= 0 && ::close(fd) != 0 && ok) {
            why = std::strerror(errno);
            return false;
        }
        return ok;
    }
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    mode_t mode = 0666;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    bool ok = write_all(fd, text) && ::fchmod(fd, mode) == 0;
    int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        why = std::strerror(saved ? saved : errno);
        ::unlink(temp.c_str());
    }
    return ok;
}

// The messages' UIDs, a damaged mess-of-.uid mended (a UID twice, a
// control character in one), with one line on `err` when it was.
MessageIds mended_ids(const std::string& directory, const std::vector<MessageRecord>& records, std::ostream& err) {
    MessageIds ids = MessageIds::load(directory);
    if (const std::size_t replaced = ids.repair(records); replaced > 0)
        err << "mbell: " << repaired_ids_line(replaced) << "\n";
    return ids;
}

// A database that is there but cannot be opened is the open's run-time
// error (access denied, say), not a missing one: false only when it is
// missing.
bool database_there(const MessageStore& store) {
    if (store.exists()) return true;
    std::error_code ec;
    if (!std::filesystem::exists(store.directory() + "/" + kMessageFile, ec)) return false;
    (void)store.record_count();  // raises the open's run-time error
    return true;
}

// A UID for an event whose own cannot be kept: the same for the same
// event (its kind, start, rule, due date and summary), so that importing
// the file again still finds it.
std::string derived_uid(const icalcomponent* item) {
    auto* c = const_cast<icalcomponent*>(item);
    std::uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](std::string_view bytes) {
        for (char ch : bytes) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ULL;
        h = (h ^ 0xFF) * 1099511628211ULL;
    };
    mix(icalcomponent_kind_to_string(icalcomponent_isa(c)));
    // Two events whose UIDs cannot be kept stay two; an event without a
    // UID keeps the UID it was given before.
    if (const char* uid = icalcomponent_get_uid(c); uid && *uid) mix(uid);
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
    const std::vector<MessageRecord> records = store.read_all();
    const MessageIds loaded = MessageIds::load(store.directory());
    MessageIds ids = mended_ids(store.directory(), records, err);
    std::vector<long> live;
    std::vector<std::string> uids;
    std::map<long, std::string> made;
    for (long n = 0; n < static_cast<long>(records.size()); ++n) {
        if (!is_message(records[n].kind)) continue;
        live.push_back(n);
        if (auto uid = ids.uid_of(n)) {
            uids.push_back(*uid);
            // A UID mended above is kept as a new one is.
            if (loaded.uid_of(n) != uid) made.emplace(n, *uid);
        } else {
            uids.push_back(make_uid());
            made.emplace(n, uids.back());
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
    if (made.empty()) return 0;
    // Read again just before writing, so that a message finished meanwhile
    // by a running mbell keeps its UID dropped.
    try {
        MessageIds fresh = MessageIds::load(store.directory());
        for (const auto& [n, uid] : made)
            if (fresh.uid_of(n) == loaded.uid_of(n)) fresh.set(n, uid);
        fresh.save(store.directory());
    } catch (const RuntimeError& e) {
        err << "mbell: the UIDs cannot be kept in " << kMessageIdsFile << " (" << e.line()
            << "); the next export gives " << made.size() << " messages new ones\n";
        return 1;
    }
    return 0;
}

int run_import(MessageStore& store, const std::string& path, bool dry_run, DayNumber today, std::ostream& out,
               std::ostream& err) {
    // A dry run reads with the right to read alone.
    const MessageStore reader(store.directory(), StoreAccess::read_only);
    const MessageStore& source = dry_run ? reader : store;
    if (!database_there(source)) {
        err << "mbell: no message database in " << store.directory() << "\n";
        return 1;
    }
    // Each event is mapped as soon as it is parsed, and freed at once.
    std::string text;
    std::vector<Incoming> incoming;
    std::vector<std::string> derived;  // the UID of an event whose own cannot be kept
    std::string error = read_file_text(path, text);
    std::optional<LibraryQuiet> quiet;
    if (error.empty()) quiet.emplace();
    if (error.empty())
        error = visit_calendar(
            text,
            [&](std::size_t n) {
                incoming.resize(n);
                derived.resize(n);
            },
            [&](std::size_t i, const icalcomponent* item) {
                incoming[i] = to_message(item, today);
                if (incoming[i].record && !sound_uid(incoming[i].uid)) derived[i] = derived_uid(item);
            });
    quiet.reset();
    if (!error.empty()) {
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
    // The settings are read before anything is written: a missing stat.inf
    // stops the import here, not after the messages were replaced.
    (void)source.settings();

    std::vector<MessageRecord> records = source.read_all();
    MessageIds ids = mended_ids(store.directory(), records, err);
    const bool mended = ids.all() != MessageIds::load(store.directory()).all();
    std::unordered_map<std::string_view, long> held;  // into `ids`, used before `ids` takes the new UIDs
    for (const auto& [n, uid] : ids.all())
        if (n < static_cast<long>(records.size()) && is_message(records[static_cast<std::size_t>(n)].kind)) held.emplace(uid, n);

    // The events to store, by their index in `incoming`, each with the
    // record of the message its UID already holds (-1: a new message).
    struct Placed {
        std::size_t item;
        long number;
    };
    std::vector<Placed> placed;
    placed.reserve(incoming.size());
    std::vector<std::string_view> uids(incoming.size());
    std::unordered_set<std::string_view> seen;
    seen.reserve(incoming.size());
    Counts counts;
    for (std::size_t i = 0; i < incoming.size(); ++i) {
        const Incoming& in = incoming[i];
        for (const std::string& line : in.report) out << line << "\n";
        if (!in.record) {
            ++counts.skipped;
            continue;
        }
        uids[i] = sound_uid(in.uid) ? std::string_view(in.uid) : std::string_view(derived[i]);
        if (!in.uid.empty() && !sound_uid(in.uid))
            out << quoted_summary(in.summary) << ": its UID (" << in.uid.size()
                << " bytes) holds control characters or is too long for a UID: it is kept as " << uids[i]
                << "; imported as nearest\n";
        if (!seen.insert(uids[i]).second) {
            out << quoted_summary(in.summary) << ": an earlier event of the file has the same UID; skipped\n";
            ++counts.skipped;
            continue;
        }
        auto h = held.find(uids[i]);
        placed.push_back({i, h == held.end() ? -1 : h->second});
    }

    long fresh = 0;
    for (const Placed& p : placed) fresh += p.number < 0;
    const long room = source.free_slot_count();
    if (fresh > room) {
        err << "mbell: " << file_name(path) << " holds " << fresh << " new messages, but only " << room
            << " can still be added; nothing imported\n";
        return 1;
    }

    records.reserve(records.size() + static_cast<std::size_t>(fresh));
    std::map<std::uint8_t, int> added_kinds, removed_kinds;
    std::size_t next_free = 0;
    std::vector<std::pair<long, std::string>> new_ids;
    for (const Placed& p : placed) {
        const MessageRecord& record = *incoming[p.item].record;
        if (p.number >= 0) {
            MessageRecord& old = records[static_cast<std::size_t>(p.number)];
            if (same_record(old, record)) {
                ++counts.unchanged;
                continue;
            }
            ++removed_kinds[old.kind];
            ++added_kinds[record.kind];
            old = record;
            ++counts.updated;
            continue;
        }
        while (next_free < records.size() && records[next_free].kind != kind::kFree) ++next_free;
        if (next_free == records.size())
            records.push_back(record);
        else
            records[next_free] = record;
        new_ids.emplace_back(static_cast<long>(next_free), std::string(uids[p.item]));
        ++added_kinds[record.kind];
        ++counts.added;
    }

    if (dry_run) {
        out << file_name(path) << ": " << counts_line(counts) << " (dry run: nothing stored)\n";
        return 0;
    }
    if (counts.added + counts.updated == 0 && mended) ids.save(store.directory());
    if (counts.added + counts.updated > 0) {
        // The new UIDs go first: an import cut off after the database was
        // replaced still knows its events, and importing the file again adds
        // none of them twice. Until then they name slots that are free, whose
        // UIDs an add or a replace drops.
        // The lock is held: the UIDs read above are still those on the disk.
        if (!new_ids.empty() || mended) {
            for (auto& [n, uid] : new_ids) ids.set(n, std::move(uid));
            ids.save(store.directory());
        }
        store.replace_all(records);
        for (const auto& [k, n] : removed_kinds) store.count_removed(k, n);
        for (const auto& [k, n] : added_kinds) store.count_added(k, n);
    }
    out << file_name(path) << ": " << counts_line(counts) << "\n";
    return 0;
}

}  // namespace mb::ical
