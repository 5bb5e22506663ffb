/*
 * Trims, upper-cases, rounds, and converts numbers and percent escapes, without regard to the
 * locale: a blank is the space character alone, and only a-z change case. The functions share no
 * state and return new values, leaving their input as it was. Malformed input comes back as an
 * empty optional, or as -1 from hex_value, on which percent_unescape relies.
 */
#include "base/text.h"

#include <cstdlib>

namespace mb {

std::string trim_left(std::string_view text) {
    if (text.empty()) return {};
    std::size_t i = text.find_first_not_of(' ');
    // Only blanks: start at the last one, so that one blank is kept. The empty text has already
    // returned, or size() - 1 would wrap round.
    if (i == std::string_view::npos) i = text.size() - 1;
    return std::string(text.substr(i));
}

std::string trim_right(std::string_view text) {
    std::size_t end = text.find_last_not_of(' ');
    if (end == std::string_view::npos) return {};
    return std::string(text.substr(0, end + 1));
}

std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

std::string trim_upper(std::string_view text) { return upper_ascii(trim_right(trim_left(text))); }

long round_div(long a, long b) {
    long q = a / b;
    long r = a % b;
    // Division cuts toward zero, so a remainder of at least half the divisor moves q one further
    // away: -7 / 2 gives -3 with remainder -1, and 2 >= 2 makes it -4. The sign is taken from a
    // and b because q may be 0. b must not be 0.
    if (2 * std::labs(r) >= std::labs(b)) q += ((a < 0) != (b < 0)) ? -1 : 1;
    return q;
}

std::optional<int> parse_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    long value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // 32768 passes here for the sake of -32768; the check after the sign refuses it when
        // positive. Stopping early also keeps a long run of digits from overflowing value.
        if (value > 32768) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < -32768 || value > 32767) return std::nullopt;
    return static_cast<int>(value);
}

std::string percent_escape(std::string_view text, bool (*escaped)(unsigned char byte)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that bytes from 0x80 up give a kHex index of 8 to 15 and not a negative one:
    // 0xE9 becomes %E9.
    for (const unsigned char c : text) {
        if (c == '%' || escaped(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percent_unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::string decimal(long value) { return std::to_string(value); }

std::string decimal_right(long value, int width) {
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

}  // namespace mb
