/*
 * Turns the state of the last sync into a text of one header line, one folder line and one line
 * per item, and reads it back. Fields are parted by single blanks, so the UID, folder and file
 * names are percent-escaped on the way out and unescaped on the way in, and the message as synced
 * travels as hex. Loading reads the whole file and parses it, telling damage through a flag;
 * saving formats the state and writes it durably.
 */
#include "sync/sync_state.h"

#include <charconv>
#include <cstdio>
#include <sstream>
#include <vector>

#include "base/text.h"
#include "store/durable_file.h"
#include "sync/vdir.h"

namespace mb::sync {

namespace {

// Compared whole with the first line: a state file that starts with anything else is damaged and
// yields no items.
constexpr std::string_view kHeader = "mindbell-sync 1";

// Bytes below 33, above 126 and "%" as %XX.
bool outside_a_field(unsigned char c) { return c <= 32 || c >= 127; }

std::string escape(std::string_view text) { return percent_escape(text, outside_a_field); }

std::optional<std::string> unescape(std::string_view text) { return percent_unescape(text); }

std::string hex_of(const MessageRecord& r) {
    const MessageBytes b = encode_message(r);
    std::string out;
    for (const std::uint8_t byte : b) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        out += hex;
    }
    return out;
}

// Two digits make a byte, high one first: "4f" gives 4 * 16 + 15 = 79. A wrong length or a
// character that is no hex digit gives none.
std::optional<MessageRecord> record_of_hex(std::string_view hex) {
    MessageBytes b{};
    if (hex.size() != b.size() * 2) return std::nullopt;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const int hi = hex_value(hex[2 * i]), lo = hex_value(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        b[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return decode_message(b);
}

template <class Number>
std::optional<Number> number_of(std::string_view text) {
    // The number must fill the field: "12x", an empty field or a value too large for the type
    // gives none.
    Number n{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    while (!line.empty()) {
        const auto blank = line.find(' ');
        // Two blanks in a row give an empty field, but a blank at the end of the line gives none.
        fields.push_back(line.substr(0, blank));
        if (blank == std::string_view::npos) break;
        line.remove_prefix(blank + 1);
    }
    return fields;
}

// Adds the item only once all six fields hold, so a bad line leaves the state as it was. A UID met
// again replaces the earlier item.
bool parse_item(const std::vector<std::string_view>& f, SyncState& state) {
    if (f.size() != 6) return false;
    auto uid = unescape(f[1]);
    const auto record = number_of<long>(f[2]);
    auto file = unescape(f[3]);
    const auto bytes = record_of_hex(f[5]);
    // The name is held to the rule of a name read from the folder: the state
    // never names a path outside it.
    if (!uid || uid->empty() || !record || *record < 0 || !file || !is_item_file_name(*file) || f[4].empty() || !bytes)
        return false;
    state.items[*uid] = SyncedItem{*record, *bytes, std::move(*file), std::string(f[4])};
    return true;
}

}  // namespace

std::string format_state(const SyncState& state) {
    std::string out = std::string(kHeader) + "\n";
    out += "folder " + escape(state.folder) + "\n";
    for (const auto& [uid, item] : state.items) {
        // The digest goes out unescaped: a blank in it would make a seventh field, which
        // parse_item refuses.
        out += "item " + escape(uid) + " " + std::to_string(item.record) + " " + escape(item.file) + " " +
               item.file_digest + " " + hex_of(item.as_synced) + "\n";
    }
    return out;
}

SyncState parse_state(const std::string& text, bool& damaged) {
    SyncState state;
    damaged = false;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) {
        damaged = true;
        return state;
    }
    while (std::getline(in, line)) {
        const auto f = fields_of(line);
        bool ok = false;
        // An empty folder is written as "folder " and splits into one field, so both sizes are
        // accepted.
        if ((f.size() == 1 || f.size() == 2) && f[0] == "folder") {
            auto folder = unescape(f.size() == 2 ? f[1] : std::string_view());
            ok = folder.has_value();
            if (ok) state.folder = std::move(*folder);
        } else if (!f.empty() && f[0] == "item") {
            ok = parse_item(f, state);
        } else if (!f.empty() && f[0] == "counters") {
            // Accepted but not kept; format_state writes no such line.
            ok = true;
        }
        // Reading goes on after a bad line, so the caller gets the sound items along with the
        // flag.
        if (!ok) damaged = true;
    }
    return state;
}

SyncState load_state(const std::string& directory, bool& damaged) {
    std::optional<std::string> text;
    return load_state(directory, damaged, text);
}

SyncState load_state(const std::string& directory, bool& damaged, std::optional<std::string>& text) {
    damaged = false;
    text = read_whole_file(directory + "/" + kSyncStateFile);
    // No file means an empty state and no damage; `text` without a value tells this from an empty
    // file.
    if (!text) return {};
    return parse_state(*text, damaged);
}

void save_state(const std::string& directory, const SyncState& state) { save_state(directory, format_state(state)); }

void save_state(const std::string& directory, const std::string& text) {
    write_file_durably(directory + "/" + kSyncStateFile, text);
}

}  // namespace mb::sync
