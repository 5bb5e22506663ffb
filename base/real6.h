// The 6-byte real in which the data files store day numbers: exponent byte
// biased by 129 (0 means zero), 39-bit fraction, sign in the top bit.
#pragma once

#include <array>
#include <cstdint>

namespace mb {

using Real6Bytes = std::array<std::uint8_t, 6>;

// Every 6-byte real is exactly a double (40-bit mantissa, exponent -128..126).
double decode_real6(const Real6Bytes& bytes);
// Exact for whole numbers below 2^40 and for every value decode_real6 gives;
// other values are rounded to 40 significant bits, out-of-range ones clamped.
Real6Bytes encode_real6(double value);

}  // namespace mb
