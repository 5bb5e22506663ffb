#include "sync/digest.h"

#include <cstdio>

namespace mb::sync {

std::string derived_uid(std::string_view seed) {
    // Two independent 64-bit halves, then the version and variant bits of a
    // version 4 UUID, as make_uid writes them.
    const std::uint64_t hi = fnv1a(seed);
    // Seeding with hi makes the second half differ from the first over the same bytes.
    const std::uint64_t lo = fnv1a(seed, hi ^ 0x9e3779b97f4a7c15ULL);
    char text[64];
    std::snprintf(text, sizeof text, "%08llx-%04llx-4%03llx-%04llx-%012llx@mindbell",
                  static_cast<unsigned long long>(hi >> 32), static_cast<unsigned long long>((hi >> 16) & 0xFFFF),
                  static_cast<unsigned long long>(hi & 0xFFF),
                  static_cast<unsigned long long>(0x8000 | ((lo >> 48) & 0x3FFF)),
                  static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFULL));
    return text;
}

}  // namespace mb::sync
