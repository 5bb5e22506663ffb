// mbell-ical: the iCalendar side of mbell (--export, --import, --sync), a
// program of its own so that only these options load libical and ICU.
// mbell execs it (platform/helper_program.h) with the install directory it
// resolved and its own arguments, which are parsed again here by the same
// option table; its messages and exit codes are mbell's.
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "cli/helper_entry.h"
#include "cli/mbell_cli.h"
#include "cli/options.h"
#include "store/message_store.h"
#include "base/runtime_error.h"
#include "ical/ical_transfer.h"
#include "sync/run_sync.h"

namespace {

struct IcalRun {
    const mb::MbellOptions& options;
    const std::string& data_directory;
    std::ostream& out;
    std::ostream& err;
};

void flush_report(IcalRun& run, const char* what) {
    if (!run.out.flush()) mb::raise_runtime_error(mb::dos_error::kWriteError, what);
}

// The sync changes files: it takes the install directory's lock, so it
// never runs beside an interactive mbell.
int sync_folder(IcalRun& run) {
    const std::optional<mb::DayNumber> today = mb::cli_today();
    if (!today) return 2;
    mb::MessageStore store(run.data_directory);
    mb::sync::SyncContext context;
    context.today = *today;
    context.stamp = std::time(nullptr);
    context.verbose = run.options.verbose;
    const int code = mb::sync::run_sync(store, run.options.sync_folder, context, run.out, run.err);
    flush_report(run, "write the sync report");
    return code;
}

// The export only reads the messages and takes no lock.
int export_calendar(IcalRun& run) {
    const mb::MessageStore store(run.data_directory, mb::StoreAccess::read_only);
    const int code = mb::ical::run_export(store, run.options.calendar_file, std::time(nullptr), run.out, run.err);
    flush_report(run, "write the calendar");
    return code;
}

// The import takes the install directory's lock unless it is a dry run.
int import_calendar(IcalRun& run) {
    const std::optional<mb::DayNumber> today = mb::cli_today();
    if (!today) return 2;
    mb::MessageStore store(run.data_directory);
    const int code = mb::ical::run_import(store, run.options.calendar_file, run.options.dry_run, *today, run.out,
                                          run.err);
    flush_report(run, "write the import report");
    return code;
}

int run_action(IcalRun& run) {
    switch (run.options.action) {
        case mb::CliAction::sync: return sync_folder(run);
        case mb::CliAction::export_calendar: return export_calendar(run);
        case mb::CliAction::import_calendar: return import_calendar(run);
        default: break;
    }
    run.err << "mbell-ical: only mbell's --export, --import and --sync run here\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Calendars run to megabytes: straight through the streams' buffers.
    std::ios::sync_with_stdio(false);
    return mb::run_helper_main(
        argc, argv, "mbell-ical: mbell runs this program for --export, --import and --sync; run mbell\n",
        [](const mb::MbellOptions& options, const std::string& data_directory) {
            IcalRun run{options, data_directory, std::cout, std::cerr};
            return run_action(run);
        });
}
