// The agenda: mbell's messages printed for the shell, scripts and status
// bars. Today's due list (--list) is the main screen's; a span of days
// (--days) lists every occurrence in it by date (calendar/occurrences.h).
// It reads the database through the message store and changes nothing.
#pragma once

#include "base/records.h"
#include "cli/agenda_entry.h"

namespace mb {

class AgendaWriter;
class MessageStore;

// Today's due list, in the main screen's order (kind 6 first, non-dated
// last, file order within a kind), written as the scan finds it. Unlike the
// main screen's table it has no limit of 1000.
void write_due_list(const MessageStore& store, DayNumber today, AgendaWriter& writer);

// Today's due list as write_due_list has it, held whole (for the desktop
// notification, which words it at the end).
Agenda due_agenda(const MessageStore& store, DayNumber today);

// Every occurrence from `first` through `last`: the non-dated messages
// first, then by date, and within a date in the due list's order.
Agenda span_agenda(const MessageStore& store, DayNumber first, DayNumber last);

}  // namespace mb
