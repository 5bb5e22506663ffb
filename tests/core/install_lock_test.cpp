#include "core/install_lock.h"

#include <gtest/gtest.h>

#include "support/harness.h"
#include "support/lock_holder.h"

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

}  // namespace
}  // namespace mb::test
