/*
 * Turns a helper's name into a path and replaces the running process with that program;
 * exec_helper resolves the path through helper_path and comes back only to report a failure.
 */
#include "cli/helper_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace mb {

std::string helper_path(const std::string& name) {
#ifdef MB_HELPER_DIR
    return std::string(MB_HELPER_DIR) + "/" + name;
#else
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return {};
    return (self.parent_path() / name).string();
#endif
}

int exec_helper(const std::string& name, const std::vector<std::string>& args, std::ostream& out,
                std::ostream& err) {
    // A successful execv discards this process's memory, and text still buffered in the streams
    // would go with it.
    out.flush();
    err.flush();
    const std::string path = helper_path(name);
    if (path.empty()) {
        err << "mbell: cannot find " << name << ": the folder of mbell cannot be read\n";
        return 1;
    }
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    err << "mbell: cannot run " << path << ": " << std::strerror(errno) << "\n";
    return 1;
}

}  // namespace mb
