/*
 * Replaces the process with a helper program and, in the helper, reads back what was passed. Both
 * ends rely on one argument layout: program name, data directory option, directory, then the
 * caller's own arguments from index 3.
 */
#include "platform/helper_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace mb {
namespace {

constexpr std::string_view kDataDirectoryOption = "--data-directory";

}  // namespace

std::string helper_program_path(std::string_view name) {
#ifdef MB_HELPER_DIR
    return (std::filesystem::path(MB_HELPER_DIR) / name).string();
#else
    // The link names the file this process runs (symbolic links resolved),
    // not whatever argv[0] or the PATH say; a replaced mbell's name carries
    // " (deleted)", which leaves its folder as it is.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // An empty path tells exec_helper_program to skip the exec and report failure.
    if (ec || !self.has_parent_path()) return {};
    return (self.parent_path() / name).string();
#endif
}

int exec_helper_program(std::string_view name, const std::string& data_directory,
                        const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const std::string path = helper_program_path(name);
    // Owned copies give execv null-terminated text, which a string_view does not promise; argv
    // points into them, so they must live until the call.
    const std::string program(name), option(kDataDirectoryOption);
    std::vector<char*> argv;
    // The extra four are the name, the option, the directory and the closing null pointer.
    argv.reserve(args.size() + 4);
    argv.push_back(const_cast<char*>(program.c_str()));
    argv.push_back(const_cast<char*>(option.c_str()));
    argv.push_back(const_cast<char*>(data_directory.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // A successful exec discards this process's memory, and any text still buffered in the streams
    // with it.
    out.flush();
    err.flush();
    // Reported when no path was found; otherwise errno replaces it, saved before the output below
    // can change it.
    int error = ENOENT;
    if (!path.empty()) {
        ::execv(path.c_str(), argv.data());
        error = errno;
    }
    err << "mbell: cannot run its helper program " << (path.empty() ? program : path) << ": "
        << std::strerror(error) << "; reinstall Mindbell\n";
    return 1;
}

std::optional<HelperCall> read_helper_call(int argc, const char* const* argv) {
    // The count is tested first so that argv[1] and argv[2] exist. With exactly three entries the
    // call is valid and args is empty.
    if (argc < 3 || argv[1] != kDataDirectoryOption || argv[2][0] == '\0') return std::nullopt;
    return HelperCall{argv[2], std::vector<std::string>(argv + 3, argv + argc)};
}

}  // namespace mb
