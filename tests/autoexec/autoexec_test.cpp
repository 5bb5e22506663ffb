// mbpath on real files under a temporary drive root: the edits, the backup,
// the console lines, attributes, case-blind names, failures, and the built
// program itself.
#include "autoexec/autoexec.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace mbpath {
namespace {

namespace fs = std::filesystem;

const std::string kClear = "<clear screen>";

// A fresh directory under the system's temporary directory, removed after.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "mbpath-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

  private:
    fs::path path_;
};

class RecordingConsole : public Console {
  public:
    void clear_screen() override { lines.push_back(kClear); }
    void line(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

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

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return 0xFFFF;
    return st.st_mode & 07777;
}

std::optional<std::string> dos_attribute_of(const fs::path& p) {
    char value[64];
    const ssize_t got = ::lgetxattr(p.c_str(), kAttributeName, value, sizeof value);
    if (got < 0) return std::nullopt;
    return std::string(value, static_cast<std::size_t>(got));
}

bool set_dos_attribute(const fs::path& p, const std::string& text) {
    return ::lsetxattr(p.c_str(), kAttributeName, text.data(), text.size(), 0) == 0;
}

// The console of a run that found a PATH line: the lines written between
// the opening and the closing lines.
std::vector<std::string> edited(std::initializer_list<std::string> lines) {
    std::vector<std::string> all = {kClear, "Modifying Autoexec.bat file...", ""};
    all.insert(all.end(), lines);
    all.insert(all.end(), {"", "All done."});
    return all;
}

// The console of a run that found no PATH line: the lines of the first
// pass, then those of the pass that puts the path line first.
std::vector<std::string> edited_without_path(std::initializer_list<std::string> first,
                                             std::initializer_list<std::string> second) {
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

struct Case {
    const char* name;
    std::optional<std::string> before;      // AUTOEXEC.BAT, or none
    std::optional<std::string> old_backup;  // an Autoexec.kab left by an earlier run
    std::string install_directory;
    std::string after;                  // AUTOEXEC.BAT afterwards
    std::optional<std::string> backup;  // Autoexec.kab afterwards, or none
    std::vector<std::string> console;
};

const std::string kLong240 = "PATH " + std::string(235, 'D');
const std::string kLong239 = "PATH " + std::string(234, 'D');
const std::string kLong255 = "PATH " + std::string(250, 'D');
const std::string kLong300 = "ECHO " + std::string(295, 'x');
const std::string kCut300 = "ECHO " + std::string(250, 'x');
const std::string kDir15 = "C:\\MINDBELL\\BIN";
const std::string kDir14 = "C:\\MINDBELL\\B1";
const std::string kDir250 = "/" + std::string(249, 'd');  // "path " and it fill a line
const std::string kNative = "/home/ann/.local/share/mindbell";

const std::vector<std::string> kNewFileLines = {"path C:\\MBELL", "prompt $p$g", "time", "date",
                                                "mbell"};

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
     dos_lines({"an old backup"}),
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
                             return std::string(param.param.name);
                         });

TEST(Mbpath, SecondRunChangesNothingAndBacksUpTheFirstRunsFile) {
    TempDir root;
    write_file(root / kStartupFile, dos_lines({"ECHO OFF", "PATH C:\\DOS"}));
    const std::string first = dos_lines({"ECHO OFF", "PATH C:\\DOS;C:\\MBELL", "mbell"});
    std::ostringstream errors;
    for (int run = 1; run <= 2; ++run) {
        RecordingConsole console;
        ASSERT_EQ(run_mbpath({root.path(), kDir}, console, errors), 0) << "run " << run;
        EXPECT_EQ(read_file(root / kStartupFile), first) << "run " << run;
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
    const auto run = [&] {
        RecordingConsole console;
        std::ostringstream errors;
        return run_mbpath({root, kDir}, console, errors);
    };
    if (::geteuid() != 0) return run();
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
            ::access(root.c_str(), R_OK | X_OK) != 0)
            ::_exit(255);
        ::_exit(run());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 255)
        return std::nullopt;
    return WEXITSTATUS(status);
}

TEST(Attributes, ReadOnlyFileIsEditedAndStaysReadOnlyBackupIsWritable) {
    TempDir root;
    write_file(root / kStartupFile, dos_lines({"PATH C:\\DOS"}));
    write_file(root / kBackupFile, "a read-only backup of an earlier run");
    ASSERT_EQ(::chmod((root / kStartupFile).c_str(), 0440), 0);
    ASSERT_EQ(::chmod((root / kBackupFile).c_str(), 0444), 0);

    RecordingConsole console;
    std::ostringstream errors;
    ASSERT_EQ(run_mbpath({root.path(), kDir}, console, errors), 0) << errors.str();
    EXPECT_EQ(read_file(root / kStartupFile), dos_lines({"PATH C:\\DOS;C:\\MBELL", "mbell"}));
    EXPECT_EQ(mode_of(root / kStartupFile), 0440u);
    EXPECT_EQ(read_file(root / kBackupFile), dos_lines({"PATH C:\\DOS"}));
    EXPECT_EQ(mode_of(root / kBackupFile), 0640u);
}

TEST(Attributes, WritableFileKeepsItsPermissions) {
    TempDir root;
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
    if (!set_dos_attribute(root / kStartupFile, "0x27"))
        GTEST_SKIP() << "no user extended attributes here";
    ASSERT_EQ(::chmod((root / kStartupFile).c_str(), 0444), 0);

    RecordingConsole console;
    std::ostringstream errors;
    ASSERT_EQ(run_mbpath({root.path(), kDir}, console, errors), 0) << errors.str();
    EXPECT_EQ(read_file(root / kStartupFile), dos_lines({"path C:\\MBELL", "ECHO OFF", "mbell"}));
    EXPECT_EQ(mode_of(root / kStartupFile), 0444u);
    EXPECT_EQ(dos_attribute_of(root / kStartupFile), "0x27");
    // Read-only, hidden and system cleared; the archive bit stays.
    EXPECT_EQ(mode_of(root / kBackupFile), 0644u);
    const std::optional<std::string> backup = dos_attribute_of(root / kBackupFile);
    ASSERT_TRUE(backup.has_value());
    EXPECT_EQ(parse_attribute_text(*backup), 0x20u);
}

TEST(Attributes, OrdinaryUsersReadOnlyHiddenFileGetsItsBitsBack) {
    TempDir root;
    const fs::path file = root / kStartupFile;
    write_file(file, dos_lines({"PATH C:\\DOS"}));
    if (!set_dos_attribute(file, "0x23")) GTEST_SKIP() << "no user extended attributes here";
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(root.path().c_str(), 65534, 65534), 0);
    }

    const std::optional<int> code = run_unprivileged(root.path());
    if (!code) GTEST_SKIP() << "the temporary directory is out of an ordinary user's reach";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(read_file(file), dos_lines({"PATH C:\\DOS;C:\\MBELL", "mbell"}));
    EXPECT_EQ(mode_of(file), 0444u);
    EXPECT_EQ(dos_attribute_of(file), "0x23");
    EXPECT_EQ(mode_of(root / kBackupFile), 0644u);
}

TEST(Attributes, UnreadableAttributeTextIsLeftAsItIs) {
    TempDir root;
    write_file(root / kStartupFile, dos_lines({"PATH C:\\DOS"}));
    const std::string blob("\x00\x00\x03\x00\x04\x00", 6);  // a binary form newer Samba writes
    if (!set_dos_attribute(root / kStartupFile, blob))
        GTEST_SKIP() << "no user extended attributes here";
    RecordingConsole console;
    std::ostringstream errors;
    ASSERT_EQ(run_mbpath({root.path(), kDir}, console, errors), 0) << errors.str();
    EXPECT_EQ(dos_attribute_of(root / kBackupFile), blob);
    EXPECT_EQ(dos_attribute_of(root / kStartupFile), std::nullopt);
}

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

struct Clash {
    const char* name;
    std::vector<std::string> files;
};

class TwoNames : public ::testing::TestWithParam<Clash> {};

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
    for (const char* link : {"AUTOEXEC.BAT", "Autoexec.kab"}) {
        SCOPED_TRACE(link);
        fs::create_symlink(
            elsewhere / (std::string(link) == "AUTOEXEC.BAT" ? "real.bat" : "backup"), root / link);
        RecordingConsole console;
        std::ostringstream errors;
        EXPECT_EQ(run_mbpath({root.path(), kDir}, console, errors), kRefusalExit);
        EXPECT_NE(errors.str().find("symbolic link"), std::string::npos) << errors.str();
        EXPECT_TRUE(fs::is_symlink(root / link));
        EXPECT_EQ(names_in(root.path()).size(), 1u);
        EXPECT_EQ(read_file(elsewhere / "real.bat"), dos_lines({"PATH C:\\DOS"}));
        EXPECT_EQ(read_file(elsewhere / "backup"), "not to be deleted");
        fs::remove(root / link);
    }
}

struct BadDirectory {
    const char* name;
    std::string install_directory;
    std::string reason;
};

class InstallDirectories : public ::testing::TestWithParam<BadDirectory> {};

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

TEST(Failures, MidwayFailureLeavesTheOldFileInTheBackup) {
    TempDir root;
    write_file(root / kStartupFile, dos_lines({"ECHO OFF"}));
    fs::create_directory(root / "TMPMBELL.FIL");  // cannot be created as a file, not even by root
    RecordingConsole console;
    std::ostringstream errors;
    EXPECT_EQ(run_mbpath({root.path(), kDir}, console, errors), dos_error::kAccessDenied);
    EXPECT_EQ(errors.str(), "Runtime error 5 at create TMPMBELL.FIL\n");
    EXPECT_EQ(read_file(root / kBackupFile), dos_lines({"ECHO OFF"}));
    EXPECT_EQ(read_file(root / kStartupFile),
              dos_lines({"ECHO OFF", "mbell"}));  // without its path line
    EXPECT_EQ(console.lines.back(), "");
}

TEST(Failures, BackupThatCannotBeDeletedStopsBeforeAnyChange) {
    TempDir root;
    write_file(root / kStartupFile, dos_lines({"PATH C:\\DOS"}));
    fs::create_directories(root / "AUTOEXEC.KAB" / "inside");
    RecordingConsole console;
    std::ostringstream errors;
    EXPECT_EQ(run_mbpath({root.path(), kDir}, console, errors), dos_error::kAccessDenied);
    EXPECT_EQ(errors.str(), "Runtime error 5 at delete AUTOEXEC.KAB\n");
    EXPECT_EQ(read_file(root / kStartupFile), dos_lines({"PATH C:\\DOS"}));
}

TEST(Failures, RenameRefusedLeavesTheFileWithItsAttributes) {
    TempDir root;
    const fs::path file = root / kStartupFile;
    write_file(file, dos_lines({"PATH C:\\DOS"}));
    if (!set_dos_attribute(file, "0x22")) GTEST_SKIP() << "no user extended attributes here";
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(root.path().c_str(), 0555), 0);  // the file can be changed, not renamed

    const std::optional<int> code = run_unprivileged(root.path());
    ::chmod(root.path().c_str(), 0700);
    if (!code) GTEST_SKIP() << "the temporary directory is out of an ordinary user's reach";
    EXPECT_EQ(*code, dos_error::kAccessDenied);
    EXPECT_EQ(names_in(root.path()), std::vector<std::string>{kStartupFile});
    EXPECT_EQ(read_file(file), dos_lines({"PATH C:\\DOS"}));
    EXPECT_EQ(mode_of(file), 0444u);
    EXPECT_EQ(dos_attribute_of(file), "0x22");
}

TEST(Failures, MissingDriveRoot) {
    TempDir tmp;
    RecordingConsole console;
    std::ostringstream errors;
    EXPECT_EQ(run_mbpath({tmp / "no-such-drive", kDir}, console, errors), dos_error::kPathNotFound);
    EXPECT_EQ(errors.str(), "Runtime error 3 at change to the root directory\n");
    EXPECT_FALSE(fs::exists(tmp / "no-such-drive"));
}

// The built program, from an install directory, on a drive root of its own.
struct ProgramRun {
    int exit_code;
    std::string out;
    std::string err;
};

ProgramRun run_program(const fs::path& cwd, const fs::path& drive_root) {
    TempDir capture;
    const std::string command = "cd '" + cwd.string() + "' && MBELL_DRIVE_ROOT='" +
                                drive_root.string() + "' '" + MBPATH_PROGRAM + "' >'" +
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
    const std::string dir = fs::canonical(install.path()).string();

    const ProgramRun run = run_program(install.path(), root.path());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "Modifying Autoexec.bat file...\n\nECHO OFF\nPATH C:\\DOS;" + dir +
                           "\nmbell\n\nAll done.\n");
    EXPECT_EQ(read_file(root / "Autoexec.Bat"),
              dos_lines({"ECHO OFF", "PATH C:\\DOS;" + dir, "mbell"}));
    EXPECT_EQ(read_file(root / kBackupFile), dos_lines({"ECHO OFF", "PATH C:\\DOS"}));
    EXPECT_EQ(names_in(install.path()), std::vector<std::string>{});
}

TEST(Program, FinishesItsWorkWhenTheReaderOfItsConsoleGoesAway) {
    TempDir root;
    TempDir install;
    std::string lines;
    for (int i = 0; i < 20000; ++i) lines += "REM line " + std::to_string(i) + "\r\n";
    write_file(root / kStartupFile, "PATH C:\\DOS\r\n" + lines);
    const std::string dir = fs::canonical(install.path()).string();

    // Far more console lines than a pipe holds, and a reader that takes one byte.
    const std::string command = "cd '" + install.path().string() + "' && (MBELL_DRIVE_ROOT='" +
                                root.path().string() + "' '" + MBPATH_PROGRAM + "'; echo $? >'" +
                                (install / "status").string() + "') | head -c 1 >/dev/null";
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
    EXPECT_EQ(run.out, "Modifying Autoexec.bat file...\n");
}

}  // namespace
}  // namespace mbpath
