#include "autoexec/autoexec.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

#include "autoexec/file_io.h"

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

// The lines of a text file as a DOS program reads them: a line ends at
// CR LF (or a lone CR or LF) and keeps its first 255 characters; reading ends
// at the physical end or at the end-of-file character 26. At least one line
// is read, so an empty file is one empty line.
std::vector<std::string> split_lines(std::string_view bytes) {
    const std::size_t end_of_file = bytes.find(static_cast<char>(kEndOfFileCharacter));
    if (end_of_file != std::string_view::npos) bytes = bytes.substr(0, end_of_file);
    std::vector<std::string> lines;
    std::size_t pos = 0;
    do {
        std::string line;
        while (pos < bytes.size()) {
            const char c = bytes[pos++];
            if (c == '\r' || c == '\n') {
                if (c == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
                break;
            }
            if (line.size() < kMaxLine) line.push_back(c);
        }
        lines.push_back(std::move(line));
    } while (pos < bytes.size());
    return lines;
}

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

// AUTOEXEC.BAT as read before anything changes: its lines and attributes,
// and the file kept open, so that the attributes cleared on the backup
// later are those of this very file, whatever its name is by then.
struct OldFile {
    Fd fd;
    mode_t mode = 0;
    std::optional<std::string> dos_attribute;  // the extended attribute's bytes, when it had one
    std::vector<std::string> lines;

    bool read_only() const { return (mode & S_IWUSR) == 0; }
    std::optional<unsigned> word() const {
        return dos_attribute ? parse_attribute_text(*dos_attribute) : std::nullopt;
    }
    // Read-only, hidden or system: the backup gets them cleared, the new
    // file gets the old attributes back.
    bool has_attributes() const {
        const std::optional<unsigned> w = word();
        return read_only() || (w && (*w & (kHidden | kSystem)) != 0);
    }
};

// The three file names resolved in the drive root: the spelling found on
// disk, or the one a new file is created with.
struct Names {
    std::string startup = kStartupFile;
    std::string backup = kBackupFile;
    std::string temporary = kTemporaryFile;
    bool startup_found = false;
    bool backup_found = false;
    bool temporary_found = false;
};

// How long a run waits for another one to finish before it gives up.
constexpr auto kLockWait = std::chrono::seconds(10);

class Configurator {
  public:
    Configurator(const Setup& setup, Console& console) : setup_(setup), console_(console) {}

    void run() {
        check_install_directory();
        console_.clear_screen();
        console_.line("Modifying Autoexec.bat file...");
        open_root();
        lock_root();
        resolve_names();
        try {
            if (!names_.startup_found)
                make_new_file();
            else
                edit_file();
        } catch (...) {
            remove_temporary();
            throw;
        }
        // Closing the root also ends the lock.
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

    void open_root() {
        root_ = open_directory(setup_.drive_root, "change to the root directory");
    }

    // One run at a time edits a drive root: the lock is on the root
    // directory itself, so that no file of its own is left there.
    void lock_root() const {
        const auto waiting = [this] {
            console_.line("Another mbpath is editing AUTOEXEC.BAT; waiting for it to finish...");
        };
        if (lock_directory(root_.get(), waiting, kLockWait)) return;
        throw Refusal("mbpath: another mbpath has been editing AUTOEXEC.BAT in " +
                      setup_.drive_root.string() +
                      " for 10 seconds and has not finished; run mbpath again when it has. "
                      "Nothing was changed.");
    }

    // What mbpath will not touch: a symbolic link or a name of another kind
    // of file would have it write elsewhere or hang on an open; a file with
    // several names (hard links) may be one outside the drive root.
    void check_plain_file(const struct stat& st, const std::string& name) const {
        if (S_ISLNK(st.st_mode))
            throw Refusal("mbpath: " + shown(name) +
                          " is a symbolic link; mbpath edits only files that lie in the drive "
                          "root itself. Nothing was changed.");
        if (!S_ISREG(st.st_mode))
            throw Refusal("mbpath: " + shown(name) +
                          " is not a plain file (a directory, a named pipe or a device); remove "
                          "it or give it another name, then run mbpath again. Nothing was "
                          "changed.");
        if (st.st_nlink > 1)
            throw Refusal("mbpath: " + shown(name) + " is one file under " +
                          std::to_string(st.st_nlink) +
                          " names (hard links), which may lie outside the drive root; make it a "
                          "file of its own, then run mbpath again. Nothing was changed.");
    }

    // Finds the spelling on disk of each of the three names and checks
    // each file found, before anything changes.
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
        bool* present[3] = {&names_.startup_found, &names_.backup_found, &names_.temporary_found};
        for (int i = 0; i < 3; ++i) {
            if (found[i].size() > 1)
                throw Refusal("mbpath: " + setup_.drive_root.string() + " holds both " +
                              found[i][0] + " and " + found[i][1] +
                              ", two names for one file; keep one of them and run mbpath again. "
                              "Nothing was changed.");
            if (found[i].empty()) continue;
            *names[i] = found[i][0];
            struct stat st {};
            if (::fstatat(root_.get(), names[i]->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) continue;  // gone since it was listed
                fail(dos_error::kPathNotFound, "read the attributes of " + *names[i]);
            }
            *present[i] = true;
            check_plain_file(st, *names[i]);
        }
        // A backup without the file it backs up is what an interrupted
        // run of an older mbpath left: it may hold the only copy.
        if (names_.backup_found && !names_.startup_found)
            throw Refusal("mbpath: " + shown(names_.backup) + " is there but " + kStartupFile +
                          " is not; the backup may be the only copy of your startup file. Rename "
                          "it to " +
                          kStartupFile +
                          " (or delete it), then run mbpath again. Nothing was changed.");
    }

    OldFile read_startup_file() const {
        const std::string& name = names_.startup;
        OldFile old;
        // Never blocks, whatever the name has become since it was checked.
        old.fd = Fd(::openat(root_.get(), name.c_str(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!old.fd.valid()) fail(dos_error::kFileNotFound, "open " + name);
        struct stat st {};
        if (::fstat(old.fd.get(), &st) != 0)
            fail(dos_error::kReadError, "read the attributes of " + name);
        check_plain_file(st, name);
        old.mode = st.st_mode;
        old.dos_attribute = read_dos_attribute(old.fd.get());
        old.lines = split_lines(read_all(old.fd.get(), name));
        return old;
    }

    // Writes tmpmbell.fil, created new (a stale one removed first), never
    // through an existing name. With `old`, the new file gets its
    // permissions and, when it had them, its DOS attributes.
    void write_temporary(const std::vector<std::string>& lines, const OldFile* old) {
        const std::string& name = names_.temporary;
        if (names_.temporary_found && ::unlinkat(root_.get(), name.c_str(), 0) != 0 &&
            errno != ENOENT)
            fail(dos_error::kAccessDenied, "delete " + name);
        names_.temporary_found = false;
        Fd fd(::openat(root_.get(), name.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, old ? 0600 : 0666));
        if (!fd.valid()) fail(dos_error::kAccessDenied, "create " + name);
        temporary_pending_ = true;

        std::string text;
        for (const std::string& line : lines) {
            text += line;
            text += kLineEnd;
        }
        write_all(fd.get(), text, name);
        if (::fsync(fd.get()) != 0) fail(dos_error::kWriteError, "write " + name);
        if (old) {
            // The extended attribute first: an ordinary user may set it only
            // while the file is still writable. Setting them is not tested.
            if (old->has_attributes() && old->dos_attribute)
                (void)::fsetxattr(fd.get(), kAttributeName, old->dos_attribute->data(),
                                  old->dos_attribute->size(), 0);
            (void)::fchmod(fd.get(), old->mode & 07777);
        }
        fd.close(dos_error::kWriteError, "close " + name);
    }

    void remove_temporary() {
        if (temporary_pending_) (void)::unlinkat(root_.get(), names_.temporary.c_str(), 0);
        temporary_pending_ = false;
    }

    // The new file takes AUTOEXEC.BAT's name and the old file the backup's.
    void replace_startup_file() {
        swap_in(root_.get(), names_.temporary, names_.startup, names_.backup, temporary_pending_);
    }

    // Where there was no AUTOEXEC.BAT, the new one never replaces a file
    // that has appeared since.
    void put_new_startup_file() { put_new(root_.get(), names_.temporary, names_.startup, temporary_pending_); }

    // Read-only, hidden and system are cleared on the backup, the old file
    // itself. Setting them is not tested.
    static void clear_backup_attributes(const OldFile& old) {
        if (!old.has_attributes()) return;
        if (old.read_only()) (void)::fchmod(old.fd.get(), (old.mode | S_IWUSR) & 07777);
        const std::optional<unsigned> word = old.word();
        if (word && (*word & kAttributeBits) != 0) {
            const std::string text = attribute_text(*word & ~kAttributeBits);
            (void)::fsetxattr(old.fd.get(), kAttributeName, text.data(), text.size(), 0);
        }
    }

    void make_new_file() {
        console_.line("I could not find one, so I am making my own...");
        console_.line("");
        const std::vector<std::string> lines = {"path " + setup_.install_directory, "prompt $p$g",
                                                "time", "date", "mbell"};
        write_temporary(lines, nullptr);
        for (const std::string& line : lines) console_.line(line);
        put_new_startup_file();
    }

    // The old file becomes the backup; the new one is its lines, every PATH
    // line extended and a line "mbell" added unless a line names the
    // program, the whole written before any name changes.
    void edit_file() {
        const OldFile old = read_startup_file();
        const std::vector<std::string> lines = edited_lines(old.lines);
        write_temporary(lines, &old);
        replace_startup_file();
        clear_backup_attributes(old);
    }

    // The new lines, echoed as the two passes of the DOS program showed
    // them: the lines as edited, then, when no line mentions PATH, the
    // whole again with the path line first.
    std::vector<std::string> edited_lines(const std::vector<std::string>& old_lines) {
        console_.line("");
        const std::string& dir = setup_.install_directory;
        bool found_program = false;
        bool found_path = false;
        std::vector<std::string> lines;
        for (std::string line : old_lines) {
            const std::string copy = upper_copy(line);
            if (copy.find("MBELL") != std::string::npos) found_program = true;
            if (copy.find("PATH") != std::string::npos) {
                found_path = true;
                if (line.find(dir) == std::string::npos) {
                    if (line.back() != ';' && line.size() < kMaxLine) line += ';';
                    if (line.size() + dir.size() + 1 > kMaxLine)
                        console_.line("Boo-hoo, path name will not fit!");
                    else
                        line += dir;
                }
            }
            console_.line(line);
            lines.push_back(std::move(line));
        }
        if (!found_program) {
            console_.line("mbell");
            lines.emplace_back("mbell");
        }
        if (found_path) return lines;

        console_.clear_screen();
        console_.line("Modifying Autoexec.bat file...");
        console_.line("I could not find a path command, so I am making my own...");
        console_.line("");
        lines.insert(lines.begin(), "path " + dir);
        for (const std::string& line : lines) console_.line(line);
        return lines;
    }

    const Setup& setup_;
    Console& console_;
    Fd root_;
    Names names_;
    bool temporary_pending_ = false;  // tmpmbell.fil is ours, to be removed on failure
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
    return run_reporting([&] { configure_autoexec(setup, console); }, errors);
}

std::filesystem::path drive_root_from_environment() {
    const char* root = std::getenv("MBELL_DRIVE_ROOT");
    return root != nullptr && *root != '\0' ? std::filesystem::path(root)
                                            : std::filesystem::path("/");
}

}  // namespace mbpath
