#include "store/install_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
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

namespace mb::test {
namespace {

// True when a child process could take stat.inf's flock at once.
bool free_for_another_process(const fs::path& settings) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(settings.c_str(), O_RDONLY);
        ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The UID lock is taken again by a process that holds it (the import holds
// it and the store it calls takes it too) and let go with the last hold.
TEST(UidLock, HeldTwiceInOneProcessItIsLetGoWithTheLastHold) {
    Installation inst;
    {
        const UidLock outer = UidLock::acquire(inst.dir().string());
        ASSERT_TRUE(outer.held());
        {
            const UidLock inner = UidLock::acquire(inst.dir().string());
            EXPECT_TRUE(inner.held());
            EXPECT_FALSE(free_for_another_process(inst / "stat.inf"));
        }
        EXPECT_FALSE(free_for_another_process(inst / "stat.inf"));
    }
    EXPECT_TRUE(free_for_another_process(inst / "stat.inf"));
    // Without stat.inf no program that changes messages runs: no lock.
    inst.remove("stat.inf");
    EXPECT_FALSE(UidLock::acquire(inst.dir().string()).held());
}

}  // namespace
}  // namespace mb::test
