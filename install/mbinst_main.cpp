// mbinst: the installer, run in the install directory. Takes no arguments
// but --help and --version.
#include <cstdio>
#include <string>

#include "base/program_options.h"
#include "base/version.h"
#include "install/installer.h"
#include "platform/system.h"

namespace {

constexpr const char* kUsage =
    "Usage: mbinst [-h | --help | -V | --version]\n"
    "Run in the install directory: creates an empty message database and settings\n"
    "when there are none, and records the directory in the mbell program beside it,\n"
    "so that mbell finds its data from anywhere.\n";

int install() {
    auto clock = mb::make_clock_from_environment("mbinst");
    // Leaves before run_mbinst, so without a clock nothing is installed.
    if (!clock) return 2;
    return mb::run_mbinst(*clock, [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
}

int show_help() {
    std::fputs(kUsage, stdout);
    return 0;
}

int show_version() {
    std::printf("mbinst (Mindbell) %s\n", mb::kVersion);
    return 0;
}

// Every argument was once ignored, so `mbinst --help` installed: anything
// but one known option is now a usage error.
constexpr mb::ProgramOption kOptions[] = {{"--help", "-h", show_help}, {"--version", "-V", show_version}};

}  // namespace

int main(int argc, char** argv) { return mb::run_program("mbinst", kOptions, install, argc, argv); }
