// mbinst: the installer, run in the install directory.
#include <cstdio>
#include <string>

#include "install/installer.h"
#include "platform/system.h"

int main() {
    auto clock = mb::make_clock_from_environment("mbinst");
    if (!clock) return 2;
    return mb::run_mbinst(*clock, [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
}
