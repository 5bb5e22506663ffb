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
    // Empty when another process holds the directory.
    static std::optional<InstallLock> try_acquire(const std::string& directory);
    InstallLock(InstallLock&& other) noexcept;
    InstallLock& operator=(InstallLock&&) = delete;
    InstallLock(const InstallLock&) = delete;
    ~InstallLock();

private:
    explicit InstallLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace mb
