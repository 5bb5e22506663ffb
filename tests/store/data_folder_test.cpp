// Where a packaged build keeps a user's files, and how it reads the shipped
// ones: the rules take the package's folder as an argument, so a folder
// build tests them too (the installed package runs them in
// tests/e2e/debian_package.sh).
#include "store/data_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <optional>
#include <string>

#include "base/runtime_error.h"
#include "store/data_files.h"
#include "support/harness.h"

namespace mb::test {
namespace {

// Gives the text as a slot of 50 characters, filled up with blanks. The text may have 50
// characters at most: beyond that the unsigned subtraction wraps to a huge count.
std::string slot_of(const std::string& text) { return text + std::string(50 - text.size(), ' '); }

// A slot that is set wins over the environment. "ZAP" and a blank slot both count as unset; then a
// packaged build takes an absolute XDG_DATA_HOME, or else .local/share under the home folder, and
// adds "mindbell" to either.
TEST(DataFolder, AnUnsetSlotNamesTheUsersFolderOnlyInAPackagedBuild) {
    const std::optional<std::string> package = "/usr/share/mindbell";
    const std::optional<std::string> home = "/home/ann";
    const struct {
        const char* name;
        std::string slot;
        std::optional<std::string> package;
        const char* xdg;
        // Without a value the files stay in the current directory.
        std::optional<std::string> folder;
    } cases[] = {
        {"folder build, slot unset: the current directory", "ZAP", std::nullopt, nullptr, std::nullopt},
        {"folder build ignores XDG_DATA_HOME", "ZAP", std::nullopt, "/data", std::nullopt},
        {"packaged, XDG_DATA_HOME unset", "ZAP", package, nullptr, "/home/ann/.local/share/mindbell"},
        {"packaged, XDG_DATA_HOME empty", "ZAP", package, "", "/home/ann/.local/share/mindbell"},
        {"packaged, XDG_DATA_HOME absolute", "ZAP", package, "/data", "/data/mindbell"},
        {"packaged, XDG_DATA_HOME relative is ignored", "ZAP", package, "data", "/home/ann/.local/share/mindbell"},
        {"packaged, a blank slot", "", package, nullptr, "/home/ann/.local/share/mindbell"},
        {"packaged, a slot set by mbinst", "/srv/mb", package, "/data", "/srv/mb"},
        {"packaged, a ~/ slot", "~/mb", package, "/data", "/home/ann/mb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(data_folder_of(slot_of(c.slot), c.package, home, c.xdg), c.folder);
    }
}

// The home folder is asked for only when it is needed: an absolute XDG_DATA_HOME settles the
// matter first, so the same call without a home folder succeeds.
TEST(DataFolder, APackagedBuildWithoutAHomeFolderIsARuntimeError) {
    EXPECT_EQ(data_folder_of(slot_of("ZAP"), "/usr/share/mindbell", std::nullopt, "/data"), "/data/mindbell");
    try {
        data_folder_of(slot_of("ZAP"), "/usr/share/mindbell", std::nullopt, nullptr);
        FAIL() << "no run-time error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), 3);
    }
}

// The temporary folder is set to 0755 beforehand, so that a change to a folder that was already
// there would show against the 0700 of the new ones.
TEST(DataFolder, MakesTheFolderAndItsParentsPrivateAndLeavesOnesThereAlone) {
    TempDir tmp;
    ::chmod(tmp.path().c_str(), 0755);
    const std::string folder = (tmp / "home/.local/share/mindbell").string();
    make_data_folder(folder);
    for (const char* part : {"home", "home/.local", "home/.local/share", "home/.local/share/mindbell"}) {
        SCOPED_TRACE(part);
        struct stat st {};
        ASSERT_EQ(::stat((tmp / part).c_str(), &st), 0);
        // The mask drops the file type from st_mode and leaves the permission bits with setuid,
        // setgid and sticky.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
    struct stat st {};
    ASSERT_EQ(::stat(tmp.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    // Has to return without an error, as the folder is now there.
    make_data_folder(folder);  // a second start
}

// A plain file stands where the first parent folder should go. The error's line has to contain
// "make " and a path that begins with that file's.
TEST(DataFolder, AFolderThatCannotBeMadeIsARuntimeError) {
    TempDir tmp;
    write_file(tmp / "home", "a file, not a folder");
    try {
        make_data_folder((tmp / "home/.local/share/mindbell").string());
        FAIL() << "no run-time error";
    } catch (const RuntimeError& e) {
        EXPECT_NE(e.line().find("make " + (tmp / "home").string()), std::string::npos) << e.line();
    }
}

// The package's folder holds help.dat "PACKAGE"; the current directory has
// its own copy or none.
TEST(DataFolder, ShippedFilesAreTheFoldersOwnElseThePackages) {
    TempDir package, folder;
    write_file(package / kHelpFile, "PACKAGE");
    ::chmod((package / kHelpFile).c_str(), 0444);  // as root owns it for others
    // Declared after the two folders, so it is destroyed before they are.
    CwdGuard cwd;
    fs::current_path(folder.path());
    const auto first_bytes = [](const std::optional<std::string>& from) {
        // The record length of 7 is the length of "PACKAGE" and "FOLDER!", so one read fetches the
        // whole file.
        RecordFile f = open_shipped_file(kHelpFile, from, 7);
        std::array<char, 7> b{};
        f.read(b.data());
        f.close();
        return std::string(b.data(), b.size());
    };
    EXPECT_TRUE(shipped_file_exists(kHelpFile, package.path().string()));
    EXPECT_FALSE(shipped_file_exists(kHelpFile, std::nullopt));
    EXPECT_EQ(first_bytes(package.path().string()), "PACKAGE");
    write_file(folder / kHelpFile, "FOLDER!");
    // The package still has its copy, but the one in the current directory comes first.
    EXPECT_EQ(first_bytes(package.path().string()), "FOLDER!");
    EXPECT_TRUE(shipped_file_exists(kHelpFile, std::nullopt));
}

TEST(DataFolder, TheUsersFilesAreMadeOnlyWhereMissing) {
    TempDir package, folder;
    // The length is given because the bytes contain zeros, at the first of which a plain literal
    // would end.
    write_file(package / kDeckFile, std::string("\x02\x00\x00\x00\x01\x00", 6));
    CwdGuard cwd;
    fs::current_path(folder.path());
    // The deck is copied from the package. The archive, which this package doesn't have, is made
    // empty.
    provide_user_files(package.path().string());
    EXPECT_EQ(read_file(folder / kDeckFile), read_file(package / kDeckFile));
    EXPECT_EQ(read_file(folder / kArchiveFile), "");
    EXPECT_FALSE(fs::exists(folder / kHelpFile));

    // A user's deck and archive, read-only ones too, stay as they are.
    write_file(folder / kDeckFile, std::string("\x01\x00\x05\x00", 4));
    write_file(folder / kArchiveFile, "archived\r\n");
    ::chmod((folder / kArchiveFile).c_str(), 0444);
    // The deck now differs from the package's in length and content, so copying it again would
    // show.
    provide_user_files(package.path().string());
    EXPECT_EQ(read_file(folder / kDeckFile), std::string("\x01\x00\x05\x00", 4));
    EXPECT_EQ(read_file(folder / kArchiveFile), "archived\r\n");
}

}  // namespace
}  // namespace mb::test
