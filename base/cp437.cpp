#include "base/cp437.h"

#include <array>
#include <cstring>
#include <unordered_map>

namespace mb {
namespace {

constexpr std::array<char32_t, 256> kCp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

char32_t cp437_to_unicode(std::uint8_t code) { return kCp437[code]; }

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string cp437_to_utf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    append_cp437_as_utf8(out, cp437);
    return out;
}

namespace {

// Each code's UTF-8 bytes, built once.
struct Utf8Table {
    std::array<std::array<char, 4>, 256> bytes{};
    std::array<std::uint8_t, 256> size{};
    Utf8Table() {
        for (std::size_t c = 0; c < 256; ++c) {
            std::string u;
            append_utf8(u, kCp437[c]);
            std::copy(u.begin(), u.end(), bytes[c].begin());
            size[c] = static_cast<std::uint8_t>(u.size());
        }
    }
};

const Utf8Table& utf8_table() {
    static const Utf8Table table;
    return table;
}

}  // namespace

std::string_view cp437_as_utf8(std::uint8_t code) {
    const Utf8Table& table = utf8_table();
    return {table.bytes[code].data(), table.size[code]};
}

void append_cp437_as_utf8(std::string& out, std::string_view cp437) {
    const Utf8Table& table = utf8_table();
    // Eight bytes at a time: none has the top bit, none is below 32, none is 127.
    auto all_plain = [](const char* at) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
        std::uint64_t w;
        std::memcpy(&w, at, 8);
        const std::uint64_t below_32 = (w - kOnes * 0x20) & ~w & kHigh;
        const std::uint64_t x = w ^ (kOnes * 0x7F);
        const std::uint64_t is_127 = (x - kOnes) & ~x & kHigh;
        return ((w & kHigh) | below_32 | is_127) == 0;
    };
    const std::size_t n = cp437.size();
    if (n >= 8) {
        // Most texts are plain ASCII throughout: one look at each eight bytes
        // (the last eight overlapping), then one append.
        bool plain = all_plain(cp437.data() + n - 8);
        for (std::size_t j = 0; plain && j + 8 < n; j += 8) plain = all_plain(cp437.data() + j);
        if (plain) {
            out.append(cp437);
            return;
        }
    }
    for (char ch : cp437) {
        const auto c = static_cast<unsigned char>(ch);
        if (c - 0x20u < 0x5Fu)
            out += ch;
        else
            out.append(table.bytes[c].data(), table.size[c]);
    }
}

Utf8Step next_utf8(std::string_view text, std::size_t at) {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) return {b, 1, true};
    auto continuation = [&](std::size_t k) {
        return at + k < text.size() && (static_cast<unsigned char>(text[at + k]) & 0xC0) == 0x80;
    };
    std::size_t len = 0;
    char32_t cp = 0;
    if (b >= 0xC0 && b < 0xE0) { len = 2; cp = b & 0x1F; }
    else if (b >= 0xE0 && b < 0xF0) { len = 3; cp = b & 0x0F; }
    else if (b >= 0xF0 && b < 0xF8) { len = 4; cp = b & 0x07; }
    // A stray continuation byte or a lead that no sequence has.
    if (len == 0) return {0, 1, false};
    std::size_t k = 1;
    for (; k < len && continuation(k); ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    // Cut short: the lead and the continuation bytes it had, and no more,
    // so that the character after it is read as itself.
    if (k < len) return {0, k, false};
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = cp >= kLeast[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    return {valid ? cp : 0, len, valid};
}

std::size_t invalid_utf8_count(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step s = next_utf8(text, i);
        n += !s.valid;
        i += s.length;
    }
    return n;
}

std::string utf8_to_cp437(std::string_view utf8) {
    static const std::unordered_map<char32_t, std::uint8_t> reverse = [] {
        std::unordered_map<char32_t, std::uint8_t> m;
        for (int i = 255; i >= 0; --i) m[kCp437[i]] = static_cast<std::uint8_t>(i);
        m[U' '] = ' ';
        return m;
    }();
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        // Printable ASCII is its own code: a run of it goes over at once.
        auto plain = [](char c) { return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F; };
        std::size_t run = i;
        while (run < utf8.size() && plain(utf8[run])) ++run;
        if (run > i) {
            out.append(utf8.substr(i, run - i));
            i = run;
            continue;
        }
        const Utf8Step s = next_utf8(utf8, i);
        i += s.length;
        auto it = s.valid ? reverse.find(s.code_point) : reverse.end();
        out.push_back(it == reverse.end() ? '?' : static_cast<char>(it->second));
    }
    return out;
}

}  // namespace mb
