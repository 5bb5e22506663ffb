// mbell's option table: what each command line asks for, and the
// complaints about bad ones.
#include "cli/options.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace mb::test {
namespace {

// Checks parse_mbell_options from two sides. The first half feeds it written-out command lines:
// one set of rows expects an empty error and certain options, another expects an exact complaint.
// The second half walks mbell_option_table() and builds both the command lines and the expected
// messages from each row, so a new row is tested without being written down here. Small helpers
// turn a row or an action into arguments and join them. In that half, CliAction::screens in a
// row's runs field marks a modifier, an option that starts no action of its own.
struct Good {
    const char* name;
    std::vector<std::string> args;
    CliAction action;
    int days;
    bool json, count;
    int date_year;  // 0: no --date
};

class GoodCommandLine : public ::testing::TestWithParam<Good> {};

TEST_P(GoodCommandLine, AsksForItsAction) {
    const Good& c = GetParam();
    ParsedOptions p = parse_mbell_options(c.args);
    // A refused line stops here with its complaint, instead of going on to a string of field
    // mismatches.
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.action, c.action);
    EXPECT_EQ(p.options.days, c.days);
    EXPECT_EQ(p.options.json, c.json);
    EXPECT_EQ(p.options.count, c.count);
    // Only the year is compared, and a missing date becomes 0 to match the rows that give none.
    EXPECT_EQ(p.options.date ? p.options.date->year : 0, c.date_year);
}

// Without --days the count stays 1, and --json, --count or --date without an action means list.
// Help wins over another action, over -V in the bundle -Vh, and over --json with --count, where
// both flags are still recorded as true.
INSTANTIATE_TEST_SUITE_P(
    Options, GoodCommandLine,
    ::testing::Values(Good{"none", {}, CliAction::screens, 1, false, false, 0},
                      Good{"list", {"--list"}, CliAction::list, 1, false, false, 0},
                      Good{"days", {"--days", "31"}, CliAction::days, 31, false, false, 0},
                      Good{"days_equals", {"--days=366"}, CliAction::days, 366, false, false, 0},
                      Good{"days_json", {"--json", "--days", "7"}, CliAction::days, 7, true, false, 0},
                      Good{"json_alone_lists", {"--json"}, CliAction::list, 1, true, false, 0},
                      Good{"count_alone_lists", {"--count"}, CliAction::list, 1, false, true, 0},
                      Good{"date_alone_lists", {"--date", "1993-12-15"}, CliAction::list, 1, false, false, 1993},
                      Good{"date_equals", {"--list", "--date=2024-02-29"}, CliAction::list, 1, false, false, 2024},
                      Good{"list_twice", {"--list", "--list"}, CliAction::list, 1, false, false, 0},
                      Good{"help_wins", {"--list", "--help"}, CliAction::help, 1, false, false, 0},
                      Good{"version", {"--version"}, CliAction::version, 1, false, false, 0},
                      Good{"short_help", {"-h"}, CliAction::help, 1, false, false, 0},
                      Good{"short_version", {"-V"}, CliAction::version, 1, false, false, 0},
                      Good{"short_bundled", {"-Vh"}, CliAction::help, 1, false, false, 0},
                      Good{"help_beats_a_conflict", {"--json", "--count", "-h"}, CliAction::help, 1, true, true, 0},
                      Good{"double_dash_ends", {"--count", "--"}, CliAction::list, 1, false, true, 0},
                      Good{"export", {"--export", "-"}, CliAction::export_calendar, 1, false, false, 0},
                      Good{"import", {"--import=cal.ics"}, CliAction::import_calendar, 1, false, false, 0},
                      Good{"import_dry_run", {"--dry-run", "--import", "cal.ics"}, CliAction::import_calendar, 1, false,
                           false, 0}),
    CaseName{});

TEST(CalendarOptions, KeepTheirFileAndDryRun) {
    // A lone "-" is refused as an argument but accepted as the value of --import. Here --dry-run
    // follows --import, while the table above puts it first, so both orders are covered.
    ParsedOptions p = parse_mbell_options({"--import", "-", "--dry-run"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.calendar_file, "-");
    EXPECT_TRUE(p.options.dry_run);
    EXPECT_EQ(parse_mbell_options({"--export=out.ics"}).options.calendar_file, "out.ics");
}

TEST(SyncOptions, VerboseLongAndShort) {
    // The inner vectors name their type because the loop deduces its element type from the braced
    // list, which bare nested braces would not allow.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--sync", "dir", "--verbose"},
                                                 std::vector<std::string>{"-v", "--sync=dir"}}) {
        ParsedOptions p = parse_mbell_options(args);
        ASSERT_EQ(p.error, "") << args[0];
        EXPECT_EQ(p.options.action, CliAction::sync);
        EXPECT_TRUE(p.options.verbose);
        EXPECT_EQ(p.options.sync_folder, "dir");
    }
    // The flag must also stay off when it isn't given; otherwise a field stuck at true would pass
    // the loop above.
    EXPECT_FALSE(parse_mbell_options({"--sync", "dir"}).options.verbose);
}

// The complaint is compared whole, quotes and punctuation included, so rewording a message in the
// parser means changing its rows here too.
struct Bad {
    const char* name;
    std::vector<std::string> args;
    const char* complaint;
};

class BadCommandLine : public ::testing::TestWithParam<Bad> {};

TEST_P(BadCommandLine, IsRefusedWithAReason) {
    EXPECT_EQ(parse_mbell_options(GetParam().args).error, GetParam().complaint);
}

// Values sit just outside the limits: 0 and 367 fail where 366 passes above. A conflict names the
// options in the order given, hence the separate rows for --json --count and --count --json. Short
// options are reported singly, so -hq complains of "-q" even though -h came first, and -v is named
// by its long form when it lacks --sync.
INSTANTIATE_TEST_SUITE_P(
    Options, BadCommandLine,
    ::testing::Values(Bad{"unknown", {"--agenda"}, "unknown option \"--agenda\""},
                      Bad{"short", {"-l"}, "unknown option \"-l\""},
                      Bad{"prefix", {"--li"}, "unknown option \"--li\""},
                      Bad{"operand", {"today"}, "unexpected argument \"today\""},
                      Bad{"after_double_dash", {"--list", "--", "x"}, "unexpected argument \"x\""},
                      Bad{"days_zero", {"--days", "0"}, "--days takes a number of days from 1 to 366, not \"0\""},
                      Bad{"days_367", {"--days=367"}, "--days takes a number of days from 1 to 366, not \"367\""},
                      Bad{"days_signed", {"--days", "+7"}, "--days takes a number of days from 1 to 366, not \"+7\""},
                      Bad{"days_word", {"--days", "week"}, "--days takes a number of days from 1 to 366, not \"week\""},
                      Bad{"days_empty", {"--days="}, "--days takes a number of days from 1 to 366, not \"\""},
                      Bad{"days_missing", {"--days"}, "--days needs a value: --days N"},
                      Bad{"date_not_real", {"--date", "2023-02-29"},
                          "--date takes a date written YYYY-MM-DD, not \"2023-02-29\""},
                      Bad{"date_form", {"--date", "12-15-1993"},
                          "--date takes a date written YYYY-MM-DD, not \"12-15-1993\""},
                      Bad{"flag_with_value", {"--json=yes"}, "--json takes no value"},
                      Bad{"import_missing", {"--import"}, "--import needs a value: --import FILE"},
                      Bad{"export_and_import", {"--export", "a.ics", "--import", "b.ics"},
                          "--export and --import cannot be given together"},
                      Bad{"dry_run_alone", {"--dry-run"}, "--dry-run goes with --import"},
                      Bad{"json_and_count", {"--json", "--count"}, "--json and --count cannot be given together"},
                      Bad{"count_and_json", {"--days", "3", "--count", "--json"},
                          "--count and --json cannot be given together"},
                      Bad{"short_unknown", {"-x"}, "unknown option \"-x\""},
                      Bad{"short_bundled_unknown", {"-hq"}, "unknown option \"-q\""},
                      Bad{"lone_dash", {"-"}, "unexpected argument \"-\""},
                      Bad{"dry_run_with_export", {"--export", "-", "--dry-run"}, "--dry-run goes with --import"},
                      Bad{"verbose_alone", {"-v"}, "--verbose goes with --sync"},
                      Bad{"verbose_with_list", {"--list", "--verbose"}, "--verbose goes with --sync"},
                      Bad{"two_actions", {"--list", "--days", "3"}, "--list and --days cannot be given together"},
                      Bad{"json_with_export", {"--export", "-", "--json"}, "--json goes with --list or --days"},
                      Bad{"count_with_sync", {"--count", "--sync", "dir"}, "--count goes with --list or --days"},
                      Bad{"date_with_import", {"--import", "a.ics", "--date", "2024-01-02"},
                          "--date goes with --list, --days or --notify"},
                      Bad{"json_with_notify", {"--notify", "--json"}, "--json goes with --list or --days"},
                      Bad{"notify_with_list", {"--notify", "--list"}, "--notify and --list cannot be given together"}),
    CaseName{});

// Every row checked the same way from what it says of itself: its value's
// type and range, the actions it goes with, its group.
std::string flag_of(const OptionRow& r) { return std::string("--") + r.name; }

// A command line that runs `action`, or nothing when no row runs it alone.
std::vector<std::string> running(CliAction action) {
    // The first row that runs the action decides, with the smallest value its type accepts, so
    // days gives --days 1. Don't ask for screens: modifier rows carry it in runs, and the first of
    // them would match.
    for (const OptionRow& r : mbell_option_table()) {
        if (r.runs != action) continue;
        switch (r.value.type) {
        case ValueType::none: return {flag_of(r)};
        case ValueType::number: return {flag_of(r), std::to_string(r.value.min)};
        case ValueType::date: return {flag_of(r), "1993-12-15"};
        case ValueType::text: return {flag_of(r), "x"};
        }
    }
    return {};
}

// The first list is taken by value, so the caller's own list stays as it was and can be extended
// again.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The first action a modifier goes with.
CliAction first_action(unsigned goes_with) {
    // Bit a stands for the action whose numeric value is a, and the lowest set bit wins: a mask of
    // 12, bits 2 and 3, gives action 2. With no bit set the result is screens.
    for (unsigned a = 0; a < 32; ++a)
        if ((goes_with & (1u << a)) != 0) return static_cast<CliAction>(a);
    return CliAction::screens;
}

TEST(OptionTable, EveryValueIsCheckedByItsType) {
    for (const OptionRow& r : mbell_option_table()) {
        SCOPED_TRACE(r.name);
        const std::string name = flag_of(r);
        // A modifier such as --dry-run is refused on its own, so it gets an action in front: the
        // one it implies when alone, or else the first it goes with. A row that runs an action
        // gets nothing in front, since a second action could conflict with it.
        const std::vector<std::string> action =
            r.runs == CliAction::screens ? running(r.alone != CliAction::screens ? r.alone : first_action(r.goes_with))
                                         : std::vector<std::string>{};
        auto error_of = [&](const std::vector<std::string>& args) { return parse_mbell_options(with(action, args)).error; };
        switch (r.value.type) {
        case ValueType::none:
            EXPECT_EQ(error_of({name}), "");
            EXPECT_EQ(error_of({name + "=1"}), name + " takes no value");
            break;
        // The braces keep range inside this case; without them the later case labels would jump
        // past its initialization, which C++ rejects.
        case ValueType::number: {
            EXPECT_EQ(error_of({name, std::to_string(r.value.min)}), "");
            EXPECT_EQ(error_of({name + "=" + std::to_string(r.value.max)}), "");
            const std::string range = name + " takes " + r.value.what + " from " + std::to_string(r.value.min) +
                                      " to " + std::to_string(r.value.max) + ", not ";
            // For --days these are 0, 367, +1, 1x, an empty value and a number too large for 64
            // bits. All must give the same range message, so overflow may not wrap round into a
            // valid count.
            for (std::string bad : {std::to_string(r.value.min - 1), std::to_string(r.value.max + 1),
                                    "+" + std::to_string(r.value.min), std::string("1x"), std::string(""),
                                    std::string("99999999999999999999")})
                EXPECT_EQ(error_of({name + "=" + bad}), range + "\"" + bad + "\"");
            break;
        }
        case ValueType::date:
            EXPECT_EQ(error_of({name, "2024-02-29"}), "");
            // A day that doesn't exist, trailing text, another layout and an empty value. The =
            // form is needed for the last, as it makes the value empty rather than missing.
            for (const char* bad : {"2023-02-29", "1993-12-15x", "15.12.1993", ""})
                EXPECT_EQ(error_of({name + "=" + bad}),
                          name + " takes " + r.value.what + ", not \"" + bad + "\"");
            break;
        case ValueType::text:
            EXPECT_EQ(error_of({name, "-"}), "");
            // An empty text value is refused too, but its message ends without quoting what was
            // given.
            EXPECT_EQ(error_of({name + "="}), name + " takes " + r.value.what);
            break;
        }
        // The action comes first, so the flag is the last word and nothing after it can be taken
        // for its value.
        if (r.value.type != ValueType::none) {
            EXPECT_EQ(error_of({name}), name + " needs a value: " + name + " " + r.value.name);
        }
    }
}

TEST(OptionTable, ModifiersGoOnlyWithTheirActions) {
    for (const OptionRow& m : mbell_option_table()) {
        if (m.runs != CliAction::screens) continue;
        for (const OptionRow& a : mbell_option_table()) {
            // Help is accepted even with conflicting options, so pairing a modifier with it would
            // say nothing about goes_with.
            if (a.runs == CliAction::screens || a.runs == CliAction::help || a.runs == CliAction::version) continue;
            SCOPED_TRACE(std::string(m.name) + " with " + a.name);
            std::vector<std::string> args = with(running(a.runs), {flag_of(m)});
            // The flag needs its value here, or the parser would complain of that instead. A
            // modifier taking a number or text would need a similar line.
            if (m.value.type == ValueType::date) args.push_back("1993-12-15");
            const std::string error = parse_mbell_options(args).error;
            if ((m.goes_with & action_bit(a.runs)) != 0) {
                EXPECT_EQ(error, "");
            } else {
                // rfind from position 0 tests only the start of the message; the list of actions
                // after it differs from row to row.
                EXPECT_EQ(error.rfind(flag_of(m) + " goes with --", 0), 0u) << error;
            }
        }
    }
}

TEST(OptionTable, TwoOfAGroupAreRefused) {
    for (const OptionRow& a : mbell_option_table())
        for (const OptionRow& b : mbell_option_table()) {
            // Rows are told apart by address, which relies on both calls returning the same table.
            // A row must not meet itself, because a repeated option such as --list --list is
            // accepted. Each pair comes up in both orders, and the expected message follows the
            // order given.
            if (&a == &b || a.group == OptionGroup::none || a.group != b.group) continue;
            SCOPED_TRACE(std::string(a.name) + " and " + b.name);
            // An action row brings its value along, as in --days 1, while a modifier is given as
            // its bare flag.
            auto alone = [](const OptionRow& r) {
                return r.runs != CliAction::screens ? running(r.runs) : std::vector<std::string>{flag_of(r)};
            };
            EXPECT_EQ(parse_mbell_options(with(alone(a), alone(b))).error,
                      flag_of(a) + " and " + flag_of(b) + " cannot be given together");
        }
}

TEST(Options, HelpListsEveryOptionOfTheTable) {
    const std::string usage = mbell_usage();
    EXPECT_EQ(usage.rfind("Usage: mbell [OPTION]...\n", 0), 0u);
    for (const OptionRow& r : mbell_option_table()) {
        // Six spaces take the place of "  -h, " so that long names line up, giving "      --days
        // N" for a row without a short name.
        std::string shown = (r.short_name ? std::string("  -") + r.short_name + ", --" : std::string("      --")) +
                            r.name + (r.value.name ? std::string(" ") + r.value.name : "");
        // The added space stops a name from matching merely as the start of a longer one.
        EXPECT_NE(usage.find(shown + " "), std::string::npos) << shown;
        EXPECT_NE(usage.find(r.help), std::string::npos) << r.help;
    }
    EXPECT_EQ(mbell_version(), std::string("mbell (Mindbell) ") + MB_VERSION + "\n");
}

}  // namespace
}  // namespace mb::test
