// Readers of the shipped data files for the tests: help.dat pages decoded
// field by field, and the help viewer's page turning walked as a state
// machine, so a test can ask which pages a user can bring up.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "output/data_formats.h"

namespace mb::test {

struct HelpJump {
    int flag = 0;
    int page = 0;
};

struct HelpPage {
    int range_first = 0;
    int range_last = 0;
    std::array<HelpJump, 9> jumps{};
    std::array<int, kHelpLines> lengths{};  // the length bytes, unchecked
    std::array<std::string, kHelpLines> lines{};
};

inline int le16(const std::string& bytes, std::size_t at) {
    auto lo = static_cast<std::uint8_t>(bytes[at]);
    auto hi = static_cast<std::uint8_t>(bytes[at + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

// Whole records only; a trailing partial record is left out.
inline std::vector<HelpPage> decode_help(const std::string& bytes) {
    std::vector<HelpPage> pages;
    for (std::size_t off = 0; off + kHelpPageSize <= bytes.size(); off += kHelpPageSize) {
        HelpPage p;
        p.range_first = le16(bytes, off);
        p.range_last = le16(bytes, off + 2);
        for (std::size_t d = 0; d < 9; ++d)
            p.jumps[d] = HelpJump{le16(bytes, off + 4 + 4 * d), le16(bytes, off + 6 + 4 * d)};
        for (std::size_t k = 0; k < static_cast<std::size_t>(kHelpLines); ++k) {
            std::size_t line = off + 40 + kHelpLineSize * k;
            int length = static_cast<std::uint8_t>(bytes[line]);
            p.lengths[k] = length;
            p.lines[k] = bytes.substr(line + 1, static_cast<std::size_t>(std::min(length, 80)));
        }
        pages.push_back(p);
    }
    return pages;
}

struct HelpWalk {
    std::set<int> shown;    // every page the viewer can read
    std::set<int> missing;  // pages it would read that the file lacks
};

// The viewer from the entry pages: a page with range_first above 0 sets the
// range in force; PgUp/PgDn step the current page and, outside the range,
// clamp it without showing anything; a digit whose flag is above 0 shows
// its page, whatever the range.
inline HelpWalk walk_help(const std::vector<HelpPage>& pages, const std::vector<int>& entries) {
    HelpWalk walk;
    int count = static_cast<int>(pages.size());
    using State = std::tuple<int, int, int, int>;  // current, range first, range last, jumps of
    std::set<State> seen;
    std::vector<State> todo;
    auto visit = [&](State s) {
        if (seen.insert(s).second) todo.push_back(s);
    };
    auto show = [&](int n, int first, int last) {
        if (n < 0 || n >= count) {
            walk.missing.insert(n);
            return;
        }
        walk.shown.insert(n);
        const HelpPage& p = pages[static_cast<std::size_t>(n)];
        if (p.range_first > 0) visit({n, p.range_first, p.range_last, n});
        else visit({n, first, last, n});
    };
    for (int e : entries) show(e, 0, 0);
    while (!todo.empty()) {
        auto [cur, first, last, from] = todo.back();
        todo.pop_back();
        for (const HelpJump& j : pages[static_cast<std::size_t>(from)].jumps)
            if (j.flag > 0) show(j.page, first, last);
        if (cur - 1 < first) visit({first, first, last, from});
        else show(cur - 1, first, last);
        if (cur + 1 > last) visit({last, first, last, from});
        else show(cur + 1, first, last);
    }
    return walk;
}

}  // namespace mb::test
