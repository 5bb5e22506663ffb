// libFuzzer target: arbitrary bytes as a message record, a settings record,
// a 6-byte real and a double to store in one. Decoding never fails; what is
// decoded is written back byte for byte (a real with exponent 0 is zero,
// written as six zero bytes); any double is stored as the nearest real, or
// clamped to the largest, or zero.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/real6.h"
#include "base/records.h"

namespace {

// The input, repeated to any length.
template <std::size_t N>
std::array<std::uint8_t, N> take(const std::uint8_t* data, std::size_t size) {
    std::array<std::uint8_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = data[i % size];
    return out;
}

// The bytes as written back: a zero real is six zero bytes.
void canonical_real(std::uint8_t* real) {
    if (real[0] == 0) std::fill_n(real, 6, 0);
}

void check_message(const mb::MessageBytes& bytes) {
    const mb::MessageRecord r = mb::decode_message(bytes);
    if (!std::isfinite(r.target)) std::abort();
    if (r.text().size() > mb::kMessageTextMax) std::abort();
    mb::MessageBytes expected = bytes;
    canonical_real(&expected[2]);
    if (mb::encode_message(r) != expected) std::abort();
}

void check_settings(const mb::SettingsBytes& bytes) {
    const mb::SettingsRecord s = mb::decode_settings(bytes);
    if (!std::isfinite(s.saying_day)) std::abort();
    mb::SettingsBytes expected = bytes;
    canonical_real(&expected[8]);
    if (mb::encode_settings(s) != expected) std::abort();
}

// The largest real: exponent 126, fraction all ones.
const double kLargestReal = std::ldexp(2.0 - std::ldexp(1.0, -39), 126);
const double kSmallestReal = std::ldexp(1.0, -128);

void check_store(double value) {
    const double stored = mb::decode_real6(mb::encode_real6(value));
    if (std::isnan(value)) {
        if (stored != 0.0) std::abort();
        return;
    }
    const double magnitude = std::fabs(value);
    if (stored != 0.0 && std::signbit(stored) != std::signbit(value)) std::abort();
    if (magnitude >= kLargestReal) {
        if (std::fabs(stored) != kLargestReal) std::abort();
    } else if (magnitude < kSmallestReal / 2) {
        if (stored != 0.0) std::abort();
    } else if (magnitude >= kSmallestReal) {
        // Rounded to 40 significant bits: within half a unit of the last.
        int exponent = 0;
        (void)std::frexp(magnitude, &exponent);
        if (std::fabs(std::fabs(stored) - magnitude) > std::ldexp(1.0, exponent - 41)) std::abort();
    }
    // Whatever was stored reads back as itself.
    if (mb::decode_real6(mb::encode_real6(stored)) != stored) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    check_message(take<mb::kMessageRecordSize>(data, size));
    check_settings(take<mb::kSettingsRecordSize>(data, size));
    const auto real = take<6>(data, size);
    const double decoded = mb::decode_real6(real);
    if (!std::isfinite(decoded)) std::abort();
    const auto raw = take<sizeof(double)>(data, size);
    double value = 0;
    std::memcpy(&value, raw.data(), sizeof value);
    check_store(value);
    check_store(decoded);
    return 0;
}
