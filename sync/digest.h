// Digests for noticing change (not for security): FNV-1a over the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mb::sync {

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t seed = 0xcbf29ce484222325ULL);
// "SIZE-HEX16": the byte count and the 64-bit digest of `bytes`.
std::string content_digest(std::string_view bytes);
// A UID in the form of make_uid's that depends only on `seed`: the same
// seed gives the same UID on every run, so that a sync repeated after a
// crash makes the same conflict copy rather than a second one.
std::string derived_uid(std::string_view seed);

}  // namespace mb::sync
