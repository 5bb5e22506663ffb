/*
 * Turns agenda entries into lines, a JSON array or a bare count, and sends the result to the
 * caller's write function in pieces. AgendaWriter::append formats an entry into a TextBlocks; put
 * sends the blocks through put_piece, which opens the JSON array and converts lines to the output
 * charset; finish closes the array or writes the count. A writer serves one agenda, since its
 * count and started flag are not reset, and finish must come after the last put.
 */
#include "cli/agenda_format.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/day_number.h"
#include "base/text.h"

namespace mb {
namespace {

bool is_utf8_or_ascii(const char* codeset) {
    for (const char* name : {"UTF-8", "UTF8", "ANSI_X3.4-1968", "ASCII", "US-ASCII"})
        if (strcasecmp(codeset, name) == 0) return true;
    return false;
}

// Blocks are handed on at about this size.
constexpr std::size_t kBlock = 1 << 16;
// Room for the longest entry: a JSON object of a text of 120 characters of
// three bytes, each escaped at worst.
constexpr std::size_t kLongestEntry = 2048;

constexpr DayNumber kFirstDay = 1721426;  // 0001-01-01
constexpr DayNumber kLastDay = 5373484;   // 9999-12-31

void append_json_string(std::string& out, std::string_view utf8) {
    out += '"';
    for (char ch : utf8) {
        // As unsigned char, the bytes of a multi-byte character stay at 0x80 or above; as signed
        // values they would fall below 0x20 and be escaped.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

const char* kind_name(std::uint8_t kind) {
    static constexpr std::array<const char*, 7> kNames = {"free",    "nondated", "onetime", "yearly",
                                                          "monthly", "weekly",   "periodic"};
    return kind < kNames.size() ? kNames[kind] : "unknown";
}

}  // namespace

OutputCharset OutputCharset::from_locale() {
    // A program starts in the "C" locale; until this call adopts the environment's, nl_langinfo
    // would report the charset of "C".
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || *codeset == '\0') return utf8();
    return named(codeset);
}

OutputCharset OutputCharset::named(const std::string& codeset) {
    if (is_utf8_or_ascii(codeset.c_str())) return utf8();
    // Opened just to learn whether iconv knows the charset, then closed; the object keeps the
    // name, and from_utf8 opens its own converter on each call.
    iconv_t cd = iconv_open((codeset + "//TRANSLIT").c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return utf8();
    iconv_close(cd);
    return OutputCharset(codeset);
}

std::string OutputCharset::from_utf8(std::string_view utf8) const {
    if (codeset_.empty()) return std::string(utf8);
    iconv_t cd = iconv_open((codeset_ + "//TRANSLIT").c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
    std::string out;
    std::array<char, 4096> buf;
    char* in = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    // Each pass converts what fits in buf. E2BIG means that the buffer is full, so the next pass
    // carries on from where iconv left `in`; other errors leave `in` at the offending character.
    while (in_left > 0) {
        char* o = buf.data();
        std::size_t o_left = buf.size();
        std::size_t r = iconv(cd, &in, &in_left, &o, &o_left);
        out.append(buf.data(), buf.size() - o_left);
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A character the charset cannot show: a '?' for the whole of it.
            out.push_back('?');
            // Steps past the lead byte and its continuation bytes (binary 10xxxxxx). At least one
            // byte goes each time, so the loop ends even on malformed input.
            do {
                ++in;
                --in_left;
            } while (in_left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
        }
    }
    char* o = buf.data();
    std::size_t o_left = buf.size();
    // With a null input iconv writes out whatever returns a stateful charset to its initial state,
    // so each converted piece can stand alone.
    iconv(cd, nullptr, nullptr, &o, &o_left);
    out.append(buf.data(), buf.size() - o_left);
    iconv_close(cd);
    return out;
}

std::string json_string(std::string_view utf8) {
    std::string out;
    append_json_string(out, utf8);
    return out;
}

std::string& TextBlocks::tail() {
    // A block accepts an entry while it is below kBlock, and kLongestEntry is reserved beyond
    // that, so appending one entry does not reallocate it.
    if (blocks_.empty() || blocks_.back().size() >= kBlock) {
        blocks_.emplace_back();
        blocks_.back().reserve(kBlock + kLongestEntry);
    }
    return blocks_.back();
}

bool TextBlocks::full() const { return !blocks_.empty() && blocks_.back().size() >= kBlock; }

AgendaWriter::AgendaWriter(AgendaForm form, OutputCharset charset, std::function<void(std::string_view)> write)
    : form_(form), charset_(std::move(charset)), write_(std::move(write)) {}

namespace {

// Days from a damaged record are shown as date_of clamps them.
DayNumber shown_day(DayNumber day) {
    // NaN is tested first because clamp would pass it through, and date_text casts the result to
    // an unsigned slot number.
    return std::isnan(day) ? kFirstDay : std::clamp(std::trunc(day), kFirstDay, kLastDay);
}

}  // namespace

std::string agenda_date(DayNumber day) {
    day = shown_day(day);
    return iso_date(day) + " " + weekday_abbreviation(weekday_of_day_number(day));
}

const char* AgendaWriter::date_text(DayNumber day) {
    // By date, most entries have the date of the one before.
    if (last_date_ < dates_.size() && day == dates_[last_date_].day) return dates_[last_date_].text;
    day = shown_day(day);
    // Day 2449337 (1993-12-15) goes to slot 441. Days 512 apart share a slot and overwrite one
    // another, so the returned text must be used before the next call.
    const std::size_t slot = static_cast<std::size_t>(day) % dates_.size();
    DateText& d = dates_[slot];
    if (!d.filled || d.day != day) {
        const std::string iso = iso_date(day);
        std::copy(iso.begin(), iso.end(), d.text);
        d.text[10] = ' ';
        const std::string w = weekday_abbreviation(weekday_of_day_number(day));
        std::copy(w.begin(), w.end(), d.text + 11);
        d.day = day;
        d.filled = true;
    }
    last_date_ = slot;
    return d.text;
}

void AgendaWriter::append(TextBlocks& blocks, const AgendaEntry& e, std::string_view text) {
    ++count_;
    if (form_ == AgendaForm::count) return;
    std::string& out = blocks.tail();
    const bool dated = e.kind != kind::kNonDated;
    if (form_ == AgendaForm::lines) {
        // The line in one piece: the block has room for it (TextBlocks::tail).
        const std::size_t at = out.size();
        // The blanks from resize remain as the two after the 14-byte date, or as all 16 of a
        // non-dated entry. "Team meeting" takes 16 + 12 + 1 = 29 bytes.
        out.resize(at + 16 + text.size() + 1, ' ');
        char* line = out.data() + at;
        if (dated) std::memcpy(line, date_text(e.date), sizeof DateText::text);
        std::memcpy(line + 16, text.data(), text.size());
        line[16 + text.size()] = '\n';
        return;
    }
    // Each object begins with its separator; the first one's becomes "[".
    auto date_or_null = [&](DayNumber day) {
        if (!dated) {
            out += "null";
            return;
        }
        out += '"';
        out.append(date_text(day), 10);
        out += '"';
    };
    out += ",\n  {\"date\": ";
    date_or_null(e.date);
    out += ", \"weekday\": ";
    if (dated) {
        out += '"';
        out.append(date_text(e.date) + 11, 3);
        out += '"';
    } else {
        out += "null";
    }
    out += ", \"kind\": \"";
    out += kind_name(e.kind);
    out += "\", \"text\": ";
    append_json_string(out, text);
    out += ", \"target\": ";
    date_or_null(e.target);
    out += e.early ? ", \"early\": true}" : ", \"early\": false}";
}

void AgendaWriter::put_piece(std::string_view piece) {
    if (piece.empty()) return;
    if (form_ == AgendaForm::json && !started_) {
        write_("[\n");
        piece.remove_prefix(2);  // the first object's ",\n"
    }
    started_ = true;
    // Blocks hold whole entries, so no character is split between two conversions.
    if (form_ == AgendaForm::lines && !charset_.codeset().empty())
        write_(charset_.from_utf8(piece));
    else
        write_(piece);
}

void AgendaWriter::put(TextBlocks& appended) {
    for (const std::string& block : appended.blocks()) put_piece(block);
    appended.clear();
}

// The last object carries no newline, hence the one before the closing bracket. When no piece was
// put, the opening bracket was not written either, so both come here.
void AgendaWriter::finish() {
    if (form_ == AgendaForm::count) write_(decimal(count_) + "\n");
    if (form_ == AgendaForm::json) write_(started_ ? "\n]\n" : "[]\n");
}

void write_agenda(const Agenda& agenda, AgendaWriter& writer) {
    TextBlocks blocks;
    agenda.visit_in_order([&](const AgendaEntry& e) {
        writer.append(blocks, e, agenda.text(e));
        // Handing blocks on as they fill keeps a long agenda from being held whole as formatted
        // text.
        if (blocks.full()) writer.put(blocks);
    });
    writer.put(blocks);
    writer.finish();
}

std::string agenda_text(const Agenda& agenda, AgendaForm form, const OutputCharset& charset) {
    std::string out;
    AgendaWriter writer(form, charset, [&out](std::string_view piece) { out.append(piece); });
    write_agenda(agenda, writer);
    return out;
}

}  // namespace mb
