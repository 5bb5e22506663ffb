#include "autoexec/autoexec.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

namespace mbpath {

RunTimeError::RunTimeError(int code, std::string place)
    : std::runtime_error("Runtime error " + std::to_string(code) + " at " + place),
      code_(code),
      place_(std::move(place)) {}

namespace {

constexpr std::size_t kMaxLine = 255;  // a line is read into at most this many characters
constexpr int kEndOfFileCharacter = 26;
constexpr std::string_view kLineEnd = "\r\n";
constexpr unsigned kAttributeBits = kReadOnly | kHidden | kSystem;

// The DOS code for a failed call's errno; `fallback` where DOS had no code
// of its own (100 for reads, 101 for writes).
int dos_code(int err, int fallback) {
    switch (err) {
        case ENOENT:
            return dos_error::kFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return dos_error::kPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case EEXIST:
        case EBUSY:
        case ETXTBSY:
            return dos_error::kAccessDenied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return dos_error::kWriteError;
        default:
            return fallback;
    }
}

[[noreturn]] void fail(int fallback, const std::string& place) {
    throw RunTimeError(dos_code(errno, fallback), place);
}

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes, raising a run-time error when the close fails.
    void close(int fallback, const std::string& place) {
        const int fd = std::exchange(fd_, -1);
        if (fd >= 0 && ::close(fd) != 0) fail(fallback, place);
    }

  private:
    int fd_;
};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_copy(std::string text) {
    for (char& c : text) c = upper(c);
    return text;
}

// DOS names: equal when equal after upper-casing a to z.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// A text file read line by line as a DOS program reads it: a line ends at
// CR LF (or a lone CR or LF), keeps its first 255 characters, and reading
// ends at the physical end or at the end-of-file character 26.
class LineReader {
  public:
    LineReader(Fd fd, std::string name) : fd_(std::move(fd)), name_(std::move(name)) {}

    bool at_end() { return peek() < 0; }

    std::string read_line() {
        std::string line;
        for (int c = peek(); c >= 0; c = peek()) {
            ++pos_;
            if (c == '\r' || c == '\n') {
                if (c == '\r' && peek() == '\n') ++pos_;
                break;
            }
            if (line.size() < kMaxLine) line.push_back(static_cast<char>(c));
        }
        return line;
    }

    void close() { fd_.close(dos_error::kReadError, "close " + name_); }

  private:
    int peek() {
        if (ended_) return -1;
        if (pos_ == buffer_.size()) {
            buffer_.resize(64 * 1024);
            ssize_t got;
            do {
                got = ::read(fd_.get(), buffer_.data(), buffer_.size());
            } while (got < 0 && errno == EINTR);
            if (got < 0) fail(dos_error::kReadError, "read " + name_);
            buffer_.resize(static_cast<std::size_t>(got));
            pos_ = 0;
            if (got == 0) {
                ended_ = true;
                return -1;
            }
        }
        const int c = static_cast<unsigned char>(buffer_[pos_]);
        if (c == kEndOfFileCharacter) {
            ended_ = true;
            return -1;
        }
        return c;
    }

    Fd fd_;
    std::string name_;
    std::string buffer_;
    std::size_t pos_ = 0;
    bool ended_ = false;
};

// Lines written with CR LF, every write tested.
class LineWriter {
  public:
    LineWriter(Fd fd, std::string name) : fd_(std::move(fd)), name_(std::move(name)) {}

    void write_line(const std::string& line) {
        buffer_ += line;
        buffer_ += kLineEnd;
        if (buffer_.size() >= 64 * 1024) flush();
    }

    void close() {
        flush();
        fd_.close(dos_error::kWriteError, "close " + name_);
    }

  private:
    void flush() {
        std::size_t done = 0;
        while (done < buffer_.size()) {
            const ssize_t put = ::write(fd_.get(), buffer_.data() + done, buffer_.size() - done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                if (put == 0) errno = 0;
                fail(dos_error::kWriteError, "write " + name_);
            }
            done += static_cast<std::size_t>(put);
        }
        buffer_.clear();
    }

    Fd fd_;
    std::string name_;
    std::string buffer_;
};

// The attributes of AUTOEXEC.BAT as they were before they were cleared.
struct SavedAttributes {
    mode_t mode = 0;
    std::optional<std::string> dos_attribute;  // the extended attribute's bytes, when it had one
};

std::optional<std::string> read_dos_attribute(int fd) {
    char value[256];
    const ssize_t got = ::fgetxattr(fd, kAttributeName, value, sizeof value);
    if (got < 0) return std::nullopt;  // absent, unsupported or unreadable: bits clear
    return std::string(value, static_cast<std::size_t>(got));
}

std::string attribute_text(unsigned word) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02x", word);
    return text;
}

// The three file names resolved in the drive root: the spelling found on
// disk, or the one a new file is created with.
struct Names {
    std::string startup = kStartupFile;
    std::string backup = kBackupFile;
    std::string temporary = kTemporaryFile;
};

class Configurator {
  public:
    Configurator(const Setup& setup, Console& console) : setup_(setup), console_(console) {}

    void run() {
        check_install_directory();
        console_.clear_screen();
        console_.line("Modifying Autoexec.bat file...");

        root_ = Fd(::open(setup_.drive_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!root_.valid()) {
            // A directory that is not there is a path not found, as DOS has it.
            const int code = dos_code(errno, dos_error::kPathNotFound);
            throw RunTimeError(code == dos_error::kFileNotFound ? dos_error::kPathNotFound : code,
                               "change to the root directory");
        }
        resolve_names();

        if (exists(names_.backup) && ::unlinkat(root_.get(), names_.backup.c_str(), 0) != 0)
            fail(dos_error::kAccessDenied, "delete " + names_.backup);

        if (!exists(names_.startup)) {
            make_new_file();
        } else {
            clear_attributes();
            rewrite();
            if (!found_path_) put_path_line_first();
            restore_attributes();
        }

        root_.close(dos_error::kPathNotFound, "change to the install directory");
        console_.line("");
        console_.line("All done.");
    }

  private:
    // The directory becomes a line of a batch file: a line break in it would
    // start a line of its own.
    void check_install_directory() const {
        const std::string& dir = setup_.install_directory;
        if (dir.empty()) throw Refusal("mbpath: no install directory given. Nothing was changed.");
        // "path " and the directory must make a line that a later run reads
        // back whole.
        if (dir.size() > kMaxLine - 5)
            throw Refusal("mbpath: the install directory's name is longer than " +
                          std::to_string(kMaxLine - 5) +
                          " characters and would not fit in a line of AUTOEXEC.BAT. Nothing was "
                          "changed.");
        for (const char c : dir) {
            const auto code = static_cast<unsigned char>(c);
            if (code < 32 || code == 127)
                throw Refusal(
                    "mbpath: the install directory's name holds a control character (a line break, "
                    "for "
                    "instance), which cannot go into AUTOEXEC.BAT. Nothing was changed.");
        }
    }

    std::string shown(const std::string& name) const { return (setup_.drive_root / name).string(); }

    // Finds the spelling on disk of each of the three names. Two spellings
    // of one name, or a symbolic link, is refused before anything changes.
    void resolve_names() {
        std::vector<std::string> found[3];
        const char* wanted[3] = {kStartupFile, kBackupFile, kTemporaryFile};
        const int fd = ::dup(root_.get());
        if (fd < 0) fail(dos_error::kPathNotFound, "read the root directory");
        DIR* dir = ::fdopendir(fd);
        if (dir == nullptr) {
            ::close(fd);
            fail(dos_error::kPathNotFound, "read the root directory");
        }
        ::rewinddir(dir);
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) break;
            for (int i = 0; i < 3; ++i)
                if (same_name(entry->d_name, wanted[i])) found[i].emplace_back(entry->d_name);
        }
        const int read_errno = errno;
        ::closedir(dir);
        if (read_errno != 0) {
            errno = read_errno;
            fail(dos_error::kPathNotFound, "read the root directory");
        }

        std::string* names[3] = {&names_.startup, &names_.backup, &names_.temporary};
        for (int i = 0; i < 3; ++i) {
            if (found[i].size() > 1)
                throw Refusal("mbpath: " + setup_.drive_root.string() + " holds both " +
                              found[i][0] + " and " + found[i][1] +
                              ", two names for one file; keep one of them and run mbpath again. "
                              "Nothing was changed.");
            if (found[i].empty()) continue;
            *names[i] = found[i][0];
            struct stat st {};
            if (::fstatat(root_.get(), names[i]->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISLNK(st.st_mode))
                throw Refusal("mbpath: " + shown(*names[i]) +
                              " is a symbolic link; mbpath edits only files that lie in the drive "
                              "root itself. "
                              "Nothing was changed.");
            if (i == 0 && !S_ISREG(st.st_mode))
                throw Refusal("mbpath: " + shown(*names[i]) +
                              " is not a plain file. Nothing was changed.");
        }
    }

    bool exists(const std::string& name) const {
        struct stat st {};
        return ::fstatat(root_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }

    Fd open_for_reading(const std::string& name) const {
        Fd fd(::openat(root_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.valid()) fail(dos_error::kFileNotFound, "open " + name);
        return fd;
    }

    // A new file keeps the old one's permissions (writable while mbpath
    // writes it); a file where there was none gets the usual ones.
    Fd create(const std::string& name) const {
        const mode_t initial = old_mode_ ? 0600 : 0666;
        Fd fd(::openat(root_.get(), name.c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, initial));
        if (!fd.valid()) fail(dos_error::kAccessDenied, "create " + name);
        if (old_mode_) (void)::fchmod(fd.get(), (*old_mode_ | S_IWUSR) & 0777);
        return fd;
    }

    void write_both(LineWriter& file, const std::string& line) {
        console_.line(line);
        file.write_line(line);
    }

    void make_new_file() {
        console_.line("I could not find one, so I am making my own...");
        console_.line("");
        LineWriter file(create(names_.startup), names_.startup);
        const std::string lines[] = {"path " + setup_.install_directory, "prompt $p$g", "time",
                                     "date", "mbell"};
        for (const std::string& line : lines) file.write_line(line);
        for (const std::string& line : lines) console_.line(line);
        file.close();
    }

    // Read-only, hidden and system are cleared on the old file, so that the
    // backup has them clear; the new file gets them back at the end. Errors
    // 2, 3 and 5 leave the attributes alone; setting them is not tested.
    void clear_attributes() {
        Fd fd(::openat(root_.get(), names_.startup.c_str(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
            const int code = dos_code(errno, dos_error::kAccessDenied);
            if (code == dos_error::kFileNotFound || code == dos_error::kPathNotFound ||
                code == dos_error::kAccessDenied)
                return;
            throw RunTimeError(code, "read the attributes of " + names_.startup);
        }
        old_mode_ = st.st_mode;
        const std::optional<std::string> stored = read_dos_attribute(fd.get());
        const std::optional<unsigned> word = stored ? parse_attribute_text(*stored) : std::nullopt;
        const bool read_only = (st.st_mode & S_IWUSR) == 0;
        const bool hidden_or_system = word && (*word & (kHidden | kSystem)) != 0;
        if (!read_only && !hidden_or_system) return;

        saved_ = SavedAttributes{st.st_mode, stored};
        if (read_only) (void)::fchmod(fd.get(), (st.st_mode | S_IWUSR) & 07777);
        if (word && (*word & kAttributeBits) != 0) {
            const std::string text = attribute_text(*word & ~kAttributeBits);
            (void)::fsetxattr(fd.get(), kAttributeName, text.data(), text.size(), 0);
        }
    }

    void restore_attributes() {
        if (!saved_) return;
        Fd fd(::openat(root_.get(), names_.startup.c_str(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd.valid()) return;
        // The extended attribute first: an ordinary user may set it only
        // while the file is still writable.
        if (saved_->dos_attribute)
            (void)::fsetxattr(fd.get(), kAttributeName, saved_->dos_attribute->data(),
                              saved_->dos_attribute->size(), 0);
        (void)::fchmod(fd.get(), saved_->mode & 07777);
    }

    // The old file becomes the backup; the new one is written from it line
    // by line, every PATH line extended and a line "mbell" added unless a
    // line names the program.
    void rewrite() {
        if (::renameat(root_.get(), names_.startup.c_str(), root_.get(), names_.backup.c_str()) !=
            0) {
            // The file stays where it was; it keeps its attributes too.
            const int err = errno;
            restore_attributes();
            errno = err;
            fail(dos_error::kAccessDenied, "rename " + names_.startup + " to " + names_.backup);
        }
        LineReader old_file(open_for_reading(names_.backup), names_.backup);
        LineWriter new_file(create(names_.startup), names_.startup);
        console_.line("");

        const std::string& dir = setup_.install_directory;
        do {
            std::string line = old_file.read_line();
            const std::string copy = upper_copy(line);
            if (copy.find("MBELL") != std::string::npos) found_program_ = true;
            if (copy.find("PATH") != std::string::npos) {
                found_path_ = true;
                if (line.find(dir) == std::string::npos) {
                    if (line.back() != ';' && line.size() < kMaxLine) line += ';';
                    if (line.size() + dir.size() + 1 > kMaxLine)
                        console_.line("Boo-hoo, path name will not fit!");
                    else
                        line += dir;
                }
            }
            write_both(new_file, line);
        } while (!old_file.at_end());
        if (!found_program_) write_both(new_file, "mbell");

        old_file.close();
        new_file.close();
    }

    void put_path_line_first() {
        console_.clear_screen();
        console_.line("Modifying Autoexec.bat file...");
        console_.line("I could not find a path command, so I am making my own...");
        console_.line("");

        LineWriter temporary(create(names_.temporary), names_.temporary);
        LineReader file(open_for_reading(names_.startup), names_.startup);
        write_both(temporary, "path " + setup_.install_directory);
        do {
            write_both(temporary, file.read_line());
        } while (!file.at_end());
        temporary.close();
        file.close();

        if (::unlinkat(root_.get(), names_.startup.c_str(), 0) != 0)
            fail(dos_error::kAccessDenied, "delete " + names_.startup);
        if (::renameat(root_.get(), names_.temporary.c_str(), root_.get(),
                       names_.startup.c_str()) != 0)
            fail(dos_error::kAccessDenied, "rename " + names_.temporary + " to " + names_.startup);
    }

    const Setup& setup_;
    Console& console_;
    Fd root_;
    Names names_;
    bool found_program_ = false;
    bool found_path_ = false;
    std::optional<mode_t> old_mode_;
    std::optional<SavedAttributes> saved_;  // set when the attributes were changed
};

}  // namespace

std::optional<unsigned> parse_attribute_text(const std::string& text) {
    std::string_view t = text;
    while (!t.empty() && t.back() == '\0') t.remove_suffix(1);  // Samba stores the terminating NUL
    if (t.size() < 3 || t.size() > 6 || t[0] != '0' || (t[1] != 'x' && t[1] != 'X'))
        return std::nullopt;
    unsigned word = 0;
    for (const char c : t.substr(2)) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        word = word * 16 + digit;
    }
    return word;
}

void configure_autoexec(const Setup& setup, Console& console) {
    Configurator(setup, console).run();
}

int run_mbpath(const Setup& setup, Console& console, std::ostream& errors) {
    try {
        configure_autoexec(setup, console);
        return 0;
    } catch (const RunTimeError& e) {
        errors << e.what() << '\n';
        return e.code();
    } catch (const Refusal& e) {
        errors << e.what() << '\n';
        return kRefusalExit;
    }
}

std::filesystem::path drive_root_from_environment() {
    const char* root = std::getenv("MBELL_DRIVE_ROOT");
    return root != nullptr && *root != '\0' ? std::filesystem::path(root)
                                            : std::filesystem::path("/");
}

}  // namespace mbpath
