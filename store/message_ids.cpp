#include "store/message_ids.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <random>

#include "base/runtime_error.h"
#include "store/durable_file.h"

namespace mb {
namespace {

std::string ids_path(const std::string& directory) {
    return directory.empty() || directory == "." ? kMessageIdsFile : directory + "/" + kMessageIdsFile;
}

// "RECORD UID": a record number, one blank, a UID without blanks.
bool parse_line(std::string_view line, long& record, std::string& uid) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos || blank == 0) return false;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + blank, record);
    if (ec != std::errc() || end != line.data() + blank || record < 0) return false;
    const std::string_view rest = line.substr(blank + 1);
    if (rest.empty() || rest.find(' ') != std::string_view::npos) return false;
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
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (parse_line(line, record, uid)) ids.set(record, uid);
    }
    return ids;
}

std::string MessageIds::text() const {
    std::string text;
    for (const auto& [record, uid] : by_record_) text += std::to_string(record) + " " + uid + "\n";
    return text;
}

void MessageIds::save(const std::string& directory) const {
    const std::string name = ids_path(directory);
    struct stat st {};
    // No UID left: no file, unless it is a link the user made, which stays.
    if (by_record_.empty() && !(::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode))) {
        if (::unlink(name.c_str()) != 0 && errno != ENOENT) raise_errno_error(dos_error::kWriteError, "erase " + name);
        return;
    }
    write_file_durably(name, text());
}

std::optional<std::string> MessageIds::uid_of(long record) const {
    const auto it = by_record_.find(record);
    if (it == by_record_.end()) return std::nullopt;
    return it->second;
}

std::optional<long> MessageIds::record_of(std::string_view uid) const {
    for (const auto& [record, id] : by_record_)
        if (id == uid) return record;
    return std::nullopt;
}

const std::string& MessageIds::ensure(long record) {
    auto it = by_record_.find(record);
    if (it == by_record_.end()) it = by_record_.emplace(record, make_uid()).first;
    return it->second;
}

void MessageIds::set(long record, std::string uid) { by_record_[record] = std::move(uid); }

void MessageIds::forget(long record) { by_record_.erase(record); }

std::string make_uid() {
    static std::mt19937_64 gen{std::random_device{}()};
    std::uint64_t hi = gen();
    std::uint64_t lo = gen();
    hi = (hi & ~0xF000ULL) | 0x4000ULL;                  // version 4
    lo = (lo & ~(0xC000ULL << 48)) | (0x8000ULL << 48);  // variant 10
    char buf[64];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx@mindbell", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFULL));
    return buf;
}

}  // namespace mb
