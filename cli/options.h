// mbell's command line: one table row per option, parsed into MbellOptions.
// Without options mbell runs its screens; every option asks for one action
// that runs without a terminal (the agenda, the sync, the iCalendar export
// and import, --help, --version). A new option
// is a new row in options.cpp, and a new action a new row in the dispatch
// table of cli/mbell_cli.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace mb {

enum class CliAction {
    screens,  // no option: the interactive program
    help,
    version,
    list,  // today's due list
    days,  // the occurrences of a span of days
    sync,  // the database and a vdir folder synced both ways
    export_calendar,  // every message written as one iCalendar file
    import_calendar,  // an iCalendar file read into the messages
};

struct MbellOptions {
    CliAction action = CliAction::screens;
    int days = 1;                       // --days N, 1 to 366
    std::optional<CivilDate> date;      // --date: as of that day, not today
    bool json = false;
    bool count = false;
    std::string sync_folder;            // --sync DIR
    bool verbose = false;               // --sync: the summary line even when nothing changed
    std::string calendar_file;          // --export FILE, --import FILE ("-": stdout, stdin)
    bool dry_run = false;               // --import: report only
};

struct OptionRow {
    const char* name;        // the long name, without "--"
    const char* value_name;  // nullptr: the option takes no value
    const char* help;        // one line of --help
    // The action the option asks for; screens for a modifier of another one.
    CliAction action;
    // The action that a modifier given alone stands for (screens: none, the
    // modifier needs an action of its own).
    CliAction alone;
    // Stores the option's value; returns a complaint, empty when it is fine.
    std::string (*store)(MbellOptions& options, std::string_view value);
};

// Every option of mbell, in the order --help lists them.
const std::vector<OptionRow>& mbell_option_table();

struct ParsedOptions {
    MbellOptions options;
    std::string error;  // not empty: a bad option or value, the line to show
};

// GNU long options: "--name", "--name=VALUE" or "--name VALUE"; "--" ends
// the options. At most one action; modifiers without one stand for the
// action of their row (--json alone lists today's due list).
ParsedOptions parse_mbell_options(const std::vector<std::string>& args);

// The text of --help (also shown on stderr after a bad option).
std::string mbell_usage();
// The text of --version.
std::string mbell_version();

}  // namespace mb
