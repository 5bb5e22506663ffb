// mbell run with options: the actions of cli/options.h, dispatched from one
// table. None of them needs a terminal. The agenda takes no lock and changes
// no file, so it runs beside an interactive mbell on the same files; the
// sync (--sync) and the iCalendar import (--import) take the install
// directory's lock and are refused while an interactive mbell holds it; the
// export (--export) only reads. Those three run in the helper program
// mbell-ical (app/mbell_ical_main.cpp), which mbell execs; the desktop
// notification (--notify) reads as the agenda does and is sent by the
// helper program mbell-notify (notify/mbell_notify_main.cpp).
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/day_number.h"
#include "platform/platform.h"

namespace mb {

// The helper program of the iCalendar options.
inline constexpr const char* kIcalHelper = "mbell-ical";
// The helper program of --notify.
inline constexpr const char* kNotifyHelper = "mbell-notify";

// Today: `pinned` (--date), else MBELL_TODAY or the system clock, as the
// screens have it. None when MBELL_TODAY is bad (its line is shown).
std::optional<DayNumber> cli_today(std::optional<CivilDate> pinned = std::nullopt);

// args: the arguments after the program's name (at least one). The data
// files are found as mbell finds them: in the directory the slot names, or
// the current one. Returns the exit code: 0; 1 without a message database
// (or a sync or a notification that cannot run);
// 2 for a bad option (its line and where help is on `err`); a run-time
// error's code.
int run_mbell_cli(const std::vector<std::string>& args, const std::string& install_slot, std::ostream& out,
                  std::ostream& err);

}  // namespace mb
