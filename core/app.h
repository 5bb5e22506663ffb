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

struct App {
    explicit App(const Platform& p) : platform(p) {}

    Platform platform;
    Terminal& terminal() { return platform.terminal; }

    ScreenBuffer screen;              // screen/
    std::uint8_t console_attr = 14;   // screen/: 14 on colour displays, else 15
    Today today;                      // core/
    Directories dirs;                 // core/
    MessageStore store;               // core/: the install directory's messages (it is current)
    DueList due;                      // calendar/
    MainScreenState main;             // ui/
    std::string saying_line;          // output/: centred saying, or empty
    KeyEvent key;                     // screen/: the key event shared by the key loops

    void clear_key() { key = KeyEvent{}; }
};

}  // namespace mb
