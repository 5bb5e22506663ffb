// mb_make_sayings: writes saywhat.dat (the sayings, scrambled) and
// saypnt.dat (a fresh deck over all of them) from a text file with one
// saying per line. Blank lines and lines starting with # are skipped.
// The deck is shuffled with a fixed seed, so a build is reproducible.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "output/data_formats.h"
#include "tools/tool_support.h"

namespace fs = std::filesystem;

namespace {

using mb::tools::fail;
using mb::tools::Failure;
using mb::tools::put16;
using mb::tools::strip;
using mb::tools::write_atomically;

// The saying line is the text centred in 79 characters.
constexpr std::size_t kMaxSayingLength = 79;
// A new stat.inf shows saying 6, so there must be at least seven.
constexpr std::size_t kMinSayings = 7;
constexpr std::size_t kMaxSayings = 32767;  // deck entries are signed 16-bit
constexpr std::uint32_t kDeckSeed = 1993;

std::vector<std::string> read_sayings(const fs::path& path) {
    std::string name = path.filename().string();
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path.string(), "cannot be read");
    std::vector<std::string> sayings;
    std::map<std::string, int> first_line;
    std::string raw;
    int line_no = 0;
    while (std::getline(in, raw)) {
        ++line_no;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string s = strip(raw);
        if (s.empty() || s[0] == '#') continue;
        std::string where = name + ":" + std::to_string(line_no);
        for (std::size_t i = 0; i < s.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c < 32 || c > 126)
                fail(where, "character code " + std::to_string(c) + " in column " + std::to_string(i + 1) +
                                "; only plain ASCII shows the same everywhere");
        }
        if (s.size() > kMaxSayingLength)
            fail(where, "saying is " + std::to_string(s.size()) + " characters long; at most " +
                            std::to_string(kMaxSayingLength) + " fit on the screen line");
        auto [it, fresh] = first_line.emplace(s, line_no);
        if (!fresh) fail(where, "repeats the saying of line " + std::to_string(it->second));
        sayings.push_back(s);
    }
    if (sayings.size() < kMinSayings)
        fail(name, "holds " + std::to_string(sayings.size()) + " sayings; at least " +
                       std::to_string(kMinSayings) + " are needed (a new installation starts with saying 6)");
    if (sayings.size() > kMaxSayings)
        fail(name, "holds more than " + std::to_string(kMaxSayings) + " sayings");
    return sayings;
}

std::string encode_saying(const std::string& text) {
    std::string rec;
    rec.push_back(static_cast<char>(text.size()));
    std::string padded = text;
    padded.resize(mb::kSayingRecordSize - 1, ' ');
    for (char c : padded)
        rec.push_back(static_cast<char>(static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) + mb::kSayingScramble)));
    return rec;
}

// Record 0: remaining = N (every entry still to draw); records 1..N: the
// saying numbers 0..N-1 in an order of their own. Fisher-Yates with the
// standard engine (whose sequence is fixed by the standard), so every
// standard library writes the same deck.
std::string encode_deck(std::size_t count) {
    std::vector<std::int16_t> deck(count);
    for (std::size_t i = 0; i < count; ++i) deck[i] = static_cast<std::int16_t>(i);
    std::mt19937 engine(kDeckSeed);
    for (std::size_t i = count - 1; i > 0; --i) {
        std::size_t j = engine() % (i + 1);
        std::swap(deck[i], deck[j]);
    }
    std::string out;
    put16(out, static_cast<std::int16_t>(count));
    for (std::int16_t n : deck) put16(out, n);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: mb_make_sayings SAYINGS_TXT SAYWHAT_DAT SAYPNT_DAT\n";
        return 2;
    }
    try {
        std::vector<std::string> sayings = read_sayings(argv[1]);
        std::string records;
        for (const std::string& s : sayings) records += encode_saying(s);
        std::string deck = encode_deck(sayings.size());
        write_atomically(argv[2], records);
        write_atomically(argv[3], deck);
    } catch (const Failure& f) {
        std::cerr << "mb_make_sayings: error: " << f.message() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "mb_make_sayings: error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
