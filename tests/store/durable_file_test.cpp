// The one durable write, on real files: what a write leaves, case by case,
// and that neither a failure nor a killed writer leaves a temporary file.
#include "store/durable_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "base/runtime_error.h"
#include "support/harness.h"

namespace mb {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// stat follows symbolic links, so for a link this is the mode of the file it leads to. A missing
// file fails the test and gives 0; ASSERT_EQ can't be used in a function that returns a value.
mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Names in the directory that the writes made besides the files of the case.
std::vector<std::string> temporaries(const fs::path& dir) {
    // A temporary name is ".mbell-", six characters and ".tmp", which makes 7 + 6 + 4 = 17. The
    // size is compared first, so that substr(13) can't be out of range.
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (const std::string n = e.path().filename().string();
            n.size() == 17 && n.rfind(".mbell-", 0) == 0 && n.substr(13) == ".tmp")
            found.push_back(n);
    return found;
}

// One write of "new" to `target`, with the files made before it and the checks made after it. Both
// functions get the fresh directory of the test.
struct Case {
    const char* name;
    mode_t umask;
    std::function<void(const TempDir&)> before;  // the files before the write
    const char* target;                           // written with "new"
    std::function<void(const TempDir&)> check;    // what the write left
};

// A new file gets 0666 without the bits of the umask: 027 leaves 0640 and 002 leaves 0664. The
// replaced files have modes that umask 022 would not give, so a mode made afresh, 0644, would be
// noticed.
const Case kCases[] = {
    {"a new file takes its mode from the umask", 027, [](const TempDir&) {}, "new.ics",
     [](const TempDir& d) {
         EXPECT_EQ(read_file(d / "new.ics"), "new");
         EXPECT_EQ(mode_of(d / "new.ics"), 0640u);
     }},
    {"a new file under another umask", 002, [](const TempDir&) {}, "new.ics",
     [](const TempDir& d) { EXPECT_EQ(mode_of(d / "new.ics"), 0664u); }},
    {"a replaced file keeps its mode", 022,
     [](const TempDir& d) {
         // Longer than "new", so a write over the old bytes without cutting the file would leave a
         // tail.
         write_file(d / "old.ics", "old, and longer than the new");
         ::chmod((d / "old.ics").c_str(), 0600);
     },
     "old.ics",
     [](const TempDir& d) {
         EXPECT_EQ(read_file(d / "old.ics"), "new");
         EXPECT_EQ(mode_of(d / "old.ics"), 0600u);
     }},
    {"a symbolic link is written through and stays a link", 022,
     [](const TempDir& d) {
         fs::create_directory(d / "real");
         write_file(d / "real" / "cal.ics", "old");
         ::chmod((d / "real" / "cal.ics").c_str(), 0640);
         fs::create_symlink("real/cal.ics", d / "link.ics");
     },
     "link.ics",
     [](const TempDir& d) {
         EXPECT_TRUE(fs::is_symlink(d / "link.ics"));
         EXPECT_EQ(fs::read_symlink(d / "link.ics"), "real/cal.ics");
         EXPECT_EQ(read_file(d / "real" / "cal.ics"), "new");
         EXPECT_EQ(mode_of(d / "real" / "cal.ics"), 0640u);
         // Looks in the link's target directory too, because the check that follows each case
         // reads just the top one.
         EXPECT_TRUE(temporaries(d / "real").empty());
     }},
    {"a link to a link to a missing file makes that file", 022,
     [](const TempDir& d) {
         // The links are relative and their target does not exist yet; the write has to follow
         // both and make the file at the end of the chain.
         fs::create_symlink("second", d / "first");
         fs::create_symlink("made.ics", d / "second");
     },
     "first",
     [](const TempDir& d) {
         EXPECT_TRUE(fs::is_symlink(d / "first"));
         EXPECT_TRUE(fs::is_symlink(d / "second"));
         EXPECT_EQ(read_file(d / "made.ics"), "new");
     }},
    {"a stale temporary file is removed, others' files are not", 022,
     [](const TempDir& d) {
         // The first name has the exact form of a temporary and nobody holds a lock on it. The
         // others miss the form by the prefix, the ending or the length.
         write_file(d / ".mbell-Ab12Cd.tmp", "left by a killed write");
         write_file(d / ".other.tmp", "someone else's");
         write_file(d / ".mbell-Ab12Cd.tmp.keep", "not ours either");
         write_file(d / ".mbell-toolong1.tmp", "nor this");
     },
     "x.ics",
     [](const TempDir& d) {
         EXPECT_FALSE(fs::exists(d / ".mbell-Ab12Cd.tmp"));
         EXPECT_TRUE(fs::exists(d / ".other.tmp"));
         EXPECT_TRUE(fs::exists(d / ".mbell-Ab12Cd.tmp.keep"));
         EXPECT_TRUE(fs::exists(d / ".mbell-toolong1.tmp"));
     }},
};

class DurableWrite : public ::testing::TestWithParam<Case> {};

TEST_P(DurableWrite, LeavesWhatTheCaseSays) {
    const Case& c = GetParam();
    TempDir dir;
    c.before(dir);
    // The umask belongs to the whole process, so it is changed just for the write. The case's own
    // files are made under the usual one.
    const mode_t saved = ::umask(c.umask);
    write_file_durably((dir / c.target).string(), "new");
    ::umask(saved);
    c.check(dir);
    EXPECT_TRUE(temporaries(dir.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DurableWrite, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "a replaced file keeps its mode" becomes
                             // a_replaced_file_keeps_its_mode. Two cases must not end up with the
                             // same name.
                             std::string name;
                             for (const char* p = param.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Putting a new file under one name would part it from the other. The link count of 2 afterwards
// shows that the names still share one file.
TEST(DurableWrite, AFileWithSeveralHardLinksIsRefusedAndLeftAlone) {
    TempDir dir;
    write_file(dir / "a.ics", "old");
    fs::create_hard_link(dir / "a.ics", dir / "b.ics");
    try {
        write_file_durably((dir / "a.ics").string(), "new");
        FAIL() << "written";
    } catch (const FileRefusal& e) {
        EXPECT_NE(e.why().find("has 2 hard links"), std::string::npos) << e.why();
        EXPECT_EQ(e.code(), dos_error::kAccessDenied);
    }
    EXPECT_EQ(read_file(dir / "a.ics"), "old");
    EXPECT_EQ(read_file(dir / "b.ics"), "old");
    EXPECT_EQ(fs::hard_link_count(dir / "a.ics"), 2u);
    EXPECT_TRUE(temporaries(dir.path()).empty());
}

TEST(DurableWrite, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    write_file(dir / "big.dat", "old");
    // In a child, so that the file size limit stays there: the write of the
    // temporary file fails as on a full disk.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // 5000 bytes do not fit into a limit of 1000. With SIGXFSZ ignored, the write returns an
        // error instead of the signal killing the child.
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The child passes the error code on as its exit status, or 0 if nothing failed. It leaves
        // through _exit, which runs no destructors, so the directory is still there for the parent
        // to look at.
        try {
            write_file_durably((dir / "big.dat").string(), std::string(5000, 'x'));
        } catch (const RuntimeError& e) {
            ::_exit(e.code());
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), dos_error::kWriteError);
    EXPECT_EQ(read_file(dir / "big.dat"), "old");
    EXPECT_TRUE(temporaries(dir.path()).empty());
}

// The child takes a lock on the file and holds it until it is killed. The byte through the pipe
// comes after the lock, so the parent's read waits until the lock is in place; without it the
// write could come first and find the file unlocked.
TEST(DurableWrite, ATemporaryFileHeldByARunningWriterIsNotRemoved) {
    TempDir dir;
    write_file(dir / ".mbell-Writer.tmp", "being written");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = ::open((dir / ".mbell-Writer.tmp").c_str(), O_RDONLY);
        ::flock(fd, LOCK_EX);
        (void)!::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    write_file_durably((dir / "x.ics").string(), "new");
    EXPECT_TRUE(fs::exists(dir / ".mbell-Writer.tmp"));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // Its writer gone, the next write takes it for a leftover.
    write_file_durably((dir / "x.ics").string(), "newer");
    // The kernel drops the lock when the killed child's descriptor is closed, and waitpid made
    // sure that this had happened before the second write.
    EXPECT_FALSE(fs::exists(dir / ".mbell-Writer.tmp"));
    ::close(ready[0]);
    ::close(ready[1]);
}

// A pipe can't be replaced by a new file without cutting off its reader. The child opens the
// reading end, which the writer's open waits for, and counts bytes until the writer closes. Its
// exit status is the count: "into the pipe" has 13 characters.
TEST(DurableWrite, APipeIsWrittenAsItIs) {
    TempDir dir;
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        char buffer[64];
        ssize_t total = 0, n = 0;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) total += n;
        ::_exit(static_cast<int>(total));
    }
    write_file_durably(fifo.string(), "into the pipe");
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 13);
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// Removing a file that is gone and making a directory that is there both succeed, so callers need
// not look first. A plain file in the directory's place is an error.
TEST(DurableWrite, RemovingAndMakingDirectories) {
    TempDir dir;
    const std::string path = (dir / "x.ics").string();
    write_file_durably(path, "x");
    remove_file_durably(path);
    remove_file_durably(path);  // already gone: no error
    EXPECT_TRUE(fs::is_empty(dir.path()));
    const std::string folder = (dir / "a" / "b" / "c").string();
    make_directories(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    make_directories(folder);  // already there
    write_file(dir / "file", "x");
    EXPECT_THROW(make_directories((dir / "file").string()), RuntimeError);
}

// Each link names the other, so there is no file at the end; the write has to give up with an
// error instead of following them forever.
TEST(DurableWrite, ALoopOfLinksIsAPathError) {
    TempDir dir;
    fs::create_symlink("b", dir / "a");
    fs::create_symlink("a", dir / "b");
    try {
        write_file_durably((dir / "a").string(), "x");
        FAIL() << "written";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), dos_error::kPathNotFound);
    }
}

}  // namespace
}  // namespace mb
