#include "store/directories.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "base/runtime_error.h"
#include "base/cp437.h"

namespace mb {

std::string current_directory() {
    std::vector<char> buf(PATH_MAX);
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) raise_runtime_error(dos_code_of_errno(errno, dos_error::kPathNotFound), "read current directory");
        buf.resize(buf.size() * 2);
    }
    return std::string(buf.data());
}

void change_directory(const std::string& path, const std::string& place) {
    if (::chdir(path.c_str()) != 0) {
        int code = errno == ENOENT ? dos_error::kPathNotFound : dos_code_of_errno(errno, dos_error::kPathNotFound);
        raise_runtime_error(code, place);
    }
}

std::string console_text(const std::string& native) { return utf8_to_cp437(native); }

}  // namespace mb
