// The agenda as text: one line a message, a JSON array, or a count. Message
// texts are CP437 in the files and UTF-8 here; lines come out in the
// locale's charset (UTF-8 where the locale has none of its own), JSON always
// in UTF-8.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/agenda_entry.h"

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

// "1993-12-15 Wed": a date as the lines show it.
std::string agenda_date(DayNumber day);

// A JSON string literal of UTF-8 text: quotes, backslashes and control
// characters escaped, everything else as it is.
std::string json_string(std::string_view utf8);

enum class AgendaForm {
    lines,  // "1993-12-15 Wed  Team meeting"; 16 blanks, then the text, if non-dated
    json,   // an array of objects, one a line
    count,  // the number of entries
};

// Text that grows in blocks, never copied to grow: an agenda can run to
// megabytes.
class TextBlocks {
public:
    // The block to append to, with room for at least one more entry.
    std::string& tail();
    // The last block has reached the size that is handed on.
    bool full() const;
    const std::vector<std::string>& blocks() const { return blocks_; }
    void clear() { blocks_.clear(); }

private:
    std::vector<std::string> blocks_;
};

// Writes one agenda in one form. Entries are appended, in the order they
// are to come out, to TextBlocks that the caller holds (one per kind, say);
// then the blocks are handed to put() in output order (which empties them),
// and finish() ends.
class AgendaWriter {
public:
    AgendaWriter(AgendaForm form, OutputCharset charset, std::function<void(std::string_view)> write);
    AgendaForm form() const { return form_; }
    // text: the entry's text, UTF-8.
    void append(TextBlocks& out, const AgendaEntry& e, std::string_view text);
    void put(TextBlocks& appended);
    void finish();

private:
    struct DateText {
        bool filled = false;
        DayNumber day = 0;
        char text[14];  // "YYYY-MM-DD Www"
    };
    // Of the days met last: an agenda by date meets each day many times.
    const char* date_text(DayNumber day);
    void put_piece(std::string_view piece);

    AgendaForm form_;
    OutputCharset charset_;
    std::function<void(std::string_view)> write_;
    long count_ = 0;
    bool started_ = false;
    std::array<DateText, 512> dates_{};
    std::size_t last_date_ = dates_.size();  // the slot date_text gave last; none yet
};

// A whole agenda written in one form, in its order.
void write_agenda(const Agenda& agenda, AgendaWriter& writer);
// The same as one string (for tests).
std::string agenda_text(const Agenda& agenda, AgendaForm form, const OutputCharset& charset = OutputCharset::utf8());

}  // namespace mb
