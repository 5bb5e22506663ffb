// Run-time errors: an I/O failure unwinds to the program's entry, which
// restores the terminal, prints "Runtime error N at PLACE" and exits with N.
// mbell, mbell-ical and mbinst share this one type; the codes and the map
// from errno to them are in base/dos_error.h.
#pragma once

#include <stdexcept>
#include <string>

#include "base/dos_error.h"

namespace mb {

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

}  // namespace mb
