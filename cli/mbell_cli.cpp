#include "cli/mbell_cli.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>

#include "base/day_number.h"
#include "calendar/occurrences.h"
#include "cli/agenda.h"
#include "cli/agenda_format.h"
#include "cli/options.h"
#include "store/data_files.h"
#include "store/data_folder.h"
#include "store/directories.h"
#include "store/install_slot.h"
#include "store/message_store.h"
#include "base/runtime_error.h"
#include "base/text.h"
#include "platform/helper_program.h"
#include "platform/system.h"

namespace mb {
namespace {

struct CliRun {
    const std::vector<std::string>& args;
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

// The install directory: the one the slot names, else (packaged) the user's
// data folder, else the current one.
std::string data_directory(const CliRun& run) {
    return data_folder_of(run.install_slot, package_data_folder(), home_directory(), std::getenv("XDG_DATA_HOME"))
        .value_or(current_directory());
}

// How the missing database is made: a packaged mbell's first start makes it
// in the user's data folder, a folder installation's mbinst.
const char* make_database_advice(const CliRun& run) {
    return package_data_folder() && !slot_directory(run.install_slot) ? "start mbell to make one"
                                                                       : "run mbinst there to make one";
}

// False when there is no database to read (its line is shown). A database
// that is there but cannot be opened is the open's run-time error (access
// denied, say), not a missing one.
bool has_database(const CliRun& run, const MessageStore& store) {
    std::error_code ec;
    if (store.exists() || std::filesystem::exists(store.directory() + "/" + kMessageFile, ec)) return true;
    run.err << "mbell: there is no message database (" << kMessageFile << ") in " << store.directory()
            << "; " << make_database_advice(run) << '\n';
    return false;
}

int print_agenda(CliRun& run) {
    const MbellOptions& o = run.options;
    const std::optional<DayNumber> today = cli_today(o.date);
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

// The sync and the iCalendar export and import need libical, which the
// screens and the agenda never load: its own program carries them out.
int run_ical_helper(CliRun& run) {
    return exec_helper_program(kIcalHelper, data_directory(run), run.args, run.out, run.err);
}

// The desktop notification needs libnotify and GLib, which the screens and
// the agenda never load: its own program sends it. The date and the
// database are checked here, so that their lines are the agenda's.
int run_notify_helper(CliRun& run) {
    if (!cli_today(run.options.date)) return 2;
    const MessageStore store(data_directory(run), StoreAccess::read_only);
    if (!has_database(run, store)) return 1;
    return exec_helper_program(kNotifyHelper, store.directory(), run.args, run.out, run.err);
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
    {CliAction::sync, run_ical_helper},
    {CliAction::export_calendar, run_ical_helper},
    {CliAction::import_calendar, run_ical_helper},
    {CliAction::notify, run_notify_helper},
}};

}  // namespace

std::optional<DayNumber> cli_today(std::optional<CivilDate> pinned) {
    if (!pinned) {
        auto clock = make_clock_from_environment("mbell");
        if (!clock) return std::nullopt;
        pinned = clock->read_date();
    }
    return day_number_of(pinned->month, pinned->day, pinned->year);
}

int run_mbell_cli(const std::vector<std::string>& args, const std::string& install_slot, std::ostream& out,
                  std::ostream& err) {
    const ParsedOptions parsed = parse_mbell_options(args);
    const auto row = std::find_if(kActions.begin(), kActions.end(),
                                  [&](const ActionRow& r) { return r.action == parsed.options.action; });
    if (!parsed.error.empty() || row == kActions.end()) {
        err << mbell_usage_error(parsed.error.empty() ? "no option given" : parsed.error);
        return 2;
    }
    CliRun run{args, parsed.options, install_slot, out, err};
    try {
        return row->run(run);
    } catch (const RuntimeError& e) {
        err << e.line() << '\n';
        return e.code();
    }
}

}  // namespace mb
