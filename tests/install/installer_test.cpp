// The installer on real files in a temporary directory: a fake mbell (any
// file with the slot's length byte at 7280), the built mbell, and the built
// mbinst program itself.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <optional>
#include <string>
#include <vector>

#include "store/directories.h"
#include "store/record_file.h"
#include "base/version.h"
#include "install/installer.h"
#include "platform/system.h"
#include "support/harness.h"

namespace mb::test {
namespace {

// Runs mbinst inside a temporary directory and compares its printed lines, exit code and the bytes
// it leaves in mess-of-.d8a, stat.inf and mbell with exact expectations. The fixture makes that
// directory the current one, pins the date and collects the output, so a test lays out files,
// calls run() and compares. Expected programs come from fake_mbell() and with_slot(), which differ
// only in the 50 characters after the length byte, so comparing whole files also catches a stray
// write elsewhere. The derived fixture starts the built program through a shell instead, for what
// only a process shows: options, the pinned date, output streams and exit status.
constexpr std::size_t kSlot = 7280;
// Exactly 50 characters, 3 letters and 47 blanks. Refusal tests compare against this text, so its
// length must match the slot.
const std::string kDelivered = "ZAP" + std::string(47, ' ');

// stat.inf of an installation made on 1993-12-15 (day number 2449337).
const std::string kNewSettings("\x00\x00\x00\x00\x00\x00\x06\x00"
                               "\x96\x00\x00\xE4\x7E\x15"
                               "\x01",
                               15);

// 8000 bytes of a pattern, with the slot as delivered at 7280.
std::string fake_mbell() {
    std::string bytes(8000, '\0');
    // The pattern makes a byte shifted or overwritten outside the slot visible in a comparison of
    // the whole file. At 7280 it gives 1, since 7280 is 29 * 251 + 1, so the length byte has to be
    // set by hand below.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
    bytes[kSlot] = 50;
    bytes.replace(kSlot + 1, 50, kDelivered);
    return bytes;
}

// `program` with its slot text set to `directory` padded to 50.
std::string with_slot(std::string program, const std::string& directory) {
    std::string text = directory;
    // resize pads a short directory with blanks but would also cut one longer than 50, so callers
    // pass only text that fits the slot.
    text.resize(50, ' ');
    // Starts one past kSlot to leave the length byte alone; the text covers 7281 to 7330.
    program.replace(kSlot + 1, 50, text);
    return program;
}

// Members are built before SetUp runs, so guard_ exists before the current directory changes, and
// being declared first it is destroyed after dir_.
class Installer : public ::testing::Test {
protected:
    void SetUp() override { fs::current_path(dir_.path()); }

    // Reads clock and home at the moment of the call, so a test sets them first. Output is
    // appended to lines, so a test that runs mbinst more than once has to clear lines in between.
    int run() { return run_mbinst(clock, [this](const std::string& line) { lines.push_back(line); }, home); }
    // Gives a path below the temporary directory as dir_ spells it, whatever the current directory
    // is. It can differ from here(), so text that mbinst prints about its own directory is
    // compared with here().
    fs::path operator/(const std::string& name) const { return dir_ / name; }
    // The directory as mbinst sees it (symbolic links resolved).
    std::string here() const { return current_directory(); }
    // Calls here() when asked, so it must be called while the current directory is still the one
    // that was installed.
    std::vector<std::string> installed_lines() const {
        return {"Installing Mindbell in sub-directory " + here(), "", "All done."};
    }

    // The same day as in kNewSettings; a test that moves the clock gets a different stat.inf
    // whenever one is created.
    FakeClock clock{civil_date(1993, 12, 15)};
    std::vector<std::string> lines;
    std::optional<std::string> home;  // none unless a test gives one

private:
    CwdGuard guard_;
    TempDir dir_;
};

// The plain case: neither data file exists, so both are created, and the slot then names this
// directory.
TEST_F(Installer, NewDirectoryGetsEmptyDatabaseSettingsAndSlot) {
    write_file(*this / "mbell", fake_mbell());
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(lines, installed_lines());
    // An assertion that ends the test, because file_size throws when the file is missing.
    ASSERT_TRUE(fs::exists(*this / "mess-of-.d8a"));
    EXPECT_EQ(fs::file_size(*this / "mess-of-.d8a"), 0u);
    EXPECT_EQ(read_file(*this / "stat.inf"), kNewSettings);
    // Only the 50 characters change; the length byte stays 50.
    std::string program = read_file(*this / "mbell");
    EXPECT_EQ(program, with_slot(fake_mbell(), here()));
    EXPECT_EQ(program[kSlot], 50);
}

// An existing database marks the directory as installed: the second run leaves both data files as
// they are and fills the slot with the same text again.
TEST_F(Installer, SecondRunKeepsDataAndWritesTheSameSlot) {
    write_file(*this / "mbell", fake_mbell());
    ASSERT_EQ(run(), 0);
    const std::string program = read_file(*this / "mbell");
    // The user's data since then: a message and changed settings.
    MessageBytes b = encode_message(nondated("Water the plants"));
    // The explicit size keeps zero bytes inside the encoded message from ending the string early.
    const std::string messages(reinterpret_cast<const char*>(b.data()), b.size());
    write_file(*this / "mess-of-.d8a", messages);
    std::string settings = kNewSettings;
    // Differs from the 0 in kNewSettings, so settings created afresh could not pass for the user's
    // own.
    settings[0] = 1;
    write_file(*this / "stat.inf", settings);

    // A later day is a second trap: a stat.inf written by this run would carry 2001 instead of
    // 1993.
    clock.date = civil_date(2001, 3, 4);
    lines.clear();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(lines, installed_lines());
    EXPECT_EQ(read_file(*this / "mess-of-.d8a"), messages);
    EXPECT_EQ(read_file(*this / "stat.inf"), settings);
    EXPECT_EQ(read_file(*this / "mbell"), program);
}

TEST_F(Installer, DatabaseWithoutSettingsCreatesNothing) {
    write_file(*this / "mbell", fake_mbell());
    MessageBytes b = encode_message(nondated("Keep me"));
    const std::string messages(reinterpret_cast<const char*>(b.data()), b.size());
    write_file(*this / "mess-of-.d8a", messages);
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(fs::exists(*this / "stat.inf"));
    EXPECT_EQ(read_file(*this / "mess-of-.d8a"), messages);
    EXPECT_EQ(lines, installed_lines());
}

// The reverse of the case above: without a database, stat.inf is written anew even though one
// exists, so old settings do not survive next to an empty database.
TEST_F(Installer, ExistingSettingsAreReplacedWithANewDatabase) {
    write_file(*this / "mbell", fake_mbell());
    // The length 15 is needed because the literal contains zero bytes; without it the string would
    // end after the first byte.
    write_file(*this / "stat.inf", std::string("\x05\x00\x02\x00\x03\x00\x09\x00\x96\x00\x00\x40\x2F\x15\x00", 15));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(read_file(*this / "stat.inf"), kNewSettings);
    EXPECT_EQ(fs::file_size(*this / "mess-of-.d8a"), 0u);
}

// The data files are created before mbell is looked at, so they must be there although mbell is
// not. The run prints an error yet returns 0, unlike the refusals further down, which return 1.
TEST_F(Installer, WithoutMbellCreatesDataThenSaysSo) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*make)(const fs::path&);
    };
    const Case cases[] = {
        {"no file mbell", [](const fs::path&) {}},
        {"mbell is a directory", [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The data files of the previous case must go, or the checks below would pass on
        // leftovers. On the first pass there is nothing to remove, which fs::remove accepts.
        for (const char* name : {"mess-of-.d8a", "stat.inf"}) fs::remove(*this / name);
        fs::remove_all(*this / "mbell");
        c.make(*this / "mbell");
        lines.clear();
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(lines, (std::vector<std::string>{"Error! I can not find the file mbell",
                                                   "It must be in the same sub-directory as the install program."}));
        EXPECT_EQ(fs::file_size(*this / "mess-of-.d8a"), 0u);
        EXPECT_EQ(read_file(*this / "stat.inf"), kNewSettings);
    }
}

// An mbell that cannot be opened for writing gets the same message and exit code 0 as one that is
// absent.
TEST_F(Installer, WriteProtectedMbellCountsAsMissing) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    write_file(*this / "mbell", fake_mbell());
    // Replaces the whole mode, leaving only read permission for the owner, so the test can still
    // read the file back afterwards.
    fs::permissions(*this / "mbell", fs::perms::owner_read);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(lines.front(), "Error! I can not find the file mbell");
    EXPECT_EQ(read_file(*this / "mbell"), fake_mbell());
}

// Through a link the slot would land in a file outside this directory, which
// other installations may run too.
TEST_F(Installer, SymbolicLinkToAMbellElsewhereIsRefused) {
    fs::create_directory(*this / "elsewhere");
    write_file(*this / "elsewhere" / "mbell", fake_mbell());
    // The link holds the full path of the target, and the message is expected to show that same
    // path.
    fs::create_symlink(*this / "elsewhere" / "mbell", *this / "mbell");
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Error! The file mbell here is a symbolic link to " + (*this / "elsewhere" / "mbell").string() + ";",
                         "copy the program itself here and run mbinst again. Nothing was written into it."}));
    EXPECT_EQ(read_file(*this / "elsewhere" / "mbell"), fake_mbell());
    EXPECT_TRUE(fs::is_symlink(*this / "mbell"));
    // The refusal concerns mbell alone: the data files were created before it, even though the run
    // returns 1.
    EXPECT_EQ(read_file(*this / "stat.inf"), kNewSettings);
}

// Through a hard link the slot would change the other installation's mbell,
// the same file under another name.
TEST_F(Installer, HardLinkToAMbellElsewhereIsRefused) {
    fs::create_directory(*this / "elsewhere");
    // The slot already names another installation, so both overwriting it and resetting it to the
    // delivered text would show.
    const std::string other = with_slot(fake_mbell(), "/opt/other-installation");
    write_file(*this / "elsewhere" / "mbell", other);
    fs::create_hard_link(*this / "elsewhere" / "mbell", *this / "mbell");
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Error! The file mbell here is one file under 2 names (hard links);",
                         "copy the program itself here and run mbinst again. Nothing was written into it."}));
    EXPECT_EQ(read_file(*this / "elsewhere" / "mbell"), other);
    // Still 2 names: the refusal must not replace the link here with a separate copy either.
    EXPECT_EQ(fs::hard_link_count(*this / "mbell"), 2u);
    EXPECT_EQ(read_file(*this / "stat.inf"), kNewSettings);
}

// A copied mbell names the installation it was copied from; where this one
// cannot be recorded, it must not go on using that one's messages.
TEST_F(Installer, RefusedDirectoryUnsetsASlotNamingAnotherInstallation) {
    // Taken before the loop changes the current directory, as the later lengths and paths are
    // built on it.
    const std::string base = here();
    // The long name needs a slash and at least one letter after base. With 49 characters one
    // letter remains, 49 + 1 + 1 = 51; with 50 the count 51 - 50 - 1 would be 0, and beyond that
    // the unsigned subtraction would wrap.
    if (base.size() + 2 > 51) GTEST_SKIP() << "the temporary directory is too long for this test";
    const struct {
        const char* what;
        std::string sub;  // under the test's directory
        std::string reason;
    } directories[] = {
        {"longer than 50", std::string(51 - base.size() - 1, 'd'), " is longer than 50 characters;"},
        {"ends in a blank", "mb ", " ends in a blank;"},
    };
    const std::string other = "/opt/other-installation";
    for (const auto& d : directories) {
        // Each directory is tried with a slot as delivered and with one naming another
        // installation; both must end as delivered, but the closing lines differ.
        for (const bool named : {false, true}) {
            SCOPED_TRACE(std::string(d.what) + (named ? ", slot naming another" : ", slot unset"));
            const fs::path sub = fs::path(base) / d.sub;
            fs::create_directory(sub);
            fs::current_path(sub);
            const std::string copied = named ? with_slot(fake_mbell(), other) : fake_mbell();
            write_file(sub / "mbell", copied);
            lines.clear();
            EXPECT_EQ(run(), 1);
            // here() already names the subdirectory, since the current directory was changed
            // above.
            std::vector<std::string> expected = {"Error! The directory " + here() + d.reason};
            // home is unset in this test, so the length refusal also explains why the "~/" form is
            // no way out. A trailing blank is refused without that line.
            if (d.reason == " is longer than 50 characters;")
                expected.push_back("and there is no home folder to record it below;");
            if (named) {
                expected.push_back("Mindbell cannot be installed there. The mbell here named " + other + ";");
                expected.push_back("it names no directory now, so that it does not use the messages there.");
            } else {
                expected.push_back("Mindbell cannot be installed there. Nothing was written into mbell.");
            }
            EXPECT_EQ(lines, expected);
            EXPECT_EQ(read_file(sub / "mbell"), fake_mbell());  // the slot as delivered
            // Step out first, so that the directory being removed is not the current one and the
            // next round can create the same name again.
            fs::current_path(base);
            fs::remove_all(sub);
        }
    }
}

// A program being run cannot be opened for writing; that is not a missing mbell.
TEST_F(Installer, MbellThatIsRunningIsNamedAsSuch) {
    const fs::path sleeper = "/bin/sleep";
    if (!fs::exists(sleeper)) GTEST_SKIP() << "no " << sleeper << " to run as mbell";
    fs::copy_file(sleeper, *this / "mbell");
    fs::permissions(*this / "mbell", fs::perms::owner_all);
    // Kept for the comparison at the end, which shows that a refused run changed no byte of the
    // running file.
    const std::string program = read_file(*this / "mbell");
    char arg0[] = "mbell";
    char arg1[] = "30";
    // posix_spawn takes pointers to non-const characters, hence the local arrays instead of
    // literals. The 30 seconds only have to outlast run(); the child is killed right after it.
    char* argv[] = {arg0, arg1, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, (*this / "mbell").c_str(), nullptr, nullptr, argv, environ), 0);
    // The file was just copied here, so a false answer from file_exists is taken to mean that it
    // cannot be opened for writing while it runs.
    const bool busy = !file_exists("mbell");
    // Must happen while the child is alive. The -1 is never compared, because the test is skipped
    // in that case.
    const int code = busy ? run() : -1;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // The skip waits until the child has been killed and reaped, so no process is left behind on
    // either way out.
    if (!busy) GTEST_SKIP() << "this system lets a running program be opened for writing";
    EXPECT_EQ(code, 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"Error! The file mbell is running: end Mindbell, then run mbinst again.",
                                               "Nothing was written into mbell."}));
    EXPECT_EQ(read_file(*this / "mbell"), program);
}

// The slot holds 50 characters: a longer directory cannot be named there.
TEST_F(Installer, DirectoryLengthDecides) {
    // Measured once; each subdirectory is built from this length, not from that of the directory
    // used before it.
    const std::size_t base = here().size();
    // 50 is the longest that fits and 51 the shortest that does not; home is unset, so there is no
    // shorter form to fall back on.
    for (std::size_t length : {std::size_t{50}, std::size_t{51}, std::size_t{90}}) {
        SCOPED_TRACE("directory of " + std::to_string(length) + " characters");
        if (base + 2 > length) GTEST_SKIP() << "the temporary directory is too long for this test";
        // One character goes to the slash: with a base of 20 and a length of 50 the name gets 29
        // letters, 20 + 1 + 29 = 50.
        fs::path sub = fs::path(here()) / std::string(length - base - 1, 'd');
        fs::create_directory(sub);
        fs::current_path(sub);
        ASSERT_EQ(here().size(), length);
        write_file(sub / "mbell", fake_mbell());
        lines.clear();
        int code = run();
        if (length <= 50) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(read_file(sub / "mbell"), with_slot(fake_mbell(), here()));
        } else {
            EXPECT_EQ(code, 1);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0], "Error! The directory " + here() + " is longer than 50 characters;");
            EXPECT_EQ(read_file(sub / "mbell"), fake_mbell());
        }
        // The data files do not wait for mbell.
        EXPECT_EQ(read_file(sub / "stat.inf"), kNewSettings);
        // Back to the base, so that the next directory is made beside this one. Made inside it,
        // the path would be longer than length and the assertion above would fail.
        fs::current_path(fs::path(here()).parent_path());
    }
}

// A directory longer than the slot is recorded as "~/" and its path below
// the home folder where that fits; one that fits neither way is refused
// with the reason, and mbell's slot is left as it was.
TEST_F(Installer, LongDirectoryBelowTheHomeFolderIsRecordedFromThere) {
    const std::string base = here();
    // Leaves room for a slash and at least two letters in the 40-byte home folder.
    if (base.size() + 3 > 40) GTEST_SKIP() << "the temporary directory is too long for this test";
    // A home folder of 40 bytes, and a symbolic link to it.
    const std::string home_dir = base + "/" + std::string(40 - base.size() - 1, 'h');
    fs::create_directory(home_dir);
    fs::create_directory_symlink(home_dir, base + "/link");
    // Below the home folder this makes 40 + 1 + 20 = 61 characters, too long for the slot, while
    // "~/" and the name take 22.
    const std::string twenty(20, 'd');
    // A directory that fits is recorded in full even below the home folder: 40 + 3 = 43. With 49
    // letters both forms fail, at 90 and 51 characters. The folder with an added "x" begins with
    // the same text as the home folder but is not below it, so comparing prefixes alone would be
    // wrong. The home folder is printed as given, with its trailing slash or link name.
    const struct {
        const char* name;
        std::string dir;
        std::optional<std::string> home;
        int code;
        std::string slot;         // on success: what the slot records
        std::string second_line;  // the line after the first
    } cases[] = {
        {"fits the slot itself", home_dir + "/mb", home_dir, 0, home_dir + "/mb", ""},
        {"recorded from the home folder", home_dir + "/" + twenty, home_dir, 0, "~/" + twenty,
         "(recorded as ~/" + twenty + ", below the home folder " + home_dir + ")"},
        {"two levels below", home_dir + "/.local/share/mindbell", home_dir, 0, "~/.local/share/mindbell",
         "(recorded as ~/.local/share/mindbell, below the home folder " + home_dir + ")"},
        {"home with a trailing slash", home_dir + "/" + twenty, home_dir + "/", 0, "~/" + twenty,
         "(recorded as ~/" + twenty + ", below the home folder " + home_dir + "/)"},
        {"home named through a link", home_dir + "/" + twenty, base + "/link", 0, "~/" + twenty,
         "(recorded as ~/" + twenty + ", below the home folder " + base + "/link)"},
        {"too long from the home folder too", home_dir + "/" + std::string(49, 'e'), home_dir, 1, "",
         "and as ~/" + std::string(49, 'e') + " it is 51 characters long;"},
        {"beside the home folder", home_dir + "x/" + twenty, home_dir, 1, "",
         "and it does not lie below the home folder " + home_dir + ";"},
        {"no home folder", home_dir + "/" + twenty, std::nullopt, 1, "", "and there is no home folder to record it below;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(c.dir);
        fs::current_path(c.dir);
        write_file(fs::path(c.dir) / "mbell", fake_mbell());
        // Set before run(), which passes the member on; assigning it in every round also clears
        // the value of the case before.
        home = c.home;
        lines.clear();
        EXPECT_EQ(run(), c.code);
        if (c.code == 0) {
            EXPECT_EQ(read_file(fs::path(c.dir) / "mbell"), with_slot(fake_mbell(), c.slot));
            std::vector<std::string> expected = installed_lines();
            // Goes between the "Installing" line and the blank one. It is empty for a directory
            // recorded in full, which prints no extra line.
            if (!c.second_line.empty()) expected.insert(expected.begin() + 1, c.second_line);
            EXPECT_EQ(lines, expected);
        } else {
            EXPECT_EQ(read_file(fs::path(c.dir) / "mbell"), fake_mbell());
            EXPECT_EQ(lines, (std::vector<std::string>{
                                 "Error! The directory " + c.dir + " is longer than 50 characters;", c.second_line,
                                 "Mindbell cannot be installed there. Nothing was written into mbell."}));
        }
        fs::current_path(base);
        // Removes only the last directory of the path, so the home folder stays for the cases that
        // follow.
        fs::remove_all(c.dir);
    }
}

// mbell trims the slot, so a directory ending in a blank would not be found.
TEST_F(Installer, DirectoryEndingInABlankIsRefused) {
    // The blank is part of the name. Once padded to 50, the slot could not tell "mb " from "mb".
    fs::path sub = fs::path(here()) / "mb ";
    fs::create_directory(sub);
    fs::current_path(sub);
    write_file(sub / "mbell", fake_mbell());
    EXPECT_EQ(run(), 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Error! The directory " + here() + " ends in a blank;");
    EXPECT_EQ(read_file(sub / "mbell"), fake_mbell());
}

TEST_F(Installer, FileWithoutSlotIsLeftAlone) {
    std::string wrong_length = fake_mbell();
    wrong_length[kSlot] = 0;
    // The slot ends at 7330, so a file needs 7331 bytes; cutting to 7330 drops just its last
    // character. The third case has the right size but 0 as length byte, so the size alone must
    // not be enough.
    const std::pair<const char*, std::string> cases[] = {
        {"empty file", ""},
        {"ends before the slot", fake_mbell().substr(0, 7330)},
        {"no length byte 50 at 7280", wrong_length},
        {"a shell script", "#!/bin/sh\necho hello\n"},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        write_file(*this / "mbell", bytes);
        lines.clear();
        EXPECT_EQ(run(), 1);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "Error! The file mbell here is not a Mindbell program (it has no install-directory slot).");
        EXPECT_EQ(read_file(*this / "mbell"), bytes);
    }
}

TEST_F(Installer, FailureToCreateTheDataFilesIsARuntimeError) {
    write_file(*this / "mbell", fake_mbell());
    // A directory of that name makes creating the file fail. There is no database yet, so the run
    // does try to create it.
    fs::create_directory(*this / "stat.inf");
    EXPECT_EQ(run(), 5);
    EXPECT_EQ(lines, std::vector<std::string>{"Runtime error 5 at create stat.inf"});
    // The data files come first, so a failure there ends the run before the slot is written.
    EXPECT_EQ(read_file(*this / "mbell"), fake_mbell());
}

TEST_F(Installer, WritesTheSlotOfTheBuiltMbell) {
    const fs::path built = fs::path(MB_BINARY_DIR) / "mbell";
    ASSERT_TRUE(fs::exists(built)) << built;
    fs::copy_file(built, *this / "mbell");
    const std::string before = read_file(*this / "mbell");
    // Checks that the real program has its slot at kSlot, with length byte 50 (hex 32) and the
    // delivered text. If its layout moves, the test stops here instead of comparing a misplaced
    // slot.
    ASSERT_EQ(before.substr(kSlot, 51), std::string(1, '\x32') + kDelivered);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(read_file(*this / "mbell"), with_slot(before, here()));
}

// The program itself, as a user runs it.
class InstallerProgram : public Installer {
protected:
    // Runs the built mbinst here with MBELL_TODAY set to `today`.
    int run_program(const std::string& today, const std::string& args = "") {
        // The date is quoted but args is not, so the shell splits "-h -V" into two arguments. The
        // program inherits the current directory, and its output files land there too.
        const std::string command = "MBELL_TODAY='" + today + "' '" + (fs::path(MB_BINARY_DIR) / "mbinst").string() +
                                    "' " + args + " >out.txt 2>err.txt";
        int status = std::system(command.c_str());
        // system returns a wait status, not the exit code. A program ended by a signal gives -1,
        // which matches no expected code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(InstallerProgram, MalformedPinnedDateIsAnErrorBeforeAnything) {
    write_file(*this / "mbell", fake_mbell());
    // Wrong order of the parts, the right form with a day that does not exist, and no date at all.
    for (const char* today : {"15-12-1993", "1993-02-30", "tomorrow"}) {
        SCOPED_TRACE(today);
        EXPECT_EQ(run_program(today), 2);
        EXPECT_NE(read_file(*this / "err.txt").find("MBELL_TODAY must be a date written YYYY-MM-DD"), std::string::npos);
        EXPECT_FALSE(fs::exists(*this / "mess-of-.d8a"));
        EXPECT_EQ(read_file(*this / "mbell"), fake_mbell());
    }
}

TEST_F(InstallerProgram, PinnedDateIsTheNewSettingsDay) {
    write_file(*this / "mbell", fake_mbell());
    EXPECT_EQ(run_program("1993-12-15"), 0);
    EXPECT_EQ(read_file(*this / "stat.inf"), kNewSettings);
    // Each line ends in a newline, so the empty second line shows up as a blank one.
    EXPECT_EQ(read_file(*this / "out.txt"), "Installing Mindbell in sub-directory " + here() + "\n\nAll done.\n");
    EXPECT_EQ(read_file(*this / "mbell"), with_slot(fake_mbell(), here()));
}

// Options the GNU way; any other argument is refused with one line and a
// pointer to --help before anything is created or written. Without arguments mbinst installs as ever.
TEST_F(InstallerProgram, CommandLine) {
    const std::string usage = "Usage: mbinst [-h | --help | -V | --version]\n";
    const std::string try_help = "Try 'mbinst --help' for more information.\n";
    // Two options together are refused too, so "-h -V" must not print the help for its first
    // argument.
    const struct {
        const char* name;
        std::string args;
        int exit_code;
        std::string out;  // the start of standard output
        std::string err;  // the start of standard error
        bool installs;
    } cases[] = {
        {"no arguments", "", 0, "Installing Mindbell in sub-directory ", "", true},
        {"--help", "--help", 0, usage, "", false},
        {"--version", "--version", 0, std::string("mbinst (Mindbell) ") + kVersion + "\n", "", false},
        {"-h", "-h", 0, usage, "", false},
        {"-V", "-V", 0, std::string("mbinst (Mindbell) ") + kVersion + "\n", "", false},
        {"unknown short option", "-x", 2, "", "mbinst: unknown option '-x'\n" + try_help, false},
        {"two options", "-h -V", 2, "", "mbinst: unexpected argument '-V'\n" + try_help, false},
        {"unknown option", "--force", 2, "", "mbinst: unknown option '--force'\n" + try_help, false},
        {"stray argument", "here", 2, "", "mbinst: unexpected argument 'here'\n" + try_help, false},
        {"an option and more", "--version now", 2, "", "mbinst: unexpected argument 'now'\n" + try_help, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the files created by the first case would still be there and make the later
        // ones look as if they had installed.
        for (const char* name : {"mess-of-.d8a", "stat.inf", "out.txt", "err.txt"}) fs::remove(*this / name);
        write_file(*this / "mbell", fake_mbell());
        EXPECT_EQ(run_program("1993-12-15", c.args), c.exit_code);
        const std::string out = read_file(*this / "out.txt");
        const std::string err = read_file(*this / "err.txt");
        // An empty expectation is tested separately, because every string starts with the empty
        // one. Otherwise a prefix is enough, as the installing line goes on with the directory.
        EXPECT_TRUE(c.out.empty() ? out.empty() : out.starts_with(c.out)) << out;
        // Compared in full, so a run that succeeds must leave standard error empty.
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(fs::exists(*this / "mess-of-.d8a"), c.installs);
        EXPECT_EQ(fs::exists(*this / "stat.inf"), c.installs);
        EXPECT_EQ(read_file(*this / "mbell"), c.installs ? with_slot(fake_mbell(), here()) : fake_mbell());
    }
}

}  // namespace
}  // namespace mb::test
