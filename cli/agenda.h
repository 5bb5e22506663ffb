// The agenda: mbell's messages printed for the shell, scripts and status
// bars. Today's due list (--list) is the main screen's; a span of days
// (--days) lists every occurrence in it by date (calendar/occurrences.h).
// It reads the database through the message store and changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/records.h"

namespace mb {

class AgendaWriter;
class MessageStore;

struct AgendaEntry {
    std::int32_t record = 0;
    std::uint8_t kind = 0;        // 1 non-dated .. 6 some number of days
    bool early = false;           // listed before its date, by an early reminder
    std::uint16_t text_size = 0;  // the text is texts[text_at, text_at + text_size)
    std::uint32_t text_at = 0;    // in Agenda::texts; the occurrences of a message share it
    DayNumber date = 0;           // this occurrence's date; 0 when non-dated
    DayNumber target = 0;         // the date stored in the record
};

struct Agenda {
    std::vector<AgendaEntry> entries;
    // The order they come out in, as positions in entries; empty: as they are.
    std::vector<std::uint32_t> order;
    std::string texts;  // UTF-8, each text trimmed
    template <class Visit>
    void visit_in_order(Visit&& visit) const {
        if (order.empty()) {
            for (const AgendaEntry& e : entries) visit(e);
        } else {
            for (std::uint32_t i : order) visit(entries[i]);
        }
    }
    std::string_view text(const AgendaEntry& e) const { return std::string_view(texts).substr(e.text_at, e.text_size); }
    // Keeps a message's text (CP437, trimmed here) as the entry's text.
    void add_text(std::string_view cp437, AgendaEntry& e);
};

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
