#include "autoexec/stream_console.h"

namespace mbpath {
namespace {

// The caret or M- notation of one byte that is not shown as it is.
void append_notation(std::string& out, unsigned char c) {
    if (c >= 0x80) {
        out += "M-";
        c = static_cast<unsigned char>(c - 0x80);
    }
    if (c < 0x20) {
        out += '^';
        out += static_cast<char>(c + 0x40);
    } else if (c == 0x7f) {
        out += "^?";
    } else {
        out += static_cast<char>(c);
    }
}

// The length of the UTF-8 sequence at the start of `text` when it is well
// formed and encodes a printable character (from U+00A0 on: U+0080 to
// U+009F are the C1 controls); 0 otherwise.
std::size_t printable_utf8_length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    char32_t code;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0fu;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3fu);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    return code >= 0xa0 ? length : 0;
}

}  // namespace

std::string visible_text(std::string_view text, bool utf8) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t length =
                utf8 ? printable_utf8_length(text.substr(i)) : std::size_t{c >= 0xa0 ? 1u : 0u};
            if (length > 0) {
                out.append(text.substr(i, length));
                i += length;
                continue;
            }
        }
        append_notation(out, c);
        ++i;
    }
    return out;
}

void StreamConsole::clear_screen() {
    if (can_clear_) std::fputs("\033[H\033[2J", out_);
}

void StreamConsole::line(const std::string& text) {
    const std::string shown = visible_text(text, utf8_);
    std::fwrite(shown.data(), 1, shown.size(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);  // before any error line on stderr
}

}  // namespace mbpath
