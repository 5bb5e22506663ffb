/*
 * Reads a folder of .ics files into memory and makes the names under which new items are stored.
 * read_vdir lists the folder, filters the names with is_item_file_name, sorts them and hands each
 * regular file to read_bounded, which checks the file again once it is open, because another
 * program may change the folder between the listing and the read. A file that cannot be taken is
 * either passed over or returned with its reason in `refused`, while a failing opendir, open or
 * read ends the whole listing with a runtime error.
 */
#include "sync/vdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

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

enum class Read { whole, gone, too_large };

// At most kMaxItemBytes of a regular file, never through a link nor
// waiting on a FIFO put in its place.
Read read_bounded(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ELOOP || errno == ENXIO) return Read::gone;
        raise_runtime_error(dos_code_of_errno(errno, dos_error::kAccessDenied), "open " + path);
    }
    struct stat st {};
    // Checked on the open descriptor, not on the path, so a name that was replaced after
    // read_vdir's lstat is still caught.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Read::gone;
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxItemBytes) {
        ::close(fd);
        return Read::too_large;
    }
    // One byte more than the size, so that an unchanged file ends without the buffer growing: 300
    // bytes go into 301, and the next read returns 0.
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            // The buffer stops at kMaxItemBytes + 1 bytes; filling that last byte is what proves
            // the file too large.
            if (bytes.size() > kMaxItemBytes) break;  // grew while read
            bytes.resize(std::min(bytes.size() * 2, kMaxItemBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close may change errno.
            const int err = errno;
            ::close(fd);
            raise_runtime_error(dos_code_of_errno(err, dos_error::kReadError), "read " + path);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done > kMaxItemBytes) return Read::too_large;
    bytes.resize(done);
    return Read::whole;
}

}  // namespace

bool is_item_file_name(std::string_view name) {
    // Strictly longer than the extension, so that ".ics" alone is no item.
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
    // readdir gives no fixed order; sorting makes the result the same for the same folder.
    std::sort(names.begin(), names.end());

    std::vector<VdirFile> files;
    for (auto& name : names) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        // Reported rather than dropped, so that the caller can tell a refused file from a missing
        // one.
        if (S_ISLNK(st.st_mode)) {
            files.push_back({std::move(name), {}, "a symbolic link, which Mindbell does not follow"});
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        // Gone between the listing and the read (vdirsyncer at work): as if
        // it had not been listed.
        std::string bytes;
        switch (read_bounded(path, bytes)) {
        case Read::gone:
            continue;
        case Read::too_large:
            files.push_back({std::move(name), {}, "larger than " + std::to_string(kMaxItemBytes >> 20) + " MiB"});
            continue;
        case Read::whole:
            files.push_back({std::move(name), std::move(bytes), {}});
            continue;
        }
    }
    return files;
}

}  // namespace mb::sync
