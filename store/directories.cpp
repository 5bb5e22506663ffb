/*
 * Asks the system for the current and the home folder, and changes the current one. Failing to
 * read or change the current folder raises a run-time error, while an unknown home is an empty
 * result left to the caller.
 */
#include "store/directories.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "base/runtime_error.h"
#include "base/cp437.h"

namespace mb {

std::string current_directory() {
    std::vector<char> buf(PATH_MAX);
    // ERANGE means the path did not fit, so the buffer doubles until it does; other errors are
    // raised.
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) raise_errno_error(dos_error::kPathNotFound, "read current directory");
        buf.resize(buf.size() * 2);
    }
    return std::string(buf.data());
}

std::optional<std::string> home_directory() {
    // A relative HOME would make the folder depend on the current one.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return std::string(home);
    std::vector<char> buf(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return std::nullopt;
    // The entry's strings lie in `buf`, so the path is copied before the buffer goes.
    return std::string(found->pw_dir);
}

void change_directory(const std::string& path, const std::string& place) {
    if (::chdir(path.c_str()) != 0) {
        // A missing folder is always path not found, whatever the general errno mapping would
        // give.
        int code = errno == ENOENT ? dos_error::kPathNotFound : dos_code_of_errno(errno, dos_error::kPathNotFound);
        raise_runtime_error(code, place);
    }
}

std::string console_text(const std::string& native) { return utf8_to_cp437(native); }

}  // namespace mb
