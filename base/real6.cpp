#include "base/real6.h"

#include <bit>
#include <cmath>
#include <limits>

namespace mb {

// Straight into the bits of a double: its 52-bit fraction holds the 39 bits,
// its exponent every exponent of the real (-128 to 126), so nothing rounds.
// Every scan decodes a target per record.
double decode_real6(const Real6Bytes& b) {
    if (b[0] == 0) return 0.0;
    std::uint64_t fraction = 0;  // 39 bits
    for (int i = 4; i >= 1; --i) fraction = (fraction << 8) | b[static_cast<std::size_t>(i)];
    fraction |= static_cast<std::uint64_t>(b[5] & 0x7F) << 32;
    const std::uint64_t sign = static_cast<std::uint64_t>(b[5] & 0x80) << 56;
    const std::uint64_t exponent = static_cast<std::uint64_t>(b[0] - 129 + 1023) << 52;
    return std::bit_cast<double>(sign | exponent | (fraction << 13));
}

Real6Bytes encode_real6(double value) {
    Real6Bytes b{};
    if (value == 0.0 || std::isnan(value)) return b;
    bool negative = value < 0;
    double mag = std::fabs(value);
    if (std::isinf(mag)) mag = std::numeric_limits<double>::max();  // clamped below
    // Straight from the bits of the double, as decode_real6: mag = 2^(biased -
    // 1023) * (1 + f52/2^52); a subnormal double lies far below the real's
    // smallest magnitude.
    const auto bits = std::bit_cast<std::uint64_t>(mag);
    const int biased = static_cast<int>(bits >> 52);  // the sign bit is clear
    if (biased == 0) return b;
    // Value = 2^(e-129) * (1 + f/2^39).
    int e = biased - 1023 + 129;
    // f52 rounded to 39 bits, halves up.
    std::uint64_t fraction = ((bits & ((std::uint64_t{1} << 52) - 1)) + (std::uint64_t{1} << 12)) >> 13;
    if (fraction == (std::uint64_t{1} << 39)) {  // rounding carried into the next power of two
        fraction = 0;
        ++e;
    }
    if (e <= 0) return b;  // below the smallest magnitude: zero
    if (e > 255) {         // beyond the largest: clamp
        e = 255;
        fraction = (std::uint64_t{1} << 39) - 1;
    }
    b[0] = static_cast<std::uint8_t>(e);
    for (int i = 1; i <= 4; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(fraction >> (8 * (i - 1)));
    b[5] = static_cast<std::uint8_t>(((fraction >> 32) & 0x7F) | (negative ? 0x80 : 0));
    return b;
}

}  // namespace mb
