// Files that a crash leaves whole or not at all: the new content goes to a
// temporary file beside the target (".mbell-XXXXXX.tmp", hidden and not
// ending in .ics, so that vdirsyncer passes it by), is synced, and renamed
// over the target; the directory is synced after. Failures are run-time
// errors naming the operation and the file.
#pragma once

#include <optional>
#include <string>

namespace mb::sync {

// Writes `bytes` as the whole of `path` (mode 0644 for a new file; an
// existing file keeps its permission bits). Many files of one directory
// may leave `sync_dir` off and sync the directory once after the last.
void write_durably(const std::string& path, const std::string& bytes, bool sync_dir = true);
// Removes `path` (a missing file is no error).
void remove_durably(const std::string& path, bool sync_dir = true);
// Waits until the directory's entries (renames, removals) are on the disk.
void sync_directory(const std::string& directory);
// The whole file; empty when it does not exist. Any other failure is a
// run-time error.
std::optional<std::string> read_whole_file(const std::string& path);
// Makes `path` and its missing parents (mode 0755).
void make_directories(const std::string& path);
// Removes the temporary files a crashed write left in `directory`.
void remove_stale_temporaries(const std::string& directory);

}  // namespace mb::sync
