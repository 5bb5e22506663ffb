#include "store/install_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/harness.h"
#include "support/lock_holder.h"
#include "support/scenario.h"

namespace mb::test {
namespace {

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

// The check made at every key wait sees through the lock: the directory's
// own descriptor is not a file in it, a data file left open is.
TEST(InstallLock, TheKeyWaitCheckStillFindsAnOpenDataFile) {
    Installation inst;
    const auto lock = InstallLock::try_acquire(inst.dir().string());
    ASSERT_TRUE(lock && lock->held());
    EXPECT_TRUE(files_open_under(inst.dir()).empty());
    const int fd = ::open((inst / "mess-of-.d8a").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(files_open_under(inst.dir()), std::vector<std::string>{"mess-of-.d8a"});
    ::close(fd);
}

}  // namespace
}  // namespace mb::test
