// The printer port: LPT1 as a file or device, a piped command, or the
// spooler. Failures come back as the DOS device codes (152 not ready, 159 out
// of paper, 160 write fault) at the print, never when the printer is made.
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/system.h"

namespace mb {
namespace {

constexpr int kNotReady = 152;
constexpr int kOutOfPaper = 159;
constexpr int kWriteFault = 160;

// A full disk is the nearest thing to a printer out of paper; everything else
// a write can meet (a closed pipe, EIO, ...) is a write fault.
int code_of_write_errno(int err) { return err == ENOSPC ? kOutOfPaper : kWriteFault; }

// write() with SIGPIPE held back: a reader that has gone away must give
// EPIPE here, not end MBELL.
ssize_t write_without_sigpipe(int fd, const char* data, std::size_t size) {
    sigset_t pipe_set;
    sigset_t old_mask;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old_mask);
    sigset_t pending;
    sigpending(&pending);
    bool was_pending = sigismember(&pending, SIGPIPE) == 1;

    ssize_t n = ::write(fd, data, size);
    int err = errno;
    // Raised on EPIPE, and also by a write cut short when the reader went
    // away part way (which returns the part written).
    sigpending(&pending);
    if (!was_pending && sigismember(&pending, SIGPIPE) == 1) {
        timespec zero{0, 0};
        sigtimedwait(&pipe_set, nullptr, &zero);  // drop the SIGPIPE this write raised
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    errno = err;
    return n;
}

// 0, or the device code of the failed write. Bytes written before a failure
// stay written.
int write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write_without_sigpipe(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return code_of_write_errno(errno);
        if (n == 0) return kWriteFault;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

class NoPrinter : public Printer {
public:
    int write(std::string_view) override { return kNotReady; }
    int finish_job() override { return 0; }
};

// A device or file, opened once for appending and kept open.
class FilePrinter : public Printer {
public:
    explicit FilePrinter(const std::string& path) {
        // A printer file is made when missing, but a device that is not
        // there is a printer not ready, not a new file among the devices.
        // Not blocking on open: a FIFO without a reader reads as not ready
        // instead of holding start-up.
        int create = path.rfind("/dev/", 0) == 0 ? 0 : O_CREAT;
        fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | create | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                     0644);
        if (fd_ >= 0) {
            int flags = ::fcntl(fd_, F_GETFL);
            if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
        }
    }
    ~FilePrinter() override {
        if (fd_ >= 0) ::close(fd_);
    }
    FilePrinter(const FilePrinter&) = delete;
    FilePrinter& operator=(const FilePrinter&) = delete;

    int write(std::string_view bytes) override {
        return fd_ < 0 ? kNotReady : write_all(fd_, bytes);
    }
    int finish_job() override { return 0; }

private:
    int fd_ = -1;
};

// Each print operation a job: a child started at the job's first write reads
// it on its standard input; the job ends when the pipe is closed and the
// child has exited.
class PipePrinter : public Printer {
public:
    explicit PipePrinter(std::vector<std::string> argv) : argv_(std::move(argv)) {}
    ~PipePrinter() override { end_job(); }
    PipePrinter(const PipePrinter&) = delete;
    PipePrinter& operator=(const PipePrinter&) = delete;

    int write(std::string_view bytes) override {
        if (fd_ < 0 && !start_job()) return kNotReady;
        int code = write_all(fd_, bytes);
        // A command that could not be run closes the pipe at once: report
        // that, not the closed pipe.
        if (code != 0 && end_job() == kNotReady) return kNotReady;
        return code;
    }

    int finish_job() override { return end_job(); }

private:
    bool start_job() {
        // Everything the child needs is made before fork: after it, only
        // async-signal-safe calls.
        std::vector<char*> argv;
        for (std::string& a : argv_) argv.push_back(a.data());
        argv.push_back(nullptr);
        int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        int fds[2];
        if (devnull < 0 || ::pipe2(fds, O_CLOEXEC) != 0) {
            if (devnull >= 0) ::close(devnull);
            return false;
        }
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[0], STDIN_FILENO);
            ::dup2(devnull, STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
            struct sigaction dfl {};
            dfl.sa_handler = SIG_DFL;
            ::sigaction(SIGPIPE, &dfl, nullptr);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[0]);
        ::close(devnull);
        if (pid < 0) {
            ::close(fds[1]);
            return false;
        }
        pid_ = pid;
        fd_ = fds[1];
        return true;
    }

    // 0 when the job went through; 152 when the command could not be run
    // (the shell's 126 and 127), else 160 for a nonzero exit or a signal.
    int end_job() {
        if (pid_ < 0) return 0;
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(pid_, &status, 0);
        } while (r < 0 && errno == EINTR);
        pid_ = -1;
        if (r < 0) return kWriteFault;
        if (WIFEXITED(status)) {
            int code = WEXITSTATUS(status);
            if (code == 0) return 0;
            if (code == 126 || code == 127) return kNotReady;
        }
        return kWriteFault;
    }

    std::vector<std::string> argv_;
    int fd_ = -1;
    pid_t pid_ = -1;
};

std::optional<std::string> find_on_path(const std::string& name, const std::string& search_path) {
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = search_path.find(':', start);
        std::string dir = search_path.substr(
            start, colon == std::string::npos ? std::string::npos : colon - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos) return std::nullopt;
        start = colon + 1;
    }
}

}  // namespace

std::unique_ptr<Printer> make_printer_from(const std::optional<std::string>& setting,
                                           const std::string& search_path) {
    if (setting && !setting->empty()) {
        if ((*setting)[0] == '|')
            return std::make_unique<PipePrinter>(
                std::vector<std::string>{"/bin/sh", "-c", setting->substr(1)});
        return std::make_unique<FilePrinter>(*setting);
    }
    // Plain text, said so rather than guessed: the spooler turns it into
    // what the printer takes, and a raw queue passes it on as it is. Sent
    // raw (-o raw), a PostScript or PDF printer is given text it cannot
    // print, and the job still ends as done.
    if (auto lp = find_on_path("lp", search_path))
        return std::make_unique<PipePrinter>(std::vector<std::string>{
            *lp, "-t", "Mindbell", "-o", "document-format=text/plain"});
    return std::make_unique<NoPrinter>();
}

std::unique_ptr<Printer> make_printer() {
    std::optional<std::string> setting;
    if (const char* s = std::getenv("MBELL_PRINTER")) setting = s;
    const char* path = std::getenv("PATH");
    return make_printer_from(setting, path != nullptr ? path : "/usr/bin:/bin");
}

}  // namespace mb
