// Code page 437 to Unicode. Files and the screen keep CP437 bytes; only the
// terminal backend and test goldens see Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mb {

// Every code has a glyph: 0 is a blank, 1-31 and 127 are the PC's symbols.
char32_t cp437_to_unicode(std::uint8_t code);
std::string cp437_to_utf8(std::string_view cp437);
// One code's UTF-8 bytes.
std::string_view cp437_as_utf8(std::uint8_t code);
// The same, appended to `out`; plain ASCII goes in runs (a table, no
// conversion per character), for texts by the thousand.
void append_cp437_as_utf8(std::string& out, std::string_view cp437);
// Characters without a CP437 code become '?', and so does each sequence
// that is not UTF-8 (an overlong form, a surrogate, a lead cut short, a
// stray continuation byte), one '?' each, without the bytes after it.
std::string utf8_to_cp437(std::string_view utf8);

// One step through UTF-8 text from byte `at` (< text.size()): the code point
// and its length, or an invalid sequence and the bytes it spans.
struct Utf8Step {
    char32_t code_point;
    std::size_t length;
    bool valid;
};
Utf8Step next_utf8(std::string_view text, std::size_t at);
// The number of invalid sequences, as utf8_to_cp437 counts them.
std::size_t invalid_utf8_count(std::string_view text);
void append_utf8(std::string& out, char32_t cp);

}  // namespace mb
