// The printer port behind make_printer, with its setting passed in so that
// tests choose the printer without touching the environment.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace mb {

// `setting` is MBELL_PRINTER (nullopt or empty: unset), `search_path` is PATH
// (where the spooler's lp is looked for when the setting is unset).
//   "/some/path"  a device or file, opened now for appending and kept open;
//                 when it cannot be opened every print reports 152
//   "|command"    each print operation piped to /bin/sh -c command
//   unset         each print operation a job of plain text piped to lp, or,
//                 without lp, no printer: every print reports 152
// Piped commands get /dev/null as standard output and error, so that
// nothing they say lands on the screen.
std::unique_ptr<Printer> make_printer_from(const std::optional<std::string>& setting,
                                           const std::string& search_path);

}  // namespace mb
