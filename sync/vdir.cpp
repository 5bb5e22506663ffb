#include "sync/vdir.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "base/runtime_error.h"
#include "sync/digest.h"
#include "store/durable_file.h"

namespace mb::sync {

namespace {

constexpr std::string_view kExtension = ".ics";
// Well below the 255 bytes of a file name, with room for the extension.
constexpr std::size_t kMaxUidInName = 200;

bool safe_in_name(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-' || c == '+' || c == '@';
}

}  // namespace

bool is_item_file_name(std::string_view name) {
    return name.size() > kExtension.size() && name.front() != '.' &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos &&
           name.substr(name.size() - kExtension.size()) == kExtension;
}

std::string file_name_for_uid(std::string_view uid) {
    const bool usable = !uid.empty() && uid.size() <= kMaxUidInName && uid.front() != '.' &&
                        std::all_of(uid.begin(), uid.end(), safe_in_name);
    if (usable) return std::string(uid) + std::string(kExtension);
    return derived_uid(uid) + std::string(kExtension);
}

std::vector<VdirFile> read_vdir(const std::string& folder) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) raise_runtime_error(dos_code_of_errno(errno, dos_error::kPathNotFound), "open " + folder);
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        if (is_item_file_name(e->d_name)) names.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());

    std::vector<VdirFile> files;
    for (auto& name : names) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Gone between the listing and the read (vdirsyncer at work): as if
        // it had not been listed.
        auto bytes = read_whole_file(path);
        if (!bytes) continue;
        files.push_back({std::move(name), std::move(*bytes)});
    }
    return files;
}

}  // namespace mb::sync
