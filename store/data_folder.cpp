/*
 * Chooses the folder of a run's data files and finds the shipped files, with a copy in the current
 * directory going before the package's. An empty `package` stands for a folder build throughout.
 * Shipped and user files are looked up by bare name, so the chosen folder has to be the current
 * one before they are opened or provided.
 */
#include "store/data_folder.h"

#include <sys/stat.h>

#include <filesystem>

#include "base/runtime_error.h"
#include "store/data_files.h"
#include "store/durable_file.h"
#include "store/install_slot.h"

namespace mb {

std::optional<std::string> package_data_folder() {
#ifdef MB_PACKAGE_DATA_DIR
    return std::string(MB_PACKAGE_DATA_DIR);
#else
    return std::nullopt;
#endif
}

std::optional<std::string> user_data_folder(const char* xdg_data_home, const std::optional<std::string>& home) {
    // Unset, empty and relative values all fail this test and fall through to the home folder.
    if (xdg_data_home != nullptr && xdg_data_home[0] == '/') return std::string(xdg_data_home) + "/mindbell";
    if (!home) return std::nullopt;
    return without_trailing_slashes(*home) + "/.local/share/mindbell";
}

std::optional<std::string> data_folder_of(std::string_view slot, const std::optional<std::string>& package,
                                          const std::optional<std::string>& home, const char* xdg_data_home) {
    std::optional<std::string> named = install_directory_of(slot, home);
    // A folder named by the slot wins in either build. In a folder build an unset slot returns
    // empty, and no home folder is needed.
    if (named || !package) return named;
    std::optional<std::string> own = user_data_folder(xdg_data_home, home);
    if (!own) raise_runtime_error(dos_error::kPathNotFound, "find the home folder for the data folder");
    return own;
}

void make_data_folder(const std::string& folder) { make_directories(folder, 0700); }

RecordFile open_shipped_file(const std::string& name, const std::optional<std::string>& package,
                             std::size_t record_size) {
    if (!file_exists(name) && package && file_readable(*package + "/" + name))
        return RecordFile::open_for_reading(*package + "/" + name, record_size);
    // With the file in neither place, this open raises the error under the bare name, not the
    // package's path.
    return RecordFile::open_existing(name, record_size);
}

bool shipped_file_exists(const std::string& name, const std::optional<std::string>& package) {
    // These are the same tests as in open_shipped_file; the two have to change together, or a file
    // reported here might not open there.
    return file_exists(name) || (package && file_readable(*package + "/" + name));
}

const char* missing_database_advice(bool own_folder) {
    return own_folder ? "start mbell to make one" : "run mbinst there to make one";
}

bool database_there(const MessageStore& store) {
    if (store.exists()) return true;
    std::error_code ec;
    // The store's no is not yet taken for a missing file: the name itself is looked up to tell a
    // file that is absent from one that cannot be opened.
    if (!std::filesystem::exists(store.directory() + "/" + kMessageFile, ec)) return false;
    (void)store.record_count();  // raises the open's run-time error
    // Reached when the count succeeds after all, for example because the file became usable
    // between the two checks.
    return true;
}

namespace {

// Any entry of that name, whatever its rights: one the user has is theirs.
bool present(const std::string& name) {
    struct stat st {};
    // lstat does not follow links, so even a link that leads nowhere counts as present and is left
    // alone.
    return ::lstat(name.c_str(), &st) == 0;
}

}  // namespace

void provide_user_files(const std::string& package) {
    if (!present(kDeckFile)) {
        // A package without a deck is passed over quietly, while a deck that cannot be read raises
        // an error. The durable write matters here: a half-written copy would count as present at
        // the next start and never be completed.
        if (const std::optional<std::string> deck = read_whole_file(package + "/" + kDeckFile))
            write_file_durably(kDeckFile, *deck);
    }
    if (!present(kArchiveFile)) write_file_durably(kArchiveFile, "");
}

}  // namespace mb
