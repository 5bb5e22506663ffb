// Text from a calendar file as it goes into a report line on a terminal:
// control characters (C0, DEL and C1, which can steer a terminal) become
// "?", so that a crafted SUMMARY cannot rewrite the screen.
#pragma once

#include <string>
#include <string_view>

namespace mb::ical {

inline std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x20 || b == 0x7F) {
            out.push_back('?');
        } else if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out.push_back('?');  // U+0080 to U+009F
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace mb::ical
