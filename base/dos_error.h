// The DOS codes of run-time errors, and the one map from a failed system
// call's errno to them. Header only: mbell, mbell-ical and mbinst reach it
// through base/runtime_error.h, and mbpath, which links none of their code,
// includes it as it is.
#pragma once

#include <cerrno>

namespace mb {

namespace dos_error {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kAccessDenied = 5;
inline constexpr int kReadError = 100;  // a short read
inline constexpr int kWriteError = 101;
inline constexpr int kPrinterNotReady = 152;
inline constexpr int kOutOfPaper = 159;
inline constexpr int kWriteFault = 160;
}  // namespace dos_error

// The DOS code for a failed system call's errno; `fallback` for errors DOS
// had no code of its own for (100 for reads, 101 for writes).
inline int dos_code_of_errno(int err, int fallback) {
    switch (err) {
        case ENOENT: return dos_error::kFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return dos_error::kPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case EEXIST:
        case EBUSY:
        case ETXTBSY: return dos_error::kAccessDenied;
        // A full disk or quota is the write failing, whatever was asked.
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return dos_error::kWriteError;
        default: return fallback;
    }
}

}  // namespace mb
