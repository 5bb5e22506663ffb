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
// The same, appended to `out`; plain ASCII goes in runs (a table, no
// conversion per character), for texts by the thousand.
void append_cp437_as_utf8(std::string& out, std::string_view cp437);
// Characters without a CP437 code become '?'.
std::string utf8_to_cp437(std::string_view utf8);
void append_utf8(std::string& out, char32_t cp);

}  // namespace mb
