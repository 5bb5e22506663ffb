// mbinst: the installer, run in the install directory.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "install/installer.h"
#include "platform/system.h"

int main() {
    std::optional<mb::CivilDate> pinned;
    if (const char* t = std::getenv("MBELL_TODAY"); t != nullptr && *t != '\0') {
        pinned = mb::parse_pinned_date(t);
        if (!pinned) {
            std::fprintf(stderr, "mbinst: MBELL_TODAY must be a date written YYYY-MM-DD, not \"%s\"\n", t);
            return 2;
        }
    }
    auto clock = mb::make_system_clock(pinned);
    return mb::run_mbinst(*clock, [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
}
