// Whole processes side by side with their floor or their peer, on a full
// database (32768 records). Each pair of commands runs in turn, A B A B,
// after one warm-up run of each; a figure is the median of its runs, and the
// ratio is the median of the ratios taken pair by pair, so that it holds
// while the machine's speed drifts. Times are wall times from the start to
// the reaping of the process, CPU times those the kernel accounts to it
// (user + system, all its threads).
//
//   --version           mbell --version against mbinst --version
//   --list, --days 31   against one read of the database (dd, one block)
//   export, import      against calcurse on the same item set (its ratio is
//                       calcurse's time over mbell's); the import's CPU time
//                       also against libical alone parsing the same file
//
// Usage: pair_bench MBELL MBINST ICAL_PARSE [RUNS]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/day_number.h"
#include "base/records.h"
#include "store/data_files.h"
#include "store/message_store.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr long kMessages = 32768;

struct Command {
    std::vector<std::string> argv;
    fs::path cwd;
    fs::path out;          // empty: /dev/null
    std::function<void()> before;  // before each run, not timed
};

Command command(std::vector<std::string> argv, fs::path cwd = {}, fs::path out = {},
                std::function<void()> before = {}) {
    return Command{std::move(argv), std::move(cwd), std::move(out), std::move(before)};
}

struct Sample {
    double wall = 0, cpu = 0;  // seconds
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "pair_bench: %s\n", what.c_str());
    std::exit(1);
}

double rusage_seconds(const rusage& u) {
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

Sample run_once(const Command& c) {
    if (c.before) c.before();
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&io, 1, c.out.empty() ? "/dev/null" : c.out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
    if (!c.cwd.empty()) posix_spawn_file_actions_addchdir_np(&io, c.cwd.c_str());
    std::vector<char*> argv;
    for (const std::string& a : c.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const auto start = Clock::now();
    if (::posix_spawnp(&pid, argv[0], &io, nullptr, argv.data(), environ) != 0) fail("cannot start " + c.argv[0]);
    posix_spawn_file_actions_destroy(&io);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) fail("wait");
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(c.argv[0] + " " + (c.argv.size() > 1 ? c.argv[1] : "") + " failed");
    return {wall, rusage_seconds(usage)};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

enum class Ratio { a_over_b, b_over_a };

struct Pair {
    std::vector<double> a_wall, b_wall, a_cpu, b_cpu, wall_ratio, cpu_ratio;
};

Pair run_pair(const Command& a, const Command& b, int runs) {
    run_once(a);
    run_once(b);
    Pair p;
    for (int i = 0; i < runs; ++i) {
        const Sample x = run_once(a), y = run_once(b);
        p.a_wall.push_back(x.wall);
        p.b_wall.push_back(y.wall);
        p.a_cpu.push_back(x.cpu);
        p.b_cpu.push_back(y.cpu);
        p.wall_ratio.push_back(x.wall / y.wall);
        p.cpu_ratio.push_back(y.cpu > 0 ? x.cpu / y.cpu : 0);
    }
    return p;
}

void print_row(const char* what, const char* against, const std::vector<double>& a, const std::vector<double>& b,
               std::vector<double> ratios, Ratio r, const char* aim) {
    if (r == Ratio::b_over_a)
        for (double& x : ratios) x = x > 0 ? 1 / x : 0;
    std::printf("%-26s %9.2f ms   %-24s %9.2f ms   %6.2f %s   (aim: %s)\n", what, median(a) * 1e3, against,
                median(b) * 1e3, median(ratios), r == Ratio::a_over_b ? "x   " : "x as fast", aim);
}

void write_text(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// The agenda's database: kinds in turn, dates within 100 days of today.
void agenda_install(const fs::path& dir, mb::DayNumber today) {
    fs::create_directories(dir);
    mb::MessageStore store(dir.string());
    store.create_new(today);
    std::vector<mb::MessageRecord> records;
    for (long n = 0; n < kMessages; ++n) {
        mb::MessageRecord r;
        r.kind = static_cast<std::uint8_t>(1 + n % 6);
        r.weekday = 255;
        r.target = r.kind == 1 ? 0 : today + static_cast<double>(n % 200) - 100;
        r.set_text("Message number " + std::to_string(n) + " of the benchmark database");
        records.push_back(r);
    }
    store.replace_all(records);
}

// A calcurse repetition for each kind Mindbell can export.
const char* const kCalcurseRepeat[] = {"", "", "", " {1Y}", " {1M}", " {1W}", " {45D}"};

std::string text_of(long n) { return "Message number " + std::to_string(n) + " of the benchmark database"; }

// The iCalendar item set, kinds in turn; every third dated message reminds
// 7, 4 and 1 days ahead, which calcurse cannot hold.
mb::MessageRecord item_of(long n, mb::DayNumber today) {
    mb::MessageRecord r;
    r.kind = static_cast<std::uint8_t>(1 + n % 6);
    r.weekday = 255;
    r.target = r.kind == mb::kind::kNonDated ? 0 : today + static_cast<double>(n % 300);
    if (r.kind == mb::kind::kPeriod) r.set_period(45);
    if (r.kind != mb::kind::kNonDated && n % 3 == 0) {
        r.first_advance = r.advance = 7;
        r.step = 3;
    }
    std::string t = text_of(n);
    t.resize(119, ' ');
    r.set_text(t);
    return r;
}

// The same item set as Mindbell messages and as calcurse's data files.
void make_item_set(const fs::path& install, const fs::path& calcurse, mb::DayNumber today) {
    fs::create_directories(install);
    mb::MessageStore store(install.string());
    store.create_new(today);
    std::vector<mb::MessageRecord> records;
    std::string apts, todo;
    for (long n = 0; n < kMessages; ++n) {
        mb::MessageRecord r = item_of(n, today);
        records.push_back(r);
        if (r.kind == mb::kind::kNonDated) {
            todo += "[0] " + text_of(n) + "\n";
            continue;
        }
        mb::Date d = mb::date_of(r.target);
        char date[16];
        std::snprintf(date, sizeof date, "%02d/%02d/%04d", d.month, d.day, d.year);
        apts += std::string(date) + " [1]" + kCalcurseRepeat[r.kind] + " " + text_of(n) + "\n";
    }
    store.replace_all(records);
    fs::create_directories(calcurse);
    write_text(calcurse / "apts", apts);
    write_text(calcurse / "todo", todo);
}

void empty_install(const fs::path& dir, mb::DayNumber today) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    mb::MessageStore(dir.string()).create_new(today);
}

void empty_calcurse(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    write_text(dir / "apts", "");
    write_text(dir / "todo", "");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: pair_bench MBELL MBINST ICAL_PARSE [RUNS]\n");
        return 2;
    }
    const std::string mbell = fs::absolute(argv[1]).string(), mbinst = fs::absolute(argv[2]).string();
    const std::string ical_parse = fs::absolute(argv[3]).string();
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 21;
    const int slow_runs = std::max(1, std::min(runs, 11));  // the iCalendar runs take long

    char tmpl[] = "/tmp/mbell-pairs-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return 1;
    const fs::path root(tmpl);
    const mb::DayNumber today = mb::day_number_of(12, 20, 2026);
    ::setenv("MBELL_TODAY", "2026-12-20", 1);
    ::setenv("HOME", root.c_str(), 1);  // calcurse's configuration stays in the folder

    const fs::path agenda = root / "agenda";
    agenda_install(agenda, today);
    const fs::path db = agenda / mb::kMessageFile;
    const Command dd = command({"dd", "if=" + db.string(), "of=/dev/null", "bs=" + std::to_string(fs::file_size(db) + 4096),
                      "count=1", "status=none"});

    std::printf("whole processes, %ld records, medians of %d pairs (%d for iCalendar); ratio: pair by pair\n",
                kMessages, runs, slow_runs);
    Pair p = run_pair(command({mbell, "--version"}), command({mbinst, "--version"}), runs);
    print_row("mbell --version", "mbinst --version", p.a_wall, p.b_wall, p.wall_ratio, Ratio::a_over_b, "-");
    p = run_pair(command({mbell, "--list"}, agenda), dd, runs);
    print_row("mbell --list", "one read (dd)", p.a_wall, p.b_wall, p.wall_ratio, Ratio::a_over_b, "at most 1.5");
    p = run_pair(command({mbell, "--days", "31"}, agenda), dd, runs);
    print_row("mbell --days 31", "one read (dd)", p.a_wall, p.b_wall, p.wall_ratio, Ratio::a_over_b, "at most 2");

    if (std::system("command -v calcurse >/dev/null 2>&1") != 0) {
        std::printf("iCalendar: calcurse is not installed (apt-get install calcurse); nothing compared\n");
        fs::remove_all(root);
        return 0;
    }
    const fs::path install = root / "mindbell", calcurse = root / "calcurse";
    const fs::path into = root / "into-mindbell", into_calcurse = root / "into-calcurse";
    const fs::path ours = root / "mindbell.ics", theirs = root / "calcurse.ics";
    make_item_set(install, calcurse, today);
    p = run_pair(command({mbell, "--export", ours.string()}, install),
                 command({"calcurse", "-D", calcurse.string(), "-xical"}, root, theirs), slow_runs);
    print_row("mbell --export", "calcurse -xical", p.a_wall, p.b_wall, p.wall_ratio, Ratio::b_over_a,
              "at least 4 x as fast");
    const auto fresh_install = [&] { empty_install(into, today); };
    const Command import_ours = command({mbell, "--import", ours.string()}, into, {}, fresh_install);
    const Command import_theirs = command({mbell, "--import", theirs.string()}, into, {}, fresh_install);
    const Command calcurse_import = command({"calcurse", "-D", into_calcurse.string(), "-q", "-i", theirs.string()},
                                            root, {}, [&] { empty_calcurse(into_calcurse); });
    p = run_pair(import_ours, calcurse_import, slow_runs);
    print_row("mbell --import (own)", "calcurse -i (own)", p.a_wall, p.b_wall, p.wall_ratio, Ratio::b_over_a,
              "kept");
    p = run_pair(import_theirs, calcurse_import, slow_runs);
    print_row("mbell --import calcurse's", "calcurse -i", p.a_wall, p.b_wall, p.wall_ratio, Ratio::b_over_a, "kept");
    // CPU time, all threads, against libical alone on one thread.
    p = run_pair(import_ours, command({ical_parse, ours.string()}), slow_runs);
    print_row("mbell --import, CPU", "libical parse alone, CPU", p.a_cpu, p.b_cpu, p.cpu_ratio, Ratio::a_over_b,
              "at most 1.25");
    fs::remove_all(root);
    return 0;
}
