#include "install/installer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "base/day_number.h"
#include "store/data_files.h"
#include "store/directories.h"
#include "store/install_slot.h"
#include "store/message_store.h"
#include "store/record_file.h"
#include "base/runtime_error.h"

namespace mb {
namespace {

constexpr long kSlotTextOffset = kInstallSlotOffset + 1;
constexpr long kSlotEnd = kSlotTextOffset + kInstallSlotLength;

// The length byte at offset 7280 tells a Mindbell program (as built, or as
// installed before) from any other file called mbell.
bool has_install_slot(RecordFile& program) {
    if (program.record_count() < kSlotEnd) return false;
    program.seek(kInstallSlotOffset);
    unsigned char length = 0;
    program.read(&length);
    return length == kInstallSlotLength;
}

// The system refuses to open a program that is being run for writing.
bool is_running(const std::string& name) {
    int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == ETXTBSY;
}

// Where a symbolic link points, or nothing for a plain file. Through a link
// the slot would be written into a file outside this directory, and every
// other installation using that file would then find its data here.
std::optional<std::string> link_target(const std::string& name) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(name, ec)) return std::nullopt;
    std::filesystem::path target = std::filesystem::read_symlink(name, ec);
    return ec ? std::string("another file") : target.string();
}

// How many names the file has: through a hard link, as through a symbolic
// one, the slot would be written into another installation's program.
nlink_t link_count(const std::string& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 ? st.st_nlink : 1;
}

// The slot as the build delivers it: beginning with Z, it names no
// directory, and mbell uses the one it is started from.
const std::string kUnsetSlot = "ZAP" + std::string(kInstallSlotLength - 3, ' ');

// The directory a slot names, as mbell reads it; empty when it names none.
std::string named_directory(RecordFile& program) {
    program.seek(kSlotTextOffset);
    std::string slot(static_cast<std::size_t>(kInstallSlotLength), ' ');
    program.read_many(slot.data(), kInstallSlotLength);
    return slot_directory(slot).value_or(std::string());
}

void write_slot(RecordFile& program, std::string text) {
    text.resize(static_cast<std::size_t>(kInstallSlotLength), ' ');
    program.seek(kSlotTextOffset);
    program.write_many(text.data(), kInstallSlotLength);
}

// Bytes of a file shown on the console: control characters as '?'.
std::string shown(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    return text;
}

// Why a directory longer than the slot cannot be recorded below the home
// folder either.
std::string home_reason(const std::string& directory, const std::optional<std::string>& home) {
    if (!home) return "and there is no home folder to record it below;";
    const std::optional<std::string> relative = home_relative(directory, home);
    if (!relative) return "and it does not lie below the home folder " + *home + ";";
    return "and as " + *relative + " it is " + std::to_string(relative->size()) + " characters long;";
}

// A directory the slot cannot name. A copied mbell may still name the
// installation it came from, whose messages it would then use: that slot is
// unset, so that it names none.
int refuse_directory(RecordFile& program, const std::string& directory, const std::optional<std::string>& home,
                     const LineWriter& write_line) {
    const bool too_long = directory.back() != ' ';
    write_line("Error! The directory " + directory + (too_long ? " is longer than 50 characters;" : " ends in a blank;"));
    if (too_long) write_line(home_reason(directory, home));
    const std::string named = named_directory(program);
    if (named.empty()) {
        program.close();
        write_line("Mindbell cannot be installed there. Nothing was written into " + kMbellProgram + ".");
        return 1;
    }
    write_slot(program, kUnsetSlot);
    program.close();
    write_line("Mindbell cannot be installed there. The " + kMbellProgram + " here named " + shown(named) + ";");
    write_line("it names no directory now, so that it does not use the messages there.");
    return 1;
}

// What the slot records for `directory`: the directory itself, else, where
// it is too long, its path below the home folder as "~/...".
std::optional<std::string> slot_text_for(const std::string& directory, const std::optional<std::string>& home) {
    if (fits_slot(directory)) return directory;
    if (directory.back() == ' ') return std::nullopt;
    std::optional<std::string> relative = home_relative(directory, home);
    if (relative && fits_slot(*relative)) return relative;
    return std::nullopt;
}

}  // namespace

int run_mbinst(SystemClock& clock, const LineWriter& write_line, const std::optional<std::string>& home) {
    try {
        if (MessageStore store("."); !store.exists()) {
            CivilDate d = clock.read_date();
            store.create_new(day_number_of(d.month, d.day, d.year));
        }
        if (!file_exists(kMbellProgram)) {
            if (is_running(kMbellProgram)) {
                write_line("Error! The file " + kMbellProgram + " is running: end Mindbell, then run mbinst again.");
                write_line("Nothing was written into " + kMbellProgram + ".");
                return 1;
            }
            write_line("Error! I can not find the file " + kMbellProgram);
            write_line("It must be in the same sub-directory as the install program.");
            return 0;
        }
        if (std::optional<std::string> target = link_target(kMbellProgram)) {
            write_line("Error! The file " + kMbellProgram + " here is a symbolic link to " + *target + ";");
            write_line("copy the program itself here and run mbinst again. Nothing was written into it.");
            return 1;
        }
        if (const nlink_t links = link_count(kMbellProgram); links > 1) {
            write_line("Error! The file " + kMbellProgram + " here is one file under " + std::to_string(links) +
                       " names (hard links);");
            write_line("copy the program itself here and run mbinst again. Nothing was written into it.");
            return 1;
        }
        RecordFile program = RecordFile::open_existing(kMbellProgram, 1);
        if (!has_install_slot(program)) {
            program.close();
            write_line("Error! The file " + kMbellProgram + " here is not a Mindbell program (it has no install-directory slot).");
            write_line("Nothing was written into it.");
            return 1;
        }
        const std::string directory = current_directory();
        const std::optional<std::string> text = slot_text_for(directory, home);
        if (!text) return refuse_directory(program, directory, home, write_line);
        write_line("Installing Mindbell in sub-directory " + directory);
        if (*text != directory) write_line("(recorded as " + *text + ", below the home folder " + *home + ")");
        write_slot(program, *text);
        program.close();
        write_line("");
        write_line("All done.");
        return 0;
    } catch (const RuntimeError& e) {
        write_line(e.line());
        return e.code();
    }
}

}  // namespace mb
