#include "store/install_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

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

UidLock UidLock::acquire(const std::string& directory) {
    const std::string name = directory.empty() || directory == "." ? kSettingsFile : directory + "/" + kSettingsFile;
    // Close-on-exec, as the install lock; read access is all a flock needs.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return UidLock(-1);
    int rc = 0;
    while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        ::close(fd);
        return UidLock(-1);
    }
    return UidLock(fd);
}

UidLock::UidLock(UidLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

UidLock::~UidLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace mb
