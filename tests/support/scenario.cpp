/*
 * Watches a session from its key waits: a hook on the terminal copies the screen and lists the
 * installation files then open, found through /proc/self/fd.
 */
#include "support/scenario.h"

#include "store/data_files.h"

namespace mb::test {

std::vector<std::string> files_open_under(const fs::path& dir) {
    std::vector<std::string> found;
    std::error_code ec;
    // The links in /proc hold resolved paths, hence canonical; the final slash keeps "/x/ab" from
    // matching "/x/a".
    const std::string prefix = fs::canonical(dir, ec).string() + "/";
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code link_ec;
        fs::path target = fs::read_symlink(entry.path(), link_ec);
        if (!link_ec && target.string().rfind(prefix, 0) == 0) found.push_back(target.filename().string());
    }
    return found;
}

WaitLog::WaitLog(Session& s, const Installation& inst) {
    fs::path dir = inst.dir();
    s.terminal().on_wait = [this, dir](const ScreenBuffer& screen) {
        // Runs before the push, so the first wait is number 0, the index screen() takes.
        for (const auto& name : files_open_under(dir))
            open_files_.push_back(name + " (at wait " + std::to_string(screens_.size()) + ")");
        screens_.push_back(screen);
    };
}

std::string record_bytes(const Installation& inst, long n) {
    std::string all = read_file(inst / kMessageFile);
    auto offset = static_cast<std::size_t>(n) * kMessageRecordSize;
    if (offset + kMessageRecordSize > all.size()) return {};
    return all.substr(offset, kMessageRecordSize);
}

}  // namespace mb::test
