// mbell's map from errno to the run-time error code and mbpath's copy of it
// (mbpath links none of mbell's code) give the same code for every errno.
#include <gtest/gtest.h>

#include <cerrno>

#include "autoexec/file_io.h"
#include "base/runtime_error.h"

namespace mb {
namespace {

TEST(ErrnoMap, MbellAndMbpathGiveTheSameCodeForEveryErrno) {
    for (int err = 0; err < 256; ++err)
        for (int fallback : {dos_error::kReadError, dos_error::kWriteError, dos_error::kAccessDenied})
            EXPECT_EQ(dos_code_of_errno(err, fallback), mbpath::dos_code(err, fallback)) << err << " " << fallback;
}

TEST(ErrnoMap, AFullDiskIsAWriteErrorForReadsAndWritesAlike) {
    for (int err : {ENOSPC, EDQUOT, EFBIG}) {
        EXPECT_EQ(dos_code_of_errno(err, dos_error::kReadError), dos_error::kWriteError) << err;
        EXPECT_EQ(dos_code_of_errno(err, dos_error::kAccessDenied), dos_error::kWriteError) << err;
    }
}

}  // namespace
}  // namespace mb
