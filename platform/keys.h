// PC key events: character code and scan code as the keyboard BIOS gives them.
#pragma once

#include <cstdint>
#include <string>

namespace mb {

struct KeyEvent {
    std::uint8_t ch = 0;    // CP437 character; 0 for keys without one
    std::uint8_t scan = 0;  // physical key; tells which key when ch is 0
    bool operator==(const KeyEvent&) const = default;
    // The character as a one-character text, upper-cased (letters a-z only).
    char upper() const { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : static_cast<char>(ch); }
    bool ends_loop() const { return upper() == 'X' || ch == 27; }
};

// Scan codes of the keys MBELL tests (character code 0).
namespace scan {
constexpr std::uint8_t kEsc = 1;
constexpr std::uint8_t kBackspace = 14;
constexpr std::uint8_t kTab = 15;
constexpr std::uint8_t kEnter = 28;
constexpr std::uint8_t kSpace = 57;
constexpr std::uint8_t kHome = 71;
constexpr std::uint8_t kUp = 72;
constexpr std::uint8_t kPgUp = 73;
constexpr std::uint8_t kLeft = 75;
constexpr std::uint8_t kRight = 77;
constexpr std::uint8_t kEnd = 79;
constexpr std::uint8_t kDown = 80;
constexpr std::uint8_t kPgDn = 81;
constexpr std::uint8_t kIns = 82;
constexpr std::uint8_t kDel = 83;
constexpr std::uint8_t kCtrlLeft = 115;
constexpr std::uint8_t kCtrlRight = 116;
constexpr std::uint8_t kCtrlEnd = 117;
constexpr std::uint8_t kCtrlPgDn = 118;
constexpr std::uint8_t kCtrlHome = 119;
constexpr std::uint8_t kCtrlPgUp = 132;
}  // namespace scan

// Top-row PC scan code of a printable ASCII character (letters, digits and
// punctuation of a US keyboard); 0 where there is none.
std::uint8_t scan_code_of_char(std::uint8_t ch);

// Key events as a PC keyboard gives them, for scripts and the decoder.
KeyEvent key_char(char c);
KeyEvent key_special(std::uint8_t scan_code);
inline KeyEvent key_enter() { return {13, scan::kEnter}; }
inline KeyEvent key_esc() { return {27, scan::kEsc}; }
inline KeyEvent key_backspace() { return {8, scan::kBackspace}; }
inline KeyEvent key_tab() { return {9, scan::kTab}; }

}  // namespace mb
