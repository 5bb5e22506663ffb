// Layouts shared by the readers in output/ and the writers in tools/.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mb {

constexpr std::size_t kHelpPageSize = 1660;
constexpr int kHelpLines = 20;
constexpr std::size_t kHelpLineSize = 81;
constexpr std::size_t kSayingRecordSize = 81;
// Added to every character of saywhat.dat, modulo 256.
constexpr std::uint8_t kSayingScramble = 0x5A;

}  // namespace mb
