// The agenda: mbell's messages printed for the shell, scripts and status
// bars. Today's due list (--list) is the main screen's; a span of days
// (--days) lists every occurrence in it by date (calendar/occurrences.h).
// It reads the database through the message store and changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

namespace mb {

class MessageStore;

struct AgendaEntry {
    long record = 0;
    std::uint8_t kind = 0;  // 1 non-dated .. 6 some number of days
    DayNumber date = 0;     // this occurrence's date; 0 when non-dated
    DayNumber target = 0;   // the date stored in the record
    bool early = false;     // listed before its date, by an early reminder
    std::string text;       // CP437, trimmed
};

// Today's due list, in the main screen's order (kind 6 first, non-dated
// last, file order within a kind). Unlike the main screen's table it has no
// limit of 1000.
std::vector<AgendaEntry> due_agenda(const MessageStore& store, DayNumber today);

// Every occurrence from `first` through `last`: the non-dated messages
// first, then by date, and within a date in the due list's order.
std::vector<AgendaEntry> span_agenda(const MessageStore& store, DayNumber first, DayNumber last);

}  // namespace mb
