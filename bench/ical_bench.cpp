// The iCalendar export and import of 32768 messages, side by side with
// calcurse on the same item set, each program run as a whole process:
//
//   export: mbell --export FILE        calcurse -D DIR -xical > FILE
//   import: mbell --import FILE        calcurse -D DIR -i FILE
//           each of its own export, and both of calcurse's export (the same
//           bytes; it holds no reminders), into an empty installation or
//           data folder
//
// Each figure is the median wall time of RUNS runs, the two programs taking
// turns; the ratio is calcurse's median over mbell's. Aim: at least 4.
//
// Usage: ical_bench MBELL [RUNS]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/day_number.h"
#include "store/data_files.h"
#include "store/message_store.h"
#include "base/records.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr long kMessages = 32768;

// A calcurse repetition for each kind Mindbell can export.
const char* const kCalcurseRepeat[] = {"", "", "", " {1Y}", " {1M}", " {1W}", " {45D}"};

std::string text_of(long n) { return "Message number " + std::to_string(n) + " of the benchmark database"; }

// Kinds in turn; every third dated message reminds 7, 4 and 1 days ahead.
mb::MessageRecord record_of(long n, mb::DayNumber today) {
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

void write_text(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// The same item set as Mindbell messages and as calcurse's data files.
void make_item_set(const fs::path& install, const fs::path& calcurse, mb::DayNumber today) {
    fs::create_directories(install);
    mb::MessageStore store(install.string());
    store.create_new(today);
    std::vector<mb::MessageRecord> records;
    std::string apts, todo;
    for (long n = 0; n < kMessages; ++n) {
        mb::MessageRecord r = record_of(n, today);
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

// Runs argv in `dir` with stdout into `out` (or /dev/null); wall seconds.
double timed(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "ical_bench: cannot start %s\n", args[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double s = std::chrono::duration<double>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "ical_bench: %s failed\n", args[0]);
        std::exit(1);
    }
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void row(const char* what, const std::vector<double>& mbell, const std::vector<double>& calcurse) {
    const double m = median(mbell), c = median(calcurse);
    std::printf("%-9s mbell %8.1f ms   calcurse %8.1f ms   calcurse / mbell %5.1f\n", what, m * 1e3, c * 1e3, c / m);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ical_bench MBELL [RUNS]\n");
        return 2;
    }
    const std::string mbell = fs::absolute(argv[1]).string();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
    if (std::system("command -v calcurse >/dev/null 2>&1") != 0) {
        std::printf("iCalendar: calcurse is not installed (apt-get install calcurse); nothing compared\n");
        return 0;
    }
    const fs::path root = fs::temp_directory_path() / ("mbell-ical-bench-" + std::to_string(getpid()));
    const mb::DayNumber today = mb::day_number_of(12, 20, 2026);
    setenv("MBELL_TODAY", "2026-12-20", 1);
    setenv("HOME", root.c_str(), 1);  // calcurse's configuration stays in the folder
    const fs::path install = root / "mindbell", calcurse = root / "calcurse";
    const fs::path into = root / "into-mindbell", into_calcurse = root / "into-calcurse";
    const fs::path ours = root / "mindbell.ics", theirs = root / "calcurse.ics";
    fs::create_directories(root);
    make_item_set(install, calcurse, today);

    std::vector<double> me, ce, mi, ci, mc;
    for (int i = 0; i < runs + 1; ++i) {  // the first run of each warms the caches
        double a = timed({mbell, "--export", ours.string()}, install, {});
        double b = timed({"calcurse", "-D", calcurse.string(), "-xical"}, root, theirs);
        empty_install(into, today);
        double c = timed({mbell, "--import", ours.string()}, into, {});
        empty_calcurse(into_calcurse);
        double d = timed({"calcurse", "-D", into_calcurse.string(), "-q", "-i", theirs.string()}, root, {});
        empty_install(into, today);
        double e = timed({mbell, "--import", theirs.string()}, into, {});
        if (i == 0) continue;
        mc.push_back(e);
        me.push_back(a);
        ce.push_back(b);
        mi.push_back(c);
        ci.push_back(d);
    }
    std::printf("iCalendar, %ld messages (%d runs, medians of whole processes):\n", kMessages, runs);
    row("export", me, ce);
    row("import", mi, ci);
    row("same file", mc, ci);
    fs::remove_all(root);
    return 0;
}
