/*
 * Runs mbell from start to shut-down through run_mbell, on temporary installations with a headless
 * terminal. A test prepares the files and the slot that names the install directory, queues the
 * keys, runs, and then compares the exit code, the console lines, the number of full screens
 * begun, the current directory and the files left behind. Keys are queued before the run, since
 * run_mbell returns only when the session has ended. The current directory and HOME belong to the
 * whole process, so a test that changes one must see that it is put back.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

#include "base/day_number.h"
#include "support/harness.h"
#include "support/lock_holder.h"

namespace mb::test {
namespace {

// Pads the directory with blanks to the 50 characters of the slot. DIR may have at most 50 bytes:
// the subtraction is unsigned, so a longer one would wrap to a huge count and the string
// constructor would throw.
std::string slot_of(const std::string& dir) { return dir + std::string(50 - dir.size(), ' '); }

// The five console lines of a start without a database, the question last. DIR is given as the
// console shows it, which for a name outside ASCII is CP437.
const std::vector<std::string> kMissingDatabaseLines(const std::string& dir) {
    return {"Mindbell is looking for stuff in " + dir + " sub-directory",
            "Error, the file mess-of-.d8a is missing!!", "You may need to run the program MBINST",
            "for Mindbell to find its data files.      ",
            "Would you like to make a new mess-of-.d8a file?(Y/N)"};
}

TEST(Startup, EscXAndLowerXEndTheMainLoop) {
    for (KeyEvent last : {key_esc(), key_char('X'), key_char('x')}) {
        Installation inst;
        Session s(inst);
        s.type("Q1 ");  // keys that do nothing on an empty main screen
        s.press(last);
        s.press(key_char('Z'));  // typed ahead during shut-down
        EXPECT_EQ(s.run(), 0);
        // "Q", "1", the blank and the ending key make four; the "Z" behind them is never read as a
        // key but thrown away at shut-down, hence the one discarded below.
        EXPECT_EQ(s.terminal().keys_read, 4);
        EXPECT_EQ(s.terminal().discarded, 1u);
        EXPECT_FALSE(s.terminal().full_screen);
        EXPECT_TRUE(s.screen().cursor_visible);
    }
}

TEST(Startup, DeliveredSlotWorksInTheStartDirectory) {
    Installation inst;
    // Without help.dat the run ends by itself, so no key is needed, and its first console line
    // names the directory that was found.
    inst.remove("help.dat");
    Session s(inst);
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.app->dirs.install, inst.dir().string());
    EXPECT_EQ(s.terminal().lines.front(), "Mindbell is looking for stuff in " + inst.dir().string() + " sub-directory");
}

TEST(Startup, ASetSlotIsEnteredAndTheStartDirectoryRestored) {
    Installation inst;
    TempDir elsewhere;
    CwdGuard guard;
    // The process starts in another directory, so the install directory can come only from the
    // slot.
    fs::current_path(elsewhere.path());
    HeadlessPlatform hp;
    hp.slot = slot_of(inst.dir().string());
    hp.terminal.press(key_esc());
    App app(hp.platform());
    EXPECT_EQ(run_mbell(app), 0);
    EXPECT_EQ(app.dirs.install, inst.dir().string());
    EXPECT_EQ(fs::current_path(), elsewhere.path());
    EXPECT_EQ(hp.terminal.full_screen_begun, 1);
}

// The terminal ends the session (its input gone, or Esc on the notice of a
// small window) from the main screen, the add screen and the edit screen: a
// shut-down all the same, with the terminal's exit code.
TEST(Startup, ASessionEndedByTheTerminalStillShutsDown) {
    const struct {
        const char* keys;
        int exit_code;
    } cases[] = {{"", 129}, {"M", 0}, {"ME", 130}};
    // The exit codes differ from case to case, so a fixed code in the shut-down could not pass for
    // the terminal's own.
    for (const auto& c : cases) {
        Installation inst;
        inst.write_messages({nondated("Kept")});
        const std::string messages = read_file(inst / "mess-of-.d8a");
        TempDir elsewhere;
        CwdGuard guard;
        fs::current_path(elsewhere.path());
        HeadlessPlatform hp;
        hp.slot = slot_of(inst.dir().string());
        hp.terminal.type(c.keys);
        hp.terminal.end_session(c.exit_code);
        hp.terminal.type("Z");  // typed ahead
        App app(hp.platform());
        EXPECT_EQ(run_mbell(app), c.exit_code) << c.keys;
        EXPECT_FALSE(hp.terminal.full_screen) << c.keys;
        EXPECT_EQ(fs::current_path(), elsewhere.path()) << c.keys;
        EXPECT_EQ(hp.terminal.discarded, 1u) << c.keys;
        EXPECT_TRUE(hp.terminal.lines.empty()) << c.keys;
        // The add and edit screens were left without saving, so the database must still have its
        // bytes from before the run.
        EXPECT_EQ(read_file(inst / "mess-of-.d8a"), messages) << c.keys;
    }
}

TEST(Startup, ASlotBeginningWithZCountsAsNotSet) {
    Installation inst;
    inst.remove("help.dat");
    // The letter counts in either case, and blanks before it are passed over. With help.dat gone
    // each run ends without a key.
    for (std::string slot : {"ZAP", "z:\\mbell", "  Zeta"}) {
        Session s(inst);
        s.hp.slot = slot_of(slot);
        EXPECT_EQ(s.run(), 0);
        EXPECT_EQ(s.app->dirs.install, inst.dir().string()) << slot;
    }
}

// mbinst records a folder too long for the slot as "~/" and its path below
// the home folder; mbell reads it below $HOME.
TEST(Startup, ASlotBelowTheHomeFolderIsReadBelowHOME) {
    Installation inst;
    TempDir elsewhere;
    CwdGuard guard;
    const char* saved = std::getenv("HOME");
    // Copied before setenv, which may overwrite or free the text that getenv points to.
    const std::string saved_home = saved != nullptr ? saved : "";
    ::setenv("HOME", inst.dir().parent_path().c_str(), 1);
    fs::current_path(elsewhere.path());
    HeadlessPlatform hp;
    hp.slot = slot_of("~/" + inst.dir().filename().string());
    hp.terminal.press(key_esc());
    App app(hp.platform());
    const int code = run_mbell(app);
    // Put back before the checks. A HOME that was not set is removed again, not left as an empty
    // value.
    if (saved != nullptr)
        ::setenv("HOME", saved_home.c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(app.dirs.install, inst.dir().string());
    EXPECT_EQ(hp.terminal.full_screen_begun, 1);
    EXPECT_EQ(fs::current_path(), elsewhere.path());
}

TEST(Startup, ASlotNamingNoDirectoryIsARuntimeError) {
    Installation inst;
    Session s(inst);
    s.hp.slot = slot_of("/nonexistent/mindbell");
    // The number of the runtime error is also the exit code of the run.
    EXPECT_EQ(s.run(), 3);
    EXPECT_EQ(s.terminal().lines.back(), "Runtime error 3 at change to /nonexistent/mindbell");
    EXPECT_FALSE(s.terminal().full_screen);
}

// Native names are UTF-8; console lines are CP437, and the terminal shows
// them as UTF-8 again.
TEST(Startup, DirectoriesAreNamedInTheirOwnCharacters) {
    TempDir tmp;
    const fs::path cafe = tmp / "caf\xC3\xA9";
    fs::create_directory(cafe);
    // The letter is the two bytes C3 A9 in UTF-8 and the one byte 82 in CP437; the rest of the
    // path reads the same in both.
    const std::string cafe_cp437 = tmp.path().string() + "/caf\x82";

    Installation inst;
    Session in_cafe(inst);
    // Answering the question with "N" ends the run with just its five lines on the terminal.
    in_cafe.press(key_char('N'));
    EXPECT_EQ(in_cafe.run(cafe), 0);
    EXPECT_EQ(in_cafe.terminal().lines, kMissingDatabaseLines(cafe_cp437));

    Session gone(inst);
    gone.hp.slot = slot_of("/nonexistent/caf\xC3\xA9");
    EXPECT_EQ(gone.run(), 3);
    EXPECT_EQ(gone.terminal().lines.back(), "Runtime error 3 at change to /nonexistent/caf\x82");
}

TEST(Startup, MissingDatabaseAnsweredYesMakesBothFilesAndGoesOn) {
    Installation inst;
    inst.remove("mess-of-.d8a");
    SettingsRecord old;
    // A count that a new stat.inf does not have: finding 0 after the run shows that the settings
    // were made anew and not kept beside the new database.
    old.nondated_count = 7;
    old.sayings_on = 0;
    inst.write_settings(old);
    Session s(inst, civil_date(1993, 12, 15));
    s.type("y");
    s.press(key_esc());
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.terminal().lines, kMissingDatabaseLines(inst.dir().string()));
    EXPECT_EQ(fs::file_size(inst / "mess-of-.d8a"), 0u);
    EXPECT_EQ(inst.read_settings().nondated_count, 0);
    EXPECT_EQ(inst.read_settings().saying_day, 2449337);
    EXPECT_EQ(s.terminal().full_screen_begun, 1);  // went on to the main screen
}

TEST(Startup, MissingDatabaseAnsweredOtherwiseEndsWithNothingCreated) {
    // Only "Y" in either case makes the files; Enter and Esc count as no.
    for (KeyEvent answer : {key_char('N'), key_enter(), key_esc(), key_char('n')}) {
        Installation inst;
        inst.remove("mess-of-.d8a");
        const std::string settings_before = read_file(inst / "stat.inf");
        Session s(inst);
        s.press(answer);
        EXPECT_EQ(s.run(), 0);
        EXPECT_FALSE(fs::exists(inst / "mess-of-.d8a"));
        EXPECT_EQ(read_file(inst / "stat.inf"), settings_before);
        EXPECT_EQ(s.terminal().full_screen_begun, 0);  // the lines stay on the terminal
    }
}

TEST(Startup, MissingSettingsOrHelpEndsWithItsLines) {
    for (std::string name : {"stat.inf", "help.dat"}) {
        Installation inst;
        inst.write_messages({nondated("kept")});
        // Taken before the run, so that the last checks can show that a start that fails over
        // another file leaves the database alone.
        const std::string db = read_file(inst / "mess-of-.d8a");
        inst.remove(name);
        Session s(inst);
        EXPECT_EQ(s.run(), 0);
        const std::string error = name == "stat.inf" ? "Error, the file stat.inf is missing."
                                                     : "Error, the file help.dat is missing.";
        EXPECT_EQ(s.terminal().lines,
                  (std::vector<std::string>{"Mindbell is looking for stuff in " + inst.dir().string() + " sub-directory",
                                            error, "You may need to run the program MBINST",
                                            "for Mindbell to find its data files.      "}));
        EXPECT_EQ(read_file(inst / "mess-of-.d8a"), db);
        EXPECT_EQ(s.terminal().full_screen_begun, 0);
    }
}

// Console lines, before the first full screen and after it, are in the
// console text attribute: 14 (yellow on black) on a colour terminal, else 15.
TEST(Startup, ConsoleLinesAreInTheConsoleTextAttribute) {
    const struct {
        const char* name;
        bool colour;
        std::uint8_t attribute;
    } terminals[] = {{"colour", true, 14}, {"monochrome", false, 15}};
    // Each run ends in its own way. set_up is called once the installation and the session exist,
    // because it removes files, types keys or sets the printer's failure on them.
    const struct {
        const char* name;
        std::function<void(Installation&, Session&)> set_up;
        int exit_code;
        std::size_t lines;
    } runs[] = {
        {"missing stat.inf", [](Installation& inst, Session&) { inst.remove("stat.inf"); }, 0, 4},
        {"missing database",
         [](Installation& inst, Session& s) {
             inst.remove("mess-of-.d8a");
             s.press(key_char('N'));
         },
         0, 5},
        {"run-time error before the screen",
         [](Installation&, Session& s) { s.hp.slot = slot_of("/nonexistent"); }, 3, 1},
        {"run-time error on the screen",
         [](Installation& inst, Session& s) {
             // "P" needs a message to print; the printer then fails with 152, which becomes the
             // exit code, and its one line is written after the full screen.
             inst.write_messages({nondated("Print me")});
             s.hp.printer.fail_code = 152;
             s.type("P");
         },
         152, 1},
    };
    for (const auto& t : terminals) {
        for (const auto& r : runs) {
            SCOPED_TRACE(std::string(t.name) + ", " + r.name);
            Installation inst;
            Session s(inst);
            s.terminal().is_colour = t.colour;
            r.set_up(inst, s);
            EXPECT_EQ(s.run(), r.exit_code);
            EXPECT_EQ(s.terminal().lines.size(), r.lines);
            // One attribute for each line, so a single line in another colour fails the
            // comparison.
            EXPECT_EQ(s.terminal().line_attributes,
                      std::vector<std::uint8_t>(r.lines, t.attribute));
        }
    }
}

TEST(Startup, TodayComesFromTheClock) {
    Installation inst;
    Session s(inst, civil_date(1993, 12, 15));
    s.press(key_esc());
    s.run();
    EXPECT_EQ(s.app->today.date_text, "Wednesday 12-15-1993");
    EXPECT_EQ(s.app->today.day_number, 2449337);
}

// Every file of the directory with its bytes.
std::map<std::string, std::string> files_in(const fs::path& dir) {
    // Two of these maps are equal only if no file was added, removed or altered.
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(dir))
        out[entry.path().filename().string()] = read_file(entry.path());
    return out;
}

// Another mbell holds the install directory: this one says so on stderr and
// ends before any dialogue, with the files and the terminal untouched.
TEST(Startup, ASecondMbellOnTheSameDirectoryRefusesToStart) {
    for (const bool database_missing : {false, true}) {
        Installation inst;
        inst.write_messages({nondated("kept")});
        if (database_missing) inst.remove("mess-of-.d8a");
        // Taken before the lock is, and compared while it is still held, so the lock itself must
        // leave no file in the directory either.
        const auto before = files_in(inst.dir());
        TempDir elsewhere;
        CwdGuard guard;
        fs::current_path(elsewhere.path());
        LockHolder other(inst.dir().string());
        ASSERT_TRUE(other.held());

        HeadlessPlatform hp;
        hp.slot = slot_of(inst.dir().string());
        // Would answer the question about a missing database; that no key is read shows that the
        // refusal comes before the question.
        hp.terminal.type("Y");
        App app(hp.platform());
        ::testing::internal::CaptureStderr();
        const int code = run_mbell(app);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1);
        EXPECT_EQ(err, "mbell: another mbell is running on " + inst.dir().string() + "\n");
        EXPECT_TRUE(hp.terminal.lines.empty());
        EXPECT_EQ(hp.terminal.full_screen_begun, 0);
        EXPECT_EQ(hp.terminal.keys_read, 0);
        EXPECT_EQ(fs::current_path(), elsewhere.path());
        EXPECT_EQ(files_in(inst.dir()), before);
    }
}

// From the first dialogue to the end of the run, and no longer.
TEST(Startup, TheInstallDirectoryIsHeldWhileMbellRuns) {
    for (const bool database_missing : {false, true}) {
        Installation inst;
        if (database_missing) inst.remove("mess-of-.d8a");
        Session s(inst);
        std::vector<bool> free_at_wait;
        // Called when the terminal waits for a key. Each call tries to take the lock and drops it
        // again at the end of the statement, so a free directory would be seen as true without
        // disturbing the run.
        s.terminal().on_wait = [&](const ScreenBuffer&) {
            free_at_wait.push_back(LockHolder(inst.dir().string()).held());
        };
        if (database_missing) s.type("Y");
        s.press(key_esc());
        EXPECT_EQ(s.run(), 0);
        // One wait for Esc, and one more for the "Y" when the database is missing; the directory
        // was held at each of them.
        EXPECT_EQ(free_at_wait, std::vector<bool>(database_missing ? 2 : 1, false));
        // The session object still exists here, so it is the end of the run that gives the lock
        // back.
        EXPECT_TRUE(LockHolder(inst.dir().string()).held());
    }
}

}  // namespace
}  // namespace mb::test
