/*
 * Writes the files a run works on, starts the program on them, and reads files and screen cells
 * back for the checks. Messages and settings pass through the encode and decode functions, while
 * the help, sayings and deck files are laid out here byte by byte. Session::run moves the whole
 * process into the start directory for the length of a run and keeps the App afterwards, so its
 * screen can still be examined. The screen helpers count rows and columns from 1 and turn them
 * into an index into one flat array of cells.
 */
#include "support/harness.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/real6.h"
#include "app/startup.h"
#include "output/data_formats.h"
#include "base/cp437.h"

namespace mb::test {

TempDir::TempDir() {
    std::string base = (fs::temp_directory_path() / "mbell-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy of the
    // template.
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = fs::path(buf.data());
}

TempDir::~TempDir() {
    std::error_code ec;
    // Entries can only be removed from a writable directory, and a test may have taken that
    // permission away. The error_code forms keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

MessageRecord message(std::uint8_t kind, DayNumber target, const std::string& text, std::uint8_t advance,
                      std::uint8_t step, std::uint8_t first_advance, std::uint8_t ordinal, std::uint8_t weekday) {
    MessageRecord r;
    r.kind = kind;
    r.target = target;
    r.advance = advance;
    r.step = step;
    r.first_advance = first_advance;
    r.ordinal = ordinal;
    r.weekday = weekday;
    r.set_text(text);
    return r;
}

MessageRecord nondated(const std::string& text) { return message(1, 0, text, 0, 0, 0, 0, 255); }

Installation::Installation() {
    // An empty list still creates the file, with length 0; without it, opening the database would
    // fail.
    write_messages({});
    SettingsRecord s;
    s.saying_day = 0;
    write_settings(s);
    write_help();
    write_default_sayings();
    write_file(tmp_ / "archive.txt", "");
}

void Installation::write_default_sayings() {
    std::vector<std::string> sayings;
    std::vector<std::int16_t> deck;
    for (std::int16_t n = 0; n < 7; ++n) {
        sayings.push_back("Saying " + std::to_string(n));
        deck.push_back(n);
    }
    write_sayings(sayings, deck, 7);
}

// Replaces the whole file. Records lie back to back without a header, so record n starts at n
// times the record size: five records of 133 bytes make 665.
void Installation::write_messages(const std::vector<MessageRecord>& records) {
    std::string bytes;
    for (const auto& r : records) {
        MessageBytes b = encode_message(r);
        bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    write_file(tmp_ / "mess-of-.d8a", bytes);
}

std::vector<MessageRecord> Installation::read_messages() const {
    std::string bytes = read_file(tmp_ / "mess-of-.d8a");
    std::vector<MessageRecord> out;
    // An incomplete record at the end is left out: 300 bytes give two records of 133.
    for (std::size_t off = 0; off + kMessageRecordSize <= bytes.size(); off += kMessageRecordSize) {
        MessageBytes b;
        std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.data()) + off, kMessageRecordSize, b.begin());
        out.push_back(decode_message(b));
    }
    return out;
}

void Installation::write_settings(const SettingsRecord& s) {
    SettingsBytes b = encode_settings(s);
    write_file(tmp_ / "stat.inf", std::string(reinterpret_cast<const char*>(b.data()), b.size()));
}

SettingsRecord Installation::read_settings() const {
    std::string bytes = read_file(tmp_ / "stat.inf");
    SettingsBytes b{};
    // Copies no more than the file holds; whatever a short file lacks stays zero from the
    // initialisation above.
    std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.data()), std::min(bytes.size(), b.size()), b.begin());
    return decode_settings(b);
}

void Installation::write_help(int pages) {
    std::string bytes;
    for (int n = 0; n < pages; ++n) {
        std::string rec(1660, '\0');
        // range 1..pages-1 on every page, no jumps
        rec[0] = 1;
        rec[2] = static_cast<char>(pages - 1);
        std::string line = "Help page " + std::to_string(n);
        // The text follows its length byte: for "Help page 3" byte 40 holds 11 and the characters
        // start at 41. Replacing as many bytes as the line has keeps the record at 1660, so later
        // pages stay aligned.
        rec[40] = static_cast<char>(line.size());
        rec.replace(41, line.size(), line);
        bytes += rec;
    }
    write_file(tmp_ / "help.dat", bytes);
}

void Installation::write_sayings(const std::vector<std::string>& sayings, const std::vector<std::int16_t>& deck,
                                 std::int16_t remaining) {
    std::string said;
    for (const std::string& text : sayings) {
        // The padding is scrambled blanks, so that it reads as spaces once unscrambled. The length
        // byte set below is stored plain; only the characters are scrambled.
        std::string rec(kSayingRecordSize, static_cast<char>(scramble_saying_char(' ')));
        std::size_t n = std::min(text.size(), kSayingChars);
        rec[0] = static_cast<char>(n);
        for (std::size_t i = 0; i < n; ++i)
            rec[1 + i] = static_cast<char>(scramble_saying_char(static_cast<std::uint8_t>(text[i])));
        said += rec;
    }
    write_file(tmp_ / "saywhat.dat", said);
    // The count goes in front of the deck as record 0, so a deck of 7 makes 8 records. It is not
    // compared with the deck's size, which lets a test store a pair that disagrees.
    std::vector<std::int16_t> records{remaining};
    records.insert(records.end(), deck.begin(), deck.end());
    write_deck_records(records);
}

void Installation::write_deck_records(const std::vector<std::int16_t>& records) {
    std::string bytes;
    for (std::int16_t v : records) {
        // Low byte first. Going through the unsigned type gives negative values their two's
        // complement bytes: -2 is 0xFFFE and is written as FE FF.
        auto u = static_cast<std::uint16_t>(v);
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    write_file(tmp_ / "saypnt.dat", bytes);
}

std::vector<std::int16_t> Installation::read_deck_records() const {
    std::string bytes = read_file(tmp_ / "saypnt.dat");
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Without the cast to an unsigned byte, a char of 0x80 or more could be negative and its
        // sign bits would spoil the high byte when the two are joined.
        auto lo = static_cast<std::uint8_t>(bytes[i]);
        auto hi = static_cast<std::uint8_t>(bytes[i + 1]);
        out.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8))));
    }
    return out;
}

void Installation::remove(const std::string& name) { fs::remove(tmp_ / name); }

// Keeps only the path, so the Installation must outlive every run: its destructor deletes the
// directory.
Session::Session(const Installation& inst, CivilDate today) : install_dir_(inst.dir()) {
    hp.clock.date = today;
}

int Session::run(const fs::path& start_dir) {
    // Puts the caller's directory back even when an exception leaves the run; exit_code then keeps
    // its earlier value.
    CwdGuard guard;
    fs::current_path(start_dir.empty() ? install_dir_ : start_dir);
    app = std::make_unique<App>(hp.platform());
    exit_code = run_mbell(*app);
    return exit_code;
}

std::string text_at(const ScreenBuffer& s, int row, int col, int length) {
    std::string cp;
    for (int i = 0; i < length; ++i) {
        // With 80 columns, row 2 column 1 is index 80. A length beyond the row's end runs on into
        // the next row, and the text is cut at the end of the buffer.
        int index = (row - 1) * kCols + (col - 1) + i;
        if (index >= kRows * kCols) break;
        cp.push_back(static_cast<char>(s.cells[static_cast<std::size_t>(index)].ch));
    }
    return cp437_to_utf8(cp);
}

::testing::AssertionResult cells_are(const ScreenBuffer& s, int row, int col, const std::string& utf8,
                                     std::uint8_t attribute) {
    // One byte per character in code page 437 lets byte i stand for cell i; in UTF-8 a frame
    // character takes several bytes.
    std::string cp = utf8_to_cp437(utf8);
    for (std::size_t i = 0; i < cp.size(); ++i) {
        int index = (row - 1) * kCols + (col - 1) + static_cast<int>(i);
        const Cell& c = s.cells[static_cast<std::size_t>(index)];
        if (c.ch != static_cast<std::uint8_t>(cp[i]) || c.attr != attribute) {
            return ::testing::AssertionFailure()
                   << "at row " << (index / kCols + 1) << " col " << (index % kCols + 1) << ": expected '"
                   << cp437_to_utf8(std::string(1, cp[i])) << "'/" << int(attribute) << ", got '"
                   << cp437_to_utf8(std::string(1, static_cast<char>(c.ch))) << "'/" << int(c.attr)
                   << " (row reads \"" << text_at(s, row, col, static_cast<int>(cp.size())) << "\")";
        }
    }
    return ::testing::AssertionSuccess();
}

std::string golden(const std::string& folder, const std::string& name) {
    return read_file(fs::path(MB_SOURCE_DIR) / "tests" / folder / "golden" / name);
}

std::string attribute_map(const ScreenBuffer& s) {
    static constexpr char kColours[] = "0123456789abcdef";
    std::string out;
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            const Cell& c = s.at(row, col);
            const int fg = c.attr & 0x0F;
            // Three bits only, because the top bit of the attribute is the blink flag.
            const int bg = (c.attr >> 4) & 0x07;
            // The order of the tests matters: a blinking blank on black is still '.', and blinking
            // wins over a coloured background. Otherwise 0x1E gives 'O' ('A' + 14) and 0x0E gives
            // 'e'.
            if (bg == 0 && c.ch == ' ') {
                out += '.';
            } else if (c.attr & 0x80) {
                out += '!';
            } else if (bg != 0) {
                out += static_cast<char>('A' + fg);
            } else {
                out += kColours[fg];
            }
        }
        out += '\n';
    }
    return out;
}

}  // namespace mb::test
