/*
 * Trims message texts and stores them back to back in one string, which entries address by offset
 * and length.
 */
#include "cli/agenda_entry.h"

#include "base/cp437.h"

namespace mb {

void append_trimmed_utf8(std::string& out, std::string_view cp437) {
    const std::size_t from = cp437.find_first_not_of(' ');
    // A blank text appends nothing, so its entry gets size 0.
    if (from == std::string_view::npos) return;
    append_cp437_as_utf8(out, cp437.substr(from, cp437.find_last_not_of(' ') - from + 1));
}

void Agenda::add_text(std::string_view cp437, AgendaEntry& e) {
    e.text_at = static_cast<std::uint32_t>(texts.size());
    append_trimmed_utf8(texts, cp437);
    e.text_size = static_cast<std::uint16_t>(texts.size() - e.text_at);  // at most 3 x 120
}

}  // namespace mb
