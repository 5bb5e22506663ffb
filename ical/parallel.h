// Work split over a few threads: libical takes some microseconds per
// component, and a database holds up to 32768 of them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace mb::ical {

// Calls chunk(k, begin, end) for k = 0 .. chunks - 1 over [0, n), one
// thread per chunk; small jobs stay on the calling thread.
inline std::size_t chunk_count(std::size_t n) {
    constexpr std::size_t kPerThread = 512;
    constexpr std::size_t kMaxThreads = 8;
    std::size_t hw = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(n / kPerThread, 1, std::min(hw, kMaxThreads));
}

inline void parallel_chunks(std::size_t n, std::size_t chunks,
                            const std::function<void(std::size_t k, std::size_t begin, std::size_t end)>& chunk) {
    if (chunks <= 1) {
        chunk(0, 0, n);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(chunks - 1);
    for (std::size_t k = 1; k < chunks; ++k) threads.emplace_back(chunk, k, n * k / chunks, n * (k + 1) / chunks);
    chunk(0, 0, n / chunks);
    for (auto& t : threads) t.join();
}

}  // namespace mb::ical
