// The floor of the import: libical alone parsing a calendar file on one
// thread, every component of it, and nothing done with them.
// Usage: ical_parse_floor FILE
#include <libical/ical.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ical_parse_floor FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) return 1;
    icalcomponent* calendar = icalparser_parse_string(text.c_str());
    if (calendar == nullptr) return 1;
    int items = 0;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c != nullptr;
         c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT))
        ++items;
    icalcomponent_free(calendar);
    return items > 0 ? 0 : 1;
}
