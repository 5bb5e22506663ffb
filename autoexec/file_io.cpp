/*
 * Does the system calls behind a careful file replacement: open and lock a directory, read the old
 * bytes, write the new ones, rename and sync. Names are resolved against a directory descriptor
 * that the caller keeps open. A failure that is raised becomes a RunTimeError whose DOS code comes
 * from errno, so errno must still be that of the failed call. The caller owns the temporary file
 * and its `pending` flag, which the renames clear once that name no longer needs deleting.
 */
#include "autoexec/file_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "autoexec/autoexec.h"

namespace mbpath {

Fd open_directory(const std::filesystem::path& path, const std::string& place) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        const int code = mb::dos_code_of_errno(errno, dos_error::kPathNotFound);
        throw RunTimeError(code == dos_error::kFileNotFound ? dos_error::kPathNotFound : code, place);
    }
    return fd;
}

void fail(int fallback, const std::string& place) { throw RunTimeError(mb::dos_code_of_errno(errno, fallback), place); }

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void Fd::close(int fallback, const std::string& place) {
    // The descriptor is given up before the close, so that the destructor cannot close the same
    // number again when fail throws.
    const int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0) fail(fallback, place);
}

std::string read_all(int fd, const std::string& name) {
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail(dos_error::kReadError, "read " + name);
        if (got == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

void write_all(int fd, std::string_view bytes, const std::string& name) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // A write of zero bytes sets no errno; an old one left standing would choose the wrong
            // code.
            if (put == 0) errno = 0;
            fail(dos_error::kWriteError, "write " + name);
        }
        // A write may take only a part: with 60 of 100 bytes put, the other 40 go round again.
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

namespace {

// LOCK_NB makes flock answer at once, so that the waiting and its limit stay with lock_directory.
bool try_lock(int dir) {
    for (;;) {
        if (::flock(dir, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        // A file system without locks: the run goes on unguarded, as it
        // would have without them.
        return errno != EWOULDBLOCK;
    }
}

}  // namespace

bool lock_directory(int dir, const std::function<void()>& waiting, std::chrono::milliseconds wait) {
    if (try_lock(dir)) return true;
    waiting();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (try_lock(dir)) return true;
    }
    return false;
}

void sync_directory(int dir, const std::string& name) {
    // Some file systems cannot sync a directory; the renames stand anyway.
    if (::fsync(dir) != 0 && errno != EINVAL && errno != EROFS) fail(dos_error::kWriteError, "write " + name);
}

void swap_in(int dir, const std::string& temporary, const std::string& target, const std::string& backup,
             bool& pending) {
    if (::renameat2(dir, temporary.c_str(), dir, target.c_str(), RENAME_EXCHANGE) == 0) {
        pending = false;  // it holds the old file now
        // `pending` is already false here, so if this rename fails the caller's cleanup does not
        // delete the old file under the temporary name.
        if (::renameat(dir, temporary.c_str(), dir, backup.c_str()) != 0)
            fail(dos_error::kAccessDenied, "rename " + temporary + " to " + backup);
        sync_directory(dir, target);
        return;
    }
    // These two errors mean the exchange is not supported, and two plain renames do instead; after
    // any other, nothing has been renamed.
    if (errno != EINVAL && errno != ENOSYS) fail(dos_error::kAccessDenied, "rename " + temporary + " to " + target);
    if (::renameat(dir, target.c_str(), dir, backup.c_str()) != 0)
        fail(dos_error::kAccessDenied, "rename " + target + " to " + backup);
    if (::renameat(dir, temporary.c_str(), dir, target.c_str()) != 0) {
        // Putting the old file back may change errno, and the first failure is the one to report.
        const int err = errno;
        (void)::renameat(dir, backup.c_str(), dir, target.c_str());  // the old file back in its place
        errno = err;
        fail(dos_error::kAccessDenied, "rename " + temporary + " to " + target);
    }
    pending = false;
    sync_directory(dir, target);
}

void put_new(int dir, const std::string& temporary, const std::string& target, bool& pending) {
    // A target that has appeared meanwhile gives EEXIST, which does not lead to the plain rename
    // below.
    int done = ::renameat2(dir, temporary.c_str(), dir, target.c_str(), RENAME_NOREPLACE);
    if (done != 0 && (errno == EINVAL || errno == ENOSYS)) done = ::renameat(dir, temporary.c_str(), dir, target.c_str());
    if (done != 0) fail(dos_error::kAccessDenied, "rename " + temporary + " to " + target);
    pending = false;
    sync_directory(dir, target);
}

}  // namespace mbpath
