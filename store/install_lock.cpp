#include "store/install_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include "store/data_files.h"

namespace mb {

std::optional<InstallLock> InstallLock::try_acquire(const std::string& directory) {
    // The directory itself carries the lock, so that no data file stays
    // open while a key is awaited. Close-on-exec: a printer command started
    // meanwhile must not keep the directory held after mbell has ended.
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return InstallLock(-1);
    int rc = 0;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        if (held) return std::nullopt;
        return InstallLock(-1);  // a file system without locks
    }
    return InstallLock(fd);
}

InstallLock::InstallLock(InstallLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

InstallLock::~InstallLock() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// The UID locks this process holds, by stat.inf's file: a flock belongs to
// one open of the file, so a second acquire in the same process would wait
// for itself. It counts instead.
struct HeldUidLock {
    int fd;
    int count;
};
std::mutex held_uid_locks_mutex;
std::map<std::pair<dev_t, ino_t>, HeldUidLock>& held_uid_locks() {
    static std::map<std::pair<dev_t, ino_t>, HeldUidLock> held;
    return held;
}

}  // namespace

UidLock UidLock::acquire(const std::string& directory) {
    const std::string name = file_in(directory, kSettingsFile);
    // Close-on-exec, as the install lock; read access is all a flock needs.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return UidLock(-1, {});
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return UidLock(-1, {});
    }
    const std::pair<dev_t, ino_t> key{st.st_dev, st.st_ino};
    std::lock_guard<std::mutex> guard(held_uid_locks_mutex);
    if (auto it = held_uid_locks().find(key); it != held_uid_locks().end()) {
        ::close(fd);
        ++it->second.count;
        return UidLock(it->second.fd, key);
    }
    int rc = 0;
    while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        ::close(fd);
        return UidLock(-1, {});
    }
    held_uid_locks().emplace(key, HeldUidLock{fd, 1});
    return UidLock(fd, key);
}

UidLock::UidLock(UidLock&& other) noexcept : fd_(other.fd_), key_(other.key_) { other.fd_ = -1; }

UidLock::~UidLock() {
    if (fd_ < 0) return;
    std::lock_guard<std::mutex> guard(held_uid_locks_mutex);
    const auto it = held_uid_locks().find(key_);
    if (it != held_uid_locks().end() && --it->second.count > 0) return;
    if (it != held_uid_locks().end()) held_uid_locks().erase(it);
    ::close(fd_);
}

}  // namespace mb
