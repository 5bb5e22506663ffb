// The 6-byte real in which the data files store day numbers: exponent byte
// biased by 129 (0 means zero), 39-bit fraction, sign in the top bit.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace mb {

using Real6Bytes = std::array<std::uint8_t, 6>;

// The real from its six bytes as the low 48 bits of `bits`, first byte
// lowest. Every 6-byte real is exactly a double (40-bit mantissa, exponent
// -128..126): straight into its bits, its 52-bit fraction holding the 39
// bits, so nothing rounds. Inline and without branches, as every scan
// decodes a target per record.
inline double decode_real6_bits(std::uint64_t bits) {
    const std::uint64_t biased = bits & 0xFF;
    const std::uint64_t fraction = (bits >> 8) & ((std::uint64_t{1} << 39) - 1);
    const std::uint64_t sign = (bits >> 47 & 1) << 63;
    const std::uint64_t value = sign | (biased - 129 + 1023) << 52 | fraction << 13;
    return std::bit_cast<double>(biased == 0 ? 0 : value);
}

// The reals of one sign in the order of their magnitudes, as integers: the
// exponent byte above the fraction. A scan can rule out a range of days
// without decoding a single one.
inline std::uint64_t real6_magnitude_key(std::uint64_t bits) {
    return (bits & 0xFF) << 39 | (bits >> 8 & ((std::uint64_t{1} << 39) - 1));
}
inline bool real6_negative(std::uint64_t bits) { return (bits >> 47 & 1) != 0; }

// The six bytes as decode_real6_bits takes them.
inline std::uint64_t real6_bits(const Real6Bytes& b) {
    std::uint64_t bits = 0;
    for (std::size_t i = b.size(); i-- > 0;) bits = bits << 8 | b[i];
    return bits;
}

inline double decode_real6(const Real6Bytes& b) { return decode_real6_bits(real6_bits(b)); }

// Exact for whole numbers below 2^40 and for every value decode_real6 gives;
// other values are rounded to 40 significant bits, out-of-range ones clamped.
Real6Bytes encode_real6(double value);

}  // namespace mb
