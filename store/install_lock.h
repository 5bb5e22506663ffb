// An exclusive hold on one install directory for the programs that change
// its messages (the interactive mbell, import, sync): a second one is refused
// rather than let two views of the database overwrite each other. The agenda
// and the export take none, so they read while it is held.
#pragma once

#include <optional>
#include <string>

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

}  // namespace mb
