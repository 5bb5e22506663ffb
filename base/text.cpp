#include "base/text.h"

#include <cstdlib>

namespace mb {

std::string trim_left(std::string_view text) {
    if (text.empty()) return {};
    std::size_t i = text.find_first_not_of(' ');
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
        if (value > 32768) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < -32768 || value > 32767) return std::nullopt;
    return static_cast<int>(value);
}

std::string decimal(long value) { return std::to_string(value); }

std::string decimal_right(long value, int width) {
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

}  // namespace mb
