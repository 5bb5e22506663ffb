/*
 * Builds the run-time errors, with their message, code, place and errno, and throws them for
 * callers that have only a place to give.
 */
#include "base/runtime_error.h"

#include <cerrno>

namespace mb {

RuntimeError::RuntimeError(int code, std::string place, int sys_errno)
    : std::runtime_error("Runtime error " + std::to_string(code) + " at " + place),
      code_(code),
      place_(std::move(place)),
      sys_errno_(sys_errno) {}

std::string RuntimeError::line() const { return what(); }

FileRefusal::FileRefusal(std::string place, std::string why)
    : RuntimeError(dos_error::kAccessDenied, std::move(place)), why_(std::move(why)) {}

void raise_runtime_error(int code, const std::string& place) { throw RuntimeError(code, place); }

void raise_errno_error(int fallback, const std::string& place) {
    // Copied before anything else, since building the exception may allocate memory and so change
    // errno.
    const int err = errno;
    throw RuntimeError(dos_code_of_errno(err, fallback), place, err);
}


}  // namespace mb
