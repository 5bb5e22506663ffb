// Start-up costs on a full database (32768 records), each as the median of
// repeated runs and as a ratio to the floor: reading the whole file in one read.
// The floor runs in turn with each figure, and the ratio is the median of
// those taken pair by pair, so that it holds while the machine's speed drifts.
//
// Aims: build_due_list within 2 x floor; start-up to the first drawn frame
// within 3 x floor + the start-up of an empty installation. The edit
// screen's month scan (a redraw of a month with messages) within 2 x floor;
// a month whose flag is clear costs no pass over the file at all.
//
// The agenda's cost inside this process is shown beside the same floor; its
// aims hold for whole runs of mbell, which pair_bench times.

#include <fcntl.h>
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
#include "calendar/due_list.h"
#include "cli/mbell_cli.h"
#include "app/app.h"
#include "store/data_files.h"
#include "base/records.h"
#include "app/startup.h"
#include "support/headless.h"
#include "ui/edit_month.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct FirstFrame {};  // thrown at the first wait for a key: the frame is drawn

void write_bytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void make_installation(const fs::path& dir, long records, mb::DayNumber today) {
    std::string db;
    db.reserve(static_cast<std::size_t>(records) * mb::kMessageRecordSize);
    for (long n = 0; n < records; ++n) {
        mb::MessageRecord r;
        r.kind = static_cast<std::uint8_t>(1 + n % 6);
        r.weekday = 255;
        r.target = r.kind == 1 ? 0 : today + static_cast<double>(n % 200) - 100;
        r.set_text("Message number " + std::to_string(n) + " of the benchmark database");
        auto b = mb::encode_message(r);
        db.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    write_bytes(dir / mb::kMessageFile, db);
    mb::SettingsRecord s;
    s.saying_day = today;  // same day: no draw from the deck
    s.saying_number = 0;
    auto sb = mb::encode_settings(s);
    write_bytes(dir / mb::kSettingsFile, std::string(reinterpret_cast<const char*>(sb.data()), sb.size()));
    write_bytes(dir / mb::kHelpFile, std::string(19 * 1660, '\0'));
    std::string sayings;
    for (int i = 0; i < 7; ++i) sayings += std::string(1, '\5') + std::string(80, 'x');
    write_bytes(dir / mb::kSayingsFile, sayings);
    write_bytes(dir / mb::kDeckFile, std::string("\2\0\0\0\1\0", 6));
}

double median_us(int runs, const std::function<void()>& f) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        f();
        t.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Into a buffer of the file's size, zeroed as a new one is: memory kept from
// run to run, so that the floor stays what it is in a loop of its own,
// whatever the figure run before it left of the heap.
void read_whole_file() {
    static std::vector<char> buf;
    int fd = ::open(mb::kMessageFile.c_str(), O_RDONLY);
    const auto size = static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
    buf.assign(size, '\0');
    ::lseek(fd, 0, SEEK_SET);
    if (::read(fd, buf.data(), size) != static_cast<ssize_t>(size)) std::abort();
    ::close(fd);
}

// A cost and its ratio to the floor, run in turn with it.
struct Figure {
    double us = 0, ratio = 0;
};

Figure against_floor(int runs, const std::function<void()>& f) {
    std::vector<double> t, ratios;
    for (int i = 0; i < runs; ++i) {
        const double floor = median_us(1, read_whole_file);
        const double cost = median_us(1, f);
        t.push_back(cost);
        ratios.push_back(cost / floor);
    }
    std::sort(t.begin(), t.end());
    std::sort(ratios.begin(), ratios.end());
    return {t[t.size() / 2], ratios[ratios.size() / 2]};
}

// The agenda inside this process, its output written to /dev/null.
void agenda(const std::vector<std::string>& args) {
    std::ofstream null("/dev/null");
    if (mb::run_mbell_cli(args, "ZAP", null, null) != 0) std::abort();
}

double start_up_us(int runs) {
    return median_us(runs, [] {
        mb::HeadlessPlatform hp;
        hp.terminal.on_wait = [](const mb::ScreenBuffer&) { throw FirstFrame{}; };
        mb::App app(hp.platform());
        try {
            (void)mb::run_mbell(app);
        } catch (const FirstFrame&) {
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 51;
    const mb::DayNumber today = mb::day_number_of(12, 20, 2026);
    char tmpl[] = "/tmp/mbell-bench-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return 1;
    const fs::path base(tmpl), full = base / "full", empty = base / "empty";
    fs::create_directories(full);
    fs::create_directories(empty);
    make_installation(full, mb::kMaxMessageRecords, today);
    make_installation(empty, 0, today);
    const fs::path start = fs::current_path();

    fs::current_path(empty);
    const double empty_start = start_up_us(runs);
    fs::current_path(full);
    const double floor = median_us(runs, read_whole_file);
    mb::DueList due;
    const Figure build = against_floor(runs, [&] { mb::build_due_list(due, today, mb::MessageStore(full.string())); });
    const Figure startup = against_floor(runs, [] { start_up_us(1); });
    mb::HeadlessPlatform hp;
    mb::App app(hp.platform());
    app.today.month = 12;
    app.today.day = 20;
    app.today.year = 2026;
    app.today.day_number = today;
    mb::EditScreen e(app.screens);
    e.displayed_month = 12;
    e.displayed_year = 2026;
    const Figure flags = against_floor(runs, [&] { mb::rebuild_month_flags(e); });
    const Figure scan = against_floor(runs, [&] { mb::redraw_month(e); });
    e.displayed_year = 1990;  // no message there: every flag clear
    mb::rebuild_month_flags(e);
    const Figure clear = against_floor(runs, [&] { mb::redraw_month(e); });
    // The agenda last: its megabytes of allocations would leave the heap
    // unlike the screen program's for the figures above.
    const std::vector<std::string> list = {"--list", "--date=2026-12-20"};
    const std::vector<std::string> days = {"--days=31", "--date=2026-12-20"};
    const Figure list_in = against_floor(runs, [&] { agenda(list); });
    const Figure days_in = against_floor(runs, [&] { agenda(days); });
    fs::current_path(start);
    fs::remove_all(base);

    std::printf("database: %ld records, %d runs each, medians; ratio: pair by pair\n", mb::kMaxMessageRecords, runs);
    std::printf("%-28s %10.1f us  %6.2f x floor\n", "floor (one read)", floor, 1.0);
    std::printf("%-28s %10.1f us  %6.2f x floor  (aim: 2)\n", "build_due_list", build.us, build.ratio);
    std::printf("%-28s %10.1f us  %6.2f x floor\n", "start-up, empty install", empty_start, empty_start / floor);
    std::printf("%-28s %10.1f us  %6.2f x floor  (aim: 3 + empty start-up = %.2f)\n", "start-up to first frame",
                startup.us, startup.ratio, 3 + empty_start / floor);
    std::printf("%-28s %10.1f us  %6.2f x floor\n", "rebuild_month_flags", flags.us, flags.ratio);
    std::printf("%-28s %10.1f us  %6.2f x floor  (aim: 2)\n", "month scan (redraw_month)", scan.us, scan.ratio);
    std::printf("%-28s %10.1f us  %6.2f x floor\n", "redraw, month flag clear", clear.us, clear.ratio);
    std::printf("%-28s %10.1f us  %6.2f x floor\n", "agenda --list, in process", list_in.us, list_in.ratio);
    std::printf("%-28s %10.1f us  %6.2f x floor\n", "agenda --days 31, in process", days_in.us, days_in.ratio);
    return 0;
}
