// The agenda as text: one line a message, or a JSON array. Message texts
// are CP437 in the files; lines come out in the locale's charset (UTF-8
// where the locale has none of its own), JSON always in UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/agenda.h"

namespace mb {

// Converts the UTF-8 of the lines into the output's charset.
class OutputCharset {
public:
    // The charset of the current locale (LC_CTYPE); plain ASCII ("C",
    // "POSIX") counts as UTF-8, which is what scripts and cron mostly meet.
    static OutputCharset from_locale();
    static OutputCharset utf8() { return OutputCharset(""); }
    // A charset by its iconv name; UTF-8 when iconv does not know it.
    static OutputCharset named(const std::string& codeset);
    const std::string& codeset() const { return codeset_; }  // empty: UTF-8
    // Characters the charset lacks are transliterated, or become '?'.
    std::string from_utf8(std::string_view utf8) const;

private:
    explicit OutputCharset(std::string codeset) : codeset_(std::move(codeset)) {}
    std::string codeset_;
};

// "nondated", "onetime", "yearly", "monthly", "weekly", "periodic".
const char* kind_name(std::uint8_t kind);
// YYYY-MM-DD.
std::string iso_date(DayNumber day);

// "1993-12-15 Wed  Team meeting", or 16 blanks and the text for a
// non-dated message; UTF-8, no line end.
std::string agenda_line(const AgendaEntry& e);
// Every entry's line, each ended by "\n", in the output's charset.
std::string agenda_lines(const std::vector<AgendaEntry>& entries, const OutputCharset& charset);

// A JSON string literal of UTF-8 text: quotes, backslashes and control
// characters escaped, everything else as it is.
std::string json_string(std::string_view utf8);
// The entries as a JSON array, one object a line, ended by "\n".
std::string agenda_json(const std::vector<AgendaEntry>& entries);

}  // namespace mb
