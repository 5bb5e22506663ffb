// The one way every program here replaces a file: the database, its UIDs,
// the sync's state and folder files, the export and the build tools.
//
// The new content goes to a temporary file in the target's own directory
// (".mbell-XXXXXX.tmp": hidden and not ending in .ics, so that vdirsyncer
// passes it by), is written whole and synced, and is renamed over the
// target; the directory is synced after. A crash leaves the old file or
// the new one. A new file's mode is 0666 less the umask; a replaced file
// keeps its mode (and its owner, where the process may give it).
//
// A symbolic link is written through: the file it leads to is replaced and
// the link stays. A target with more than one hard link is refused (see
// FileRefusal): replacing it would part it from its other names, and
// writing it in place would leave it torn by a crash.
//
// A writer holds a lock on its temporary file until the rename, so a
// temporary file that nobody holds was left by a killed run; the next write
// into that directory removes it. Files of other names are never touched.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mb {

enum class SyncDirectory {
    now,    // after the rename, before the write returns
    later,  // the caller syncs it once after many writes (sync_directory)
};

// Writes `bytes` as the whole of `path`. Failures are run-time errors
// naming the operation and the file; none of them leaves a temporary file.
void write_file_durably(const std::string& path, std::string_view bytes, SyncDirectory sync = SyncDirectory::now);

// The refusal write_file_durably would raise for `path` (several hard
// links), raised before the caller writes anything else.
void check_replaceable(const std::string& path);

// Removes `path` (a missing file is no error).
void remove_file_durably(const std::string& path, SyncDirectory sync = SyncDirectory::now);

// Waits until the directory's entries (renames, removals) are on the disk.
void sync_directory(const std::string& directory);

// Removes the temporary files that killed writes left in `directory`
// (those no running writer holds). write_file_durably does this itself;
// a caller writing many files with SyncDirectory::later does it once.
void remove_stale_temporaries(const std::string& directory);

// The whole file; empty when it does not exist. Any other failure is a
// run-time error.
std::optional<std::string> read_whole_file(const std::string& path);

// Makes `path` and its missing parents (`mode` less the umask; a folder
// already there keeps its own).
void make_directories(const std::string& path, unsigned mode = 0777);

// The file `path` names once its symbolic links are followed: `path`
// itself when it is not a link or does not exist; the path a dangling link
// leads to. A loop of links is run-time error 3.
std::string follow_links(const std::string& path);

// Writes all of `bytes` to `fd`, resuming after short writes and signals;
// a failure is a run-time error at `place`.
void write_all(int fd, std::string_view bytes, const std::string& place);

// The directory part of a path ("." for a bare name).
std::string directory_of(const std::string& path);

}  // namespace mb
