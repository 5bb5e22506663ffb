/*
 * Builds the character-to-scan-code table at compile time and makes key events from it.
 */
#include "platform/keys.h"

#include <array>

namespace mb {
namespace {

// US layout, unshifted and shifted forms share a scan code.
constexpr std::array<std::uint8_t, 128> make_scan_table() {
    std::array<std::uint8_t, 128> t{};
    // Neighbouring keys have consecutive codes, so a string and its first code fill a row: from
    // 16, q gets 16, w 17 and [ 26.
    auto row = [&t](const char* keys, std::uint8_t first) {
        for (std::uint8_t i = 0; keys[i] != 0; ++i) t[static_cast<unsigned char>(keys[i])] = static_cast<std::uint8_t>(first + i);
    };
    row("1234567890-=", 2);
    row("!@#$%^&*()_+", 2);
    row("qwertyuiop[]", 16);
    row("QWERTYUIOP{}", 16);
    row("asdfghjkl;'`", 30);
    row("ASDFGHJKL:\"~", 30);
    row("\\zxcvbnm,./", 43);
    row("|ZXCVBNM<>?", 43);
    t[' '] = scan::kSpace;
    t[13] = scan::kEnter;
    t[27] = scan::kEsc;
    t[8] = scan::kBackspace;
    t[9] = scan::kTab;
    return t;
}

constexpr auto kScanOfChar = make_scan_table();

}  // namespace

// The bound keeps codes from 128 up from indexing past the table; they give 0, like characters
// left unset in it.
std::uint8_t scan_code_of_char(std::uint8_t ch) { return ch < 128 ? kScanOfChar[ch] : 0; }

KeyEvent key_char(char c) {
    auto ch = static_cast<std::uint8_t>(c);
    return {ch, scan_code_of_char(ch)};
}

KeyEvent key_special(std::uint8_t scan_code) { return {0, scan_code}; }

}  // namespace mb
