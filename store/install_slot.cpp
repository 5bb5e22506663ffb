/*
 * Turns the slot's text into a directory and a directory back into slot text. install_directory_of
 * trims through slot_directory, then puts a "~/" slot below home; home_relative makes that form
 * from a full path. Both strip home's trailing slashes first, so they agree on where the relative
 * part starts.
 */
#include "store/install_slot.h"

#include <filesystem>

#include "base/runtime_error.h"
#include "base/text.h"

namespace mb {

std::optional<std::string> slot_directory(std::string_view slot) {
    std::string dir = trim_right(trim_left(slot));
    if (dir.empty() || dir[0] == 'Z' || dir[0] == 'z') return std::nullopt;
    return dir;
}

std::string without_trailing_slashes(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

namespace {

// At least one character must follow the slash, so home itself gives none; the slash test keeps
// "/home/ab/x" from counting as below "/home/a". With home "/" the base is empty, and "/data"
// becomes "~/data".
std::optional<std::string> below(const std::string& directory, const std::string& home) {
    const std::string base = without_trailing_slashes(home);
    if (directory.size() <= base.size() + 1 || directory.compare(0, base.size(), base) != 0 ||
        directory[base.size()] != '/')
        return std::nullopt;
    return std::string(kHomeSlotPrefix) + directory.substr(base.size() + 1);
}

}  // namespace

std::optional<std::string> install_directory_of(std::string_view slot, const std::optional<std::string>& home) {
    std::optional<std::string> dir = slot_directory(slot);
    if (!dir || !dir->starts_with(kHomeSlotPrefix)) return dir;
    if (!home) raise_runtime_error(dos_error::kPathNotFound, "find the home folder for " + *dir);
    return without_trailing_slashes(*home) + "/" + dir->substr(kHomeSlotPrefix.size());
}

bool fits_slot(std::string_view text) {
    return !text.empty() && text.size() <= static_cast<std::size_t>(kInstallSlotLength) && text.back() != ' ';
}

std::optional<std::string> home_relative(const std::string& directory, const std::optional<std::string>& home) {
    if (!home) return std::nullopt;
    if (std::optional<std::string> relative = below(directory, *home)) return relative;
    std::error_code ec;
    // Reached only when home as given does not match; a home that cannot be resolved gives none.
    const std::filesystem::path resolved = std::filesystem::canonical(*home, ec);
    if (ec) return std::nullopt;
    return below(directory, resolved.string());
}

}  // namespace mb
