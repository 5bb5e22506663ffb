// mbpath: run once from the install directory; edits AUTOEXEC.BAT in the
// drive root (MBELL_DRIVE_ROOT, else /). Takes no arguments.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "autoexec/autoexec.h"

namespace {

// Plain lines on stdout; the screen is cleared only on a terminal that can
// do it, so that redirected output holds nothing but the lines.
class StdoutConsole : public mbpath::Console {
  public:
    StdoutConsole() {
        const char* term = std::getenv("TERM");
        can_clear_ = ::isatty(STDOUT_FILENO) == 1 && term != nullptr && *term != '\0' &&
                     std::strcmp(term, "dumb") != 0;
    }
    void clear_screen() override {
        if (can_clear_) std::fputs("\033[H\033[2J", stdout);
    }
    void line(const std::string& text) override {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);  // before any error line on stderr
    }

  private:
    bool can_clear_ = false;
};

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

}  // namespace

int main() {
    // A reader that goes away (mbpath | head) must not kill the run between
    // the rename and the last line written: console lines are then lost,
    // AUTOEXEC.BAT is not.
    std::signal(SIGPIPE, SIG_IGN);
    StdoutConsole console;
    int code;
    try {
        const mbpath::Setup setup{mbpath::drive_root_from_environment(), current_directory()};
        code = mbpath::run_mbpath(setup, console, std::cerr);
    } catch (const mbpath::RunTimeError& e) {
        std::cerr << e.what() << '\n';
        code = e.code();
    }
    return code;
}
