/*
 * Replaces, reads and removes whole files through POSIX calls, turning failures into run-time
 * errors by way of fail, which reads errno. A write fills a temporary file in the target's own
 * directory, so that the rename stays within one file system and readers see the old content or
 * the new. Callers that pass sync_dir as false owe one sync_directory call after their last
 * change. No state is kept between calls except the temporary name pattern, which the writer and
 * the stale-file sweep share.
 */
#include "sync/durable_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/runtime_error.h"

namespace mb::sync {

namespace {

constexpr char kTempPrefix[] = ".mbell-";
constexpr char kTempSuffix[] = ".tmp";

std::string directory_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // For "/a" the slash is at 0 and the cut would be empty, so the root is named outright; "a/b"
    // gives "a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

// errno must still be that of the failed call, so callers that clean up first save it and put it
// back.
[[noreturn]] void fail(int fallback, const std::string& operation, const std::string& path) {
    raise_runtime_error(dos_code_of_errno(errno, fallback), operation + " " + path);
}

void write_all(int fd, const std::string& bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes; the next round goes on from `done`.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail(dos_error::kWriteError, "write", path);
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

void sync_directory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail(dos_error::kPathNotFound, "open", directory);
    // Some file systems refuse fsync on a directory; the rename stands.
    ::fsync(fd);
    ::close(fd);
}

void write_durably(const std::string& path, const std::string& bytes, bool sync_dir) {
    const std::string directory = directory_of(path);
    std::string temp = directory + "/" + kTempPrefix + "XXXXXX" + kTempSuffix;
    // mkostemps fills in the six X's in place, so `temp` holds the real name from here on; the
    // suffix length tells it where they end.
    const int fd = ::mkostemps(temp.data(), static_cast<int>(std::strlen(kTempSuffix)), O_CLOEXEC);
    if (fd < 0) fail(dos_error::kAccessDenied, "create", temp);
    struct stat st {};
    // The temporary file starts out readable by its owner alone, so the mode is set explicitly
    // before the rename.
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    bool open = true;
    try {
        write_all(fd, bytes, temp);
        if (::fchmod(fd, mode) != 0) fail(dos_error::kAccessDenied, "write", temp);
        if (::fsync(fd) != 0) fail(dos_error::kWriteError, "write", temp);
        // Cleared before the close, so that a failing close isn't followed by a second one in the
        // handler.
        open = false;
        if (::close(fd) != 0) fail(dos_error::kWriteError, "write", temp);
    } catch (...) {
        if (open) ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        // unlink may overwrite errno, and the error should tell why the rename failed.
        const int err = errno;
        ::unlink(temp.c_str());
        errno = err;
        fail(dos_error::kWriteError, "write", path);
    }
    if (sync_dir) sync_directory(directory);
}

void remove_durably(const std::string& path, bool sync_dir) {
    if (::unlink(path.c_str()) != 0) {
        if (errno == ENOENT) return;
        fail(dos_error::kAccessDenied, "remove", path);
    }
    if (sync_dir) sync_directory(directory_of(path));
}

std::optional<std::string> read_whole_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        fail(dos_error::kAccessDenied, "open", path);
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            errno = err;
            fail(dos_error::kReadError, "read", path);
        }
        // End of file; an empty file thus gives an empty string, distinct from nullopt for a
        // missing one.
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

void make_directories(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return;
        errno = ENOTDIR;
        fail(dos_error::kPathNotFound, "make", path);
    }
    const std::string parent = directory_of(path);
    if (parent != path && parent != "." && parent != "/") make_directories(parent);
    // EEXIST is accepted because another process may make the directory after the stat above.
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) fail(dos_error::kPathNotFound, "make", path);
}

// Matches by name alone, so no other write may be under way in the directory.
void remove_stale_temporaries(const std::string& directory) {
    DIR* d = ::opendir(directory.c_str());
    if (!d) return;
    const std::size_t prefix = std::strlen(kTempPrefix), suffix = std::strlen(kTempSuffix);
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // Prefix and suffix take 7 + 4 characters, so a name needs at least 12 to match.
        if (name.size() > prefix + suffix && name.compare(0, prefix, kTempPrefix) == 0 &&
            name.compare(name.size() - suffix, suffix, kTempSuffix) == 0)
            ::unlink((directory + "/" + name).c_str());
    }
    ::closedir(d);
}

}  // namespace mb::sync
