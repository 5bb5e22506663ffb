/*
 * Turns the command line into an MbellOptions and a complaint, and words the help from the same
 * option table. Parsing has two stages. First each argument is matched to its row, its value is
 * checked and stored, and the row is noted in the order typed; the first complaint ends this
 * stage. Then settle_action looks at the noted rows together to pick the one action and refuse
 * combinations that do not fit. Rows are handled by pointer into one static table, so comparing
 * pointers tells whether two options are the same.
 */
#include "cli/options.h"

#include <algorithm>

#include "base/version.h"
#include "platform/system.h"

namespace mb {
namespace {

// The actions that --json and --count can shape; --date adds the notification to this set in its
// own row.
constexpr unsigned kAgendaActions = action_bit(CliAction::list) | action_bit(CliAction::days);

// For rows that have nothing to keep in the options: their effect is their `runs` action, which
// settle_action reads from the list of given rows.
void store_nothing(MbellOptions&, const CheckedValue&) {}

const std::vector<OptionRow>& table() { return mbell_option_table(); }

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string long_name(const OptionRow& r) { return std::string("--") + r.name; }

// The name must match in full, so a shortened "--ver" is unknown. The pointer stays valid because
// the table is static and constant; null means no such option.
const OptionRow* find_long(std::string_view name) {
    auto it = std::find_if(table().begin(), table().end(), [&](const OptionRow& r) { return name == r.name; });
    return it == table().end() ? nullptr : &*it;
}

const OptionRow* find_short(char name) {
    auto it = std::find_if(table().begin(), table().end(), [&](const OptionRow& r) { return r.short_name == name; });
    return it == table().end() ? nullptr : &*it;
}

// The value checked against its row; a complaint when it does not fit.
std::string check_value(const OptionRow& r, std::string_view value, CheckedValue& checked) {
    const OptionValue& v = r.value;
    switch (v.type) {
    case ValueType::none:
        return {};
    case ValueType::number: {
        // Worded before the checks because an empty or overlong value, a character that is no
        // digit and a number out of range all get the same answer.
        const std::string complaint = long_name(r) + " takes " + v.what + " from " + std::to_string(v.min) +
                                      " to " + std::to_string(v.max) + ", not " + quoted(value);
        // Nine digits cannot overflow an int; more are out of any range here.
        if (value.empty() || value.size() > 9) return complaint;
        long n = 0;
        for (char c : value) {
            if (c < '0' || c > '9') return complaint;
            // "366" goes 3, 36, 366. A sign or a blank has been refused by the digit test, while
            // leading zeros pass: "007" is 7.
            n = n * 10 + (c - '0');
        }
        if (n < v.min || n > v.max) return complaint;
        checked.number = static_cast<int>(n);
        return {};
    }
    case ValueType::date: {
        const std::optional<CivilDate> date = parse_pinned_date(std::string(value));
        if (!date) return long_name(r) + " takes " + v.what + ", not " + quoted(value);
        checked.date = *date;
        return {};
    }
    case ValueType::text:
        if (value.empty()) return long_name(r) + " takes " + v.what;
        checked.text = std::string(value);
        return {};
    }
    return {};
}

// "--list or --days": the options that run one of `actions`.
std::string names_of_actions(unsigned actions) {
    // Names are gathered in table order first, since the joining word depends on which one is
    // last: two give "A or B", three give "A, B or C".
    std::vector<std::string> names;
    for (const OptionRow& r : table())
        if (r.runs != CliAction::screens && (actions & action_bit(r.runs)) != 0) names.push_back(long_name(r));
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

// The action the options ask for: help and version win over everything;
// otherwise at most one option of each group, and every modifier with an
// action it goes with, or alone standing for its own.
std::string settle_action(MbellOptions& o, const std::vector<const OptionRow*>& given) {
    // Help is looked for before version, whatever order they were typed in, and both before the
    // conflict checks, so "--list --days --help" shows the help. A bad option or value still comes
    // first, as parsing then ends without reaching this function.
    for (CliAction first : {CliAction::help, CliAction::version})
        if (std::any_of(given.begin(), given.end(), [first](const OptionRow* r) { return r->runs == first; })) {
            o.action = first;
            return {};
        }
    // Rows are compared by address, so repeating one option is no conflict and its last value
    // stands: "--days 3 --days 7" means 7 days. The option typed first is named first in the
    // complaint.
    for (std::size_t i = 0; i < given.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (given[i]->group != OptionGroup::none && given[i]->group == given[j]->group && given[i] != given[j])
                return long_name(*given[j]) + " and " + long_name(*given[i]) + " cannot be given together";
    // Past the group check, the given rows that run an action can only be repeats of one row, so
    // the order of this loop does not matter.
    for (const OptionRow* r : given)
        if (r->runs != CliAction::screens) o.action = r->runs;
    // Reached with modifiers alone. "--json" turns into --list here; "--verbose" has no action to
    // stand for, so the action stays screens and the next loop refuses it.
    if (o.action == CliAction::screens)
        for (const OptionRow* r : given)
            if (r->alone != CliAction::screens) o.action = r->alone;
    // This must follow the choice of action, because each modifier is tested against the settled
    // one: "--days 7 --verbose" fails, as the mask of --verbose holds the sync bit alone. No mask
    // holds the bit of screens.
    for (const OptionRow* r : given)
        if (r->runs == CliAction::screens && (r->goes_with & action_bit(o.action)) == 0)
            return long_name(*r) + " goes with " + names_of_actions(r->goes_with);
    // With no option given, as for a lone "--", this also returns no complaint and leaves the
    // action at screens; run_mbell_cli finds no row for that and reports it.
    return {};
}

// One option and its value, or its complaint. `shown` is the option as
// typed (--days, -d); `inline_value` follows "=" or a short name.
struct Reader {
    const std::vector<std::string>& args;
    // The parse loop's own index, held by reference so that take can step over an argument it has
    // used as a value.
    std::size_t& i;
    ParsedOptions& parsed;
    std::vector<const OptionRow*>& given;

    // An inline value that is present but empty differs from none at all: "--json=" is refused as
    // a value given to a flag, and "--days=" fails the value check instead of taking the next
    // argument.
    std::string take(const OptionRow& r, const std::string& shown, std::optional<std::string> inline_value) {
        if (r.value.type == ValueType::none && inline_value) return shown + " takes no value";
        if (r.value.type != ValueType::none && !inline_value) {
            if (i + 1 >= args.size()) return shown + " needs a value: " + shown + " " + r.value.name;
            // The next argument is taken as it stands, even with a leading dash, which is what
            // lets "--export -" name standard output.
            inline_value = args[++i];
        }
        CheckedValue checked;
        if (std::string complaint = check_value(r, inline_value.value_or(""), checked); !complaint.empty())
            return complaint;
        // Stored and noted only after the check, so a refused value never reaches the options.
        r.store(parsed.options, checked);
        given.push_back(&r);
        return {};
    }

    std::string long_option(const std::string& arg) {
        // Only the first "=" splits: "--days=7" gives "days" and "7", and "--export=a=b" gives the
        // file name "a=b".
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const OptionRow* row = find_long(name);
        if (row == nullptr) return "unknown option " + quoted("--" + name);
        return take(*row, "--" + name,
                    equals == std::string::npos ? std::nullopt : std::optional(arg.substr(equals + 1)));
    }

    // "-hV": flags bundled; a short option with a value takes the rest.
    std::string short_options(const std::string& arg) {
        // Starts past the dash. Flags before a bad letter are already stored when the complaint
        // returns, so the options mean nothing unless the error is empty.
        for (std::size_t k = 1; k < arg.size(); ++k) {
            const OptionRow* row = find_short(arg[k]);
            if (row == nullptr) return "unknown option " + quoted(std::string("-") + arg[k]);
            const bool rest = row->value.type != ValueType::none && k + 1 < arg.size();
            if (std::string complaint =
                    take(*row, std::string("-") + arg[k], rest ? std::optional(arg.substr(k + 1)) : std::nullopt);
                !complaint.empty())
                return complaint;
            if (row->value.type != ValueType::none) break;
        }
        return {};
    }
};

}  // namespace

// The table is built on the first call and lives until the program ends, which the row pointers
// kept during parsing rely on. Its order shows in the help and in the complaints that list
// options. Help and version belong to no group, so they may stand beside any other option.
const std::vector<OptionRow>& mbell_option_table() {
    using A = CliAction;
    using G = OptionGroup;
    // The defaults of OptionValue describe a flag: no value type, no value name and no range.
    constexpr OptionValue flag{};
    static const std::vector<OptionRow> kTable = {
        {"list", 0, flag, "print today's due list, as the main screen shows it", A::list, 0, A::screens, G::action,
         store_nothing},
        {"days", 0, {ValueType::number, "N", "a number of days", 1, 366},
         "print what comes up in N days from today on (1 to 366)", A::days, 0, A::screens, G::action,
         [](MbellOptions& o, const CheckedValue& v) { o.days = v.number; }},
        {"date", 0, {ValueType::date, "YYYY-MM-DD", "a date written YYYY-MM-DD"}, "as of that day instead of today",
         A::screens, kAgendaActions | action_bit(A::notify), A::list, G::none,
         [](MbellOptions& o, const CheckedValue& v) { o.date = v.date; }},
        {"json", 0, flag, "print a JSON array of objects instead of lines", A::screens, kAgendaActions, A::list,
         G::agenda_form, [](MbellOptions& o, const CheckedValue&) { o.json = true; }},
        {"count", 0, flag, "print only the number of messages listed", A::screens, kAgendaActions, A::list,
         G::agenda_form, [](MbellOptions& o, const CheckedValue&) { o.count = true; }},
        {"notify", 0, flag, "show today's due list as one desktop notification", A::notify, 0, A::screens,
         G::action, store_nothing},
        {"sync", 0, {ValueType::text, "DIR", "the folder to sync with"},
         "sync the messages both ways with the vdir folder DIR", A::sync, 0, A::screens, G::action,
         [](MbellOptions& o, const CheckedValue& v) { o.sync_folder = v.text; }},
        {"verbose", 'v', flag, "with --sync: print the summary line even when nothing changed",
         A::screens, action_bit(A::sync), A::screens, G::none,
         [](MbellOptions& o, const CheckedValue&) { o.verbose = true; }},
        {"export", 0, {ValueType::text, "FILE", "a file name (- for standard output)"},
         "write every message to the iCalendar FILE (- for stdout)", A::export_calendar, 0, A::screens, G::action,
         [](MbellOptions& o, const CheckedValue& v) { o.calendar_file = v.text; }},
        {"import", 0, {ValueType::text, "FILE", "a file name (- for standard input)"},
         "read the iCalendar FILE's events and to-dos (- for stdin)", A::import_calendar, 0, A::screens,
         G::action, [](MbellOptions& o, const CheckedValue& v) { o.calendar_file = v.text; }},
        {"dry-run", 0, flag, "with --import: print the report, store nothing", A::screens,
         action_bit(A::import_calendar), A::screens, G::none,
         [](MbellOptions& o, const CheckedValue&) { o.dry_run = true; }},
        {"help", 'h', flag, "show this help and exit", A::help, 0, A::screens, G::none, store_nothing},
        {"version", 'V', flag, "show the version and exit", A::version, 0, A::screens, G::none, store_nothing},
    };
    return kTable;
}

ParsedOptions parse_mbell_options(const std::vector<std::string>& args) {
    ParsedOptions p;
    std::vector<const OptionRow*> given;
    // The loop ends at the first complaint, so one bad option is reported per run.
    for (std::size_t i = 0; i < args.size() && p.error.empty(); ++i) {
        const std::string& arg = args[i];
        Reader reader{args, i, p, given};
        // Tested before the long options, where "--" would be looked up as an option with an empty
        // name. mbell takes no operands, so anything after it is an error.
        if (arg == "--") {
            if (i + 1 < args.size()) p.error = "unexpected argument " + quoted(args[i + 1]);
            break;
        }
        // A lone "-" counts as an argument, not an option; it has a meaning only as the value of
        // an option, where take has already consumed it.
        if (arg.size() < 2 || arg[0] != '-')
            p.error = "unexpected argument " + quoted(arg);
        else
            p.error = arg[1] == '-' ? reader.long_option(arg) : reader.short_options(arg);
    }
    // Conflicts are judged once everything is read, so modifiers may come before or after their
    // action.
    if (p.error.empty()) p.error = settle_action(p.options, given);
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
    for (const OptionRow& r : table()) {
        // Both forms are six characters wide, so the long names line up with or without a short
        // one.
        std::string left = r.short_name != 0 ? std::string("  -") + r.short_name + ", " : std::string(6, ' ');
        left += long_name(r);
        if (r.value.name != nullptr) left += std::string(" ") + r.value.name;
        // The help text starts at column 24, or two blanks after a longer left part: "--date
        // YYYY-MM-DD" with its indent takes 23 characters, so its text starts at 25.
        left.resize(std::max<std::size_t>(left.size() + 2, 24), ' ');
        u += left + r.help + "\n";
    }
    u +=
        "\n"
        "--date goes with --list, --days or --notify, --json and --count (one of\n"
        "the two) with --list or --days; alone they stand for --list with them.\n"
        "--notify goes through the session bus's notification service and sends\n"
        "nothing when nothing is due.\n"
        "--sync keeps one .ics file per message in DIR (made if missing), which\n"
        "vdirsyncer carries to a CalDAV server and back; what was true at the\n"
        "last sync is kept in mess-of-.syn beside the messages.\n"
        "--export and --import keep each message's iCalendar UID in mess-of-.uid;\n"
        "--import prints a line for each event it cannot hold as it is, stores\n"
        "all or nothing, and updates the message of a UID it already holds.\n"
        "\n"
        "Exit status: 0 when fine; 1 when there is no message database (or the\n"
        "notification, sync, export or import cannot run); 2 for a bad option,\n"
        "with a line naming it and a line pointing to --help on standard error.\n"
        "A file that cannot be read or written ends mbell with a run-time error:\n"
        "its code (2 file not found, 5 access denied, 100 read error, ...) as the\n"
        "exit status, and the line \"Runtime error N at PLACE\" on standard error.\n";
    return u;
}

std::string mbell_usage_error(const std::string& complaint) {
    return "mbell: " + complaint + "\nTry 'mbell --help' for more information.\n";
}

std::string mbell_version() { return std::string("mbell (Mindbell) ") + kVersion + "\n"; }

}  // namespace mb
