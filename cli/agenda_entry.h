// The agenda's values: one entry per occurrence of a message, their texts
// kept once per message, and the order they come out in. The agenda
// (cli/agenda) fills them; its writer (cli/agenda_format) writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/records.h"

namespace mb {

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
            // By date, the entries and their texts are met out of order:
            // each is fetched a few entries ahead of its turn.
            constexpr std::size_t kEntryAhead = 16, kTextAhead = 8;
            for (std::size_t k = 0; k < order.size(); ++k) {
                if (k + kEntryAhead < order.size()) __builtin_prefetch(&entries[order[k + kEntryAhead]]);
                if (k + kTextAhead < order.size()) __builtin_prefetch(texts.data() + entries[order[k + kTextAhead]].text_at);
                visit(entries[order[k]]);
            }
        }
    }
    std::string_view text(const AgendaEntry& e) const { return std::string_view(texts).substr(e.text_at, e.text_size); }
    // Keeps a message's text (CP437, trimmed here) as the entry's text.
    void add_text(std::string_view cp437, AgendaEntry& e);
};

// Appends a message's text (CP437) without its leading and trailing blanks,
// in UTF-8.
void append_trimmed_utf8(std::string& out, std::string_view cp437);

}  // namespace mb
