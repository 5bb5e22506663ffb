// mbpath --login and --no-login: Mindbell in the user's login, as mbpath
// puts mbell into AUTOEXEC.BAT on DOS. A marked block at the end of
// ~/.profile lists the coming days' messages (mbell --days 3) in every new
// login shell, silent where the installation is gone; where a desktop is in
// use, an XDG autostart entry (~/.config/autostart/mindbell.desktop) sends
// today's as a notification (mbell --notify) at desktop login. --no-login
// takes both out again, the rest of ~/.profile left byte for byte.
//
// The same care as the AUTOEXEC.BAT edit: the old ~/.profile kept as
// ~/.profile.kab, the new one written whole beside it and renamed into
// place, a second run changing nothing, and a symbolic link, a hard link or
// a file that is not plain under any of the names refused before anything
// changes.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "autoexec/autoexec.h"

namespace mbpath {

inline constexpr const char* kProfileFile = ".profile";
inline constexpr const char* kProfileBackup = ".profile.kab";
inline constexpr const char* kProfileTemporary = ".profile.tmpmbell";
inline constexpr const char* kAutostartFile = "mindbell.desktop";
inline constexpr const char* kAutostartTemporary = ".mindbell.desktop.tmpmbell";

// The lines that open and close the block in ~/.profile.
inline constexpr const char* kBlockBegin = "# >>> Mindbell: mbpath --login put this here; mbpath --no-login takes it out";
inline constexpr const char* kBlockEnd = "# <<< Mindbell";

struct LoginSetup {
    std::filesystem::path home;              // where ~/.profile is
    std::filesystem::path autostart;         // the XDG autostart folder
    std::string install_directory;           // where mbell is
    bool desktop = false;                    // a desktop is in use: the autostart entry too
};

// The setup from the environment: HOME, XDG_CONFIG_HOME (else ~/.config)
// and whether a desktop is in use (XDG_CURRENT_DESKTOP, WAYLAND_DISPLAY or
// DISPLAY set, or an autostart folder already there). Refusal without an
// absolute HOME.
LoginSetup login_setup_from_environment(const std::string& install_directory);

// DIRECTORY/mbell.
std::string mbell_path(const std::string& install_directory);

// The block for ~/.profile and the autostart entry, as they are written.
std::string profile_block(const std::string& install_directory);
std::string autostart_entry(const std::string& install_directory);

// ~/.profile's bytes with the block put in (in place of one that is there,
// else at the end) or taken out. Refusal for a block without its end.
std::string profile_with_block(const std::string& profile, const std::string& block);
std::string profile_without_block(const std::string& profile);

// One run of --login (`add`) or --no-login; the lines it writes go to
// `console`. Throws RunTimeError or Refusal.
void configure_login(const LoginSetup& setup, bool add, Console& console);

// configure_login with its failures as one line each on `errors`; returns
// the exit code (0, kRefusalExit, or a run-time error's code).
int run_login(const LoginSetup& setup, bool add, Console& console, std::ostream& errors);

}  // namespace mbpath
