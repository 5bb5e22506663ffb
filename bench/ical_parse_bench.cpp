// The import's reading of a file of 32768 events and to-dos, two ways:
// framed by their BEGIN and END lines and each parsed by libical on its
// own, on several threads (what the import does), against libical's own
// parser over the whole text, line by line (icalparser_parse with a line
// reader, which calls icalparser_add_line for each). The mapping to
// messages, the same for both, is left out.
// Usage: ical_parse_bench [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "ical/calendar_reader.h"

namespace {

// Processor time of the whole process, summed over its threads, so it can exceed the wall time
// where several threads work at once.
double cpu_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
// The steady clock's starting point means nothing by itself; use only the difference between two
// calls.
double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Builds a calendar of n items, taking four shapes in turn: a plain event, a monthly event with an
// alarm inside it, a yearly event and a to-do. The text depends on n alone, so both readings and
// all runs get the same bytes. With n = 32768 there are 8192 of each shape.
std::string bench_calendar(int n) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n";
    char b[512];
    for (int i = 0; i < n; ++i) {
        // From 1 to 28, so the date is valid in any month: i = 29 gives day 2, and 29 % 4 = 1
        // makes it a monthly event starting on 20270102.
        const int day = i % 28 + 1;
        switch (i % 4) {
            case 0:
                std::snprintf(b, sizeof b,
                              "BEGIN:VEVENT\r\nUID:%d@bench\r\nDTSTAMP:20261201T000000Z\r\n"
                              "DTSTART;VALUE=DATE:202701%02d\r\nSUMMARY:Event number %d of the bench\r\nEND:VEVENT\r\n",
                              i, day, i);
                break;
            case 1:
                std::snprintf(b, sizeof b,
                              "BEGIN:VEVENT\r\nUID:%d@bench\r\nDTSTAMP:20261201T000000Z\r\n"
                              "DTSTART;VALUE=DATE:202701%02d\r\nRRULE:FREQ=MONTHLY;BYDAY=3TU\r\nSUMMARY:Club %d\r\n"
                              "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P3D\r\nDESCRIPTION:Club\r\nEND:VALARM\r\n"
                              "END:VEVENT\r\n",
                              i, day, i);
                break;
            case 2:
                std::snprintf(b, sizeof b,
                              "BEGIN:VEVENT\r\nUID:%d@bench\r\nDTSTAMP:20261201T000000Z\r\n"
                              "DTSTART;VALUE=DATE:202701%02d\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Birthday %d\r\n"
                              "END:VEVENT\r\n",
                              i, day, i);
                break;
            default:
                std::snprintf(b, sizeof b,
                              "BEGIN:VTODO\r\nUID:%d@bench\r\nDTSTAMP:20261201T000000Z\r\nSUMMARY:To do %d\r\n"
                              "END:VTODO\r\n",
                              i, i);
        }
        text += b;
    }
    return text + "END:VCALENDAR\r\n";
}

// How far next_line has read. The text is not owned and must outlive the parse.
struct Source {
    const std::string* text;
    std::size_t pos;
};

// Hands over one line per call in the manner of fgets, its line end included, and null once the
// text is used up. A line too long for the buffer comes in pieces, because pos moves by the bytes
// copied and not to the line's end: with size 80, a line of 100 bytes gives 79 and then 21.
char* next_line(char* buf, std::size_t size, void* data) {
    auto* s = static_cast<Source*>(data);
    if (s->pos >= s->text->size()) return nullptr;
    const std::size_t nl = s->text->find('\n', s->pos);
    const std::size_t end = nl == std::string::npos ? s->text->size() : nl + 1;
    const std::size_t n = std::min(end - s->pos, size - 1);
    std::memcpy(buf, s->text->data() + s->pos, n);
    buf[n] = '\0';
    s->pos += n;
    return buf;
}

// Sorts its own copy, so the caller's order stays. An even count gives the upper of the two middle
// values: index 1 for two runs. The vector must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // An argument that is not a number reads as 0 and is raised to 1, so that median has at least
    // one value.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const std::string text = bench_calendar(32768);
    std::vector<double> framed_wall, framed_cpu, whole_wall, whole_cpu;
    for (int r = 0; r < runs; ++r) {
        double w = wall_seconds(), c = cpu_seconds();
        // Both callbacks are empty, so the figure holds only the work of visit_calendar itself.
        const std::string error =
            mb::ical::visit_calendar(text, [](std::size_t) {}, [](std::size_t, const icalcomponent*) {});
        framed_wall.push_back(wall_seconds() - w);
        framed_cpu.push_back(cpu_seconds() - c);
        // Reported after both clocks are read, to keep the printing out of this run's figures.
        if (!error.empty()) std::fprintf(stderr, "ical_parse_bench: %s\n", error.c_str());

        w = wall_seconds();
        c = cpu_seconds();
        // Making the parser is inside the timed span; freeing it and the component tree comes
        // after the clocks are read.
        icalparser* parser = icalparser_new();
        Source source{&text, 0};
        icalparser_set_gen_data(parser, &source);
        icalcomponent* root = icalparser_parse(parser, next_line);
        whole_wall.push_back(wall_seconds() - w);
        whole_cpu.push_back(cpu_seconds() - c);
        icalcomponent_free(root);
        icalparser_free(parser);
    }
    std::printf("reading 32768 items, median of %d runs:\n", runs);
    std::printf("  framed, each parsed on its own:  %.3f s (processor %.3f s)\n", median(framed_wall),
                median(framed_cpu));
    std::printf("  libical's parser, line by line:  %.3f s (processor %.3f s)\n", median(whole_wall),
                median(whole_cpu));
    return 0;
}
