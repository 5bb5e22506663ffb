#include "base/real6.h"

#include <bit>
#include <cmath>
#include <limits>

namespace mb {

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
