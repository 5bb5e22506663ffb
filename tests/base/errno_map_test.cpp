// The one map from errno to the run-time error code, which mbell, its
// helpers, mbinst and mbpath all use.
#include <gtest/gtest.h>

#include <cerrno>

#include "base/dos_error.h"

namespace mb {
namespace {

TEST(ErrnoMap, AFullDiskIsAWriteErrorForReadsAndWritesAlike) {
    for (int err : {ENOSPC, EDQUOT, EFBIG}) {
        EXPECT_EQ(dos_code_of_errno(err, dos_error::kReadError), dos_error::kWriteError) << err;
        EXPECT_EQ(dos_code_of_errno(err, dos_error::kAccessDenied), dos_error::kWriteError) << err;
    }
}

}  // namespace
}  // namespace mb
