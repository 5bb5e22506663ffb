/*
 * Adds a marked block to ~/.profile and a desktop autostart entry, or takes both out. The text
 * functions work on strings alone: they quote the path, build the block and the entry, and find,
 * replace or remove blocks by byte offset. LoginEdit does the disk work in a fixed order: check
 * the directory name, lock the home folder, inspect the files, work out the new contents, and only
 * then write. An empty optional for new contents means that the file stays as it is, which is how
 * a repeated run comes to change nothing. Both edits write a temporary file and rename it, and a
 * pending flag tells the error path which temporary to delete.
 */
#include "autoexec/login.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "autoexec/file_io.h"

namespace mbpath {
namespace {

// The refusal in LoginEdit::run says "10 seconds" in words, so the two must be changed together.
constexpr auto kLockWait = std::chrono::seconds(10);

// 'text' for a POSIX shell, whatever it holds.
std::string shell_quoted(const std::string& text) {
    // Within single quotes only the quote itself is special to the shell: it closes the string,
    // adds an escaped quote and opens the string again. The text it's becomes 'it'\''s'.
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A string value of a desktop entry: its backslashes escaped (the install
// directory holds no control characters).
std::string string_value(const std::string& text) {
    // Undone once by whoever reads the entry, so a\b is written as a\\b. exec_argument passes its
    // already quoted text through here as a second layer.
    std::string out;
    for (const char c : text) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
}

// The mode of a file made new: what the user's umask leaves of 0644.
mode_t new_file_mode() {
    // The mask can be read only by setting it, so it is set to 0 and put back at once.
    // write_temporary applies modes with fchmod, which ignores the umask, so it has to be taken
    // off here: 022 leaves 0644, and 077 leaves 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0644 & ~mask;
}

// An argument of a desktop entry's Exec key: quoted, with the characters
// the quoting reserves escaped, literal percent signs doubled, and then
// escaped once more as a string value of a desktop entry.
std::string exec_argument(const std::string& text) {
    // The two layers multiply backslashes: a dollar sign becomes \$ and is written as \\$, while
    // one backslash becomes two and is written as four. A percent sign is doubled because a single
    // one starts a field code in Exec.
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    quoted += '"';
    return string_value(quoted);
}

// A half-open range of byte offsets into the profile text; it holds only for the string that
// find_blocks was given.
struct Block {
    std::size_t begin = 0;  // its first byte, at the start of a line
    std::size_t end = 0;    // after the end line and its line feed, if any
};

// Every block of `profile`, in order. Refusal for a begin line without an
// end line after it: what it holds is not mbpath's to guess.
std::vector<Block> find_blocks(const std::string& profile) {
    // Lines must match the markers exactly, so one with a trailing space or carriage return is
    // ordinary text. A begin line inside an open block belongs to that block, and an end line with
    // no block open is passed over.
    std::vector<Block> blocks;
    std::optional<std::size_t> open;
    std::size_t at = 0;
    while (at < profile.size()) {
        const std::size_t feed = profile.find('\n', at);
        const std::size_t line_end = feed == std::string::npos ? profile.size() : feed;
        // A last line without a line feed ends at the size of the text, which also ends the loop.
        const std::size_t next = feed == std::string::npos ? profile.size() : feed + 1;
        const std::string_view line(profile.data() + at, line_end - at);
        if (!open && line == kBlockBegin) open = at;
        else if (open && line == kBlockEnd) {
            blocks.push_back({*open, next});
            open.reset();
        }
        at = next;
    }
    if (open)
        throw Refusal(std::string("mbpath: ~/.profile holds the line \"") + kBlockBegin + "\" but not the line \"" +
                      kBlockEnd +
                      "\" after it; put that line back where Mindbell's lines end, or take them out by hand, then "
                      "run mbpath again. Nothing was changed.");
    return blocks;
}

// Takes blocks out, each with the line feed that was put before it when it
// was added: the one after the user's last line (the block ends the file),
// or the blank line that set it off.
std::string without_blocks(std::string profile, const std::vector<Block>& blocks) {
    // Going from the last block to the first keeps the offsets of the blocks still to come valid,
    // since erasing moves only what lies after.
    for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) {
        std::size_t begin = b->begin;
        const bool last = b->end == profile.size();
        // With "a\n" as the user's text, the added feed is byte 2 and the block begins at 3;
        // erasing from 2 gives "a\n" back. For a block in the middle the feed goes only if it
        // makes a blank line: in "a\n" + block + "b\n" it ends the user's own line, and taking it
        // would join a and b.
        if (begin >= 1 && (last || (begin >= 2 && profile[begin - 2] == '\n'))) --begin;
        profile.erase(begin, b->end - begin);
    }
    return profile;
}

// What mbpath will not write through: a symbolic link or another kind of
// file would have it write elsewhere or hang on an open; a file with
// several names (hard links) may be one that lives elsewhere.
void check_plain(int dir, const std::filesystem::path& shown, const char* name, bool& found) {
    // AT_SYMLINK_NOFOLLOW looks at the link itself; without it a link would pass as the file it
    // points to. A name that is not there is no error: `found` is false and the caller decides.
    struct stat st {};
    found = false;
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return;
        fail(dos_error::kPathNotFound, "read the attributes of " + (shown / name).string());
    }
    found = true;
    const std::string path = (shown / name).string();
    if (S_ISLNK(st.st_mode))
        throw Refusal("mbpath: " + path + " is a symbolic link; mbpath edits only a file of its own there. "
                      "Nothing was changed.");
    if (!S_ISREG(st.st_mode))
        throw Refusal("mbpath: " + path + " is not a plain file (a directory, a named pipe or a device); remove "
                      "it or give it another name, then run mbpath again. Nothing was changed.");
    if (st.st_nlink > 1)
        throw Refusal("mbpath: " + path + " is one file under " + std::to_string(st.st_nlink) +
                      " names (hard links); make it a file of its own, then run mbpath again. Nothing was "
                      "changed.");
}

// The bytes of `name` in `dir`, read through a descriptor that never follows
// a link and never blocks.
std::string read_plain(int dir, const std::filesystem::path& shown, const char* name, mode_t& mode) {
    const std::string path = (shown / name).string();
    // The name may have changed hands since check_plain, so the open guards itself too: O_NOFOLLOW
    // fails on a link, O_NONBLOCK keeps a named pipe from hanging the run, and the type is checked
    // again on the open descriptor.
    Fd fd(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) fail(dos_error::kFileNotFound, "open " + path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fail(dos_error::kReadError, "read the attributes of " + path);
    if (!S_ISREG(st.st_mode)) throw Refusal("mbpath: " + path + " is not a plain file. Nothing was changed.");
    // Keeps the permission bits with setuid, setgid and sticky, and drops the file type; the new
    // profile gets this mode.
    mode = st.st_mode & 07777;
    return read_all(fd.get(), path);
}

// Writes `temporary` in `dir` anew (a stale one removed first) with `bytes`
// and `mode`, synced to disk; `pending` is set while it is there.
void write_temporary(int dir, const std::filesystem::path& shown, const char* temporary, const std::string& bytes,
                     mode_t mode, bool& pending) {
    const std::string path = (shown / temporary).string();
    if (::unlinkat(dir, temporary, 0) != 0 && errno != ENOENT) fail(dos_error::kAccessDenied, "delete " + path);
    // O_EXCL insists on a file made here and now. It starts as 0600, so that others cannot read
    // the contents before fchmod sets the final mode.
    Fd fd(::openat(dir, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) fail(dos_error::kAccessDenied, "create " + path);
    // Set as soon as the file exists and before the first write, so that a failure in any later
    // step has it deleted.
    pending = true;
    write_all(fd.get(), bytes, path);
    if (::fchmod(fd.get(), mode) != 0) fail(dos_error::kAccessDenied, "create " + path);
    // The bytes must be on disk before the caller renames the file; otherwise a crash could leave
    // the final name on an incomplete one.
    if (::fsync(fd.get()) != 0) fail(dos_error::kWriteError, "write " + path);
    fd.close(dos_error::kWriteError, "close " + path);
}

// Makes `path` and the folders above it that are missing, for the user alone.
void make_folders(const std::filesystem::path& path) {
    // Builds the path up part by part, so /home/u/.config tries /, /home, /home/u and then the
    // whole. EEXIST is the usual answer for the upper parts, and existing folders keep their mode.
    std::filesystem::path at;
    for (const auto& part : path) {
        at /= part;
        if (::mkdir(at.c_str(), 0700) == 0 || errno == EEXIST) continue;
        fail(dos_error::kPathNotFound, "make the folder " + at.string());
    }
}

// Line feeds are dropped, as the console gets one line per call. Text that ends in a feed gives no
// empty line after it: "a\nb\n" is two lines.
void split_into_lines(const std::string& text, Console& console) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t feed = text.find('\n', at);
        console.line(text.substr(at, feed == std::string::npos ? std::string::npos : feed - at));
        if (feed == std::string::npos) break;
        at = feed + 1;
    }
}

// One run of the edit, used once: the flags and the old text gathered while looking steer the
// writing and the report. It keeps references to the setup and the console, which must outlive it.
class LoginEdit {
  public:
    LoginEdit(const LoginSetup& setup, bool add, Console& console) : setup_(setup), add_(add), console_(console) {}

    void run() {
        check_install_directory();
        console_.line(add_ ? "Putting Mindbell into your login..." : "Taking Mindbell out of your login...");
        // The lock sits on this descriptor, so home_ stays open until the object goes and the lock
        // covers the writing and the report as well.
        home_ = open_directory(setup_.home, "open the folder " + setup_.home.string());
        const auto waiting = [this] { console_.line("Another mbpath is editing ~/.profile; waiting for it to finish..."); };
        if (!lock_directory(home_.get(), waiting, kLockWait))
            throw Refusal("mbpath: another mbpath has been editing " + (setup_.home / kProfileFile).string() +
                          " for 10 seconds and has not finished; run mbpath again when it has. Nothing was "
                          "changed.");
        // Everything is looked at before anything changes.
        bool found = false;
        check_plain(home_.get(), setup_.home, kProfileFile, profile_found_);
        // Whether the backup or a stale temporary exists does not matter, so `found` is not used;
        // the calls are there for their refusals, as both names may be replaced or deleted later.
        check_plain(home_.get(), setup_.home, kProfileBackup, found);
        check_plain(home_.get(), setup_.home, kProfileTemporary, found);
        const bool entry_wanted = add_ && setup_.desktop;
        // Taking out looks at the folder even when no desktop is in use, as the entry may have
        // been made in an earlier session.
        if (entry_wanted || !add_) open_autostart();
        // Both new contents are worked out before the first write, so that a refusal for an
        // unclosed block or an odd file comes while nothing has changed.
        const std::optional<std::string> profile = new_profile();
        const std::optional<std::string> entry = entry_wanted ? new_entry() : std::nullopt;

        try {
            if (profile) write_profile(*profile);
            if (entry_wanted && entry) write_entry(*entry);
            if (!add_ && entry_found_) remove_entry();
        } catch (...) {
            // Only temporaries still marked pending are deleted. The result is ignored, so that
            // the first failure is the one that goes on to the caller.
            if (profile_pending_) (void)::unlinkat(home_.get(), kProfileTemporary, 0);
            if (entry_pending_) (void)::unlinkat(autostart_.get(), kAutostartTemporary, 0);
            throw;
        }
        report(profile.has_value(), entry_wanted, entry.has_value());
        console_.line("");
        console_.line("All done.");
    }

  private:
    void check_install_directory() const {
        const std::string& dir = setup_.install_directory;
        // The empty test comes first because front() needs a character, as does back() in
        // mbell_path.
        if (dir.empty() || dir.front() != '/')
            throw Refusal("mbpath: the install directory is not a full path. Nothing was changed.");
        for (const char c : dir) {
            // Where char is signed, the bytes of UTF-8 letters are negative and would count as
            // below 32; the cast lets them through.
            const auto code = static_cast<unsigned char>(c);
            if (code < 32 || code == 127)
                throw Refusal("mbpath: the install directory's name holds a control character (a line break, for "
                              "instance), which cannot go into ~/.profile. Nothing was changed.");
        }
    }

    std::string profile_path() const { return (setup_.home / kProfileFile).string(); }
    std::string entry_path() const { return (setup_.autostart / kAutostartFile).string(); }

    void open_autostart() {
        struct stat st {};
        // When the folder is missing, autostart_ stays invalid and entry_found_ false. new_entry
        // then reads nothing, remove_entry is not called, and write_entry makes the folder.
        if (::stat(setup_.autostart.c_str(), &st) != 0) {
            if (errno == ENOENT) return;  // made when the entry is written
            fail(dos_error::kPathNotFound, "open the folder " + setup_.autostart.string());
        }
        autostart_ = open_directory(setup_.autostart, "open the folder " + setup_.autostart.string());
        bool found = false;
        check_plain(autostart_.get(), setup_.autostart, kAutostartFile, entry_found_);
        check_plain(autostart_.get(), setup_.autostart, kAutostartTemporary, found);
    }

    // The new ~/.profile, or none when it stays as it is.
    std::optional<std::string> new_profile() {
        // Also records the old mode for write_profile. Without a file old_profile_ stays empty,
        // and adding yields the block alone.
        if (profile_found_) old_profile_ = read_plain(home_.get(), setup_.home, kProfileFile, profile_mode_);
        const std::string block = profile_block(setup_.install_directory);
        if (add_) {
            const std::string edited = profile_with_block(old_profile_, block);
            if (profile_found_ && edited == old_profile_) return std::nullopt;
            return edited;
        }
        if (!profile_found_) return std::nullopt;
        // May be an empty string, when the file held only the block. That is still a change,
        // unlike nullopt, and write_profile treats it apart.
        const std::string edited = profile_without_block(old_profile_);
        if (edited == old_profile_) return std::nullopt;
        return edited;
    }

    // Compares whole contents, so an entry that was edited by hand or names another directory is
    // written anew.
    std::optional<std::string> new_entry() {
        const std::string entry = autostart_entry(setup_.install_directory);
        if (entry_found_) {
            mode_t mode = 0;
            if (read_plain(autostart_.get(), setup_.autostart, kAutostartFile, mode) == entry) return std::nullopt;
        }
        return entry;
    }

    void write_profile(const std::string& bytes) {
        const int home = home_.get();
        // No temporary is needed here: one rename both removes the profile and makes the backup,
        // replacing an older backup.
        if (!add_ && bytes.empty()) {
            // Nothing but Mindbell's lines: the file goes, kept as the backup.
            if (::renameat(home, kProfileFile, home, kProfileBackup) != 0)
                fail(dos_error::kAccessDenied, std::string("rename ") + profile_path() + " to " + kProfileBackup);
            sync_directory(home, setup_.home.string());
            return;
        }
        // An existing profile keeps its permissions; only a new one goes by the umask.
        write_temporary(home, setup_.home, kProfileTemporary, bytes, profile_found_ ? profile_mode_ : new_file_mode(),
                        profile_pending_);
        if (profile_found_)
            swap_in(home, kProfileTemporary, kProfileFile, kProfileBackup, profile_pending_);
        else
            put_new(home, kProfileTemporary, kProfileFile, profile_pending_);
    }

    void write_entry(const std::string& bytes) {
        // The folders are made this late so that a run refused earlier leaves none behind.
        if (!autostart_.valid()) {
            make_folders(setup_.autostart);
            autostart_ = open_directory(setup_.autostart, "open the folder " + setup_.autostart.string());
        }
        const int dir = autostart_.get();
        write_temporary(dir, setup_.autostart, kAutostartTemporary, bytes, new_file_mode(), entry_pending_);
        // A plain rename replaces an old entry in one step, and unlike the profile it gets no
        // backup. Only after it is the pending flag cleared, so a failed rename still has its
        // temporary deleted.
        if (::renameat(dir, kAutostartTemporary, dir, kAutostartFile) != 0)
            fail(dos_error::kAccessDenied, "rename " + (setup_.autostart / kAutostartTemporary).string() + " to " +
                                               kAutostartFile);
        entry_pending_ = false;
        sync_directory(dir, setup_.autostart.string());
    }

    // Called only when entry_found_ is set, which implies that open_autostart has opened the
    // folder.
    void remove_entry() {
        if (::unlinkat(autostart_.get(), kAutostartFile, 0) != 0) fail(dos_error::kAccessDenied, "delete " + entry_path());
        sync_directory(autostart_.get(), setup_.autostart.string());
    }

    // Called after the writes, but profile_found_ and entry_found_ still tell how things stood
    // before them; that is how a profile made new is told from one with a backup.
    void report(bool profile_changed, bool entry_wanted, bool entry_changed) {
        console_.line("");
        if (add_) {
            if (profile_changed) {
                console_.line("Added to " + profile_path() + (profile_found_ ? " (the old one kept as " +
                                                                                   std::string(kProfileBackup) + "):"
                                                                             : ", made new:"));
                split_into_lines(profile_block(setup_.install_directory), console_);
            } else {
                console_.line(profile_path() + " already holds Mindbell's lines; it stays as it is.");
            }
            if (!entry_wanted)
                console_.line("No desktop in use: no autostart entry made (run mbpath --login again from the "
                              "desktop for one).");
            else if (entry_changed)
                console_.line("Made " + entry_path() + ": mbell --notify at desktop login.");
            else
                console_.line(entry_path() + " is already there; it stays as it is.");
            return;
        }
        if (profile_changed)
            console_.line("Took Mindbell's lines out of " + profile_path() + " (the old one kept as " +
                          kProfileBackup + ").");
        else if (profile_found_)
            console_.line(profile_path() + " holds no Mindbell lines; it stays as it is.");
        else
            console_.line("There is no " + profile_path() + "; nothing to take out.");
        console_.line(entry_found_ ? "Removed " + entry_path() + "." : "No autostart entry to remove.");
    }

    const LoginSetup& setup_;
    const bool add_;
    Console& console_;
    // Also carries the lock; closing it early would let another run in.
    Fd home_;
    Fd autostart_;
    bool profile_found_ = false;
    bool entry_found_ = false;
    std::string old_profile_;
    // Replaced by the old file's mode when there is one; write_profile does not use it otherwise.
    mode_t profile_mode_ = 0644;
    // True while a temporary of this run may need deleting. write_temporary sets it, and swap_in
    // or put_new clears it.
    bool profile_pending_ = false;
    bool entry_pending_ = false;
};

// A variable that is set but empty counts as not set.
bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

LoginSetup login_setup_from_environment(const std::string& install_directory) {
    LoginSetup setup;
    const char* home = std::getenv("HOME");
    // The test for the slash turns away an empty HOME as well as a relative one.
    if (home == nullptr || home[0] != '/')
        throw Refusal("mbpath: HOME does not name your home folder as a full path. Nothing was changed.");
    setup.home = home;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is to be ignored.
    const std::filesystem::path config_home =
        config != nullptr && config[0] == '/' ? std::filesystem::path(config) : setup.home / ".config";
    setup.autostart = config_home / "autostart";
    setup.install_directory = install_directory;
    // With an error code, a folder that cannot be looked at counts as no desktop instead of
    // raising an exception.
    std::error_code ec;
    setup.desktop = set("XDG_CURRENT_DESKTOP") || set("WAYLAND_DISPLAY") || set("DISPLAY") ||
                    std::filesystem::is_directory(setup.autostart, ec);
    return setup;
}

std::string profile_block(const std::string& install_directory) {
    // The path appears twice in the shell line, so it is quoted once for both places. For /opt/mb
    // the line tests and runs '/opt/mb/mbell'. The -x test skips the command when the program is
    // gone.
    const std::string mbell = shell_quoted(mbell_path(install_directory));
    return std::string(kBlockBegin) + "\nif [ -x " + mbell + " ]; then " + mbell + " --days 3 2>/dev/null; fi\n" +
           kBlockEnd + "\n";
}

std::string autostart_entry(const std::string& install_directory) {
    // The path goes in twice under different rules: TryExec is a plain string value, escaped once,
    // while Exec is a command line and needs its quoting escaped as well.
    const std::string mbell = mbell_path(install_directory);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Mindbell\n"
           "Comment=Today's messages as a desktop notification\n"
           "TryExec=" +
           string_value(mbell) +
           "\n"
           "Exec=" +
           exec_argument(mbell) +
           " --notify\n"
           "Icon=appointment-soon\n"
           "Terminal=false\n";
}

std::string profile_with_block(const std::string& profile, const std::string& block) {
    const std::vector<Block> blocks = find_blocks(profile);
    // The extra feed sets the block off with a blank line, or ends a last line that had no feed;
    // without_blocks takes out that same byte. An empty profile gets none, and the block starts at
    // byte 0.
    if (blocks.empty()) return profile + (profile.empty() ? "" : "\n") + block;
    // In place of the first; any other taken out.
    std::string edited = without_blocks(profile, std::vector<Block>(blocks.begin() + 1, blocks.end()));
    // The first block's offsets still hold, because everything taken out lay after it. Replacing
    // it where it stands keeps its place among the user's lines, and an identical block gives the
    // same text back.
    return edited.replace(blocks.front().begin, blocks.front().end - blocks.front().begin, block);
}

// Without a block the text comes back unchanged, which new_profile takes as nothing to write.
std::string profile_without_block(const std::string& profile) { return without_blocks(profile, find_blocks(profile)); }

void configure_login(const LoginSetup& setup, bool add, Console& console) { LoginEdit(setup, add, console).run(); }

int run_login(const LoginSetup& setup, bool add, Console& console, std::ostream& errors) {
    // Only RunTimeError and Refusal become exit codes here; any other exception passes through to
    // the caller.
    return run_reporting([&] { configure_login(setup, add, console); }, errors);
}

std::string mbell_path(const std::string& install_directory) {
    // Needs a directory that is not empty. The root "/" gives "/mbell" and "/opt/mb" gives
    // "/opt/mb/mbell", without a double slash in either.
    return install_directory.back() == '/' ? install_directory + "mbell" : install_directory + "/mbell";
}

}  // namespace mbpath
