// mbell: the reminder program.
#include "core/install_slot.h"
#include "core/startup.h"
#include "platform/system.h"
#include "platform/terminal/terminal.h"

// Makes the clock first, so a failure there exits with 2 before the terminal is made; otherwise
// run_mbell's result is the exit status.
int main() {
    auto clock = mb::make_clock_from_environment("mbell");
    if (!clock) return 2;
    auto terminal = mb::make_terminal();
    // Declared after the terminal it is given, so it is destroyed before it.
    auto speaker = mb::make_speaker(*terminal);
    auto printer = mb::make_printer();
    auto random = mb::make_random();
    mb::Platform platform{*terminal, *clock, *speaker, *printer, *random, mb::read_install_slot()};
    return mb::run_mbell(platform);
}
