#include "app/startup.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/day_number.h"
#include "calendar/due_list.h"
#include "app/app.h"
#include "store/data_files.h"
#include "store/data_folder.h"
#include "store/directories.h"
#include "store/install_lock.h"
#include "store/store_edit.h"
#include "store/install_slot.h"
#include "store/record_file.h"
#include "base/runtime_error.h"
#include "base/text.h"
#include "output/help.h"
#include "output/sayings.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "ui/add_screen.h"
#include "ui/main_screen.h"

namespace mb {
namespace {

constexpr char kLookingFor[] = "Mindbell is looking for stuff in ";

// The slot as MBINST left it: trimmed (not upper-cased: the file system keeps
// case); a slot beginning with Z counts as not set, one beginning with ~/
// names a folder below the home folder.
// In a packaged build an unset slot names the user's own data folder, made
// at the first start.
void find_install_directory(App& app) {
    app.dirs.start = current_directory();
    const std::optional<std::string> package = package_data_folder();
    std::optional<std::string> slot =
        data_folder_of(app.platform.install_slot, package, home_directory(), std::getenv("XDG_DATA_HOME"));
    if (!slot) {
        app.dirs.install = app.dirs.start;
        return;
    }
    app.dirs.install = *slot;
    if (package && !slot_directory(app.platform.install_slot)) make_data_folder(app.dirs.install);
    change_directory(app.dirs.install, "change to " + app.dirs.install);
}

std::string looking_for_line(const App& app) {
    return kLookingFor + console_text(app.dirs.install) + " sub-directory";
}

void write_missing_file_lines(App& app, const std::string& error_line) {
    console_write_line(app, looking_for_line(app));
    console_write_line(app, error_line);
    console_write_line(app, "You may need to run the program MBINST");
    console_write_line(app, "for Mindbell to find its data files.      ");
}

// True when a new database was made and start-up goes on.
bool missing_database_dialogue(App& app) {
    console_write_line(app, looking_for_line(app));
    console_write_line(app, "Error, the file mess-of-.d8a is missing!!");
    console_write_line(app, "You may need to run the program MBINST");
    console_write_line(app, "for Mindbell to find its data files.      ");
    console_write_line(app, "Would you like to make a new mess-of-.d8a file?(Y/N)");
    KeyEvent k = read_key(app);
    if (k.upper() != 'Y') return false;
    app.store.create_new(app.today.day_number);
    return true;
}

int short_exit(App& app) {
    change_directory(app.dirs.start, "change to " + app.dirs.start);
    return 0;
}

void main_loop(App& app) {
    MainScreen& screen = app.main_screen;
    for (;;) {
        const KeyEvent key = read_key(app);
        char c = key.upper();
        if (c >= 'A' && c <= 'F') {
            slot_menu(screen, c);
        } else if (c == 'M') {
            run_add_screen(app.screens);
            build_due_list(app.due, app.today.day_number, app.store);
            draw_main_screen(screen);
        } else if (c == 'H') {
            main_screen_help(app);
            draw_main_screen(screen);
        } else if (c == 'P') {
            print_main_screen(screen);
            draw_main_screen(screen);
        } else if (c == ' ') {
            draw_main_screen(screen);
        }
        if (key.scan == scan::kDown && app.main.down_count != 0) scroll_down(screen);
        if (key.scan == scan::kUp && app.main.up_count != 0) scroll_up(screen);
        if (key.ends_loop()) return;
    }
}

// Back to the start directory if it can still be entered; on a way out that
// already has its exit code, that code is the one that counts.
void leave_quietly(const App& app) {
    if (!app.dirs.start.empty() && ::chdir(app.dirs.start.c_str()) != 0) {
        // Nothing to add: the way out already reports its own failure.
    }
}

void shut_down(App& app) {
    clear_screen(app);
    cursor_on(app.screen);
    change_directory(app.dirs.start, "change to " + app.dirs.start);
    app.terminal().end_full_screen();
    app.terminal().discard_typeahead();
}

}  // namespace

int run_mbell(App& app) {
    try {
        app.terminal().require_full_screen();
        app.console_attr = app.terminal().colour() ? 14 : 15;
        find_install_directory(app);
        // Held to the end of the run: two mbells on one database would each
        // write back their own view of it over the other's changes.
        const std::optional<InstallLock> lock = InstallLock::try_acquire(".");
        if (!lock) {
            std::fprintf(stderr, "mbell: another mbell is running on %s\n", app.dirs.install.c_str());
            change_directory(app.dirs.start, "change to " + app.dirs.start);
            return 1;
        }
        app.today = read_today(app.platform.clock);
        if (!app.store.exists() && !missing_database_dialogue(app)) return short_exit(app);
        if (!app.store.settings_exist()) {
            write_missing_file_lines(app, "Error, the file stat.inf is missing.");
            return short_exit(app);
        }
        if (const std::optional<std::string> package = package_data_folder()) provide_user_files(*package);
        if (!shipped_file_exists(kHelpFile, package_data_folder())) {
            write_missing_file_lines(app, "Error, the file help.dat is missing.");
            return short_exit(app);
        }
        // An import or sync killed midway is finished before anything reads
        // the messages or their counters.
        finish_cut_store_edit(app.store);
        cursor_off(app.screen);
        app.main.first_shown = 1;
        app.main.banner_pending = true;
        build_due_list(app.due, app.today.day_number, app.store);
        const std::optional<std::string> saying =
            choose_saying(app, app.store, app.today.day_number, app.platform.random, app.dirs.install);
        if (!saying) {
            cursor_on(app.screen);
            return short_exit(app);
        }
        app.saying_line = *saying;
        draw_main_screen(app.main_screen);
        main_loop(app);
        shut_down(app);
        return 0;
    } catch (const RuntimeError& e) {
        if (app.terminal().in_full_screen()) app.terminal().end_full_screen();
        app.terminal().write_line(console_text(e.line()), app.console_attr);
        leave_quietly(app);
        return e.code();
    } catch (const SessionEnded& e) {
        // The terminal cannot go on: the rest of a shut-down, with nothing
        // more to show.
        if (app.terminal().in_full_screen()) app.terminal().end_full_screen();
        leave_quietly(app);
        app.terminal().discard_typeahead();
        return e.exit_code;
    }
}

int run_mbell(const Platform& platform) {
    App app(platform);
    return run_mbell(app);
}

}  // namespace mb
