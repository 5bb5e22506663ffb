// mbpath's file operations, shared by the AUTOEXEC.BAT edit and the login
// edit: every failure a run-time error with a DOS code, and a file replaced
// only by one written whole beside it (synced) and renamed into place, with
// the directory synced after.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace mbpath {

// Throws the RunTimeError of errno at `place`.
[[noreturn]] void fail(int fallback, const std::string& place);

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd();
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes, raising a run-time error when the close fails.
    void close(int fallback, const std::string& place);

  private:
    int fd_;
};

// The directory `path` opened to read its entries and to name files in it;
// one that is not there is a path not found, as DOS has it.
Fd open_directory(const std::filesystem::path& path, const std::string& place);

std::string read_all(int fd, const std::string& name);
void write_all(int fd, std::string_view bytes, const std::string& name);

// Takes an exclusive lock on the directory `dir` itself (so that no file of
// its own is left there). When another run holds it, `waiting` is called
// once and the lock is tried again for up to `wait`; false when it never
// came. A file system without locks counts as locked.
bool lock_directory(int dir, const std::function<void()>& waiting, std::chrono::milliseconds wait);

// The new file `temporary` takes the name `target` and the old target the
// name `backup`, in one swap where the file system can do it, so that there
// is a `target` at every moment. `pending` is cleared once `temporary` no
// longer names the new file. The directory is synced after.
void swap_in(int dir, const std::string& temporary, const std::string& target, const std::string& backup,
             bool& pending);

// `temporary` takes the name `target`, which must not have appeared since
// it was looked for; the directory is synced after.
void put_new(int dir, const std::string& temporary, const std::string& target, bool& pending);

// Writes the directory's entries to disk; a failure is a write error.
void sync_directory(int dir, const std::string& name);

}  // namespace mbpath
