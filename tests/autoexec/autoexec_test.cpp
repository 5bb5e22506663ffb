// mbpath on real files under a temporary drive root: the edits, the backup,
// the console lines, attributes, case-blind names, failures, hostile drive
// roots, and the built program itself (runs at once, its command line).
#include "autoexec/autoexec.h"
#include "autoexec/login.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "autoexec/stream_console.h"
#include "base/version.h"

namespace mbpath {
namespace {

namespace fs = std::filesystem;

// Stands for a cleared screen among the recorded lines, so that a test can compare where a clear
// falls between them.
const std::string kClear = "<clear screen>";

// A fresh directory under the system's temporary directory, removed after.
class TempDir {
  public:
    TempDir() {
        // mkdtemp replaces the six X's in place, so it needs a writable string, and path_ is taken
        // from it afterwards.
        std::string pattern = (fs::temp_directory_path() / "mbpath-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        // The form with an error code does not throw for a file that cannot be removed; an
        // exception leaving a destructor would end the test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // Two objects with one path would both remove the directory, the first while the second is
    // still in use.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

  private:
    fs::path path_;
};

// Keeps what run_mbpath and run_login write to the console in one list, in order, without line
// ends. Tests of the real console's bytes go through StreamConsole or the built program instead.
class RecordingConsole : public Console {
  public:
    void clear_screen() override { lines.push_back(kClear); }
    void line(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

// Gives the bytes unchanged, CR LF included. A file that is missing or cannot be opened reads as
// empty, so a test that must tell the two apart also checks the names or fs::exists. It must not
// be given a named pipe, whose open would block.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the content of an existing file but not the file itself: its permissions and its other
// hard links stay. Tests that need a mode therefore write first and call chmod after.
void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Lines as mbpath writes them, each ended by CR LF.
std::string dos_lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Sorted by byte value because a directory is listed in no fixed order. Capitals come before small
// letters, so "AUTOEXEC.BAT" stands before "Autoexec.kab" and "AUTOEXEC.KAB" before
// "autoexec.bat"; expected lists must follow this order.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The permission bits of the name itself, a link not followed. The value for a failed lstat lies
// outside 07777, so a missing file can never be taken for one with the expected mode.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return 0xFFFF;
    return st.st_mode & 07777;
}

// Reads the attribute text of the name itself. A failure of any kind gives nullopt: no attribute,
// a file system without them, or a text longer than the 64 bytes, for which lgetxattr fails rather
// than cutting it.
std::optional<std::string> dos_attribute_of(const fs::path& p) {
    char value[64];
    const ssize_t got = ::lgetxattr(p.c_str(), kAttributeName, value, sizeof value);
    if (got < 0) return std::nullopt;
    return std::string(value, static_cast<std::size_t>(got));
}

// False where the file system takes no such attribute; the tests that depend on it then skip
// instead of failing.
bool set_dos_attribute(const fs::path& p, const std::string& text) {
    return ::lsetxattr(p.c_str(), kAttributeName, text.data(), text.size(), 0) == 0;
}

// The console of a run that found a PATH line: the lines written between
// the opening and the closing lines.
std::vector<std::string> edited(std::initializer_list<std::string> lines) {
    // One clear at the top and one blank line on either side of the echoed lines; a message such
    // as kBooHoo stands among those lines, just before the line it is about.
    std::vector<std::string> all = {kClear, "Modifying Autoexec.bat file...", ""};
    all.insert(all.end(), lines);
    all.insert(all.end(), {"", "All done."});
    return all;
}

// The console of a run that found no PATH line: the lines of the first
// pass, then those of the pass that puts the path line first.
std::vector<std::string> edited_without_path(std::initializer_list<std::string> first,
                                             std::initializer_list<std::string> second) {
    // The first pass has already echoed the file when it turns out that no line mentions a path,
    // so the screen is cleared and the heading written a second time. The first pass shows the
    // added "mbell" line as well, and the closing lines come only once.
    std::vector<std::string> all = {kClear, "Modifying Autoexec.bat file...", ""};
    all.insert(all.end(), first);
    all.insert(all.end(), {kClear, "Modifying Autoexec.bat file...",
                           "I could not find a path command, so I am making my own...", ""});
    all.insert(all.end(), second);
    all.insert(all.end(), {"", "All done."});
    return all;
}

const std::string kDir = "C:\\MBELL";
const std::string kBooHoo = "Boo-hoo, path name will not fit!";

// One row of the table: the drive root before the run, the install directory, and then the files
// and the console expected after it. The optional files tell "no such file" from an empty one,
// which mbpath treats differently: without a file it writes a new one with five lines, while an
// empty one is edited.
struct Case {
    const char* name;
    std::optional<std::string> before;      // AUTOEXEC.BAT, or none
    std::optional<std::string> old_backup;  // an Autoexec.kab left by an earlier run
    std::string install_directory;
    std::string after;                  // AUTOEXEC.BAT afterwards
    std::optional<std::string> backup;  // Autoexec.kab afterwards, or none
    std::vector<std::string> console;
};

// 240 characters. With ";" and the 15 of kDir15 the line would have 256, one more than the 255 a
// line holds, so the directory is left off; the ";" is still added, since 241 fit.
const std::string kLong240 = "PATH " + std::string(235, 'D');
// 239 characters. With ";" and the 14 of kDir14 the line has 254 and is taken whole.
const std::string kLong239 = "PATH " + std::string(234, 'D');
// Already 255 characters, so not even the ";" fits: the line stays as it is and the complaint is
// written before it.
const std::string kLong255 = "PATH " + std::string(250, 'D');
const std::string kLong300 = "ECHO " + std::string(295, 'x');
// kLong300 as it is written back: 5 characters of "ECHO " and 250 more make the 255 that a line
// holds, and the other 45 are dropped from the new file. The backup still has the line whole.
const std::string kCut300 = "ECHO " + std::string(250, 'x');
const std::string kDir15 = "C:\\MINDBELL\\BIN";
const std::string kDir14 = "C:\\MINDBELL\\B1";
// 250 characters; the 5 of "path " make exactly 255. One more is refused, as the
// InstallDirectories tests show.
const std::string kDir250 = "/" + std::string(249, 'd');  // "path " and it fill a line
const std::string kNative = "/home/ann/.local/share/mindbell";

const std::vector<std::string> kNewFileLines = {"path C:\\MBELL", "prompt $p$g", "time", "date",
                                                "mbell"};

// The rules behind the rows: a line that mentions "path" in either case gets ";" and the
// directory, without a second ";" after one at its end, unless it already holds the directory in
// the same case. An "mbell" line is added at the end unless a line, as it was read, already names
// it in either case, so the directory just added to a path line does not count. Reading stops at
// the byte 1A, even within a line. Lines go out with CR LF however they came in, and an empty file
// counts as one blank line.
const Case kCases[] = {
    {"TwoLines", dos_lines({"ECHO OFF", "PATH C:\\DOS"}), std::nullopt, kDir,
     dos_lines({"ECHO OFF", "PATH C:\\DOS;C:\\MBELL", "mbell"}),
     dos_lines({"ECHO OFF", "PATH C:\\DOS"}),
     edited({"ECHO OFF", "PATH C:\\DOS;C:\\MBELL", "mbell"})},
    {"AlreadyDone", dos_lines({"PATH C:\\DOS;C:\\MBELL", "mbell"}), std::nullopt, kDir,
     dos_lines({"PATH C:\\DOS;C:\\MBELL", "mbell"}), dos_lines({"PATH C:\\DOS;C:\\MBELL", "mbell"}),
     edited({"PATH C:\\DOS;C:\\MBELL", "mbell"})},
    {"PathEndingInSemicolon", dos_lines({"PATH C:\\DOS;"}), std::nullopt, kDir,
     dos_lines({"PATH C:\\DOS;C:\\MBELL", "mbell"}), dos_lines({"PATH C:\\DOS;"}),
     edited({"PATH C:\\DOS;C:\\MBELL", "mbell"})},
    {"LowerCasePathIsNotTheDirectory", dos_lines({"path c:\\mbell"}), std::nullopt, kDir,
     dos_lines({"path c:\\mbell;C:\\MBELL"}), dos_lines({"path c:\\mbell"}),
     edited({"path c:\\mbell;C:\\MBELL"})},
    {"EveryLineMentioningPath", dos_lines({"SET PATH=C:\\DOS", "REM the path is set above"}),
     std::nullopt, kDir,
     dos_lines({"SET PATH=C:\\DOS;C:\\MBELL", "REM the path is set above;C:\\MBELL", "mbell"}),
     dos_lines({"SET PATH=C:\\DOS", "REM the path is set above"}),
     edited({"SET PATH=C:\\DOS;C:\\MBELL", "REM the path is set above;C:\\MBELL", "mbell"})},
    {"ProgramLineNamed", dos_lines({"PATH C:\\DOS", "C:\\MBELL\\MBELL.EXE"}), std::nullopt, kDir,
     dos_lines({"PATH C:\\DOS;C:\\MBELL", "C:\\MBELL\\MBELL.EXE"}),
     dos_lines({"PATH C:\\DOS", "C:\\MBELL\\MBELL.EXE"}),
     edited({"PATH C:\\DOS;C:\\MBELL", "C:\\MBELL\\MBELL.EXE"})},
    {"NoPathLine", dos_lines({"ECHO OFF"}), std::nullopt, kDir,
     dos_lines({"path C:\\MBELL", "ECHO OFF", "mbell"}), dos_lines({"ECHO OFF"}),
     edited_without_path({"ECHO OFF", "mbell"}, {"path C:\\MBELL", "ECHO OFF", "mbell"})},
    {"NoFile",
     std::nullopt,
     std::nullopt,
     kDir,
     dos_lines({"path C:\\MBELL", "prompt $p$g", "time", "date", "mbell"}),
     std::nullopt,
     {kClear, "Modifying Autoexec.bat file...", "I could not find one, so I am making my own...",
      "", "path C:\\MBELL", "prompt $p$g", "time", "date", "mbell", "", "All done."}},
    {"EmptyFile", "", std::nullopt, kDir, dos_lines({"path C:\\MBELL", "", "mbell"}), "",
     edited_without_path({"", "mbell"}, {"path C:\\MBELL", "", "mbell"})},
    {"EndOfFileCharacter", "ECHO OFF\r\nPATH C:\\DOS\r\n\x1aPATH D:\\\r\nREM MBELL\r\n",
     std::nullopt, kDir, dos_lines({"ECHO OFF", "PATH C:\\DOS;C:\\MBELL", "mbell"}),
     "ECHO OFF\r\nPATH C:\\DOS\r\n\x1aPATH D:\\\r\nREM MBELL\r\n",
     edited({"ECHO OFF", "PATH C:\\DOS;C:\\MBELL", "mbell"})},
    {"EndOfFileCharacterWithinALine", "PATH C:\\DOS\x1a;D:\\MBELL\r\n", std::nullopt, kDir,
     dos_lines({"PATH C:\\DOS;C:\\MBELL", "mbell"}), "PATH C:\\DOS\x1a;D:\\MBELL\r\n",
     edited({"PATH C:\\DOS;C:\\MBELL", "mbell"})},
    {"LongLineCut", dos_lines({"PATH C:\\DOS", kLong300}), std::nullopt, kDir,
     dos_lines({"PATH C:\\DOS;C:\\MBELL", kCut300, "mbell"}), dos_lines({"PATH C:\\DOS", kLong300}),
     edited({"PATH C:\\DOS;C:\\MBELL", kCut300, "mbell"})},
    {"PathLineThatCannotTakeTheDirectory", dos_lines({kLong240}), std::nullopt, kDir15,
     dos_lines({kLong240 + ";", "mbell"}), dos_lines({kLong240}),
     edited({kBooHoo, kLong240 + ";", "mbell"})},
    {"PathLineThatJustTakesTheDirectory", dos_lines({kLong239}), std::nullopt, kDir14,
     dos_lines({kLong239 + ";" + kDir14, "mbell"}), dos_lines({kLong239}),
     edited({kLong239 + ";" + kDir14, "mbell"})},
    {"FullPathLineTakesNoSemicolon", dos_lines({kLong255}), std::nullopt, kDir,
     dos_lines({kLong255, "mbell"}), dos_lines({kLong255}), edited({kBooHoo, kLong255, "mbell"})},
    {"UnixLineEnds", "ECHO OFF\nPATH C:\\DOS\n", std::nullopt, kDir,
     dos_lines({"ECHO OFF", "PATH C:\\DOS;C:\\MBELL", "mbell"}), "ECHO OFF\nPATH C:\\DOS\n",
     edited({"ECHO OFF", "PATH C:\\DOS;C:\\MBELL", "mbell"})},
    {"LastLineWithoutLineEnd", "ECHO OFF\r\nPATH C:\\DOS", std::nullopt, kDir,
     dos_lines({"ECHO OFF", "PATH C:\\DOS;C:\\MBELL", "mbell"}), "ECHO OFF\r\nPATH C:\\DOS",
     edited({"ECHO OFF", "PATH C:\\DOS;C:\\MBELL", "mbell"})},
    {"BlankLastLine", dos_lines({"PATH C:\\DOS", ""}), std::nullopt, kDir,
     dos_lines({"PATH C:\\DOS;C:\\MBELL", "", "mbell"}), dos_lines({"PATH C:\\DOS", ""}),
     edited({"PATH C:\\DOS;C:\\MBELL", "", "mbell"})},
    {"LongestInstallDirectory", dos_lines({"ECHO OFF"}), std::nullopt, kDir250,
     dos_lines({"path " + kDir250, "ECHO OFF", "mbell"}), dos_lines({"ECHO OFF"}),
     edited_without_path({"ECHO OFF", "mbell"}, {"path " + kDir250, "ECHO OFF", "mbell"})},
    {"NativeInstallDirectory", dos_lines({"PATH C:\\DOS"}), std::nullopt, kNative,
     dos_lines({"PATH C:\\DOS;" + kNative, "mbell"}), dos_lines({"PATH C:\\DOS"}),
     edited({"PATH C:\\DOS;" + kNative, "mbell"})},
};

class Edits : public ::testing::TestWithParam<Case> {};

// Runs each row in a fresh drive root, with the files of the row put there first. The file is
// compared byte for byte, and the console line by line, because the echo is made by the same
// passes that write the file.
TEST_P(Edits, RewriteTheFileKeepTheBackupAndEchoTheLines) {
    const Case& c = GetParam();
    TempDir root;
    if (c.before) write_file(root / kStartupFile, *c.before);
    if (c.old_backup) write_file(root / kBackupFile, *c.old_backup);

    RecordingConsole console;
    std::ostringstream errors;
    EXPECT_EQ(run_mbpath({root.path(), c.install_directory}, console, errors), 0);
    EXPECT_EQ(errors.str(), "");

    EXPECT_EQ(read_file(root / kStartupFile), c.after);
    // The full list of names is built from the row, so a stray file fails the test as surely as a
    // missing one. A row without a file before the run expects no backup, since there was nothing
    // to rename.
    std::vector<std::string> expected_names = {kStartupFile};
    if (c.backup) {
        EXPECT_EQ(read_file(root / kBackupFile), *c.backup);
        expected_names.push_back(kBackupFile);
    }
    EXPECT_EQ(names_in(root.path()), expected_names);  // tmpmbell.fil is gone
    EXPECT_EQ(console.lines, c.console);
}

INSTANTIATE_TEST_SUITE_P(Table, Edits, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             // The names become part of the test names, so they must be unique and
                             // made of letters, digits and underscores only.
                             return std::string(param.param.name);
                         });

TEST(Mbpath, SecondRunChangesNothingAndBacksUpTheFirstRunsFile) {
    TempDir root;
    write_file(root / kStartupFile, dos_lines({"ECHO OFF", "PATH C:\\DOS"}));
    const std::string first = dos_lines({"ECHO OFF", "PATH C:\\DOS;C:\\MBELL", "mbell"});
    std::ostringstream errors;
    // The first run backs up the user's file; the second finds its edits already made, but still
    // rewrites the file and backs it up. The backup then holds what the first run wrote, and the
    // file from before mbpath is no longer there.
    for (int run = 1; run <= 2; ++run) {
        RecordingConsole console;
        ASSERT_EQ(run_mbpath({root.path(), kDir}, console, errors), 0) << "run " << run;
        EXPECT_EQ(read_file(root / kStartupFile), first) << "run " << run;
        // Lines that need no change are echoed too, so both runs show the same console.
        EXPECT_EQ(console.lines, edited({"ECHO OFF", "PATH C:\\DOS;C:\\MBELL", "mbell"}));
    }
    EXPECT_EQ(read_file(root / kBackupFile), first);
    EXPECT_EQ(errors.str(), "");
}

// The exit code of a run as an ordinary user: as the test's own user, or,
// when the tests run as root (whom permissions do not stop), in a child
// process that has become the user nobody. nullopt when the drive root is
// out of that user's reach.
std::optional<int> run_unprivileged(const fs::path& root) {
    // One body for both ways, so that the run in the child differs from the direct one only in its
    // user.
    const auto run = [&] {
        RecordingConsole console;
        std::ostringstream errors;
        return run_mbpath({root, kDir}, console, errors);
    };
    if (::geteuid() != 0) return run();
    // The child must leave by _exit on every path: a return would carry on with the tests in a
    // second process and remove the parent's temporary directories.
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The order matters: once setuid has given up root, the groups could no longer be changed.
        // access is asked last, as the new user, about reading and entering the drive root.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
            ::access(root.c_str(), R_OK | X_OK) != 0)
            ::_exit(255);
        ::_exit(run());
    }
    int status = 0;
    // 255 is the child's own sign that it could not get ready. A failed fork or wait, or a child
    // ended by a signal, gives nullopt as well, and the callers then skip.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 255)
        return std::nullopt;
    return WEXITSTATUS(status);
}

TEST(Attributes, ReadOnlyFileIsEditedAndStaysReadOnlyBackupIsWritable) {
    TempDir root;
    write_file(root / kStartupFile, dos_lines({"PATH C:\\DOS"}));
    write_file(root / kBackupFile, "a read-only backup of an earlier run");
    // 0440 and 0444 differ, so the check below can tell whether the new file took its mode from
    // the old startup file or from the old backup.
    ASSERT_EQ(::chmod((root / kStartupFile).c_str(), 0440), 0);
    ASSERT_EQ(::chmod((root / kBackupFile).c_str(), 0444), 0);

    RecordingConsole console;
    std::ostringstream errors;
    ASSERT_EQ(run_mbpath({root.path(), kDir}, console, errors), 0) << errors.str();
    EXPECT_EQ(read_file(root / kStartupFile), dos_lines({"PATH C:\\DOS;C:\\MBELL", "mbell"}));
    EXPECT_EQ(mode_of(root / kStartupFile), 0440u);
    EXPECT_EQ(read_file(root / kBackupFile), dos_lines({"PATH C:\\DOS"}));
    // The old startup file is now the backup: its 0440 with write permission for the owner added
    // is 0640. The 0444 of the earlier backup has gone with that file.
    EXPECT_EQ(mode_of(root / kBackupFile), 0640u);
}

TEST(Attributes, WritableFileKeepsItsPermissions) {
    TempDir root;
    // No path line, so the file is written in two passes; the mode must survive both.
    write_file(root / kStartupFile, dos_lines({"ECHO OFF"}));
    ASSERT_EQ(::chmod((root / kStartupFile).c_str(), 0600), 0);
    RecordingConsole console;
    std::ostringstream errors;
    ASSERT_EQ(run_mbpath({root.path(), kDir}, console, errors), 0) << errors.str();
    EXPECT_EQ(mode_of(root / kStartupFile), 0600u);
    EXPECT_EQ(mode_of(root / kBackupFile), 0600u);
}

TEST(Attributes, ReadOnlyHiddenSystemFileGetsItsBitsBackBackupHasThemCleared) {
    TempDir root;
    // No PATH line: the file is written twice, the second time by a rename.
    write_file(root / kStartupFile, dos_lines({"ECHO OFF"}));
    // Hex 27 is archive (20), system (4), hidden (2) and read-only (1).
    if (!set_dos_attribute(root / kStartupFile, "0x27"))
        GTEST_SKIP() << "no user extended attributes here";
    // Only after the attribute is set: a user extended attribute can be written only by someone
    // with write permission for the file.
    ASSERT_EQ(::chmod((root / kStartupFile).c_str(), 0444), 0);

    RecordingConsole console;
    std::ostringstream errors;
    ASSERT_EQ(run_mbpath({root.path(), kDir}, console, errors), 0) << errors.str();
    EXPECT_EQ(read_file(root / kStartupFile), dos_lines({"path C:\\MBELL", "ECHO OFF", "mbell"}));
    // The mode and the attribute text are kept apart on disk, so both must be put back on the file
    // that the last rename brought into place.
    EXPECT_EQ(mode_of(root / kStartupFile), 0444u);
    EXPECT_EQ(dos_attribute_of(root / kStartupFile), "0x27");
    // Read-only, hidden and system cleared; the archive bit stays.
    EXPECT_EQ(mode_of(root / kBackupFile), 0644u);
    const std::optional<std::string> backup = dos_attribute_of(root / kBackupFile);
    // An assertion, because the next line reads the value. That line compares the parsed number
    // and not the text, so the spelling of the number does not matter: 27 without 7 is 20.
    ASSERT_TRUE(backup.has_value());
    EXPECT_EQ(parse_attribute_text(*backup), 0x20u);
}

TEST(Attributes, OrdinaryUsersReadOnlyHiddenFileGetsItsBitsBack) {
    TempDir root;
    const fs::path file = root / kStartupFile;
    write_file(file, dos_lines({"PATH C:\\DOS"}));
    if (!set_dos_attribute(file, "0x23")) GTEST_SKIP() << "no user extended attributes here";
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    // As root the file is made first and then given away. The directory goes with it, because
    // renaming the file and making a new one need write permission there. 65534 is the user that
    // run_unprivileged changes to.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(root.path().c_str(), 65534, 65534), 0);
    }

    const std::optional<int> code = run_unprivileged(root.path());
    if (!code) GTEST_SKIP() << "the temporary directory is out of an ordinary user's reach";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(read_file(file), dos_lines({"PATH C:\\DOS;C:\\MBELL", "mbell"}));
    EXPECT_EQ(mode_of(file), 0444u);
    // Read-only, hidden and archive come back although this user, unlike root, is held up by the
    // missing write permission on the way.
    EXPECT_EQ(dos_attribute_of(file), "0x23");
    EXPECT_EQ(mode_of(root / kBackupFile), 0644u);
}

TEST(Attributes, UnreadableAttributeTextIsLeftAsItIs) {
    TempDir root;
    write_file(root / kStartupFile, dos_lines({"PATH C:\\DOS"}));
    // The length is given because the text has zero bytes in it; without it the string would end
    // at the first one and be empty.
    const std::string blob("\x00\x00\x03\x00\x04\x00", 6);  // a binary form newer Samba writes
    if (!set_dos_attribute(root / kStartupFile, blob))
        GTEST_SKIP() << "no user extended attributes here";
    RecordingConsole console;
    std::ostringstream errors;
    ASSERT_EQ(run_mbpath({root.path(), kDir}, console, errors), 0) << errors.str();
    // The backup is the old file under a new name, so an attribute that does not parse stays on it
    // byte for byte. The new file gets none, since there is no number to set on it.
    EXPECT_EQ(dos_attribute_of(root / kBackupFile), blob);
    EXPECT_EQ(dos_attribute_of(root / kStartupFile), std::nullopt);
}

// The text must begin with "0x" in either case and have a hex digit after it; a plain "22" is not
// taken as a number. One zero byte at the end is accepted, and the explicit length of 5 is what
// puts it into the test string.
TEST(AttributeText, ReadTolerantly) {
    EXPECT_EQ(parse_attribute_text("0x22"), 0x22u);
    EXPECT_EQ(parse_attribute_text("0X7"), 0x7u);
    EXPECT_EQ(parse_attribute_text(std::string("0x20\0", 5)), 0x20u);
    EXPECT_EQ(parse_attribute_text(""), std::nullopt);
    EXPECT_EQ(parse_attribute_text("0x"), std::nullopt);
    EXPECT_EQ(parse_attribute_text("22"), std::nullopt);
    EXPECT_EQ(parse_attribute_text("0xZZ"), std::nullopt);
}

TEST(Names, MatchedWhateverTheCaseAndKeptAsSpelledOnDisk) {
    TempDir root;
    // None of the three names is spelled as mbpath spells it. The startup file and the backup keep
    // the spelling found on disk, where a new name beside the old one would leave two files, and
    // the leftover temporary file is removed under its own spelling.
    write_file(root / "autoexec.bat", dos_lines({"ECHO OFF"}));
    write_file(root / "AUTOEXEC.KAB", "an old backup");
    write_file(root / "TmpMbell.Fil", "left over");
    RecordingConsole console;
    std::ostringstream errors;
    ASSERT_EQ(run_mbpath({root.path(), kDir}, console, errors), 0) << errors.str();
    EXPECT_EQ(names_in(root.path()), (std::vector<std::string>{"AUTOEXEC.KAB", "autoexec.bat"}));
    EXPECT_EQ(read_file(root / "autoexec.bat"), dos_lines({"path C:\\MBELL", "ECHO OFF", "mbell"}));
    EXPECT_EQ(read_file(root / "AUTOEXEC.KAB"), dos_lines({"ECHO OFF"}));
}

// Files to put into the drive root, two of which have names that differ only in case.
struct Clash {
    const char* name;
    std::vector<std::string> files;
};

class TwoNames : public ::testing::TestWithParam<Clash> {};

// DOS would see one file where this directory has two, so there is no telling which is meant, and
// the run must end before it touches either. Each file holds its own name, so a rename of one over
// the other would show. The table covers all three names that mbpath uses.
TEST_P(TwoNames, AreAnErrorAndNothingChanges) {
    TempDir root;
    for (const std::string& file : GetParam().files)
        write_file(root / file, "contents of " + file + "\r\n");
    const std::vector<std::string> names = names_in(root.path());

    RecordingConsole console;
    std::ostringstream errors;
    EXPECT_EQ(run_mbpath({root.path(), kDir}, console, errors), kRefusalExit);
    EXPECT_NE(errors.str().find("two names for one file"), std::string::npos) << errors.str();
    EXPECT_EQ(names_in(root.path()), names);
    for (const std::string& file : GetParam().files)
        EXPECT_EQ(read_file(root / file), "contents of " + file + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, TwoNames,
    ::testing::Values(Clash{"StartupFile", {"autoexec.bat", "AUTOEXEC.BAT"}},
                      Clash{"Backup", {"AUTOEXEC.BAT", "Autoexec.kab", "autoexec.KAB"}},
                      Clash{"TemporaryFile", {"AUTOEXEC.BAT", "tmpmbell.fil", "TMPMBELL.FIL"}}),
    [](const ::testing::TestParamInfo<Clash>& param) { return std::string(param.param.name); });

TEST(Refusals, SymbolicLinkOutOfTheRootIsNotFollowed) {
    TempDir root;
    TempDir elsewhere;
    write_file(elsewhere / "real.bat", dos_lines({"PATH C:\\DOS"}));
    write_file(elsewhere / "backup", "not to be deleted");
    // One link at a time, removed at the end of the round, so that each is refused on its own
    // account. In the second round there is no startup file at all, and the link in place of the
    // backup is still refused.
    for (const char* link : {"AUTOEXEC.BAT", "Autoexec.kab"}) {
        SCOPED_TRACE(link);
        fs::create_symlink(
            elsewhere / (std::string(link) == "AUTOEXEC.BAT" ? "real.bat" : "backup"), root / link);
        RecordingConsole console;
        std::ostringstream errors;
        EXPECT_EQ(run_mbpath({root.path(), kDir}, console, errors), kRefusalExit);
        EXPECT_NE(errors.str().find("symbolic link"), std::string::npos) << errors.str();
        EXPECT_TRUE(fs::is_symlink(root / link));
        // Only the link itself: neither a new startup file nor a temporary file was made beside
        // it.
        EXPECT_EQ(names_in(root.path()).size(), 1u);
        EXPECT_EQ(read_file(elsewhere / "real.bat"), dos_lines({"PATH C:\\DOS"}));
        EXPECT_EQ(read_file(elsewhere / "backup"), "not to be deleted");
        fs::remove(root / link);
    }
}

// An install directory that cannot stand on a path line, and words that the refusal must contain.
struct BadDirectory {
    const char* name;
    std::string install_directory;
    std::string reason;
};

class InstallDirectories : public ::testing::TestWithParam<BadDirectory> {};

// A line break in the name would put a second command into the startup file. The long name has 251
// characters, so with "path " its line would have 256, one over the limit. Both are refused before
// the startup file is renamed, so it keeps its bytes and no other name appears.
TEST_P(InstallDirectories, ThatCannotBeALineAreRefusedBeforeAnyChange) {
    TempDir root;
    write_file(root / kStartupFile, dos_lines({"PATH C:\\DOS"}));
    RecordingConsole console;
    std::ostringstream errors;
    EXPECT_EQ(run_mbpath({root.path(), GetParam().install_directory}, console, errors),
              kRefusalExit);
    EXPECT_NE(errors.str().find(GetParam().reason), std::string::npos) << errors.str();
    EXPECT_EQ(read_file(root / kStartupFile), dos_lines({"PATH C:\\DOS"}));
    EXPECT_EQ(names_in(root.path()), std::vector<std::string>{kStartupFile});
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstallDirectories,
    ::testing::Values(BadDirectory{"LineBreak", "C:\\MBELL\r\ndel *.*", "control character"},
                      // Its path line would be cut when read back by the next run.
                      BadDirectory{"LongerThanAPathLineHolds", "/" + std::string(250, 'd'),
                                   "longer than 250 characters"}),
    [](const ::testing::TestParamInfo<BadDirectory>& param) {
        return std::string(param.param.name);
    });

// The drive root as an attacker, or an interrupted run, may leave it. Each
// case runs mbpath's whole run in a child process, through the program's
// own console, as the test's user (root in CI) or as an ordinary user, and
// kills it after 10 seconds, so that a run that blocks fails instead of
// stopping the tests. A refusal is run twice, and nothing under the drive
// root or outside it may change, byte, permission or link count.

enum class Who { kTestUser, kOrdinaryUser };

// What a test compares of one name under a directory.
struct Entry {
    // Stays "?" for a kind that is none of the four.
    char kind;  // f file, d directory, p named pipe, l symbolic link
    unsigned mode;
    // Shows a hard link made or broken, which the bytes and the mode would not.
    nlink_t links;
    std::string bytes;  // of a file; the target of a link
    std::optional<std::string> dos_attribute;
    // Compares all five fields, so two snapshots are equal only if nothing they record has
    // changed.
    bool operator==(const Entry&) const = default;
};

// Used by the test library to show a snapshot that differs. The mode is written in octal, and
// std::dec puts the stream back, since the base would otherwise stay for the numbers after it. Of
// the bytes only the count is shown.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << e.kind << " mode " << std::oct << e.mode << std::dec << ", " << e.links
               << " links, " << e.bytes.size() << " bytes";
}

using Snapshot = std::map<std::string, Entry>;

// Adds what DIR holds, and what its subdirectories hold under names such as "AUTOEXEC.KAB/inside".
// It returns nothing, because an ASSERT can only be used in a function without a value; snapshot
// wraps it to give the map back.
void add_to_snapshot(Snapshot& all, const fs::path& dir, const std::string& prefix) {
    for (const auto& item : fs::directory_iterator(dir)) {
        const std::string name = prefix + item.path().filename().string();
        struct stat st {};
        ASSERT_EQ(::lstat(item.path().c_str(), &st), 0) << name;
        // From lstat, so a link is recorded as a link and what it points to is not looked at.
        Entry e{'?', st.st_mode & 07777u, st.st_nlink, "", dos_attribute_of(item.path())};
        if (S_ISREG(st.st_mode)) {
            e.kind = 'f';
            e.bytes = read_file(item.path());
        } else if (S_ISDIR(st.st_mode)) {
            e.kind = 'd';
            add_to_snapshot(all, item.path(), name + "/");
        } else if (S_ISFIFO(st.st_mode)) {
            e.kind = 'p';  // never opened: that would block
        } else if (S_ISLNK(st.st_mode)) {
            e.kind = 'l';
            e.bytes = fs::read_symlink(item.path()).string();
        }
        all[name] = e;
    }
}

Snapshot snapshot(const fs::path& dir) {
    Snapshot all;
    add_to_snapshot(all, dir, "");
    return all;
}

constexpr uid_t kNobody = 65534;

// Gives the drive root and all in it to the ordinary user.
void give_to_nobody(const fs::path& root) {
    // lchown changes a symbolic link itself, so the file outside that it points to keeps its
    // owner.
    ASSERT_EQ(::lchown(root.c_str(), kNobody, kNobody), 0);
    for (const auto& item : fs::recursive_directory_iterator(root))
        ASSERT_EQ(::lchown(item.path().c_str(), kNobody, kNobody), 0) << item.path();
}

// What a run in a child left behind; exit_code is -1 when a signal ended it.
struct ChildRun {
    int exit_code;
    std::string out;  // the console as the terminal gets it
    std::string err;
};

constexpr rlim_t kNoLimit = RLIM_INFINITY;

// nullopt where the ordinary user cannot reach the drive root.
std::optional<ChildRun> run_in_child(const fs::path& root, Who who, rlim_t file_size_limit) {
    TempDir capture;
    const fs::path out_path = capture / "out";
    const fs::path err_path = capture / "err";
    // Empties the stdio buffers, so that the child does not inherit output of the tests that is
    // still to be written.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // Opened while the child is still the test's user: the capture directory is open to its
        // owner only, so an ordinary user could not make files in it. The open descriptors go on
        // working after the change of user.
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0) ::_exit(255);
        // Where the tests do not run as root they already are an ordinary user, and nothing has to
        // be given up.
        if (who == Who::kOrdinaryUser && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(255);
        // Asks for write permission too, since the run must be able to do its work here. Without
        // it the test is skipped instead of failing for the wrong reason.
        if (::access(root.c_str(), R_OK | W_OK | X_OK) != 0) ::_exit(255);
        if (file_size_limit != kNoLimit) {
            std::signal(SIGXFSZ, SIG_IGN);  // a write beyond it fails instead
            const rlimit limit{file_size_limit, file_size_limit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(255);
        }
        ::alarm(10);
        std::FILE* console_file = ::fdopen(out, "w");
        StreamConsole console(console_file, false, true);
        std::ostringstream errors;
        const int code = run_mbpath({root, kDir}, console, errors);
        // _exit does not flush stdio, so the console's last lines would be lost without this.
        std::fflush(console_file);
        const std::string text = errors.str();
        // 254 and not 255: a lost error text must fail the comparison of the exit code, while 255
        // would make the test skip.
        if (::write(err, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            ::_exit(254);
        ::_exit(code);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return std::nullopt;
    if (WIFSIGNALED(status)) {
        // A signal is a failure at once, and the -1 returned here also differs from every exit
        // code in the table. SIGALRM comes from the child's own alarm, so it means that the run
        // did not end within 10 seconds.
        ADD_FAILURE() << "mbpath was killed by signal " << WTERMSIG(status)
                      << (WTERMSIG(status) == SIGALRM ? " (it hung)" : "");
        return ChildRun{-1, read_file(out_path), read_file(err_path)};
    }
    if (WEXITSTATUS(status) == 255) return std::nullopt;
    return ChildRun{WEXITSTATUS(status), read_file(out_path), read_file(err_path)};
}

using Maker = void (*)(const fs::path& root, const fs::path& outside);
using Checker = void (*)(const fs::path& root, const fs::path& outside, const ChildRun& run);

// One way a drive root can be found. `make` builds it and may put files outside the root for links
// to point to. With no `check` the run must leave everything as it was; otherwise `check` looks at
// the result. The rows leave out the last two fields where the defaults serve.
struct Fault {
    const char* name;
    Maker make;
    std::vector<Who> users;
    int exit_code;
    std::string error;        // part of the error line; empty: no error line
    Checker check = nullptr;  // none: a refusal that changes nothing
    rlim_t file_size_limit = kNoLimit;
};

const std::vector<Who> kBoth = {Who::kTestUser, Who::kOrdinaryUser};

// These helpers return nothing so that they can use ASSERT; a fault that could not be built is
// then reported under its own path.
void make_fifo(const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0) << p; }
void make_link(const fs::path& target, const fs::path& p) {
    ASSERT_EQ(::link(target.c_str(), p.c_str()), 0) << p;
}
// An ordinary startup file, so that the thing put beside it is the only reason for a refusal.
void startup_file(const fs::path& root) { write_file(root / kStartupFile, "ECHO\r\n"); }

// ESC ]0; up to BEL sets a terminal's title and ESC [2J clears its screen, so an echo of the raw
// bytes would act on the user's terminal.
const std::string kHostile = "ECHO \x1b]0;PWNED\x07 \x1b[2J";
// Longer than the file-size limit of the case that fills the disk.
std::string long_file() {
    // 13 bytes for the path line and 13890 for the thousand others make 13903, more than three
    // times the 4096 allowed, so the write fails after part of the file is out.
    std::string text = "PATH C:\\DOS\r\n";
    for (int i = 0; i < 1000; ++i) text += "REM line " + std::to_string(i) + "\r\n";
    return text;
}

const Fault kFaults[] = {
    {"NamedPipeAsTemporaryFile",
     [](const fs::path& root, const fs::path&) {
         // Opening a pipe that has no partner at the other end would block, and the child's alarm
         // would then report it as hung.
         make_fifo(root / "tmpmbell.fil");
         startup_file(root);
     },
     kBoth, kRefusalExit, "tmpmbell.fil is not a plain file"},
    {"NamedPipeAsStartupFile",
     [](const fs::path& root, const fs::path&) { make_fifo(root / "AUTOEXEC.BAT"); }, kBoth,
     kRefusalExit, "AUTOEXEC.BAT is not a plain file"},
    {"NamedPipeAsBackup",
     [](const fs::path& root, const fs::path&) {
         make_fifo(root / "autoexec.kab");
         startup_file(root);
     },
     kBoth, kRefusalExit, "autoexec.kab is not a plain file"},
    {"DirectoryAsTemporaryFile",
     [](const fs::path& root, const fs::path&) {
         fs::create_directory(root / "TMPMBELL.FIL");
         startup_file(root);
     },
     kBoth, kRefusalExit, "TMPMBELL.FIL is not a plain file"},
    {"DirectoryAsBackup",
     [](const fs::path& root, const fs::path&) {
         // Not empty, so that losing what is inside would show in the snapshot as well.
         fs::create_directories(root / "AUTOEXEC.KAB" / "inside");
         startup_file(root);
     },
     kBoth, kRefusalExit, "AUTOEXEC.KAB is not a plain file"},
    {"HardLinkAsTemporaryFile",
     [](const fs::path& root, const fs::path& outside) {
         // The same file under a second name: emptying or writing the temporary file would change
         // the one outside, whose bytes and link count are in the snapshot of that directory.
         write_file(outside / "t.txt", "someone else's file");
         make_link(outside / "t.txt", root / "tmpmbell.fil");
         startup_file(root);
     },
     kBoth, kRefusalExit, "tmpmbell.fil is one file under 2 names (hard links)"},
    {"HardLinkedReadOnlyStartupFile",
     [](const fs::path& root, const fs::path& outside) {
         write_file(outside / "boot.bat", "PATH C:\\DOS\r\n");
         // Set on the file before it gets its second name, but the mode belongs to both. Making
         // the startup file writable in order to edit it would therefore change the file outside
         // too.
         ASSERT_EQ(::chmod((outside / "boot.bat").c_str(), 0444), 0);
         make_link(outside / "boot.bat", root / "AUTOEXEC.BAT");
     },
     kBoth, kRefusalExit, "AUTOEXEC.BAT is one file under 2 names (hard links)"},
    {"HardLinkAsBackup",
     [](const fs::path& root, const fs::path& outside) {
         write_file(outside / "old.txt", "kept elsewhere");
         make_link(outside / "old.txt", root / "Autoexec.kab");
         startup_file(root);
     },
     kBoth, kRefusalExit, "Autoexec.kab is one file under 2 names (hard links)"},
    {"SymbolicLinkAsTemporaryFile",
     [](const fs::path& root, const fs::path& outside) {
         write_file(outside / "t.txt", "someone else's file");
         fs::create_symlink(outside / "t.txt", root / "tmpmbell.fil");
         startup_file(root);
     },
     kBoth, kRefusalExit, "tmpmbell.fil is a symbolic link"},
    // Read before it is renamed: the open fails, and the next run finds
    // the file where it was.
    {"UnreadableStartupFile",
     [](const fs::path& root, const fs::path&) {
         // Mode 0 stops an ordinary user but not root, so this row has only the one user. The exit
         // code is the runtime error's and not kRefusalExit, yet nothing may have changed here
         // either.
         write_file(root / kStartupFile, "PATH A\r\n");
         ASSERT_EQ(::chmod((root / kStartupFile).c_str(), 0), 0);
     },
     {Who::kOrdinaryUser}, dos_error::kAccessDenied, "Runtime error 5 at open AUTOEXEC.BAT"},
    {"BackupWithoutStartupFile",
     [](const fs::path& root, const fs::path&) { write_file(root / kBackupFile, "PATH A\r\n"); },
     kBoth, kRefusalExit, "the backup may be the only copy"},
    // The disk fills while the new file is written: the old one is still
    // AUTOEXEC.BAT, and no temporary file is left.
    {"WriteFailsMidway",
     [](const fs::path& root, const fs::path&) { write_file(root / kStartupFile, long_file()); },
     kBoth, dos_error::kWriteError, "Runtime error 101 at write tmpmbell.fil", nullptr, 4096},
    {"ControlCharactersShownVisibly",
     [](const fs::path& root, const fs::path&) {
         write_file(root / kStartupFile, dos_lines({kHostile, "PATH C:\\DOS"}));
     },
     kBoth, 0, "",
     [](const fs::path& root, const fs::path&, const ChildRun& run) {
         // Control characters are shown with a caret: ESC as ^[ and BEL as ^G. This concerns the
         // console only; the new file and the backup below keep the raw bytes.
         EXPECT_EQ(run.out, "Modifying Autoexec.bat file...\n\nECHO ^[]0;PWNED^G ^[[2J\n"
                            "PATH C:\\DOS;C:\\MBELL\nmbell\n\nAll done.\n");
         EXPECT_EQ(read_file(root / kStartupFile),
                   dos_lines({kHostile, "PATH C:\\DOS;C:\\MBELL", "mbell"}));
         EXPECT_EQ(read_file(root / kBackupFile), dos_lines({kHostile, "PATH C:\\DOS"}));
     }},
    {"StaleTemporaryFileIsReplaced",
     [](const fs::path& root, const fs::path&) {
         write_file(root / "tmpmbell.fil", "left over by a run that was killed");
         write_file(root / kStartupFile, dos_lines({"ECHO OFF"}));
     },
     kBoth, 0, "",
     [](const fs::path& root, const fs::path&, const ChildRun&) {
         EXPECT_EQ(names_in(root), (std::vector<std::string>{kStartupFile, kBackupFile}));
         EXPECT_EQ(read_file(root / kStartupFile),
                   dos_lines({"path C:\\MBELL", "ECHO OFF", "mbell"}));
         // The backup is the old startup file, so equal modes mean that the new file took over the
         // old one's permissions.
         EXPECT_EQ(mode_of(root / kStartupFile), mode_of(root / kBackupFile));
     }},
};

// A row of kFaults together with one of its users. The pointer stays good because the table lives
// as long as the program.
struct FaultRun {
    const Fault* fault;
    Who who;
};

void PrintTo(const FaultRun& run, std::ostream* out) {
    *out << run.fault->name
         << (run.who == Who::kTestUser ? " as the test's user" : " as an ordinary user");
}

// Makes one test for each user of each fault: 13 of the 14 rows run as both users and the
// unreadable file as one, which gives 27.
std::vector<FaultRun> fault_runs() {
    std::vector<FaultRun> runs;
    for (const Fault& fault : kFaults)
        for (Who who : fault.users) runs.push_back({&fault, who});
    return runs;
}

class Faults : public ::testing::TestWithParam<FaultRun> {};

TEST_P(Faults, AreMendedOrRefusedBeforeAnythingChanges) {
    const Fault& fault = *GetParam().fault;
    const Who who = GetParam().who;
    TempDir root;
    TempDir outside;
    fault.make(root.path(), outside.path());
    // After `make`, which runs as the test's user, and before the snapshots, so that they show the
    // root just as the run will find it.
    if (who == Who::kOrdinaryUser && ::geteuid() == 0) give_to_nobody(root.path());
    const Snapshot before_root = snapshot(root.path());
    const Snapshot before_outside = snapshot(outside.path());

    // A refusal runs twice, since the first must not leave behind anything that lets the second go
    // further. A run with a `check` has changed the root, so it is made once.
    for (int run = 1; run <= (fault.check ? 1 : 2); ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::optional<ChildRun> result =
            run_in_child(root.path(), who, fault.file_size_limit);
        if (!result) GTEST_SKIP() << "the temporary directory is out of an ordinary user's reach";
        EXPECT_EQ(result->exit_code, fault.exit_code) << result->err;
        if (fault.error.empty())
            EXPECT_EQ(result->err, "");
        else
            EXPECT_NE(result->err.find(fault.error), std::string::npos) << result->err;
        if (fault.check) {
            fault.check(root.path(), outside.path(), *result);
        } else {
            // Only a refusal promises in words that nothing was changed. A runtime error has its
            // own line, but the snapshot is compared for both.
            if (fault.exit_code == kRefusalExit) {
                EXPECT_NE(result->err.find("Nothing was changed."), std::string::npos);
            }
            EXPECT_EQ(snapshot(root.path()), before_root);
        }
        // Looked at for the mended faults too: no run has any business outside the drive root.
        EXPECT_EQ(snapshot(outside.path()), before_outside);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Faults, ::testing::ValuesIn(fault_runs()),
                         [](const ::testing::TestParamInfo<FaultRun>& param) {
                             return std::string(param.param.fault->name) +
                                    (param.param.who == Who::kTestUser ? "AsTestUser"
                                                                       : "AsOrdinaryUser");
                         });

// A byte from 80 up that may not be shown becomes "M-" and the character 80 lower: 9B gives 1B, so
// "M-^[", and ED gives 6D, so "M-m". With utf8 set, well-formed letters pass and broken sequences
// are shown byte by byte; without it, E9 passes as a letter but 9B is still a control. Some
// strings are split after a hex escape because a digit right behind it would be read as part of
// the escape.
TEST(Console, ShowsControlCharactersVisiblyAndLettersAsTheyAre) {
    const struct {
        std::string text;
        bool utf8;
        std::string shown;
    } cases[] = {
        {"PATH C:\\DOS", true, "PATH C:\\DOS"},
        {"\x1b[2J\x07\x7f\x01", true, "^[[2J^G^?^A"},
        {"\x1b]0;x\x07", false, "^[]0;x^G"},
        {"/home/jos\xc3\xa9", true, "/home/jos\xc3\xa9"},     // UTF-8 letters
        {"\xc2\x9b" "2J", true, "M-BM-^[2J"},                   // C1 CSI as UTF-8
        {"\x9b" "2J \x82", true, "M-^[2J M-^B"},                // bytes that are no UTF-8
        {"\xe9t\xe9", false, "\xe9t\xe9"},                     // Latin-1 letters
        {"\x9b" "2J", false, "M-^[2J"},                         // the 8-bit CSI
        {"\xed\xa0\x80 \xc0\xaf", true, "M-mM- M-^@ M-@M-/"},  // a surrogate, an overlong /
    };
    for (const auto& c : cases) EXPECT_EQ(visible_text(c.text, c.utf8), c.shown) << c.text;
}

TEST(Failures, RenameRefusedLeavesTheFileWithItsAttributes) {
    TempDir root;
    const fs::path file = root / kStartupFile;
    write_file(file, dos_lines({"PATH C:\\DOS"}));
    // Hex 22 is archive (20) and hidden (2). Set before chmod takes away the write permission that
    // setting it needs.
    if (!set_dos_attribute(file, "0x22")) GTEST_SKIP() << "no user extended attributes here";
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    // Only the file is given away here, not the directory, whose mode is to refuse the rename.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(root.path().c_str(), 0555), 0);  // the file can be changed, not renamed

    // The run can clear the file's read-only state but then fails to rename it, so it has to put
    // the state back. Directly afterwards the directory is made writable again, before a skip can
    // leave the test, because TempDir could not remove the file otherwise.
    const std::optional<int> code = run_unprivileged(root.path());
    ::chmod(root.path().c_str(), 0700);
    if (!code) GTEST_SKIP() << "the temporary directory is out of an ordinary user's reach";
    EXPECT_EQ(*code, dos_error::kAccessDenied);
    // Neither a backup nor a temporary file: the failure came at the first change of a name.
    EXPECT_EQ(names_in(root.path()), std::vector<std::string>{kStartupFile});
    EXPECT_EQ(read_file(file), dos_lines({"PATH C:\\DOS"}));
    EXPECT_EQ(mode_of(file), 0444u);
    EXPECT_EQ(dos_attribute_of(file), "0x22");
}

TEST(Failures, MissingDriveRoot) {
    TempDir tmp;
    RecordingConsole console;
    std::ostringstream errors;
    // The directory is not created on the way, as the last check shows; the error names the root
    // only in words, not by its path.
    EXPECT_EQ(run_mbpath({tmp / "no-such-drive", kDir}, console, errors), dos_error::kPathNotFound);
    EXPECT_EQ(errors.str(), "Runtime error 3 at change to the root directory\n");
    EXPECT_FALSE(fs::exists(tmp / "no-such-drive"));
}

// The built program, from an install directory, on a drive root of its own.
struct ProgramRun {
    // -1 when the program was ended by a signal or the shell did not exit.
    int exit_code;
    std::string out;
    std::string err;
};

// Runs the program through the shell, with the install directory as its current directory and the
// drive root in MBELL_DRIVE_ROOT. ARGS is left unquoted so that the shell splits it: "--help now"
// is two arguments and "''" an empty one. ENVIRONMENT holds further assignments and must end in a
// blank. The paths stand in single quotes, so they must not hold one themselves.
ProgramRun run_program(const fs::path& cwd, const fs::path& drive_root,
                       const std::string& args = "", const std::string& environment = "") {
    // Outside the current directory and the drive root, so that the captured output does not
    // appear in their lists of names.
    TempDir capture;
    const std::string command = "cd '" + cwd.string() + "' && " + environment + "MBELL_DRIVE_ROOT='" +
                                drive_root.string() + "' '" + MBPATH_PROGRAM + "' " + args + " >'" +
                                (capture / "out").string() + "' 2>'" + (capture / "err").string() +
                                "'";
    const int status = std::system(command.c_str());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return {code, read_file(capture / "out"), read_file(capture / "err")};
}

TEST(Program, EditsTheDriveRootsFileWithTheCurrentDirectory) {
    TempDir root;
    TempDir install;
    write_file(root / "Autoexec.Bat", dos_lines({"ECHO OFF", "PATH C:\\DOS"}));
    // The program writes its current directory with links resolved, which may differ from the path
    // that TempDir has.
    const std::string dir = fs::canonical(install.path()).string();

    const ProgramRun run = run_program(install.path(), root.path());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "Modifying Autoexec.bat file...\n\nECHO OFF\nPATH C:\\DOS;" + dir +
                           "\nmbell\n\nAll done.\n");
    EXPECT_EQ(read_file(root / "Autoexec.Bat"),
              dos_lines({"ECHO OFF", "PATH C:\\DOS;" + dir, "mbell"}));
    EXPECT_EQ(read_file(root / kBackupFile), dos_lines({"ECHO OFF", "PATH C:\\DOS"}));
    // The program only reads where it stands; everything it writes goes to the drive root.
    EXPECT_EQ(names_in(install.path()), std::vector<std::string>{});
}

TEST(Program, FinishesItsWorkWhenTheReaderOfItsConsoleGoesAway) {
    TempDir root;
    TempDir install;
    std::string lines;
    // Makes about 289,000 bytes of echo, while a pipe on Linux holds 64 KiB by default. With the
    // reader gone, the later writes to the console must fail, and the file still has to be
    // finished.
    for (int i = 0; i < 20000; ++i) lines += "REM line " + std::to_string(i) + "\r\n";
    write_file(root / kStartupFile, "PATH C:\\DOS\r\n" + lines);
    const std::string dir = fs::canonical(install.path()).string();

    // Far more console lines than a pipe holds, and a reader that takes one byte.
    const std::string command = "cd '" + install.path().string() + "' && (MBELL_DRIVE_ROOT='" +
                                root.path().string() + "' '" + MBPATH_PROGRAM + "'; echo $? >'" +
                                (install / "status").string() + "') | head -c 1 >/dev/null";
    // The result of a pipeline is that of its last command, here head, so the program's own exit
    // code is written to a file and checked next.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_file(install / "status"), "0\n");
    EXPECT_EQ(read_file(root / kStartupFile), "PATH C:\\DOS;" + dir + "\r\n" + lines + "mbell\r\n");
    EXPECT_EQ(read_file(root / kBackupFile), "PATH C:\\DOS\r\n" + lines);
}

TEST(Program, RunTimeErrorIsItsExitCode) {
    TempDir tmp;
    const ProgramRun run = run_program(tmp.path(), tmp / "no-such-drive");
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(run.err, "Runtime error 3 at change to the root directory\n");
    // The heading is on the console before the drive root is entered, so it is there although the
    // run failed.
    EXPECT_EQ(run.out, "Modifying Autoexec.bat file...\n");
}

// Runs of the built program started at the same moment on one drive root,
// round after round: each waits for the one before, and every round ends in
// a valid AUTOEXEC.BAT holding the user's lines once.
TEST(Program, RunsAtOnceTakeTurns) {
    constexpr int kRounds = 60;
    constexpr int kRunsAtOnce = 4;
    TempDir install;
    const std::string dir = fs::canonical(install.path()).string();
    struct Start {
        // None for the start where the first run makes the file itself.
        std::optional<std::string> before;
        // That holds for the third start too: the first run has nothing to back up, but the second
        // finds its file and renames it to the backup. At least two runs are needed for it.
        std::string after;  // also the backup: the runs after the first change nothing
    };
    const Start starts[] = {
        {dos_lines({"ECHO OFF", "PATH C:\\DOS", "REM the user's own"}),
         dos_lines({"ECHO OFF", "PATH C:\\DOS;" + dir, "REM the user's own", "mbell"})},
        {dos_lines({"ECHO OFF", "REM nothing else"}),
         dos_lines({"path " + dir, "ECHO OFF", "REM nothing else", "mbell"})},
        {std::nullopt, dos_lines({"path " + dir, "prompt $p$g", "time", "date", "mbell"})},
    };
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The starts take turns, so each is tried in 20 of the 60 rounds, with four runs each
        // time.
        const Start& start = starts[round % 3];
        TempDir root;
        TempDir capture;
        if (start.before) write_file(root / kStartupFile, *start.before);

        // A starting gate: nothing is ever written to this pipe, and a read from it returns 0 only
        // when every copy of its write end is closed.
        int barrier[2];
        ASSERT_EQ(::pipe(barrier), 0);
        std::vector<pid_t> runs;
        for (int i = 0; i < kRunsAtOnce; ++i) {
            const std::string out = (capture / ("out" + std::to_string(i))).string();
            const std::string err = (capture / ("err" + std::to_string(i))).string();
            // Each child closes its own copy of the write end first, or it would wait for itself.
            // The last copy is the parent's, closed after all the forks, and that lets the four go
            // together.
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(barrier[1]);
                char c;
                const bool opened = ::read(barrier[0], &c, 1) == 0;  // all start when it closes
                // Whatever fails before the program has started ends in 255, which the check for
                // exit code 0 reports. The alarm set after this is kept across execl, so a run
                // that waits for ever is ended after 30 seconds.
                if (!opened || ::chdir(install.path().c_str()) != 0 ||
                    ::setenv("MBELL_DRIVE_ROOT", root.path().c_str(), 1) != 0 ||
                    !std::freopen(out.c_str(), "w", stdout) ||
                    !std::freopen(err.c_str(), "w", stderr))
                    ::_exit(255);
                ::alarm(30);
                ::execl(MBPATH_PROGRAM, MBPATH_PROGRAM, static_cast<char*>(nullptr));
                ::_exit(255);
            }
            ASSERT_GT(child, 0);
            runs.push_back(child);
        }
        ::close(barrier[0]);
        ::close(barrier[1]);
        for (int i = 0; i < kRunsAtOnce; ++i) {
            int status = 0;
            // Waited for in the order they were started; one that finished earlier keeps its
            // status until its turn comes.
            ASSERT_EQ(::waitpid(runs[i], &status, 0), runs[i]);
            const std::string err = read_file(capture / ("err" + std::to_string(i)));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "run " << i << ": status " << status << ", " << err;
            EXPECT_EQ(err, "") << "run " << i;
            const std::string out = read_file(capture / ("out" + std::to_string(i)));
            // Only the end is compared, because a run that had to wait has a line about it among
            // the others.
            EXPECT_TRUE(out.ends_with("\nAll done.\n")) << "run " << i << ": " << out;
        }
        // With no temporary file among the names, no run was cut short by another.
        EXPECT_EQ(names_in(root.path()), (std::vector<std::string>{kStartupFile, kBackupFile}));
        EXPECT_EQ(read_file(root / kStartupFile), start.after);
        EXPECT_EQ(read_file(root / kBackupFile), start.after);
        // One failing round is enough to show the fault; the others would only repeat its output.
        if (::testing::Test::HasFailure()) break;
    }
}

// While another run holds the drive root, a run says that it waits, and
// touches nothing until the other is done.
TEST(Program, WaitsWithALineWhileAnotherRunHoldsTheDriveRoot) {
    TempDir root;
    TempDir install;
    TempDir capture;
    const std::string before = dos_lines({"PATH C:\\DOS"});
    write_file(root / kStartupFile, before);
    // O_CLOEXEC is needed here: a flock belongs to the open file, which the child shares after
    // fork. Without it the program would keep its own copy open, and the lock would outlast the
    // close below.
    const int held = ::open(root.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const std::string out = (capture / "out").string();
    const pid_t child = ::fork();
    if (child == 0) {
        // Standard output goes to a file that the parent reads while the program is still running,
        // so the waiting line must have been written out before the wait begins.
        if (::chdir(install.path().c_str()) != 0 ||
            ::setenv("MBELL_DRIVE_ROOT", root.path().c_str(), 1) != 0 ||
            !std::freopen(out.c_str(), "w", stdout))
            ::_exit(255);
        ::alarm(30);
        ::execl(MBPATH_PROGRAM, MBPATH_PROGRAM, static_cast<char*>(nullptr));
        ::_exit(255);
    }
    ASSERT_GT(child, 0);
    const std::string waiting =
        "Another mbpath is editing AUTOEXEC.BAT; waiting for it to finish...\n";
    // Looks every 10 milliseconds, for 5 seconds at most. Until the child has made the file,
    // read_file gives an empty text and the loop goes on.
    for (int i = 0; i < 500 && read_file(out).find(waiting) == std::string::npos; ++i)
        ::usleep(10000);
    // The whole output, not just a part of it: the program has echoed nothing yet, and the names
    // and bytes below show that it has not touched the files.
    EXPECT_EQ(read_file(out), "Modifying Autoexec.bat file...\n" + waiting);
    EXPECT_EQ(names_in(root.path()), std::vector<std::string>{kStartupFile});
    EXPECT_EQ(read_file(root / kStartupFile), before);

    ::close(held);
    int status = 0;
    // Closing the descriptor gave up the lock, so the program can now go on and end by itself.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(read_file(out).ends_with("\nAll done.\n")) << read_file(out);
    const std::string dir = fs::canonical(install.path()).string();
    EXPECT_EQ(read_file(root / kStartupFile), dos_lines({"PATH C:\\DOS;" + dir, "mbell"}));
    // The backup has the bytes from before the wait, so the file was edited once, after the lock
    // was free.
    EXPECT_EQ(read_file(root / kBackupFile), before);
}

// Options the GNU way; any other argument is refused with one line and a
// pointer to --help before anything changes. Without arguments mbpath runs as ever.
TEST(Program, CommandLine) {
    const std::string usage = "Usage: mbpath [--login | --no-login | -h | --help | -V | --version]\n";
    const std::string try_help = "Try 'mbpath --help' for more information.\n";
    // `edits` tells whether the run is to change the startup file; only the case without arguments
    // does. Wrong arguments give exit code 2 and two lines on standard error, and a second
    // argument is refused even after a valid option.
    const struct {
        const char* name;
        std::string args;
        int exit_code;
        std::string out;  // the start of standard output
        std::string err;  // the start of standard error
        bool edits;
    } cases[] = {
        {"no arguments", "", 0, "Modifying Autoexec.bat file...\n", "", true},
        {"--help", "--help", 0, usage, "", false},
        {"--version", "--version", 0, std::string("mbpath (Mindbell) ") + mb::kVersion + "\n", "",
         false},
        {"-h", "-h", 0, usage, "", false},
        {"-V", "-V", 0, std::string("mbpath (Mindbell) ") + mb::kVersion + "\n", "", false},
        {"unknown option", "--force", 2, "", "mbpath: unknown option '--force'\n" + try_help, false},
        {"unknown short option", "-x", 2, "", "mbpath: unknown option '-x'\n" + try_help, false},
        {"stray argument", "install", 2, "", "mbpath: unexpected argument 'install'\n" + try_help,
         false},
        {"an option and more", "--help now", 2, "", "mbpath: unexpected argument 'now'\n" + try_help,
         false},
        {"--login and more", "--login --no-login", 2, "", "mbpath: unexpected argument '--no-login'\n" + try_help,
         false},
        {"an empty argument", "''", 2, "", "mbpath: unexpected argument ''\n" + try_help, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        TempDir install;
        const std::string before = dos_lines({"ECHO OFF", "PATH C:\\DOS"});
        write_file(root / kStartupFile, before);
        const ProgramRun run = run_program(install.path(), root.path(), c.args);
        EXPECT_EQ(run.exit_code, c.exit_code);
        // Every text starts with an empty one, so an empty `out` is tested apart and means no
        // output at all. Standard error is compared whole.
        EXPECT_TRUE(c.out.empty() ? run.out.empty() : run.out.starts_with(c.out)) << run.out;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(names_in(install.path()), std::vector<std::string>{});
        if (c.edits) {
            EXPECT_EQ(read_file(root / kBackupFile), before);
        } else {
            // No backup either, so the arguments were looked at before any file was renamed.
            EXPECT_EQ(names_in(root.path()), std::vector<std::string>{kStartupFile});
            EXPECT_EQ(read_file(root / kStartupFile), before);
        }
    }
}

// The login edit: ~/.profile and the autostart entry under a temporary
// HOME, the install directory one with a blank and a quote in its name.
struct LoginFiles {
    // Declared first, because the constructor builds the paths in `setup` from it. It is removed
    // with everything in it when the object goes.
    TempDir home;
    LoginSetup setup;
    LoginFiles() {
        setup.home = home.path();
        // Within the home directory, so a snapshot of the home shows the autostart entry too.
        setup.autostart = home / ".config/autostart";
        // No test creates this directory: run_login only writes its name, and the test of the
        // program covers the check for an mbell in it.
        setup.install_directory = "/opt/Mind bell's";
        setup.desktop = true;
    }
    fs::path profile() const { return home / kProfileFile; }
    fs::path backup() const { return home / kProfileBackup; }
    fs::path entry() const { return setup.autostart / kAutostartFile; }
    // Puts the login edit in, or takes it out when `add` is false, with a new console for each
    // call. `error` holds the text of the latest call only, and `lines` gets the console where a
    // test asks for it.
    int run(bool add, std::vector<std::string>* lines = nullptr) {
        RecordingConsole console;
        std::ostringstream errors;
        const int code = run_login(setup, add, console, errors);
        error = errors.str();
        if (lines) *lines = console.lines;
        return code;
    }
    std::string error;
};

// The program refuses --login where there is no mbell to run, and edits
// only the login of the HOME it is given.
TEST(Login, TheProgramPutsInOnlyAnMbellThatIsThere) {
    TempDir home;
    TempDir install;
    TempDir root;
    const auto run = [&](const std::string& args) {
        // The assignment ends in a blank, as run_program needs, and keeps the program away from
        // the login of whoever runs the tests.
        return run_program(install.path(), root.path(), args, "HOME='" + home.path().string() + "' ");
    };
    ProgramRun refused = run("--login");
    EXPECT_EQ(refused.exit_code, kRefusalExit);
    EXPECT_NE(refused.err.find("there is no mbell in"), std::string::npos) << refused.err;
    // The refusal comes before ~/.profile or a directory for the autostart entry is made.
    EXPECT_EQ(names_in(home.path()), std::vector<std::string>{});

    // A script will do: the program needs to find something it could run, hence the mode 0755.
    write_file(install / "mbell", "#!/bin/sh\n");
    ASSERT_EQ(::chmod((install / "mbell").c_str(), 0755), 0);
    const ProgramRun added = run("--login");
    EXPECT_EQ(added.exit_code, 0) << added.err;
    EXPECT_EQ(read_file(home / kProfileFile), profile_block(fs::canonical(install.path()).string()));
    const ProgramRun removed = run("--no-login");
    EXPECT_EQ(removed.exit_code, 0) << removed.err;
    // The block was all that the file held, so taking it out removes the file rather than leaving
    // an empty one.
    EXPECT_FALSE(fs::exists(home / kProfileFile));
    EXPECT_EQ(names_in(root.path()), std::vector<std::string>{});
}

TEST(Login, TheBlockRunsTheAgendaOfTheInstallDirectoryQuotedForTheShell) {
    // Within single quotes the shell takes everything as it stands but the quote itself, which is
    // written '\'': the quoting is closed, a quote escaped and the quoting opened again. The blank
    // needs nothing more.
    EXPECT_EQ(profile_block("/opt/Mind bell's"),
              std::string(kBlockBegin) +
                  "\nif [ -x '/opt/Mind bell'\\''s/mbell' ]; then '/opt/Mind bell'\\''s/mbell' --days 3 "
                  "2>/dev/null; fi\n" +
                  kBlockEnd + "\n");
    const std::string entry = autostart_entry("/opt/a$b\\c%d");
    // Exec is escaped twice, once for its quoted argument and once as a value of the file. "$"
    // becomes \$ and then \\$, a backslash becomes two and then four, and "%" is doubled because
    // it begins a field code.
    EXPECT_NE(entry.find("\nExec=\"/opt/a\\\\$b\\\\\\\\c%%d/mbell\" --notify\n"), std::string::npos) << entry;
    // TryExec is a plain path and not a command line, so only the value's own escaping applies:
    // the backslash is doubled, while "$" and "%" stay.
    EXPECT_NE(entry.find("\nTryExec=/opt/a$b\\\\c%d/mbell\n"), std::string::npos) << entry;
}

TEST(Login, PutsTheBlockInOnceAndTakesItOutLeavingTheRestByteForByte) {
    const std::string block = profile_block("/opt/Mind bell's");
    // A block as another install directory would have left it; it must be recognised by its first
    // and last lines, not by the path in it.
    const std::string other = profile_block("/old/place");
    // A file that ends in a line feed gets a blank line before the block; one that does not gets
    // just the missing line feed. Taking the block out removes what was put before it, so "umask
    // 022" comes back without a line feed. An old block is replaced where it stands, a second one
    // is dropped, and lines after a block stay.
    struct LoginCase {
        const char* name;
        std::optional<std::string> before;  // ~/.profile, or none
        std::string with;                   // after --login
        std::optional<std::string> without; // after --no-login; none: no ~/.profile
    } cases[] = {
        {"no ~/.profile", std::nullopt, block, std::nullopt},
        {"an empty one", "", block, std::nullopt},
        {"the user's lines", "PATH=$HOME/bin:$PATH\n. ~/.bashrc\n", "PATH=$HOME/bin:$PATH\n. ~/.bashrc\n\n" + block,
         "PATH=$HOME/bin:$PATH\n. ~/.bashrc\n"},
        {"a last line without its line feed", "umask 022", "umask 022\n" + block, "umask 022"},
        {"CR LF lines", "a=1\r\nb=2\r\n", "a=1\r\nb=2\r\n\n" + block, "a=1\r\nb=2\r\n"},
        {"the block already there", "x=1\n\n" + block, "x=1\n\n" + block, "x=1\n"},
        {"the block of another installation, lines after it", "x=1\n\n" + other + "y=2\n",
         "x=1\n\n" + block + "y=2\n", "x=1\ny=2\n"},
        {"two blocks", "x=1\n\n" + block + "y=2\n\n" + other, "x=1\n\n" + block + "y=2\n", "x=1\ny=2\n"},
    };
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoginFiles f;
        if (c.before) write_file(f.profile(), *c.before);
        ASSERT_EQ(f.run(true), 0) << f.error;
        EXPECT_EQ(read_file(f.profile()), c.with);
        // A backup is made only where an existing file really changes; a new ~/.profile and one
        // that already has the right block leave none.
        const bool changed = !c.before || *c.before != c.with;
        if (c.before && changed) {
            EXPECT_EQ(read_file(f.backup()), *c.before);
        } else {
            EXPECT_FALSE(fs::exists(f.backup()));
        }
        EXPECT_EQ(read_file(f.entry()), autostart_entry(f.setup.install_directory));

        // A second run changes nothing at all.
        const Snapshot once = snapshot(f.home.path());
        // Compares names, modes, link counts and bytes, so a second run may not even make a backup
        // of the unchanged file.
        ASSERT_EQ(f.run(true), 0) << f.error;
        EXPECT_EQ(snapshot(f.home.path()), once);

        ASSERT_EQ(f.run(false), 0) << f.error;
        if (c.without) {
            EXPECT_EQ(read_file(f.profile()), *c.without);
        } else {
            EXPECT_FALSE(fs::exists(f.profile()));
        }
        // Taking the block out is a change as well, so the backup is now the file with the block,
        // in place of the one made before it went in. That is so even where ~/.profile itself is
        // removed.
        EXPECT_EQ(read_file(f.backup()), c.with);
        EXPECT_FALSE(fs::exists(f.entry()));
        EXPECT_FALSE(fs::exists(f.home / kProfileTemporary));

        // Nothing left to take out.
        const Snapshot out = snapshot(f.home.path());
        // With no block and no entry left, the run succeeds and does not overwrite the backup with
        // the file as it is now.
        ASSERT_EQ(f.run(false), 0) << f.error;
        EXPECT_EQ(snapshot(f.home.path()), out);
    }
}

TEST(Login, KeepsTheModeOfTheProfileAndMakesNoEntryWithoutADesktop) {
    LoginFiles f;
    f.setup.desktop = false;
    write_file(f.profile(), "x=1\n");
    // 0600 is closed to others; the new file must not open it up when it takes the old one's
    // place.
    ASSERT_EQ(::chmod(f.profile().c_str(), 0600), 0);
    std::vector<std::string> lines;
    ASSERT_EQ(f.run(true, &lines), 0) << f.error;
    EXPECT_EQ(mode_of(f.profile()), 0600u);
    // Not even the directory for the entry is made. The console says why, as the search below
    // checks by the start of the line.
    EXPECT_FALSE(fs::exists(f.home / ".config"));
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.starts_with("No desktop in use"); }),
              lines.end());
}

TEST(Login, RefusesWhatItWillNotWriteThroughAndChangesNothing) {
    // Shared by all the cases; the links made in a home lead here, and its snapshot is compared
    // after each of them.
    TempDir outside;
    write_file(outside / "theirs", "x=1\n");
    struct Refused {
        const char* name;
        bool add;
        // A std::function, because some of these capture `outside`. It is given the whole
        // LoginFiles, so it can change the setup as well as the files.
        std::function<void(LoginFiles&)> make;
        std::string said;  // held by the line on standard error
    } cases[] = {
        {"~/.profile a symbolic link", true,
         [&](LoginFiles& f) { fs::create_symlink(outside / "theirs", f.profile()); }, "is a symbolic link"},
        {"~/.profile a directory", true, [](LoginFiles& f) { fs::create_directory(f.profile()); },
         "is not a plain file"},
        {"~/.profile a hard link", true,
         [&](LoginFiles& f) { fs::create_hard_link(outside / "theirs", f.profile()); }, "hard links"},
        {"the backup a symbolic link", true,
         [&](LoginFiles& f) {
             // An ordinary ~/.profile that would need the block, so the backup is reached and is
             // the only thing wrong.
             write_file(f.profile(), "x=1\n");
             fs::create_symlink(outside / "theirs", f.backup());
         },
         "is a symbolic link"},
        {"the entry a symbolic link", true,
         [&](LoginFiles& f) {
             // The autostart directory does not exist yet, and the link has to be in place under
             // the entry's own name.
             fs::create_directories(f.setup.autostart);
             fs::create_symlink(outside / "theirs", f.entry());
         },
         "is a symbolic link"},
        {"the entry a directory, taken out", false,
         [](LoginFiles& f) { fs::create_directories(f.entry()); }, "is not a plain file"},
        {"a block without its end", false,
         [](LoginFiles& f) { write_file(f.profile(), std::string("x=1\n") + kBlockBegin + "\nmbell\n"); },
         "but not the line"},
        {"a line break in the install directory", true,
         [](LoginFiles& f) { f.setup.install_directory = "/opt/a\nrm -rf ~"; }, "control character"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        LoginFiles f;
        // Before the snapshot, so that what the case builds is part of the state that must not
        // change.
        c.make(f);
        const Snapshot before = snapshot(f.home.path());
        const Snapshot before_outside = snapshot(outside.path());
        EXPECT_EQ(f.run(c.add), kRefusalExit);
        EXPECT_NE(f.error.find(c.said), std::string::npos) << f.error;
        EXPECT_NE(f.error.find("Nothing was changed."), std::string::npos) << f.error;
        // Exactly one line, also for the install directory with a line break in it, which must
        // therefore not be repeated raw in the message.
        EXPECT_EQ(std::count(f.error.begin(), f.error.end(), '\n'), 1) << f.error;
        // The profile, its backup and the entry are all looked at before the first write: a fault
        // in the entry must keep ~/.profile from being edited too.
        EXPECT_EQ(snapshot(f.home.path()), before);
        EXPECT_EQ(snapshot(outside.path()), before_outside);
    }
}

}  // namespace
}  // namespace mbpath
