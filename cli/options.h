// mbell's command line: one table row per option, parsed into MbellOptions.
// Without options mbell runs its screens; every option asks for one action
// that runs without a terminal (the agenda, the desktop notification, the
// sync, the iCalendar export and import, --help, --version). A row says
// everything about its option: its names, the type and range of its value,
// what it runs or which actions it modifies, and what it cannot be given
// with; the parser checks every row the same way. A new option is a new row in options.cpp, and a new
// action a new row in the dispatch table of cli/mbell_cli.cpp.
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
    notify,  // today's due list as one desktop notification
};

// A set of actions, for the rows of modifiers.
constexpr unsigned action_bit(CliAction a) { return 1u << static_cast<unsigned>(a); }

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

enum class ValueType {
    none,    // a flag: "--name" alone, "--name=VALUE" refused
    number,  // decimal digits only, from `min` to `max`
    date,    // YYYY-MM-DD, a real day of the Gregorian calendar
    text,    // anything but empty
};

struct OptionValue {
    ValueType type = ValueType::none;
    const char* name = nullptr;  // as --help shows it: N, FILE
    const char* what = nullptr;  // for the complaint: "a number of days"
    int min = 0, max = 0;        // number: the range, both ends included
};

// A value that passed its row's check.
struct CheckedValue {
    int number = 0;
    CivilDate date{};
    std::string text;
};

// Options of one group exclude each other (two actions, two output forms).
enum class OptionGroup { none, action, agenda_form };

struct OptionRow {
    const char* name;  // the long name, without "--"
    char short_name;   // '\0': none
    OptionValue value;
    const char* help;  // one line of --help
    // The action the option runs; screens for a modifier of other ones.
    CliAction runs;
    // A modifier: the actions it goes with, and the one it stands for when
    // it is given alone (screens: it needs an action of its own).
    unsigned goes_with;
    CliAction alone;
    OptionGroup group;
    // Keeps the checked value in the options (a flag: marks it given).
    void (*store)(MbellOptions& options, const CheckedValue& value);
};

// Every option of mbell, in the order --help lists them.
const std::vector<OptionRow>& mbell_option_table();

struct ParsedOptions {
    MbellOptions options;
    std::string error;  // not empty: a bad option or value, the line to show
};

// GNU options: "--name", "--name=VALUE", "--name VALUE", "-x", "-xVALUE",
// "-x VALUE", flags bundled as "-hV"; "--" ends the options. At most one
// option of a group; modifiers without an action stand for the action of
// their row (--json alone lists today's due list).
ParsedOptions parse_mbell_options(const std::vector<std::string>& args);

// The text of --help.
std::string mbell_usage();
// The two lines after a bad option: its complaint, then where help is.
std::string mbell_usage_error(const std::string& complaint);
// The text of --version.
std::string mbell_version();

}  // namespace mb
