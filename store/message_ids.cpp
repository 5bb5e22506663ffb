/*
 * Keeps a map from record number to UID and carries it to and from its text file. load reads the
 * file and from_text fills the map line by line; text turns the map back into lines, and save
 * writes them or removes the file. repair, without_free and holds_message check the map against
 * the message records, which the caller passes in. New UIDs come from make_uid, through ensure for
 * a record without one and through repair for a damaged one.
 */
#include "store/message_ids.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <charconv>
#include <random>

#include "base/runtime_error.h"
#include "base/text.h"
#include "store/data_files.h"
#include "store/durable_file.h"

namespace mb {
namespace {

std::string ids_path(const std::string& directory) { return file_in(directory, kMessageIdsFile); }

// Files whose UIDs are escaped begin with this line; a file without it
// holds each UID as it is (as every file did before UIDs with blanks).
constexpr std::string_view kEscapedHeader = "mindbell-uid 2";

// A blank or a control character; "%" is escaped too once the file has the
// header, and stands for itself in a file without it.
bool breaks_line(unsigned char c) { return c <= ' ' || c == 0x7F; }

// "RECORD UID": a record number, one blank, a UID without blanks (escaped
// or as it is).
bool parse_line(std::string_view line, bool escaped, long& record, std::string& uid) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos || blank == 0) return false;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + blank, record);
    // The number must fill everything before the blank: "12x abc" stops at "x" and is refused, as
    // are a number too large for a long and a negative one.
    if (ec != std::errc() || end != line.data() + blank || record < 0) return false;
    const std::string_view rest = line.substr(blank + 1);
    if (rest.empty() || rest.find(' ') != std::string_view::npos) return false;
    if (escaped) {
        std::optional<std::string> plain = percent_unescape(rest);
        if (!plain || plain->empty()) return false;
        uid = std::move(*plain);
        return true;
    }
    uid.assign(rest);
    return true;
}

}  // namespace

MessageIds MessageIds::load(const std::string& directory) {
    const std::optional<std::string> text = read_whole_file(ids_path(directory));
    return text ? from_text(*text) : MessageIds();
}

MessageIds MessageIds::from_text(std::string_view text) {
    MessageIds ids;
    long record = 0;
    std::string uid;
    bool escaped = false;
    // The header counts only as the very first line. A last line without a line feed is still
    // taken, and where two lines give the same record the later one wins.
    for (bool first = true; !text.empty(); first = false) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (first && line == kEscapedHeader) {
            escaped = true;
            continue;
        }
        if (parse_line(line, escaped, record, uid)) ids.set(record, uid);
    }
    return ids;
}

std::string MessageIds::text() const {
    // Escaped only where a UID needs it, so that a file of plain UIDs stays
    // as it always was.
    const bool escaped = std::any_of(by_record_.begin(), by_record_.end(), [](const auto& entry) {
        return std::any_of(entry.second.begin(), entry.second.end(),
                           [](char c) { return breaks_line(static_cast<unsigned char>(c)); });
    });
    std::string text;
    if (escaped) text += std::string(kEscapedHeader) + "\n";
    for (const auto& [record, uid] : by_record_) {
        char number[24];
        const auto end = std::to_chars(number, number + sizeof number, record).ptr;
        text.append(number, end).push_back(' ');
        text.append(escaped ? percent_escape(uid, breaks_line) : uid).push_back('\n');
    }
    return text;
}

void MessageIds::save(const std::string& directory) const { save(directory, text()); }

// The map decides between removing and writing, but `text` is what gets written, so it must be
// this object's own text().
void MessageIds::save(const std::string& directory, std::string_view text) const {
    const std::string name = ids_path(directory);
    struct stat st {};
    // No UID left: no file, unless it is a link the user made, which stays.
    if (by_record_.empty() && !(::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode))) {
        // A file already gone is the wanted result, so ENOENT passes.
        if (::unlink(name.c_str()) != 0 && errno != ENOENT) raise_errno_error(dos_error::kWriteError, "erase " + name);
        return;
    }
    write_file_durably(name, text);
}

std::optional<std::string> MessageIds::uid_of(long record) const {
    const auto it = by_record_.find(record);
    if (it == by_record_.end()) return std::nullopt;
    return it->second;
}

// A search through the whole map in record order: if two records hold the same UID, the lower
// number is returned.
std::optional<long> MessageIds::record_of(std::string_view uid) const {
    for (const auto& [record, id] : by_record_)
        if (id == uid) return record;
    return std::nullopt;
}

// The reference points into the map and stays valid while other records are added, until this
// record is forgotten.
const std::string& MessageIds::ensure(long record) {
    auto it = by_record_.find(record);
    if (it == by_record_.end()) it = by_record_.emplace(record, make_uid()).first;
    return it->second;
}

void MessageIds::set(long record, std::string uid) { by_record_[record] = std::move(uid); }

void MessageIds::forget(long record) { by_record_.erase(record); }

// The map runs in ascending record order, so the first holder of a UID keeps it. `seen` holds
// views into the map's own strings; a string is therefore changed only while it is not in `seen`.
std::size_t MessageIds::repair(const std::vector<MessageRecord>& records) {
    std::set<std::string_view> seen;
    std::size_t replaced = 0;
    for (auto& [record, uid] : by_record_) {
        // Every later record number is past the end too, so the loop can stop.
        if (record >= static_cast<long>(records.size())) break;
        const std::uint8_t k = records[static_cast<std::size_t>(record)].kind;
        if (k < kind::kNonDated || k > kind::kPeriod) continue;
        // The soundness test comes first, so an unsound UID never enters `seen` and may be
        // overwritten below.
        if (sound_uid(uid) && seen.insert(uid).second) continue;
        do uid = make_uid();
        while (!seen.insert(uid).second);
        ++replaced;
    }
    return replaced;
}

std::string repaired_ids_line(std::size_t replaced) {
    return kMessageIdsFile + " was damaged (" + std::to_string(replaced) +
           (replaced == 1 ? " UID held twice or holding control characters); that message has a new UID"
                          : " UIDs held twice or holding control characters); those messages have new UIDs");
}

bool sound_uid(std::string_view uid) {
    if (uid.empty() || uid.size() > kMaxUidBytes) return false;
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would otherwise
    // be negative and count as control characters.
    return std::none_of(uid.begin(), uid.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F;
    });
}

std::string make_uid() {
    static std::mt19937_64 gen{std::random_device{}()};
    std::uint64_t hi = gen();
    std::uint64_t lo = gen();
    // The third group prints the low 16 bits of `hi`: 0xABCD becomes 0x4BCD. The fourth prints the
    // top 16 of `lo`: 0xFFFF becomes 0xBFFF.
    hi = (hi & ~0xF000ULL) | 0x4000ULL;                  // version 4
    lo = (lo & ~(0xC000ULL << 48)) | (0x8000ULL << 48);  // variant 10
    char buf[64];
    // 36 characters of UUID, 9 of suffix and the closing zero make 46 bytes, within the buffer.
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx@mindbell", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFULL));
    return buf;
}

// The range is tested before the index is used, so any number may be passed, a negative one
// included.
bool holds_message(const std::vector<MessageRecord>& records, long record) {
    return record >= 0 && record < static_cast<long>(records.size()) &&
           records[static_cast<std::size_t>(record)].kind != kind::kFree;
}

// Builds a new map and leaves `ids` alone, so that replace_all can compare the two and save only
// when a UID was dropped.
MessageIds without_free(const MessageIds& ids, const std::vector<MessageRecord>& records) {
    MessageIds kept;
    for (const auto& [record, uid] : ids.all())
        if (holds_message(records, record)) kept.set(record, uid);
    return kept;
}

}  // namespace mb
