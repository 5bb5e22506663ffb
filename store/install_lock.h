// The locks of an install directory.
//
// InstallLock: an exclusive hold on the directory for the programs that
// change its messages (the interactive mbell, import, sync): a second one is
// refused rather than let two views of the database overwrite each other.
// The agenda and the export take none, so they read while it is held.
//
// UidLock: every writer of mess-of-.uid holds it while it reads what it
// bases the UIDs on and writes them: the export (which gives UIDs to the
// messages without one), the import and the sync for all of their writes,
// and the store while it takes or frees a slot. The export thus waits for
// an import or sync to end rather than write over the UIDs it gives, and
// still runs beside an interactive mbell, which holds it only for a moment.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>

namespace mb {

class InstallLock {
public:
    // Empty when another process holds the directory. A directory that
    // cannot carry the lock (no read permission, a file system without
    // locks) gives a lock that holds nothing: the program runs there as it
    // always has. The lock is a flock on the directory itself, released
    // when the lock is destroyed or the process ends.
    static std::optional<InstallLock> try_acquire(const std::string& directory);
    InstallLock(InstallLock&& other) noexcept;
    InstallLock& operator=(InstallLock&&) = delete;
    InstallLock(const InstallLock&) = delete;
    ~InstallLock();
    // False for the lock that holds nothing.
    bool held() const { return fd_ >= 0; }

private:
    explicit InstallLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

class UidLock {
public:
    // Waits for the lock. It is a flock on stat.inf, the one file of the
    // directory that is only ever written in place, never replaced (a lock
    // on a file that a rename replaces would lock nothing). Where stat.inf
    // cannot be opened or locked the lock holds nothing: no program that
    // changes messages runs there then. A process that holds it already
    // gets it again at once; it is let go when the last of them ends.
    static UidLock acquire(const std::string& directory);
    UidLock(UidLock&& other) noexcept;
    UidLock& operator=(UidLock&&) = delete;
    UidLock(const UidLock&) = delete;
    ~UidLock();
    bool held() const { return fd_ >= 0; }

private:
    UidLock(int fd, std::pair<dev_t, ino_t> key) : fd_(fd), key_(key) {}
    int fd_ = -1;
    std::pair<dev_t, ino_t> key_{};
};

}  // namespace mb
