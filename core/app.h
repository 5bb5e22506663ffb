// The program-wide state of one MBELL run, and the platform it runs on.
// Each piece is owned by the module named beside it; others only read it.
#pragma once

#include <cstdint>
#include <string>

#include "calendar/due_list.h"
#include "core/message_store.h"
#include "core/records.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "screen/display.h"
#include "ui/main_screen_state.h"

namespace mb {

// Today, set by set_up_today (core/startup).
struct Today {
    int month = 1;
    int day = 1;
    int year = 1980;
    std::string weekday_name;  // "Wednesday"
    std::string date_text;     // "Wednesday 12-15-1993"
    DayNumber day_number = 0;
};

struct Directories {
    std::string start;    // where MBELL was started; it returns there on every way out
    std::string install;  // holds the data files; current while MBELL runs
};

// The buffer, the console attribute and the terminal (the Display) are
// what screen/ is given; the rest is for core/, calendar/, ui/ and output/.
struct App : Display {
    explicit App(const Platform& p) : Display(p.terminal), platform(p) {}

    Platform platform;

    Today today;                      // core/
    Directories dirs;                 // core/
    MessageStore store;               // core/: the install directory's messages (it is current)
    DueList due;                      // calendar/
    MainScreenState main;             // ui/
    std::string saying_line;          // output/: centred saying, or empty
    KeyEvent key;                     // ui/: the key event shared by the key loops

    void clear_key() { key = KeyEvent{}; }
};

}  // namespace mb
