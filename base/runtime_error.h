// Run-time errors: an I/O failure unwinds to the program's entry, which
// restores the terminal, prints "Runtime error N at PLACE" and exits with N.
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
    RuntimeError(int code, std::string place);
    int code() const { return code_; }
    const std::string& place() const { return place_; }
    // "Runtime error N at PLACE"
    std::string line() const;

private:
    int code_;
    std::string place_;
};

[[noreturn]] void raise_runtime_error(int code, const std::string& place);
// The DOS code for a failed system call's errno; `fallback` for errors DOS
// had no code of its own for (100 for reads, 101 for writes).
int dos_code_of_errno(int err, int fallback);

}  // namespace mb
