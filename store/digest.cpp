/*
 * Hashes bytes with 64-bit FNV-1a and puts the byte count in front, so contents of different
 * length never share a digest.
 */
#include "store/digest.h"

#include <cstdio>

namespace mb {

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t seed) {
    std::uint64_t h = seed;
    // Unsigned, so that bytes above 127 are not sign-extended into the upper bits.
    for (const unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::string content_digest(std::string_view bytes) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a(bytes)));
    return std::to_string(bytes.size()) + "-" + hex;
}

}  // namespace mb
