// What a slot names: the delivered slot none, a folder as written, and a
// slot beginning "~/" a folder below the home folder.
#include "store/install_slot.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "store/directories.h"
#include "base/runtime_error.h"

namespace mb::test {
namespace {

// Pads the text with blanks to the 50 characters of a slot: "~/.local/share/mindbell" has 23, so
// 27 blanks follow. The text must not be longer than 50, since the unsigned subtraction would wrap
// round.
std::string slot_of(const std::string& text) { return text + std::string(50 - text.size(), ' '); }

TEST(InstallSlot, NamesItsDirectoryWithHomeFormsReadBelowTheHomeFolder) {
    // 30 characters long, so "~/.local/share/mindbell" becomes a directory of 52 characters, more
    // than a slot could hold if written out. The expansion must not be cut to the slot's size.
    const std::optional<std::string> home = "/home/alexandra.kowalski-smith";
    const struct {
        const char* name;
        std::string slot;
        std::optional<std::string> home;
        // No value means the slot names no directory, as for the delivered "ZAP" and for a blank
        // slot.
        std::optional<std::string> directory;
    } cases[] = {
        {"as delivered", "ZAP", home, std::nullopt},
        {"blank", "", home, std::nullopt},
        {"a folder as written", "/home/ann/.local/share/mindbell", home, "/home/ann/.local/share/mindbell"},
        {"below the home folder", "~/.local/share/mindbell", home,
         "/home/alexandra.kowalski-smith/.local/share/mindbell"},
        {"below a home folder with a trailing slash", "~/mb", std::string("/home/x/"), "/home/x/mb"},
        {"below the root as home", "~/mb", std::string("/"), "/mb"},
        {"a tilde without a slash, as written", "~mb", home, "~mb"},
        {"a tilde form without a home, not needed", "/srv/mb", std::nullopt, "/srv/mb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(install_directory_of(slot_of(c.slot), c.home), c.directory);
    }
}

TEST(InstallSlot, AHomeFormWithoutAHomeFolderIsARuntimeError) {
    try {
        install_directory_of(slot_of("~/.local/share/mindbell"), std::nullopt);
        FAIL() << "no run-time error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), 3);
        // The slot is named without its padding, so the line ends right after the folder.
        EXPECT_EQ(e.line(), "Runtime error 3 at find the home folder for ~/.local/share/mindbell");
    }
}

// Restores HOME as it was.
class HomeGuard {
public:
    HomeGuard() {
        // Copied into a string because a later setenv or unsetenv may invalidate the pointer
        // getenv returned.
        if (const char* h = std::getenv("HOME")) saved_ = h;
    }
    ~HomeGuard() {
        if (saved_)
            ::setenv("HOME", saved_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    HomeGuard(const HomeGuard&) = delete;
    HomeGuard& operator=(const HomeGuard&) = delete;

private:
    // Empty when HOME was unset, which the destructor must tell apart from a HOME set to an empty
    // string.
    std::optional<std::string> saved_;
};

TEST(InstallSlot, TheHomeFolderIsHOMEElseThePasswordDatabases) {
    HomeGuard guard;
    const passwd* entry = ::getpwuid(::getuid());
    // The entry's folder counts only when it is an absolute path. It is copied here, as a later
    // password lookup may overwrite the entry.
    const std::optional<std::string> database =
        entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/' ? std::optional<std::string>(entry->pw_dir)
                                                                                : std::nullopt;
    const struct {
        const char* name;
        std::optional<std::string> value;
        std::optional<std::string> home;
    } cases[] = {
        {"HOME set", "/home/ann", "/home/ann"},
        {"HOME unset", std::nullopt, database},
        {"HOME empty", "", database},
        {"HOME relative", "ann", database},
    };
    // Only an absolute HOME is used; unset, empty and relative values all fall back to the
    // password database.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value)
            ::setenv("HOME", c.value->c_str(), 1);
        else
            ::unsetenv("HOME");
        EXPECT_EQ(home_directory(), c.home);
    }
}

TEST(InstallSlot, FitsAndHomeRelativeForms) {
    EXPECT_TRUE(fits_slot(std::string(50, 'd')));
    EXPECT_FALSE(fits_slot(std::string(51, 'd')));
    EXPECT_FALSE(fits_slot(""));
    // A trailing blank could not be told from the slot's padding, so such a folder does not fit.
    EXPECT_FALSE(fits_slot("/mb "));
    EXPECT_EQ(home_relative("/home/ann/mb", std::string("/home/ann")), "~/mb");
    EXPECT_EQ(home_relative("/home/ann/mb", std::string("/home/ann/")), "~/mb");
    // The home folder must match up to a slash: "/home/anna" merely starts with the same letters
    // as "/home/ann".
    EXPECT_EQ(home_relative("/home/anna/mb", std::string("/home/ann")), std::nullopt);
    // The home folder itself has no "~/" form, as nothing follows the slash.
    EXPECT_EQ(home_relative("/home/ann", std::string("/home/ann")), std::nullopt);
    EXPECT_EQ(home_relative("/home/ann/mb", std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace mb::test
