// mbell --export FILE and mbell --import FILE [--dry-run]: the whole
// database as one iCalendar file, and an iCalendar file into it, all or
// nothing. The option table calls these; they print and return the exit
// code.
#pragma once

#include <ctime>
#include <ostream>
#include <string>

#include "store/message_store.h"
#include "store/store_edit.h"

namespace mb::ical {

// Writes every message to FILE ("-": `out`), a UID kept for each in
// mess-of-.uid. Takes no install lock, so it runs beside an interactive
// mbell; it waits for the UID lock (store/install_lock.h) while an import or
// a sync runs. Exit code 0 or 1.
int run_export(const MessageStore& store, const std::string& path, std::time_t now, std::ostream& out,
               std::ostream& err);

// Reads FILE ("-": standard input), prints one report line for each thing
// that cannot be held and a closing count, and stores the messages unless
// `dry_run`. An event whose UID is held updates its message. Holds the
// install-directory lock while it changes the files; a bad file, a held
// lock or too few free slots change nothing. Exit code 0 or 1.
// The messages, their counters and UIDs change in one store edit
// (store/store_edit.h); `before_write` is called before each of its writes.
int run_import(MessageStore& store, const std::string& path, bool dry_run, DayNumber today, std::ostream& out,
               std::ostream& err, const WriteStep& before_write = {});

}  // namespace mb::ical
