// The real terminal backend in a child process on a pseudo-terminal: where
// it cannot go on (Esc or Ctrl-C on the notice of a small window, input
// that has ended, a screen that is not a terminal) it reports SessionEnded
// to its caller, which does the shut-down, instead of ending the process.
#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace mb {
namespace {

enum class Input { kTerminal, kEnded };
enum class Output { kTerminal, kFile };

struct ChildRun {
    std::string report;  // what the child said: "ended CODE after KEYS keys", or why not
    std::string shown;   // what it wrote on the terminal
};

// In the child: reads keys until the terminal ends the session, and reports.
[[noreturn]] void child(int report_fd) {
    std::string line;
    int keys = 0;
    try {
        auto terminal = make_terminal();
        terminal->begin_full_screen();
        ScreenBuffer screen;
        for (; keys < 1000; ++keys) (void)terminal->read_key(screen);
        line = "never ended";
    } catch (const SessionEnded& e) {
        // The terminal is destroyed by now: its modes are back.
        line = "ended " + std::to_string(e.exit_code) + " after " + std::to_string(keys) + " keys";
    }
    if (::write(report_fd, line.data(), line.size()) < 0) {
    }
    ::_exit(0);
}

// Runs the backend in a child on a new pseudo-terminal of `cols` x `rows`.
// Once the terminal shows `awaited`, `typed` is written to it.
ChildRun run_terminal(Input input, Output output, int cols, int rows, const std::string& awaited = {},
                 const std::string& typed = {}) {
    ChildRun run;
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        run.report = "no pseudo-terminal";
        return run;
    }
    winsize size{};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master, TIOCSWINSZ, &size);
    const std::string slave_name = ::ptsname(master);
    int report[2];
    if (::pipe(report) != 0) {
        ::close(master);
        run.report = "no pipe";
        return run;
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(master);
        ::close(report[0]);
        // Not the controlling terminal: nothing here is sent SIGHUP.
        int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        int null_fd = ::open("/dev/null", O_RDWR);
        ::dup2(input == Input::kTerminal ? slave : null_fd, STDIN_FILENO);
        ::dup2(output == Output::kTerminal ? slave : null_fd, STDOUT_FILENO);
        ::dup2(null_fd, STDERR_FILENO);
        ::setenv("TERM", "xterm", 1);
        ::setenv("ESCDELAY", "20", 1);
        child(report[1]);
    }
    ::close(report[1]);
    bool typed_yet = typed.empty();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            run.report += " (timed out)";
            break;
        }
        pollfd fds[2] = {{master, POLLIN, 0}, {report[0], POLLIN, 0}};
        if (::poll(fds, 2, 100) <= 0) continue;
        char buf[4096];
        if ((fds[0].revents & POLLIN) != 0) {
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) run.shown.append(buf, static_cast<std::size_t>(n));
        }
        if (!typed_yet && run.shown.find(awaited) != std::string::npos) {
            typed_yet = ::write(master, typed.data(), typed.size()) == static_cast<ssize_t>(typed.size());
        }
        if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            ssize_t n = ::read(report[0], buf, sizeof buf);
            if (n <= 0) break;
            run.report.append(buf, static_cast<std::size_t>(n));
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) run.report += " (the child did not end by itself)";
    ::close(report[0]);
    ::close(master);
    return run;
}

const std::string kNotice = "Mindbell needs a window of 80 x 24.";

TEST(TerminalSession, LeavingTheSizeNoticeIsReportedToTheCaller) {
    const struct {
        const char* name;
        std::string typed;
        std::string report;
    } cases[] = {
        {"Esc", "\x1b", "ended 0 after 0 keys"},
        {"Ctrl-C", "\x03", "ended 130 after 0 keys"},
    };
    for (const auto& c : cases) {
        const ChildRun run = run_terminal(Input::kTerminal, Output::kTerminal, 60, 20, kNotice, c.typed);
        EXPECT_EQ(run.report, c.report) << c.name;
        EXPECT_NE(run.shown.find(kNotice), std::string::npos) << c.name;
    }
}

TEST(TerminalSession, InputThatEndedUnderTheNoticeIsAHangUp) {
    const ChildRun run = run_terminal(Input::kEnded, Output::kTerminal, 60, 20);
    EXPECT_EQ(run.report, "ended 129 after 0 keys");
}

// Ended input reads as Esc, which ends every key loop; a program that goes on
// asking is ended as on a hang-up.
TEST(TerminalSession, ReadsPastTheEndOfInputAreAHangUp) {
    const ChildRun run = run_terminal(Input::kEnded, Output::kTerminal, 80, 25);
    EXPECT_EQ(run.report, "ended 129 after 100 keys");
}

TEST(TerminalSession, AScreenThatIsNoTerminalIsRefused) {
    const ChildRun run = run_terminal(Input::kTerminal, Output::kFile, 80, 25);
    EXPECT_EQ(run.report, "ended 1 after 0 keys");
}

}  // namespace
}  // namespace mb
