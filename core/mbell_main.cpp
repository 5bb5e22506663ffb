// mbell: the reminder program.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/install_slot.h"
#include "core/startup.h"
#include "platform/system.h"
#include "platform/terminal/terminal.h"

int main() {
    std::optional<mb::CivilDate> pinned;
    if (const char* t = std::getenv("MBELL_TODAY"); t != nullptr && *t != '\0') {
        pinned = mb::parse_pinned_date(t);
        if (!pinned) {
            std::fprintf(stderr, "mbell: MBELL_TODAY must be a date written YYYY-MM-DD, not \"%s\"\n", t);
            return 2;
        }
    }
    auto terminal = mb::make_terminal();
    auto clock = mb::make_system_clock(pinned);
    auto speaker = mb::make_speaker(*terminal);
    auto printer = mb::make_printer();
    auto random = mb::make_random();
    mb::Platform platform{*terminal, *clock, *speaker, *printer, *random, mb::read_install_slot()};
    return mb::run_mbell(platform);
}
