// libFuzzer target: terminal input in arbitrary pieces and at arbitrary
// times. The decoder must never crash and must always settle what it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mb::KeyDecoder decoder;
    std::int64_t now = 0;
    std::size_t i = 0;
    // Each chunk: a length byte, a time step byte, then the bytes.
    while (i + 2 <= size) {
        const std::size_t length = data[i] % 16;
        now += data[i + 1];
        i += 2;
        const std::size_t n = length < size - i ? length : size - i;
        decoder.feed(std::string_view(reinterpret_cast<const char*>(data + i), n), now);
        i += n;
        decoder.expire(now);
        while (decoder.has_key()) (void)decoder.take();
    }
    if (auto deadline = decoder.deadline()) decoder.expire(*deadline);
    while (decoder.has_key()) (void)decoder.take();
    if (decoder.deadline()) std::abort();  // input left unsettled after its deadline
    return 0;
}
