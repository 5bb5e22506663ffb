// mbell: the reminder program. With options it prints instead (cli/), and
// never touches the terminal.
#include <iostream>
#include <string>
#include <vector>

#include "cli/mbell_cli.h"
#include "store/install_slot.h"
#include "app/startup.h"
#include "platform/system.h"
#include "platform/terminal/terminal.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        // Agendas run to megabytes: straight through the streams' own
        // buffers, not a line of stdio at a time.
        std::ios::sync_with_stdio(false);
        return mb::run_mbell_cli(std::vector<std::string>(argv + 1, argv + argc), mb::read_install_slot(), std::cout,
                                 std::cerr);
    }
    auto clock = mb::make_clock_from_environment("mbell");
    if (!clock) return 2;
    auto terminal = mb::make_terminal();
    auto speaker = mb::make_speaker(*terminal);
    auto printer = mb::make_printer();
    auto random = mb::make_random();
    mb::Platform platform{*terminal, *clock, *speaker, *printer, *random, mb::read_install_slot()};
    return mb::run_mbell(platform);
}
