/*
 * Reads and writes fixed-size records through a file descriptor owned by one object, and appends
 * lines to text files. The factories open the file and hand the descriptor to the private
 * constructor; seek then sets the place where the next transfer starts, and each transfer moves it
 * on. System errors become run-time errors, with a fallback code chosen at each call. close
 * reports a failure, while the destructor and cut_to keep quiet.
 */
#include "store/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/runtime_error.h"

namespace mb {
namespace {

// A directory opens for reading, but not for writing: refused here as the
// open for reading and writing refuses it.
int open_readable(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        // Set after the close, which may itself change errno; the callers see the same failure as
        // for any open that did not succeed.
        errno = EISDIR;
        return -1;
    }
    return fd;
}

}  // namespace

RecordFile::RecordFile(int fd, std::string name, std::size_t record_size)
    : fd_(fd), name_(std::move(name)), record_size_(record_size) {}

// Ownership of the descriptor moves too: with -1 left behind, the other object's destructor does
// not close a descriptor now in use here.
RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(other.fd_), name_(std::move(other.name_)), record_size_(other.record_size_), position_(other.position_) {
    other.fd_ = -1;
}

RecordFile::~RecordFile() {
    if (fd_ >= 0) ::close(fd_);
}

void RecordFile::fail(int code, const char* operation) const {
    raise_runtime_error(code, std::string(operation) + " " + name_);
}

RecordFile RecordFile::open_existing(const std::string& name, std::size_t record_size) {
    int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) raise_errno_error(dos_error::kFileNotFound, "open " + name);
    return RecordFile(fd, name, record_size);
}

RecordFile RecordFile::open_for_reading(const std::string& name, std::size_t record_size) {
    int fd = open_readable(name);
    if (fd < 0) raise_errno_error(dos_error::kFileNotFound, "open " + name);
    return RecordFile(fd, name, record_size);
}

// The old contents are gone as soon as this returns, before any record is written.
RecordFile RecordFile::create(const std::string& name, std::size_t record_size) {
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) raise_errno_error(dos_error::kAccessDenied, "create " + name);
    return RecordFile(fd, name, record_size);
}

long RecordFile::record_count() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail(dos_code_of_errno(errno, dos_error::kReadError), "size of");
    // The division drops a partial record at the end: 1050 bytes in records of 100 count as 10.
    // The record size must not be 0.
    return static_cast<long>(static_cast<std::size_t>(st.st_size) / record_size_);
}

// Record 3 of 100-byte records starts at byte 300. Seeking past the end succeeds; a read there
// then fails.
void RecordFile::seek(long record) {
    if (record < 0) fail(dos_error::kReadError, "seek in");
    if (::lseek(fd_, static_cast<off_t>(record) * static_cast<off_t>(record_size_), SEEK_SET) < 0)
        fail(dos_code_of_errno(errno, dos_error::kReadError), "seek in");
    position_ = record;
}

void RecordFile::read(void* record) { read_many(record, 1); }

// The position moves on only when everything has arrived. After a failure the descriptor may stand
// partway through, so seek before using it again.
void RecordFile::read_many(void* records, long count) {
    auto* out = static_cast<char*>(records);
    std::size_t total = record_size_ * static_cast<std::size_t>(count);
    std::size_t done = 0;
    while (done < total) {
        ssize_t n = ::read(fd_, out + done, total - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(dos_code_of_errno(errno, dos_error::kReadError), "read");
        // End of file sets no errno, hence the fixed code.
        if (n == 0) fail(dos_error::kReadError, "read");
        done += static_cast<std::size_t>(n);
    }
    position_ += count;
}

void RecordFile::write(const void* record) { write_many(record, 1); }

void RecordFile::write_many(const void* records, long count) {
    const auto* in = static_cast<const char*>(records);
    const std::size_t total = record_size_ * static_cast<std::size_t>(count);
    std::size_t done = 0;
    while (done < total) {
        // A write may take only part: if 120 of 300 bytes go out, the next turn sends the
        // remaining 180 from offset 120.
        ssize_t n = ::write(fd_, in + done, total - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail(dos_code_of_errno(errno, dos_error::kWriteError), "write");
        done += static_cast<std::size_t>(n);
    }
    position_ += count;
}

std::int64_t RecordFile::byte_size() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail(dos_code_of_errno(errno, dos_error::kReadError), "size of");
    return static_cast<std::int64_t>(st.st_size);
}

void RecordFile::cut_to(std::int64_t bytes) noexcept {
    while (::ftruncate(fd_, static_cast<off_t>(bytes)) != 0 && errno == EINTR) {
    }
}

void RecordFile::close() {
    int fd = fd_;
    // Cleared before closing, so that the destructor does not close the descriptor again when this
    // raises an error; a second call does nothing.
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0) fail(dos_code_of_errno(errno, dos_error::kWriteError), "close");
}

bool file_exists(const std::string& name) {
    int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool file_readable(const std::string& name) {
    int fd = open_readable(name);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void append_text_lines(const std::string& name, const std::string* lines, std::size_t count) {
    int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) raise_errno_error(dos_error::kFileNotFound, "open " + name);
    std::string all;
    for (std::size_t i = 0; i < count; ++i) {
        all += lines[i];
        all += "\r\n";
    }
    // A write that fails part of the way (a full disk) takes back what it
    // wrote, so the file never keeps half an entry that the next one would
    // run on from.
    struct stat before {};
    // Without a known size nothing is cut back: the zero in `before` would empty the file.
    const bool sized = ::fstat(fd, &before) == 0;
    std::size_t done = 0;
    while (done < all.size()) {
        ssize_t n = ::write(fd, all.data() + done, all.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Taken before the truncation and the close can overwrite errno.
            int code = dos_code_of_errno(errno, dos_error::kWriteError);
            if (sized && done > 0 && ::ftruncate(fd, before.st_size) != 0) {
            }
            ::close(fd);
            raise_runtime_error(code, "write " + name);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) raise_errno_error(dos_error::kWriteError, "close " + name);
}

}  // namespace mb
