#include "cli/mbell_cli.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <filesystem>

#include "base/day_number.h"
#include "calendar/occurrences.h"
#include "cli/agenda.h"
#include "cli/agenda_format.h"
#include "cli/helper_program.h"
#include "cli/notification.h"
#include "cli/options.h"
#include "store/data_files.h"
#include "store/directories.h"
#include "store/install_slot.h"
#include "store/message_store.h"
#include "base/runtime_error.h"
#include "base/text.h"
#include "platform/system.h"
#include "ical/ical_transfer.h"
#include "sync/run_sync.h"

namespace mb {
namespace {

struct CliRun {
    const MbellOptions& options;
    const std::string& install_slot;
    std::ostream& out;
    std::ostream& err;
};

int show_help(CliRun& run) {
    run.out << mbell_usage();
    return 0;
}

int show_version(CliRun& run) {
    run.out << mbell_version();
    return 0;
}

// The install directory: the one the slot names, else the current one.
std::string data_directory(const CliRun& run) {
    return slot_directory(run.install_slot).value_or(current_directory());
}

// Today: `pinned` (--date), else MBELL_TODAY or the system clock, as the
// screens have it. None when MBELL_TODAY is bad (its line is shown).
std::optional<DayNumber> today_of(std::optional<CivilDate> pinned = std::nullopt) {
    if (!pinned) {
        auto clock = make_clock_from_environment("mbell");
        if (!clock) return std::nullopt;
        pinned = clock->read_date();
    }
    return day_number_of(pinned->month, pinned->day, pinned->year);
}

// False when there is no database to read (its line is shown). A database
// that is there but cannot be opened is the open's run-time error (access
// denied, say), not a missing one.
bool has_database(const CliRun& run, const MessageStore& store) {
    std::error_code ec;
    if (store.exists() || std::filesystem::exists(store.directory() + "/" + kMessageFile, ec)) return true;
    run.err << "mbell: there is no message database (" << kMessageFile << ") in " << store.directory()
            << "; run mbinst there to make one\n";
    return false;
}

int print_agenda(CliRun& run) {
    const MbellOptions& o = run.options;
    const std::optional<DayNumber> today = today_of(o.date);
    if (!today) return 2;
    const MessageStore store(data_directory(run), StoreAccess::read_only);
    if (!has_database(run, store)) return 1;
    const AgendaForm form = o.count ? AgendaForm::count : o.json ? AgendaForm::json : AgendaForm::lines;
    AgendaWriter writer(form, form == AgendaForm::lines ? OutputCharset::from_locale() : OutputCharset::utf8(),
                        [&run](std::string_view piece) {
                            run.out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
                        });
    if (o.action == CliAction::list) {
        write_due_list(store, *today, writer);
    } else {
        const DayNumber last = std::min(*today + (o.days - 1), kLastAgendaDay);
        write_agenda(span_agenda(store, *today, last), writer);
    }
    if (!run.out.flush()) raise_runtime_error(dos_error::kWriteError, "write the agenda");
    return 0;
}

// Reads as the agenda does; the notification library is loaded only by the
// helper that sends it, and only when something is due.
int notify_desktop(CliRun& run) {
    const std::optional<DayNumber> today = today_of(run.options.date);
    if (!today) return 2;
    const MessageStore store(data_directory(run), StoreAccess::read_only);
    if (!has_database(run, store)) return 1;
    const std::optional<DesktopNotification> n = notification_of(span_agenda(store, *today, *today), *today);
    if (!n) return 0;
    return exec_helper("mbell-notify",
                       {"--app-name", kNotificationApp, "--icon", kNotificationIcon, "--", n->summary, n->body},
                       run.out, run.err);
}

// The sync changes files: it takes the install directory's lock, so it
// never runs beside an interactive mbell.
int sync_folder(CliRun& run) {
    const std::optional<DayNumber> today = today_of();
    if (!today) return 2;
    MessageStore store(data_directory(run));
    sync::SyncContext context;
    context.today = *today;
    context.stamp = std::time(nullptr);
    const int code = sync::run_sync(store, run.options.sync_folder, context, run.out, run.err);
    if (!run.out.flush()) raise_runtime_error(dos_error::kWriteError, "write the sync report");
    return code;
}

// The export only reads the messages and takes no lock.
int export_calendar(CliRun& run) {
    const MessageStore store(data_directory(run), StoreAccess::read_only);
    const int code = ical::run_export(store, run.options.calendar_file, std::time(nullptr), run.out, run.err);
    if (!run.out.flush()) raise_runtime_error(dos_error::kWriteError, "write the calendar");
    return code;
}

// The import takes the install directory's lock unless it is a dry run.
int import_calendar(CliRun& run) {
    const std::optional<DayNumber> today = today_of();
    if (!today) return 2;
    MessageStore store(data_directory(run));
    const int code = ical::run_import(store, run.options.calendar_file, run.options.dry_run, *today, run.out,
                                      run.err);
    if (!run.out.flush()) raise_runtime_error(dos_error::kWriteError, "write the import report");
    return code;
}

struct ActionRow {
    CliAction action;
    int (*run)(CliRun& run);
};

constexpr std::array<ActionRow, 8> kActions = {{
    {CliAction::help, show_help},
    {CliAction::version, show_version},
    {CliAction::list, print_agenda},
    {CliAction::days, print_agenda},
    {CliAction::sync, sync_folder},
    {CliAction::export_calendar, export_calendar},
    {CliAction::import_calendar, import_calendar},
    {CliAction::notify, notify_desktop},
}};

}  // namespace

int run_mbell_cli(const std::vector<std::string>& args, const std::string& install_slot, std::ostream& out,
                  std::ostream& err) {
    const ParsedOptions parsed = parse_mbell_options(args);
    const auto row = std::find_if(kActions.begin(), kActions.end(),
                                  [&](const ActionRow& r) { return r.action == parsed.options.action; });
    if (!parsed.error.empty() || row == kActions.end()) {
        err << mbell_usage_error(parsed.error.empty() ? "no option given" : parsed.error);
        return 2;
    }
    CliRun run{parsed.options, install_slot, out, err};
    try {
        return row->run(run);
    } catch (const RuntimeError& e) {
        err << e.line() << '\n';
        return e.code();
    }
}

}  // namespace mb
