// mbpath: run once from the install directory; edits AUTOEXEC.BAT in the
// drive root (MBELL_DRIVE_ROOT, else /). With --login or --no-login it puts
// Mindbell into the user's login instead, or takes it out (autoexec/login.h).
// Takes no other arguments but --help and --version.
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "autoexec/autoexec.h"
#include "autoexec/login.h"
#include "autoexec/stream_console.h"
#include "base/program_options.h"
#include "base/version.h"

namespace {

constexpr const char* kUsage =
    "Usage: mbpath [--login | --no-login | -h | --help | -V | --version]\n"
    "Run from the install directory: puts it on the PATH of AUTOEXEC.BAT in the\n"
    "drive root (MBELL_DRIVE_ROOT, else /) and has mbell run at boot, keeping the\n"
    "old file as Autoexec.kab.\n"
    "\n"
    "      --login       put Mindbell into your login instead: lines at the end of\n"
    "                    ~/.profile that list the coming days' messages in every\n"
    "                    login shell (mbell --days 3) and, where a desktop is in\n"
    "                    use, ~/.config/autostart/mindbell.desktop, which shows\n"
    "                    today's as a notification (mbell --notify); the old\n"
    "                    ~/.profile is kept as ~/.profile.kab\n"
    "      --no-login    take both out again, the rest of ~/.profile as it was\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "\n"
    "Exit status: 0 when done; 1 when mbpath refuses (a symbolic link, for\n"
    "instance), with the reason on standard error and nothing changed; 2 for\n"
    "a bad option; else a run-time error's code.\n";

// The screen is cleared only on a terminal that can do it, so that
// redirected output holds nothing but the lines.
bool stdout_can_clear() {
    const char* term = std::getenv("TERM");
    return ::isatty(STDOUT_FILENO) == 1 && term != nullptr && *term != '\0' &&
           std::strcmp(term, "dumb") != 0;
}

bool utf8_locale() {
    std::setlocale(LC_CTYPE, "");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// The current directory as the system reports it, never cut.
std::string current_directory() {
    std::vector<char> buffer(4096);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
        if (errno != ERANGE) {
            const int code = errno == ENOENT ? mbpath::dos_error::kPathNotFound
                                             : mbpath::dos_error::kAccessDenied;
            throw mbpath::RunTimeError(code, "read the current directory");
        }
        buffer.resize(buffer.size() * 2);
    }
}

int configure() {
    // A reader that goes away (mbpath | head) must not kill the run between
    // the rename and the last line written: console lines are then lost,
    // AUTOEXEC.BAT is not.
    std::signal(SIGPIPE, SIG_IGN);
    mbpath::StreamConsole console(stdout, stdout_can_clear(), utf8_locale());
    return mbpath::run_reporting(
        [&] { mbpath::configure_autoexec({mbpath::drive_root_from_environment(), current_directory()}, console); },
        std::cerr);
}

// The login edit clears no screen: its lines follow what the shell showed.
int configure_login(bool add) {
    std::signal(SIGPIPE, SIG_IGN);
    mbpath::StreamConsole console(stdout, false, utf8_locale());
    return mbpath::run_reporting(
        [&] {
            const mbpath::LoginSetup setup = mbpath::login_setup_from_environment(current_directory());
            // The lines would name an mbell that is not there.
            const std::string mbell = mbpath::mbell_path(setup.install_directory);
            if (add && ::access(mbell.c_str(), X_OK) != 0)
                throw mbpath::Refusal("mbpath: there is no mbell in " + setup.install_directory +
                                      "; run mbpath --login from the install directory. Nothing was changed.");
            mbpath::configure_login(setup, add, console);
        },
        std::cerr);
}

int add_login() { return configure_login(true); }
int remove_login() { return configure_login(false); }

int show_help() {
    std::fputs(kUsage, stdout);
    return 0;
}

int show_version() {
    std::printf("mbpath (Mindbell) %s\n", mb::kVersion);
    return 0;
}

constexpr mb::ProgramOption kOptions[] = {{"--help", "-h", show_help},
                                          {"--version", "-V", show_version},
                                          {"--login", "", add_login},
                                          {"--no-login", "", remove_login}};

}  // namespace

int main(int argc, char** argv) { return mb::run_program("mbpath", kOptions, configure, argc, argv); }
