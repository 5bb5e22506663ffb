/*
 * Replaces files whole: the bytes go to a temporary file in the target's own directory, are forced
 * to disk, and take the target's name by a rename, so a reader finds the old content or the new
 * but no mixture. The writer holds a lock on the temporary from its creation until after the
 * rename. The cleaner of leftovers relies on this: it removes only names of the same pattern whose
 * lock it can get. Devices and pipes are written in place instead.
 */
#include "store/durable_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <random>

#include "base/runtime_error.h"

namespace mb {
namespace {

// Writer and cleaner share these parts. A name has 7 + 6 + 4 = 17 characters, such as
// .mbell-aZ09bC.tmp; after a change, leftovers of the old pattern are no longer recognised.
constexpr std::string_view kTempPrefix = ".mbell-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempRandom = 6;
constexpr std::string_view kTempAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool is_temp_name(std::string_view name) {
    // The exact length comes first, so that the cuts below stay in range and prefix and suffix
    // cannot overlap.
    if (name.size() != kTempPrefix.size() + kTempRandom + kTempSuffix.size()) return false;
    if (name.substr(0, kTempPrefix.size()) != kTempPrefix) return false;
    if (name.substr(name.size() - kTempSuffix.size()) != kTempSuffix) return false;
    const std::string_view random = name.substr(kTempPrefix.size(), kTempRandom);
    return random.find_first_not_of(kTempAlphabet) == std::string_view::npos;
}

std::string temp_name() {
    // One generator for each thread, so no lock is needed. Two writers may still draw the same
    // name; the exclusive open in create_temp settles that.
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kTempAlphabet.size() - 1);
    std::string name(kTempPrefix);
    for (std::size_t i = 0; i < kTempRandom; ++i) name += kTempAlphabet[pick(random)];
    name += kTempSuffix;
    return name;
}

std::string in_directory(const std::string& directory, const std::string& name) {
    return directory == "." ? name : directory == "/" ? "/" + name : directory + "/" + name;
}

int flock_retrying(int fd, int how) {
    int rc = 0;
    // Only an interrupted call is repeated. With LOCK_NB, a lock held elsewhere fails with another
    // errno and ends the loop.
    while ((rc = ::flock(fd, how)) != 0 && errno == EINTR) {
    }
    return rc;
}

// A new temporary file in `directory`, open for writing and locked by this
// process. A cleaner may remove a name between its creation and the lock:
// then another name is made.
int create_temp(const std::string& directory, std::string& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = in_directory(directory, temp_name());
        // O_EXCL makes the open fail if the name exists in any form, even as a link; a clash just
        // draws another name.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            raise_errno_error(dos_error::kAccessDenied, "create " + temp);
        }
        struct stat held {}, named {};
        // The open file and the name must still be the same inode on the same device. If a cleaner
        // took the name before the lock was held, the later rename would have nothing to move.
        if (flock_retrying(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 && ::stat(temp.c_str(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev)
            return fd;
        ::close(fd);
    }
    // Set by hand, as the calls in the last attempt may have left another value in errno.
    errno = EEXIST;
    raise_errno_error(dos_error::kAccessDenied, "create " + temp);
}

// Devices, pipes and the like are not replaced but written as they are.
void write_in_place(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) raise_errno_error(dos_error::kAccessDenied, "open " + path);
    try {
        write_all(fd, bytes, "write " + path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // Some file systems report a failed write only at the close, so its result counts as well.
    if (::close(fd) != 0) raise_errno_error(dos_error::kWriteError, "write " + path);
}

}  // namespace

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", the forms that in_directory joins
// again without a doubled slash.
std::string directory_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void write_all(int fd, std::string_view bytes, const std::string& place) {
    // A write may take only part of the bytes; the loop goes on with the rest.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so an old value is cleared rather than reported as
            // the cause.
            if (n == 0) errno = 0;
            raise_errno_error(dos_error::kWriteError, place);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Writing goes to the file at the end of the links, since a rename onto a link would replace the
// link itself. A link to a missing file yields that missing path, where the new file is then made.
// After 40 links it counts as a loop.
std::string follow_links(const std::string& path) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n < 0) raise_errno_error(dos_error::kPathNotFound, "open " + path);
        link.resize(static_cast<std::size_t>(n));
        // A relative link starts from the folder it lies in: /a/b pointing to ../c becomes
        // /a/../c.
        at = link.front() == '/' ? link : in_directory(directory_of(at), link);
    }
    errno = ELOOP;
    raise_errno_error(dos_error::kPathNotFound, "open " + path);
}

namespace {

void refuse_hard_links(const std::string& path, const struct stat& st) {
    // Directories commonly have several links, so only regular files are tested.
    if (S_ISREG(st.st_mode) && st.st_nlink > 1)
        throw FileRefusal("write " + path, path + " has " + std::to_string(st.st_nlink) +
                                               " hard links; it is written by replacing it whole, which would part "
                                               "it from its other names: remove them, or write elsewhere");
}

}  // namespace

// Lets a caller learn of the refusal before it has work to lose. A missing file passes, and the
// message names the path as given, not the link's end.
void check_replaceable(const std::string& path) {
    struct stat st {};
    if (::stat(follow_links(path).c_str(), &st) == 0) refuse_hard_links(path, st);
}

void write_file_durably(const std::string& path, std::string_view bytes, SyncDirectory sync) {
    const std::string target = follow_links(path);
    const std::string directory = directory_of(target);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    // A directory is let through here; the rename onto it fails later and raises the error.
    if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) return write_in_place(target, bytes);
    if (exists) refuse_hard_links(path, old);
    // Without SyncDirectory::now, both this cleaning and the directory sync at the end are
    // skipped; a caller writing several files to one directory can then do each once for all of
    // them.
    if (sync == SyncDirectory::now) remove_stale_temporaries(directory);

    std::string temp;
    const int fd = create_temp(directory, temp);
    try {
        write_all(fd, bytes, "write " + temp);
        if (exists) {
            // As root, the file stays its owner's; anyone else keeps what
            // the system lets them.
            (void)!::fchown(fd, old.st_uid, old.st_gid);
            // After the change of owner, which can clear the set-user-ID and set-group-ID bits.
            // The mask keeps the permission bits and drops the file type. A new file keeps the
            // mode it was created with.
            if (::fchmod(fd, old.st_mode & 07777) != 0) raise_errno_error(dos_error::kAccessDenied, "write " + temp);
        }
        // Has to come before the rename: otherwise a crash could leave the target's name on a file
        // whose bytes never reached the disk.
        if (::fsync(fd) != 0) raise_errno_error(dos_error::kWriteError, "write " + temp);
        // Renamed while still locked, so that no cleaner takes it for a
        // leftover in between.
        if (::rename(temp.c_str(), target.c_str()) != 0) raise_errno_error(dos_error::kWriteError, "write " + path);
    } catch (...) {
        ::unlink(temp.c_str());
        ::close(fd);
        throw;
    }
    // The close also gives up the lock. If it fails, the error is raised although the new file
    // already bears the target's name.
    if (::close(fd) != 0) raise_errno_error(dos_error::kWriteError, "write " + path);
    // Makes the rename itself last through a crash, as the new name is an entry of the directory,
    // not of the file.
    if (sync == SyncDirectory::now) sync_directory(directory);
}

// Links are not followed here: given a link, it removes the link and leaves its target. A file
// already gone counts as success.
void remove_file_durably(const std::string& path, SyncDirectory sync) {
    if (::unlink(path.c_str()) != 0) {
        if (errno == ENOENT) return;
        raise_errno_error(dos_error::kAccessDenied, "remove " + path);
    }
    if (sync == SyncDirectory::now) sync_directory(directory_of(path));
}

// Only a directory that cannot be opened is an error.
void sync_directory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) raise_errno_error(dos_error::kPathNotFound, "open " + directory);
    // Some file systems refuse fsync on a directory; the rename stands.
    ::fsync(fd);
    ::close(fd);
}

// Works as far as it can and raises nothing: what cannot be opened or locked is passed over. The
// lock is held while the name is removed, so a writer waiting for it in create_temp finds the name
// gone and makes another.
void remove_stale_temporaries(const std::string& directory) {
    DIR* d = ::opendir(directory.c_str());
    if (!d) return;
    const int dir = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        if (!is_temp_name(e->d_name)) continue;
        // O_NONBLOCK keeps the open from waiting on a pipe that happens to bear such a name; the
        // regular-file test below then leaves it alone.
        const int fd = ::openat(dir, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // Held by its writer: a write in progress, not a leftover.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock_retrying(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dir, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(d);
}

// Empty means only that the file is missing; a file without content gives an empty string, and
// other failures are raised.
std::optional<std::string> read_whole_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        raise_errno_error(dos_error::kAccessDenied, "open " + path);
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Kept aside because the close may overwrite errno before it is reported.
            const int err = errno;
            ::close(fd);
            errno = err;
            raise_errno_error(dos_error::kReadError, "read " + path);
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

void make_directories(const std::string& path, unsigned mode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return;
        errno = ENOTDIR;
        raise_errno_error(dos_error::kPathNotFound, "make " + path);
    }
    const std::string parent = directory_of(path);
    // Parents are made first, down from the topmost missing one: for /a/b/c with only /a there,
    // /a/b is made and then /a/b/c. Folders already there keep their mode.
    if (parent != path && parent != "." && parent != "/") make_directories(parent, mode);
    // EEXIST is accepted, as another process may have made the folder since the check above.
    if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) raise_errno_error(dos_error::kPathNotFound, "make " + path);
}

}  // namespace mb
