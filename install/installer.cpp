#include "install/installer.h"

#include "calendar/day_number.h"
#include "core/data_files.h"
#include "core/directories.h"
#include "core/install_slot.h"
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

}  // namespace

int run_mbinst(SystemClock& clock, const LineWriter& write_line) {
    try {
        if (!file_exists(kMessageFile)) {
            CivilDate d = clock.read_date();
            create_data_files(day_number_of(d.month, d.day, d.year));
        }
        if (!file_exists(kMbellProgram)) {
            write_line("Error! I can not find the file " + kMbellProgram);
            write_line("It must be in the same sub-directory as the install program.");
            return 0;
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
