// mbell's option table: what each command line asks for, and the
// complaints about bad ones.
#include "cli/options.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace mb::test {
namespace {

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
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.action, c.action);
    EXPECT_EQ(p.options.days, c.days);
    EXPECT_EQ(p.options.json, c.json);
    EXPECT_EQ(p.options.count, c.count);
    EXPECT_EQ(p.options.date ? p.options.date->year : 0, c.date_year);
}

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
                      Good{"double_dash_ends", {"--count", "--"}, CliAction::list, 1, false, true, 0},
                      Good{"export", {"--export", "-"}, CliAction::export_calendar, 1, false, false, 0},
                      Good{"import", {"--import=cal.ics"}, CliAction::import_calendar, 1, false, false, 0},
                      Good{"import_dry_run", {"--dry-run", "--import", "cal.ics"}, CliAction::import_calendar, 1, false,
                           false, 0}),
    CaseName{});

TEST(CalendarOptions, KeepTheirFileAndDryRun) {
    ParsedOptions p = parse_mbell_options({"--import", "-", "--dry-run"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.calendar_file, "-");
    EXPECT_TRUE(p.options.dry_run);
    EXPECT_EQ(parse_mbell_options({"--export=out.ics"}).options.calendar_file, "out.ics");
}

TEST(SyncOptions, VerboseLongAndShort) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--sync", "dir", "--verbose"},
                                                 std::vector<std::string>{"-v", "--sync=dir"}}) {
        ParsedOptions p = parse_mbell_options(args);
        ASSERT_EQ(p.error, "") << args[0];
        EXPECT_EQ(p.options.action, CliAction::sync);
        EXPECT_TRUE(p.options.verbose);
        EXPECT_EQ(p.options.sync_folder, "dir");
    }
    EXPECT_FALSE(parse_mbell_options({"--sync", "dir"}).options.verbose);
}

struct Bad {
    const char* name;
    std::vector<std::string> args;
    const char* complaint;
};

class BadCommandLine : public ::testing::TestWithParam<Bad> {};

TEST_P(BadCommandLine, IsRefusedWithAReason) {
    EXPECT_EQ(parse_mbell_options(GetParam().args).error, GetParam().complaint);
}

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
                      Bad{"dry_run_alone", {"--dry-run"}, "--dry-run goes with another option"},
                      Bad{"dry_run_with_export", {"--export", "-", "--dry-run"}, "--dry-run goes with --import"},
                      Bad{"verbose_alone", {"-v"}, "--verbose goes with another option"},
                      Bad{"verbose_with_list", {"--list", "--verbose"}, "--verbose goes with --sync"},
                      Bad{"two_actions", {"--list", "--days", "3"}, "--list and --days cannot be given together"},
                      Bad{"json_with_export", {"--export", "-", "--json"}, "--json goes with --list or --days"},
                      Bad{"count_with_sync", {"--count", "--sync", "dir"}, "--count goes with --list or --days"},
                      Bad{"date_with_import", {"--import", "a.ics", "--date", "2024-01-02"},
                          "--date goes with --list or --days"}),
    CaseName{});

TEST(Options, HelpListsEveryOptionOfTheTable) {
    const std::string usage = mbell_usage();
    EXPECT_EQ(usage.rfind("Usage: mbell [OPTION]...\n", 0), 0u);
    for (const OptionRow& r : mbell_option_table()) {
        std::string shown = std::string("  --") + r.name + (r.value_name ? std::string(" ") + r.value_name : "");
        EXPECT_NE(usage.find(shown + " "), std::string::npos) << shown;
        EXPECT_NE(usage.find(r.help), std::string::npos) << r.help;
    }
    EXPECT_EQ(mbell_version(), std::string("mbell (Mindbell) ") + MB_VERSION + "\n");
}

}  // namespace
}  // namespace mb::test
