#include "core/install_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/harness.h"

namespace mb::test {
namespace {

// A child process that takes the lock, reports it on a pipe, and holds it
// until its other pipe closes.
class LockHolder {
  public:
    explicit LockHolder(const std::string& directory) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const auto lock = InstallLock::try_acquire(directory);
            const char got = lock && lock->held() ? 'y' : 'n';
            if (::write(ready[1], &got, 1) != 1) ::_exit(2);
            char c;
            while (::read(release[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char got = 'n';
        if (::read(ready[0], &got, 1) != 1) got = 'n';
        ::close(ready[0]);
        held_ = got == 'y';
    }
    ~LockHolder() { end(); }
    bool held() const { return held_; }
    void end() {
        if (pid_ <= 0) return;
        ::close(release_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

TEST(InstallLock, OneProcessAtATimeHoldsADirectory) {
    TempDir dir;
    TempDir other;
    LockHolder holder(dir.path().string());
    ASSERT_TRUE(holder.held());
    EXPECT_FALSE(InstallLock::try_acquire(dir.path().string()));
    // Another directory is free; so is this one once the holder has ended.
    EXPECT_TRUE(InstallLock::try_acquire(other.path().string()));
    holder.end();
    const auto lock = InstallLock::try_acquire(dir.path().string());
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->held());
    // While this process holds it, a child cannot take it.
    EXPECT_FALSE(LockHolder(dir.path().string()).held());
}

TEST(InstallLock, ADirectoryThatCannotBeOpenedRunsUnlocked) {
    TempDir dir;
    const auto lock = InstallLock::try_acquire((dir / "missing").string());
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->held());
}

}  // namespace
}  // namespace mb::test
