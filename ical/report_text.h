// Text from a calendar file as it goes into a report line on a terminal:
// control characters (C0 with CR and tab, DEL and C1, which can steer a
// terminal) and bytes that are not UTF-8 become "?", so that a crafted
// SUMMARY cannot rewrite the screen.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "base/cp437.h"

namespace mb::ical {

// At most `max_chars` characters of it ("..." after a cut one).
inline std::string printable(std::string_view text, std::size_t max_chars = std::string::npos) {
    std::string out;
    out.reserve(std::min(text.size(), max_chars == std::string::npos ? text.size() : 4 * max_chars + 3));
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (chars == max_chars) {
            out += "...";
            break;
        }
        const Utf8Step s = next_utf8(text, i);
        const char32_t c = s.code_point;
        if (!s.valid || c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F))
            out.push_back('?');
        else
            out.append(text.substr(i, s.length));
        i += s.length;
        ++chars;
    }
    return out;
}

// The characters of a SUMMARY a report line shows.
constexpr std::size_t kReportedSummary = 60;

inline std::string quoted_summary(std::string_view summary) {
    return "\"" + printable(summary, kReportedSummary) + "\"";
}

}  // namespace mb::ical
