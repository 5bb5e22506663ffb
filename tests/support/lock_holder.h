// A child process that holds the install-directory lock, as a second mbell
// would, until it is ended.
#pragma once

#include <sys/types.h>

#include <string>

namespace mb::test {

class LockHolder {
public:
    // Returns once the child has tried the lock (see held()).
    explicit LockHolder(const std::string& directory);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    // True when the child got the lock.
    bool held() const { return held_; }
    // Ends the child (and its lock); waits for it.
    void end();

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

}  // namespace mb::test
