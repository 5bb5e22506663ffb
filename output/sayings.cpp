// The saying of the day. A new saying is drawn at the first start of a new
// day from the deck in saypnt.dat, so no saying comes back before a cycle
// through the deck is over; later starts that day show the same one again.
#include "output/sayings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "screen/display.h"
#include "store/message_store.h"
#include "store/data_files.h"
#include "store/data_folder.h"
#include "store/directories.h"
#include "store/record_file.h"
#include "output/data_formats.h"
#include "screen/screen.h"

namespace mb {
namespace {

// Record 0 holds `remaining` in a signed 16-bit integer, so a deck holds at
// most this many entries.
constexpr long kMaxDeckEntries = 32767;

void write_missing_lines(Display& display, const std::string& install_dir, const std::string& file) {
    console_write_line(display, "Mindbell is looking in " + console_text(install_dir) + " sub-directory.");
    console_write_line(display, "Error, missing file " + file);
    console_write_line(display, "You may need to run the program MBINST");
    console_write_line(display, "for Mindbell to find its overlay & data files.");
    console_write_line(display, "Oh yah, when you run MBINST, you must be in");
    console_write_line(display, "the sub-directory that Mindbell resides.");
    cursor_on(display.screen);
}

std::array<std::uint8_t, kDeckRecordSize> encode_i16(std::int16_t v) {
    auto u = static_cast<std::uint16_t>(v);
    return {static_cast<std::uint8_t>(u & 0xFF), static_cast<std::uint8_t>(u >> 8)};
}

std::int16_t decode_i16(const std::uint8_t* in) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(in[0] | (in[1] << 8)));
}

// Saying `number` of saywhat.dat, open in `f`, which is closed after it.
std::string read_saying(RecordFile& f, long number) {
    std::array<std::uint8_t, kSayingRecordSize> b{};
    f.seek(number);
    f.read(b.data());
    f.close();
    std::size_t length = std::min<std::size_t>(b[0], kSayingChars);
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(unscramble_saying_char(b[1 + i]));
    return text;
}

// All records of saypnt.dat, record 0 first. `whole_records` is false for a
// file of an odd number of bytes, which cannot be a deck.
std::vector<std::int16_t> read_deck_records(bool& whole_records) {
    std::error_code ec;
    auto bytes = std::filesystem::file_size(kDeckFile, ec);
    whole_records = !ec && bytes % kDeckRecordSize == 0;
    RecordFile f = RecordFile::open_existing(kDeckFile, kDeckRecordSize);
    long count = f.record_count();
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(count) * kDeckRecordSize);
    if (count > 0) {
        f.seek(0);
        f.read_many(raw.data(), count);
    }
    f.close();
    std::vector<std::int16_t> records(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i] = decode_i16(&raw[i * kDeckRecordSize]);
    return records;
}

// A deck that draws soundly: at least two entries, `remaining` from 1 to N,
// every entry a record of saywhat.dat.
bool deck_is_valid(const std::vector<std::int16_t>& records, long sayings) {
    if (records.size() < 3) return false;
    long n = static_cast<long>(records.size()) - 1;
    if (records[0] < 1 || records[0] > n) return false;
    return std::all_of(records.begin() + 1, records.end(),
                       [sayings](std::int16_t s) { return s >= 0 && s < sayings; });
}

void write_deck_record(RecordFile& f, long position, std::int16_t value) {
    f.seek(position);
    auto b = encode_i16(value);
    f.write(b.data());
}

// Draws a saying number from the deck and writes the deck back. A deck that
// is not valid for the sayings there are (a damaged or mismatched
// saypnt.dat) is rebuilt as a new cycle over every saying of saywhat.dat
// before the draw, so the draw can neither fail nor repeat endlessly.
std::int16_t draw_from_deck(RandomSource& random, long sayings) {
    bool whole_records = false;
    std::vector<std::int16_t> deck = read_deck_records(whole_records);
    bool rebuilt = !whole_records || !deck_is_valid(deck, sayings);
    if (rebuilt) {
        long n = std::min(sayings, kMaxDeckEntries);
        deck.assign(static_cast<std::size_t>(n) + 1, 0);
        deck[0] = static_cast<std::int16_t>(n);
        for (long i = 1; i <= n; ++i)
            deck[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i - 1);
    }
    const int n = static_cast<int>(deck.size()) - 1;

    int r = deck[0];
    if (r == 1) r = n;  // a new cycle: the one left undrawn is a candidate again
    int p = std::clamp(random.uniform(1, r), 1, r);
    std::swap(deck[static_cast<std::size_t>(p)], deck[static_cast<std::size_t>(r)]);
    deck[0] = static_cast<std::int16_t>(r - 1);

    if (rebuilt) {
        RecordFile f = RecordFile::create(kDeckFile, kDeckRecordSize);
        for (std::int16_t v : deck) {
            auto b = encode_i16(v);
            f.write(b.data());
        }
        f.close();
    } else {
        RecordFile f = RecordFile::open_existing(kDeckFile, kDeckRecordSize);
        write_deck_record(f, p, deck[static_cast<std::size_t>(p)]);
        write_deck_record(f, r, deck[static_cast<std::size_t>(r)]);
        write_deck_record(f, 0, deck[0]);
        f.close();
    }
    return deck[static_cast<std::size_t>(r)];
}

}  // namespace

std::optional<std::string> choose_saying(Display& display, MessageStore& store, DayNumber today,
                                         RandomSource& random, const std::string& install_dir) {
    if (!shipped_file_exists(kSayingsFile, package_data_folder())) {
        write_missing_lines(display, install_dir, kSayingsFile);
        return std::nullopt;
    }
    if (!file_exists(kDeckFile)) {
        write_missing_lines(display, install_dir, kDeckFile);
        return std::nullopt;
    }

    // saying_day follows the days MBELL starts on, sayings on or off; it is
    // written before the deck so that an interrupted start shows the former
    // saying again rather than drawing twice.
    bool new_day = false;
    SettingsRecord settings;
    store.update_settings([&](SettingsRecord& s) {
        new_day = s.saying_day != today;
        if (new_day) s.saying_day = today;
        settings = s;
    });

    if (settings.sayings_on != 1) return std::string();

    // One open of saywhat.dat serves the count and the saying drawn from it.
    RecordFile said = open_shipped_file(kSayingsFile, package_data_folder(), kSayingRecordSize);
    long sayings = said.record_count();
    if (sayings == 0) {
        said.close();
        return std::string();  // nothing to show; the deck is left alone
    }

    // A saying_number that saywhat.dat no longer holds (a shorter file put in
    // on the same day) gets a fresh draw instead of a failed read.
    bool draw = new_day || settings.saying_number < 0 || settings.saying_number >= sayings;
    std::int16_t number = draw ? draw_from_deck(random, sayings) : settings.saying_number;
    std::string line = centre_text(read_saying(said, number));
    if (draw) store.update_settings([number](SettingsRecord& s) { s.saying_number = number; });
    return line;
}

}  // namespace mb
