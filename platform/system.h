// The machine's clock, speaker, printer and random numbers.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace mb {

// Today from the system clock, or pinned by MBELL_TODAY=YYYY-MM-DD (then
// set_date changes the pinned date for this run only).
std::unique_ptr<SystemClock> make_system_clock(std::optional<CivilDate> pinned);
// Parses a MBELL_TODAY value; nullopt when it is not a real YYYY-MM-DD date.
std::optional<CivilDate> parse_pinned_date(const std::string& text);
// The clock of a program run: pinned by MBELL_TODAY when it is set and not
// empty. A malformed value is reported on stderr as `program`'s error and
// gives nullptr: the program ends with exit code 2 before anything else.
std::unique_ptr<SystemClock> make_clock_from_environment(const char* program);
// Tones on the sound output where one exists, else the terminal bell;
// MBELL_SOUND=off silences it, MBELL_SOUND=bell keeps to the bell.
std::unique_ptr<Speaker> make_speaker(Terminal& terminal);
// MBELL_PRINTER: a path (opened once for appending), "|command", or unset
// (the spooler's lp when present).
std::unique_ptr<Printer> make_printer();
std::unique_ptr<RandomSource> make_random();

}  // namespace mb
