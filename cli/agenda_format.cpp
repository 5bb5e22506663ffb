#include "cli/agenda_format.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>

#include "calendar/day_number.h"
#include "platform/cp437.h"

namespace mb {
namespace {

bool is_utf8_or_ascii(const char* codeset) {
    for (const char* name : {"UTF-8", "UTF8", "ANSI_X3.4-1968", "ASCII", "US-ASCII"})
        if (strcasecmp(codeset, name) == 0) return true;
    return false;
}

void append_number(std::string& out, int value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    out += buf;
}

}  // namespace

OutputCharset OutputCharset::from_locale() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || *codeset == '\0') return utf8();
    return named(codeset);
}

OutputCharset OutputCharset::named(const std::string& codeset) {
    if (is_utf8_or_ascii(codeset.c_str())) return utf8();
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
    while (in_left > 0) {
        char* o = buf.data();
        std::size_t o_left = buf.size();
        std::size_t r = iconv(cd, &in, &in_left, &o, &o_left);
        out.append(buf.data(), buf.size() - o_left);
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A character the charset cannot show: a '?' for the whole of it.
            out.push_back('?');
            do {
                ++in;
                --in_left;
            } while (in_left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
        }
    }
    char* o = buf.data();
    std::size_t o_left = buf.size();
    iconv(cd, nullptr, nullptr, &o, &o_left);
    out.append(buf.data(), buf.size() - o_left);
    iconv_close(cd);
    return out;
}

const char* kind_name(std::uint8_t kind) {
    static constexpr std::array<const char*, 7> kNames = {"free",    "nondated", "onetime", "yearly",
                                                          "monthly", "weekly",   "periodic"};
    return kind < kNames.size() ? kNames[kind] : "unknown";
}

std::string iso_date(DayNumber day) {
    const Date d = date_of(day);
    std::string s;
    append_number(s, d.year, 4);
    s += '-';
    append_number(s, d.month, 2);
    s += '-';
    append_number(s, d.day, 2);
    return s;
}

std::string agenda_line(const AgendaEntry& e) {
    std::string line;
    if (e.kind == kind::kNonDated) {
        line.assign(14, ' ');
    } else {
        line = iso_date(e.date) + ' ' + weekday_abbreviation(weekday_of_day_number(e.date));
    }
    line += "  ";
    line += cp437_to_utf8(e.text);
    return line;
}

std::string agenda_lines(const std::vector<AgendaEntry>& entries, const OutputCharset& charset) {
    std::string out;
    for (const AgendaEntry& e : entries) {
        out += agenda_line(e);
        out += '\n';
    }
    return charset.from_utf8(out);
}

std::string json_string(std::string_view utf8) {
    std::string out = "\"";
    for (char ch : utf8) {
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
    return out;
}

std::string agenda_json(const std::vector<AgendaEntry>& entries) {
    if (entries.empty()) return "[]\n";
    std::string out = "[\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const AgendaEntry& e = entries[i];
        const bool dated = e.kind != kind::kNonDated;
        auto date_or_null = [dated](DayNumber d) { return dated ? "\"" + iso_date(d) + "\"" : std::string("null"); };
        out += "  {\"date\": " + date_or_null(e.date);
        out += ", \"weekday\": ";
        out += dated ? json_string(weekday_abbreviation(weekday_of_day_number(e.date))) : "null";
        out += ", \"kind\": ";
        out += json_string(kind_name(e.kind));
        out += ", \"text\": " + json_string(cp437_to_utf8(e.text));
        out += ", \"target\": " + date_or_null(e.target);
        out += ", \"early\": ";
        out += e.early ? "true" : "false";
        out += i + 1 < entries.size() ? "},\n" : "}\n";
    }
    out += "]\n";
    return out;
}

}  // namespace mb
