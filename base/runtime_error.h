// Run-time errors: an I/O failure unwinds to the program's entry, which
// restores the terminal, prints "Runtime error N at PLACE" and exits with N.
// mbell, mbell-ical and mbinst share this one type and the one map from
// errno to the DOS code. mbpath links none of their code (it is a program
// of its own): autoexec/file_io.cpp keeps a copy of the map, held to this
// one by a test.
#pragma once

#include <stdexcept>
#include <string>

namespace mb {

namespace dos_error {
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kReadError = 100;  // a short read
constexpr int kWriteError = 101;
constexpr int kPrinterNotReady = 152;
constexpr int kOutOfPaper = 159;
constexpr int kWriteFault = 160;
}  // namespace dos_error

class RuntimeError : public std::runtime_error {
public:
    // `sys_errno`: the errno of the failed call, 0 when there was none.
    RuntimeError(int code, std::string place, int sys_errno = 0);
    int code() const { return code_; }
    const std::string& place() const { return place_; }
    int sys_errno() const { return sys_errno_; }
    // "Runtime error N at PLACE"
    std::string line() const;

private:
    int code_;
    std::string place_;
    int sys_errno_;
};

// A file that is not written because writing it as asked would do harm (a
// file with several hard links, which a replacement would part from its
// other names). Where the program talks in lines (the options) it shows
// `why()`; the screen program ends with the plain run-time error.
class FileRefusal : public RuntimeError {
public:
    FileRefusal(std::string place, std::string why);
    const std::string& why() const { return why_; }

private:
    std::string why_;
};

[[noreturn]] void raise_runtime_error(int code, const std::string& place);
// The run-time error of the system call that has just failed: its errno
// mapped by dos_code_of_errno.
[[noreturn]] void raise_errno_error(int fallback, const std::string& place);
// The DOS code for a failed system call's errno; `fallback` for errors DOS
// had no code of its own for (100 for reads, 101 for writes).
int dos_code_of_errno(int err, int fallback);

}  // namespace mb
