// Digests for noticing change (not for security): FNV-1a over the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mb {

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t seed = 0xcbf29ce484222325ULL);
// "SIZE-HEX16": the byte count and the 64-bit digest of `bytes`.
std::string content_digest(std::string_view bytes);

}  // namespace mb
