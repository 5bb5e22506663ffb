// mbpath, the startup-file configurator: edits AUTOEXEC.BAT in the drive
// root so that the install directory is on the PATH and mbell runs at boot,
// keeping the old file as Autoexec.kab. A program of its own: it shares no
// code with mbell and mbinst.
#pragma once

#include <filesystem>
#include <ostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/dos_error.h"

namespace mbpath {

// The three files, in the spelling a new one is created with. On disk they
// are matched whatever the case of their names.
inline constexpr const char* kStartupFile = "AUTOEXEC.BAT";
inline constexpr const char* kBackupFile = "Autoexec.kab";
inline constexpr const char* kTemporaryFile = "tmpmbell.fil";

// Hidden and system (and the other DOS bits besides read-only) live in this
// extended attribute as text, "0x22" for instance, as DOS emulators and
// Samba keep them. Read-only is the owner's write permission.
inline constexpr const char* kAttributeName = "user.DOSATTRIB";
inline constexpr unsigned kReadOnly = 0x01;
inline constexpr unsigned kHidden = 0x02;
inline constexpr unsigned kSystem = 0x04;

// DOS error codes of run-time errors, mbell's own.
namespace dos_error = mb::dos_error;

// Exit code of a refusal (see Refusal).
inline constexpr int kRefusalExit = 1;

// Where the console lines go.
class Console {
  public:
    virtual ~Console() = default;
    virtual void clear_screen() = 0;
    virtual void line(const std::string& text) = 0;
};

struct Setup {
    std::filesystem::path drive_root;  // every file touched is directly in it
    std::string install_directory;     // goes into AUTOEXEC.BAT as text
};

// A failed file operation: "Runtime error N at PLACE", exit code N.
class RunTimeError : public std::runtime_error {
  public:
    RunTimeError(int code, std::string place);
    int code() const { return code_; }
    const std::string& place() const { return place_; }

  private:
    int code_;
    std::string place_;
};

// A situation mbpath will not guess about (two spellings of one file name,
// a symbolic link, a hard link or a file that is not a plain one under one
// of the three names, a backup without AUTOEXEC.BAT, an install directory
// that cannot be a line of text, another run that does not finish). Raised
// before anything on disk is changed; exit code kRefusalExit.
class Refusal : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Runs `edit` with its failures reported on `errors` as one line each;
// returns the exit code (0, a run-time error's code, or kRefusalExit).
template <class Edit>
int run_reporting(Edit&& edit, std::ostream& errors) {
    try {
        edit();
        return 0;
    } catch (const RunTimeError& e) {
        errors << e.what() << '\n';
        return e.code();
    } catch (const Refusal& e) {
        errors << e.what() << '\n';
        return kRefusalExit;
    }
}

// One whole run, under an exclusive lock on the drive root. Throws
// RunTimeError or Refusal. The old file is read and the new one written
// whole before any name changes, so a failure leaves the files as they
// were. The process's current directory is never changed: all names are
// resolved in the drive root.
void configure_autoexec(const Setup& setup, Console& console);

// configure_autoexec with its failures reported on `errors` as one line
// each. Returns the exit code.
int run_mbpath(const Setup& setup, Console& console, std::ostream& errors);

// MBELL_DRIVE_ROOT when set and not empty, else "/".
std::filesystem::path drive_root_from_environment();

// The attribute word written as "0xNN"; nullopt for text that is not one.
std::optional<unsigned> parse_attribute_text(const std::string& text);

}  // namespace mbpath
