#include "sync/run_sync.h"

#include <climits>
#include <filesystem>
#include <cstdlib>
#include <optional>

#include "store/data_folder.h"
#include "store/data_files.h"
#include "store/install_lock.h"
#include "store/store_edit.h"
#include "base/runtime_error.h"
#include "ical/library_quiet.h"
#include "ical/report_text.h"
#include "sync/digest.h"
#include "store/durable_file.h"
#include "sync/sync_plan.h"
#include "sync/sync_state.h"
#include "sync/vdir.h"

namespace mb::sync {

namespace {

// The folder as the state names it: absolute, links resolved as far as it
// exists yet (the same path once it is made).
std::string absolute(const std::string& path) {
    // The result is compared as text with the folder named in the state, so two spellings of one
    // folder must come out the same. That is why trailing slashes go too, except for the root
    // itself.
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path), ec);
    if (ec) raise_runtime_error(dos_code_of_errno(ec.value(), dos_error::kPathNotFound), "open " + path);
    std::string out = p.string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// Record numbers start at 0, so with 10 records an item at 9 is still inside and one at 10 counts
// as lost.
long synced_past_end(const SyncState& last, long record_count) {
    long n = 0;
    for (const auto& [uid, item] : last.items) n += item.record >= record_count;
    return n;
}

class Sync {
public:
    Sync(MessageStore& store, const SyncContext& context, std::ostream& out, std::ostream& err)
        : store_(store), context_(context), out_(out), err_(err), dir_(store.directory()) {}

    int run(const std::string& folder_arg) {
        if (!database_there(store_)) {
            // mbell-ical is given the folder, not the slot: in a packaged
            // build that is the user's own data folder.
            err_ << "mbell: there is no message database (mess-of-.d8a) in " << dir_ << "; "
                 << missing_database_advice(package_data_folder().has_value()) << '\n';
            return 1;
        }
        auto lock = InstallLock::try_acquire(dir_);
        if (!lock) {
            err_ << "mbell: another mbell is using " << dir_ << "; sync again when it has ended\n";
            return 1;
        }
        folder_ = absolute(folder_arg);

        bool damaged = false;
        SyncState last = load_state(dir_, damaged, state_read_);
        if (damaged)
            err_ << "mbell: " << kSyncStateFile << " is damaged; what it no longer tells is synced as if new, "
                 << "keeping both versions where they differ\n";
        if (!last.folder.empty() && last.folder != folder_) {
            err_ << "mbell: this installation syncs with " << last.folder << ", not " << folder_
                 << "; remove " << kSyncStateFile << " from " << dir_ << " to sync with " << folder_ << " instead\n";
            return 1;
        }
        last.folder = folder_;
        // A missing folder is made only once the sync is known to go ahead.
        std::error_code ec;
        const bool folder_there = std::filesystem::exists(folder_, ec);
        if (folder_there) remove_stale_temporaries(folder_);
        remove_stale_temporaries(dir_);
        // Held from the reading of the UIDs to the last write, so that an
        // export beside the sync waits rather than writes over them.
        const UidLock uid_lock = UidLock::acquire(dir_);
        finish_cut_store_edit(store_, context_.before_write);
        SyncInputs in;
        in.records = store_.read_all();

        in.ids_read = MessageIds::load(dir_);
        in.ids = in.ids_read;
        if (const std::size_t mended = in.ids.repair(in.records); mended > 0)
            err_ << "mbell: " << repaired_ids_line(mended) << "\n";
        if (folder_there) in.files = read_vdir(folder_);
        in.today = context_.today;
        in.stamp = context_.stamp;
        in.new_uid = context_.new_uid;
        // The database only grows (a finished message leaves its slot free):
        // a synced record past its end means the database was made anew
        // (kill all, or a new one where the file had gone), and every file
        // of the folder would be removed, on every other machine too.
        if (const long lost = synced_past_end(last, static_cast<long>(in.records.size())); lost > 0) {
            err_ << "mbell: the message database in " << dir_ << " was made anew since the last sync (" << lost
                 << " of the messages synced with " << folder_ << " are not in it); nothing done (to take them back "
                 << "from the folder, remove " << kSyncStateFile << " from " << dir_
                 << " and sync again; if they are gone for good, remove their files from the folder as well)\n";
            return 1;
        }
        if (in.files.empty() && !last.items.empty()) {
            err_ << "mbell: " << folder_ << " holds no items, but " << last.items.size()
                 << " messages were synced with it; nothing done (if they are all gone for good, remove "
                 << kSyncStateFile << " from " << dir_ << " and sync again)\n";
            return 1;
        }
        in.last = last;

        std::optional<ical::LibraryQuiet> quiet(std::in_place);
        SyncPlan plan = plan_sync(in);
        quiet.reset();
        make_directories(folder_);
        try {
            write_out(plan);
        } catch (const FileRefusal& e) {
            // Refused before the database changed: the next sync starts over.
            err_ << "mbell: " << e.why() << "; the sync stopped there\n";
            return 1;
        }
        report(plan);
        return 0;
    }

private:
    void step(std::string_view what) {
        if (context_.before_write) context_.before_write(what);
    }

    void write_out(SyncPlan& plan) {
        // The database, its counters and UIDs change in one store edit; the
        // folder's files are written in the middle of it.
        StoreEditWriter edit(store_, std::move(plan.change), context_.before_write);
        edit.begin();
        // The folder's entries are synced once, after its last change, but
        // a conflict's copy lands before the write that overwrites its
        // original.
        // Every name is held to the folder's rule, whatever the state said.
        for (const FileWrite& w : plan.writes) {
            if (!is_item_file_name(w.name)) raise_runtime_error(dos_error::kAccessDenied, "write " + w.name);
            step("file " + w.name);
            write_file_durably(folder_ + "/" + w.name, w.bytes, SyncDirectory::later);
            if (w.lands_first) sync_directory(folder_);
        }
        for (const std::string& name : plan.removals) {
            if (!is_item_file_name(name)) raise_runtime_error(dos_error::kAccessDenied, "remove " + name);
            step("remove " + name);
            remove_file_durably(folder_ + "/" + name, SyncDirectory::later);
        }
        if (!plan.writes.empty() || !plan.removals.empty()) sync_directory(folder_);
        edit.finish();
        // The install lock is held since the state was read: no one else wrote it.
        const std::string text = format_state(plan.state);
        if (state_read_ != text) {
            step("state");
            save_state(dir_, text);
        }
    }

    void report(const SyncPlan& plan) {
        // File names and texts come from the folder: no control byte reaches the terminal.
        if (context_.verbose)
            for (const std::string& line : plan.quiet_notes) out_ << ical::printable(line) << "\n";
        for (const std::string& line : plan.notes) out_ << ical::printable(line) << "\n";
        const SyncCounts& c = plan.counts;
        const bool changed = c.written || c.removed || c.added || c.changed || c.finished || c.conflicts;
        if (!changed && !context_.verbose) return;
        out_ << "synced with " << folder_ << ": " << c.written << " written, " << c.removed
             << " removed in the folder; " << c.added << " added, " << c.changed << " changed, " << c.finished
             << " finished in the database; " << c.conflicts << (c.conflicts == 1 ? " conflict" : " conflicts")
             << "\n";
    }

    MessageStore& store_;
    const SyncContext& context_;
    std::ostream& out_;
    std::ostream& err_;
    std::string dir_;
    std::string folder_;
    std::optional<std::string> state_read_;  // mess-of-.syn as the sync found it
};

}  // namespace

int run_sync(MessageStore& store, const std::string& folder, const SyncContext& context, std::ostream& out,
             std::ostream& err) {
    return Sync(store, context, out, err).run(folder);
}

}  // namespace mb::sync
