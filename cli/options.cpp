#include "cli/options.h"

#include <algorithm>

#include "core/version.h"
#include "platform/system.h"

namespace mb {
namespace {

std::string store_nothing(MbellOptions&, std::string_view) { return {}; }

std::string store_days(MbellOptions& o, std::string_view value) {
    const std::string complaint = "--days takes a number of days from 1 to 366, not \"" + std::string(value) + "\"";
    if (value.empty() || value.size() > 3) return complaint;
    int n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return complaint;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 366) return complaint;
    o.days = n;
    return {};
}

std::string store_date(MbellOptions& o, std::string_view value) {
    o.date = parse_pinned_date(std::string(value));
    if (!o.date) return "--date takes a date written YYYY-MM-DD, not \"" + std::string(value) + "\"";
    return {};
}

std::string store_sync_folder(MbellOptions& o, std::string_view value) {
    if (value.empty()) return "--sync takes the folder to sync with";
    o.sync_folder = std::string(value);
    return {};
}

std::string store_verbose(MbellOptions& o, std::string_view) {
    o.verbose = true;
    return {};
}

std::string store_calendar_file(MbellOptions& o, std::string_view value) {
    if (value.empty()) return "--export and --import take a file name (- for standard output or input)";
    o.calendar_file = std::string(value);
    return {};
}

std::string store_dry_run(MbellOptions& o, std::string_view) {
    o.dry_run = true;
    return {};
}

std::string store_json(MbellOptions& o, std::string_view) {
    o.json = true;
    return {};
}

std::string store_count(MbellOptions& o, std::string_view) {
    o.count = true;
    return {};
}

const OptionRow* find_row(std::string_view name) {
    const auto& table = mbell_option_table();
    auto it = std::find_if(table.begin(), table.end(), [&](const OptionRow& r) { return name == r.name; });
    return it == table.end() ? nullptr : &*it;
}

// The action the options ask for: help and version win over everything;
// otherwise at most one other action, or the one a modifier stands for.
std::string settle_action(MbellOptions& o, const std::vector<const OptionRow*>& given) {
    auto asked = [&](CliAction a) {
        return std::any_of(given.begin(), given.end(), [a](const OptionRow* r) { return r->action == a; });
    };
    if (asked(CliAction::help)) {
        o.action = CliAction::help;
        return {};
    }
    if (asked(CliAction::version)) {
        o.action = CliAction::version;
        return {};
    }
    const OptionRow* action = nullptr;
    for (const OptionRow* r : given) {
        if (r->action == CliAction::screens) continue;
        if (action != nullptr && action->action != r->action)
            return "--" + std::string(action->name) + " and --" + r->name + " cannot be given together";
        action = r;
    }
    if (action != nullptr) {
        o.action = action->action;
        return {};
    }
    for (const OptionRow* r : given) {
        if (r->alone == CliAction::screens) return "--" + std::string(r->name) + " goes with another option";
        o.action = r->alone;
    }
    return {};
}

}  // namespace

const std::vector<OptionRow>& mbell_option_table() {
    static const std::vector<OptionRow> kTable = {
        {"list", nullptr, "print today's due list, as the main screen shows it", CliAction::list, CliAction::list,
         store_nothing},
        {"days", "N", "print what comes up in N days from today on (1 to 366)", CliAction::days,
         CliAction::days, store_days},
        {"date", "YYYY-MM-DD", "as of that day instead of today", CliAction::screens, CliAction::list, store_date},
        {"json", nullptr, "print a JSON array of objects instead of lines", CliAction::screens, CliAction::list,
         store_json},
        {"count", nullptr, "print only the number of messages listed", CliAction::screens, CliAction::list,
         store_count},
        {"sync", "DIR", "sync the messages both ways with the vdir folder DIR", CliAction::sync, CliAction::sync,
         store_sync_folder},
        {"verbose", nullptr, "with --sync: print the summary line even when nothing changed (also -v)",
         CliAction::screens, CliAction::screens, store_verbose},
        {"export", "FILE", "write every message to the iCalendar FILE (- for stdout)", CliAction::export_calendar,
         CliAction::export_calendar, store_calendar_file},
        {"import", "FILE", "read the iCalendar FILE's events and to-dos (- for stdin)",
         CliAction::import_calendar, CliAction::import_calendar, store_calendar_file},
        {"dry-run", nullptr, "with --import: print the report, store nothing", CliAction::screens, CliAction::screens,
         store_dry_run},
        {"help", nullptr, "show this help and exit", CliAction::help, CliAction::help, store_nothing},
        {"version", nullptr, "show the version and exit", CliAction::version, CliAction::version, store_nothing},
    };
    return kTable;
}

ParsedOptions parse_mbell_options(const std::vector<std::string>& args) {
    ParsedOptions p;
    std::vector<const OptionRow*> given;
    auto fail = [&p](std::string line) {
        p.error = std::move(line);
        return p;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i] == "-v" ? std::string("--verbose") : args[i];
        if (arg == "--") {
            if (i + 1 < args.size()) return fail("unexpected argument \"" + args[i + 1] + "\"");
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') return fail("unexpected argument \"" + arg + "\"");
        if (arg[1] != '-') return fail("unknown option \"" + arg + "\"");
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const OptionRow* row = find_row(name);
        if (row == nullptr) return fail("unknown option \"--" + name + "\"");
        std::string value;
        if (row->value_name == nullptr) {
            if (equals != std::string::npos) return fail("--" + name + " takes no value");
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return fail("--" + name + " needs a value: --" + name + " " + row->value_name);
        }
        if (std::string complaint = row->store(p.options, value); !complaint.empty()) return fail(complaint);
        given.push_back(row);
    }
    if (std::string complaint = settle_action(p.options, given); !complaint.empty()) return fail(complaint);
    if (p.options.dry_run && p.options.action != CliAction::import_calendar) return fail("--dry-run goes with --import");
    if (p.options.verbose && p.options.action != CliAction::sync) return fail("--verbose goes with --sync");
    // A modifier the action does not read is refused rather than ignored.
    const bool lists = p.options.action == CliAction::list || p.options.action == CliAction::days;
    for (const OptionRow* r : given)
        if (r->action == CliAction::screens && r->alone == CliAction::list && !lists)
            return fail("--" + std::string(r->name) + " goes with --list or --days");
    return p;
}

std::string mbell_usage() {
    std::string u =
        "Usage: mbell [OPTION]...\n"
        "Without options, show the messages due today on the reminder screen.\n"
        "With options, print them for the shell, scripts and status bars, or\n"
        "sync, export or import them; no terminal is needed, and only --sync\n"
        "and --import change files.\n"
        "\n";
    for (const OptionRow& r : mbell_option_table()) {
        std::string left = std::string("  --") + r.name;
        if (r.value_name != nullptr) left += std::string(" ") + r.value_name;
        left.resize(std::max<std::size_t>(left.size() + 2, 22), ' ');
        u += left + r.help + "\n";
    }
    u +=
        "\n"
        "--date, --json and --count go with --list or --days; alone they stand\n"
        "for --list with them.\n"
        "--sync keeps one .ics file per message in DIR (made if missing), which\n"
        "vdirsyncer carries to a CalDAV server and back; what was true at the\n"
        "last sync is kept in mess-of-.syn beside the messages.\n"
        "--export and --import keep each message's iCalendar UID in mess-of-.uid;\n"
        "--import prints a line for each event it cannot hold as it is, stores\n"
        "all or nothing, and updates the message of a UID it already holds.\n"
        "Exit status: 0 when fine, 1 when there is no message database (or the\n"
        "sync, export or import cannot run), 2 for a bad option, and a run-time\n"
        "error's code when a file cannot be read.\n";
    return u;
}

std::string mbell_version() { return std::string("mbell (Mindbell) ") + kVersion + "\n"; }

}  // namespace mb
