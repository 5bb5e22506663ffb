// The layouts of the shipped files help.dat, saywhat.dat and saypnt.dat,
// shared by MBELL's readers (output/) and the build-time writers (tools/), so
// both sides use one value for every size, offset and the saying scramble.
// Header only, no dependencies: the writers need not link MBELL.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mb {

// help.dat: fixed records, page n at byte 1660 * n. Integers are signed
// 16-bit little-endian.
constexpr std::size_t kHelpPageSize = 1660;
constexpr std::size_t kHelpRangeFirstOffset = 0;  // above 0: sets the PgUp/PgDn range
constexpr std::size_t kHelpRangeLastOffset = 2;
constexpr std::size_t kHelpJumpsOffset = 4;  // digit d at 4 + 4 * (d - 1): flag, page
constexpr std::size_t kHelpJumpCount = 9;
constexpr std::size_t kHelpJumpSize = 4;
constexpr std::size_t kHelpLinesOffset = 40;  // line k at 40 + 81 * (k - 1)
constexpr std::size_t kHelpLineCount = 20;
constexpr int kHelpLines = 20;
constexpr std::size_t kHelpLineSize = 81;  // length byte, then 80 characters
constexpr std::size_t kHelpLineChars = 80;

// saywhat.dat: fixed records, saying n at byte 81 * n: a plain length byte,
// then 80 character positions each stored as (code + kSayingScramble) mod 256.
constexpr std::size_t kSayingRecordSize = 81;
constexpr std::size_t kSayingChars = 80;
constexpr std::uint8_t kSayingScramble = 0x5A;

constexpr std::uint8_t scramble_saying_char(std::uint8_t code) {
    return static_cast<std::uint8_t>(code + kSayingScramble);
}
constexpr std::uint8_t unscramble_saying_char(std::uint8_t stored) {
    return static_cast<std::uint8_t>(stored - kSayingScramble);
}

// saypnt.dat: signed 16-bit little-endian records; record 0 is `remaining`
// (1 to N), records 1 to N the deck of saying numbers.
constexpr std::size_t kDeckRecordSize = 2;

}  // namespace mb
