// The command line of mbinst and mbpath: no arguments, or exactly one option
// of a short table. Header only: mbpath, which links none of the other
// programs' code, includes it as it is.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace mb {

struct ProgramOption {
    std::string_view name;
    std::string_view short_name;  // empty: none
    int (*run)();
};

inline const ProgramOption* find_option(std::span<const ProgramOption> options, std::string_view name) {
    for (const ProgramOption& option : options)
        if (option.name == name || (!option.short_name.empty() && option.short_name == name)) return &option;
    return nullptr;
}

// Anything but one known option: one line naming it and where help is, on
// stderr, exit 2, nothing done.
inline int usage_error(const char* program, std::span<const ProgramOption> options, int argc, char** argv) {
    int bad = 1;
    while (bad < argc - 1 && find_option(options, argv[bad]) != nullptr) ++bad;
    const std::string_view arg = argv[bad];
    const bool option = arg.size() > 1 && arg[0] == '-' && find_option(options, arg) == nullptr;
    std::fprintf(stderr, "%s: %s '%s'\nTry '%s --help' for more information.\n", program,
                 option ? "unknown option" : "unexpected argument", argv[bad], program);
    return 2;
}

// `plain` without arguments, the option that is the only argument, else the
// usage error.
inline int run_program(const char* program, std::span<const ProgramOption> options, int (*plain)(), int argc,
                       char** argv) {
    if (argc <= 1) return plain();
    if (const ProgramOption* option = find_option(options, argv[1]); argc == 2 && option != nullptr)
        return option->run();
    return usage_error(program, options, argc, argv);
}

}  // namespace mb
