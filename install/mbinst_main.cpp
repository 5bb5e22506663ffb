// mbinst: the installer, run in the install directory. Takes no arguments
// but --help and --version.
#include <cstdio>
#include <string>
#include <string_view>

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

struct Option {
    std::string_view name;
    std::string_view short_name;
    int (*run)();
};

constexpr Option kOptions[] = {{"--help", "-h", show_help}, {"--version", "-V", show_version}};

const Option* find_option(std::string_view name) {
    for (const Option& option : kOptions)
        if (option.name == name || option.short_name == name) return &option;
    return nullptr;
}

// Anything but one known option: one line naming it and where help is, on
// stderr, exit 2, nothing done
// (every argument was once ignored, so `mbinst --help` installed).
int usage_error(int argc, char** argv) {
    int bad = 1;
    while (bad < argc - 1 && find_option(argv[bad]) != nullptr) ++bad;
    const std::string_view arg = argv[bad];
    const bool option = arg.size() > 1 && arg[0] == '-' && find_option(arg) == nullptr;
    std::fprintf(stderr, "mbinst: %s '%s'\nTry 'mbinst --help' for more information.\n",
                 option ? "unknown option" : "unexpected argument", argv[bad]);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc <= 1) return install();
    if (const Option* option = find_option(argv[1]); argc == 2 && option != nullptr)
        return option->run();
    return usage_error(argc, argv);
}
