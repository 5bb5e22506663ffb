#include "base/runtime_error.h"

#include <cerrno>

namespace mb {

RuntimeError::RuntimeError(int code, std::string place)
    : std::runtime_error("Runtime error " + std::to_string(code) + " at " + place),
      code_(code),
      place_(std::move(place)) {}

std::string RuntimeError::line() const { return what(); }

void raise_runtime_error(int code, const std::string& place) { throw RuntimeError(code, place); }

int dos_code_of_errno(int err, int fallback) {
    switch (err) {
        case ENOENT: return dos_error::kFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return dos_error::kPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY: return dos_error::kAccessDenied;
        default: return fallback;
    }
}

}  // namespace mb
