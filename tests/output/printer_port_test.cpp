// The printer port on this machine: a path kept open for appending, a piped
// command per print, the spooler looked up on a search path. Everything here
// prints into files of a temporary directory; no real printer or spooler.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/printer.h"
#include "support/harness.h"

namespace mb::test {
namespace {

const std::string kLines = "First line\r\n\xB0\xDB box \xC9\xCD\xBB\r\n\r\n";

// One print operation: its bytes, then the end of the job. The first nonzero
// code, as the print reports it.
int print(Printer& p, const std::string& bytes) {
    int code = p.write(bytes);
    int finished = p.finish_job();
    return code != 0 ? code : finished;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

TEST(PrinterPort, APathIsAppendedToAndKeptOpen) {
    TempDir tmp;
    write_file(tmp / "lpt1", "earlier\r\n");
    auto printer = make_printer_from((tmp / "lpt1").string(), "");
    // Opened once at start-up: the prints follow the file it opened.
    fs::rename(tmp / "lpt1", tmp / "moved");
    EXPECT_EQ(print(*printer, kLines), 0);
    EXPECT_EQ(print(*printer, "second\r\n"), 0);
    EXPECT_EQ(read_file(tmp / "moved"), "earlier\r\n" + kLines + "second\r\n");
    EXPECT_FALSE(fs::exists(tmp / "lpt1"));
}

TEST(PrinterPort, AMissingFileIsMade) {
    TempDir tmp;
    auto printer = make_printer_from((tmp / "printout").string(), "");
    EXPECT_EQ(print(*printer, kLines), 0);
    EXPECT_EQ(read_file(tmp / "printout"), kLines);
}

TEST(PrinterPort, APathThatCannotBeOpenedIsNotReadyAtEachPrint) {
    TempDir tmp;
    auto printer = make_printer_from((tmp / "no-such-dir" / "lpt1").string(), "");
    EXPECT_EQ(print(*printer, kLines), 152);
    EXPECT_EQ(print(*printer, kLines), 152);
}

TEST(PrinterPort, AFifoWithoutAReaderDoesNotHoldStartUp) {
    TempDir tmp;
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    auto printer = make_printer_from((tmp / "fifo").string(), "");
    EXPECT_EQ(print(*printer, kLines), 152);
}

TEST(PrinterPort, AFullDeviceIsOutOfPaper) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    auto printer = make_printer_from(std::string("/dev/full"), "");
    EXPECT_EQ(print(*printer, kLines), 159);
}

TEST(PrinterPort, ACommandGetsEachPrintOnItsInput) {
    TempDir tmp;
    auto printer = make_printer_from("|cat >> " + quoted(tmp / "jobs"), "");
    EXPECT_EQ(print(*printer, kLines), 0);
    EXPECT_EQ(read_file(tmp / "jobs"), kLines) << "the job is complete once finished";
    EXPECT_EQ(print(*printer, "next\r\n"), 0);
    EXPECT_EQ(read_file(tmp / "jobs"), kLines + "next\r\n");
}

TEST(PrinterPort, ACommandThatFailsIsAWriteFault) {
    auto printer = make_printer_from(std::string("|exit 3"), "");
    EXPECT_EQ(print(*printer, kLines), 160);
    // Much more than a pipe holds: the write meets the closed pipe, and
    // MBELL lives on to report it.
    EXPECT_EQ(print(*printer, std::string(1 << 20, 'x')), 160);
    EXPECT_EQ(print(*printer, std::string(1 << 20, 'x')), 160) << "each print is a job of its own";
}

TEST(PrinterPort, ACommandThatCannotRunIsNotReady) {
    auto printer = make_printer_from(std::string("|/nonexistent/mbell-printer-command"), "");
    EXPECT_EQ(print(*printer, kLines), 152);
    EXPECT_EQ(print(*printer, std::string(1 << 20, 'x')), 152);
}

TEST(PrinterPort, ACommandsOwnOutputStaysOffTheScreen) {
    TempDir tmp;
    auto printer =
        make_printer_from("|cat; echo noise; echo more >&2; touch " + quoted(tmp / "done"), "");
    // This process's standard output and error, where the screen would be,
    // go to a file while the print runs.
    std::fflush(stdout);
    std::fflush(stderr);
    int saved_out = ::dup(STDOUT_FILENO), saved_err = ::dup(STDERR_FILENO);
    int screen = ::open((tmp / "screen").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(screen, 0);
    ::dup2(screen, STDOUT_FILENO);
    ::dup2(screen, STDERR_FILENO);
    int code = print(*printer, kLines);
    ::dup2(saved_out, STDOUT_FILENO);
    ::dup2(saved_err, STDERR_FILENO);
    ::close(saved_out);
    ::close(saved_err);
    ::close(screen);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(fs::exists(tmp / "done")) << "the command ran to its end";
    EXPECT_EQ(read_file(tmp / "screen"), "");
}

TEST(PrinterPort, UnsetUsesTheSpoolerWhenThereIsOne) {
    TempDir tmp;
    fs::create_directory(tmp / "bin");
    write_file(tmp / "bin" / "lp", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + quoted(tmp / "args") +
                                       "\ncat > " + quoted(tmp / "spooled") + "\n");
    fs::permissions(tmp / "bin" / "lp", fs::perms::owner_all);
    std::string search = (tmp / "empty").string() + ":" + (tmp / "bin").string();
    for (const std::optional<std::string>& unset :
         {std::optional<std::string>{}, std::optional<std::string>("")}) {
        auto printer = make_printer_from(unset, search);
        EXPECT_EQ(print(*printer, kLines), 0);
        EXPECT_EQ(read_file(tmp / "spooled"), kLines);
        EXPECT_EQ(read_file(tmp / "args"), "-t\nMindbell\n-o\ndocument-format=text/plain\n")
            << "plain text, whatever the message holds";
        fs::remove(tmp / "spooled");
    }
}

TEST(PrinterPort, UnsetWithoutASpoolerIsNoPrinter) {
    TempDir tmp;
    auto printer = make_printer_from(std::nullopt, tmp.path().string());
    EXPECT_EQ(print(*printer, kLines), 152);
}

}  // namespace
}  // namespace mb::test
