#include "install/installer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "calendar/day_number.h"
#include "core/data_files.h"
#include "core/directories.h"
#include "core/install_slot.h"
#include "core/message_store.h"
#include "core/record_file.h"
#include "core/runtime_error.h"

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

// mbell trims the slot before it changes to the directory, so a name that
// does not survive the trim would send it elsewhere.
bool fits_slot(const std::string& directory) {
    return directory.size() <= static_cast<std::size_t>(kInstallSlotLength) && !directory.empty() &&
           directory.back() != ' ';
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

}  // namespace

int run_mbinst(SystemClock& clock, const LineWriter& write_line) {
    try {
        if (MessageStore store; !store.exists()) {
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
        const std::string directory = current_directory();
        if (!fits_slot(directory)) {
            write_line("Error! The directory " + directory +
                       (directory.size() > static_cast<std::size_t>(kInstallSlotLength)
                            ? " is longer than 50 characters;"
                            : " ends in a blank;"));
            write_line("Mindbell cannot be installed there. Nothing was written into " + kMbellProgram + ".");
            return 1;
        }
        RecordFile program = RecordFile::open_existing(kMbellProgram, 1);
        if (!has_install_slot(program)) {
            program.close();
            write_line("Error! The file " + kMbellProgram + " here is not a Mindbell program (it has no install-directory slot).");
            write_line("Nothing was written into it.");
            return 1;
        }
        std::string slot = directory;
        slot.resize(static_cast<std::size_t>(kInstallSlotLength), ' ');
        write_line("Installing Mindbell in sub-directory " + directory);
        program.seek(kSlotTextOffset);
        for (char c : slot) program.write(&c);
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
