// The program-wide state of one MBELL run, and the platform it runs on.
// Each piece is owned by the module named beside it; others only read it.
#pragma once

#include <cstdint>
#include <string>

#include "calendar/due_list.h"
#include "calendar/today.h"
#include "store/message_store.h"
#include "base/records.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "screen/display.h"
#include "ui/main_screen_state.h"

namespace mb {

struct Directories {
    std::string start;    // where MBELL was started; it returns there on every way out
    std::string install;  // holds the data files; current while MBELL runs
};

// The buffer, the console attribute and the terminal (the Display) are
// what screen/ is given; the rest is for app/, calendar/, ui/ and output/.
struct App : Display {
    explicit App(const Platform& p) : Display(p.terminal), platform(p) {}

    Platform platform;

    Today today;                      // calendar/
    Directories dirs;                 // app/
    MessageStore store;               // store/: the install directory's messages (it is current)
    DueList due;                      // calendar/
    MainScreenState main;             // ui/
    std::string saying_line;          // output/: centred saying, or empty
    KeyEvent key;                     // ui/: the key event shared by the key loops

    void clear_key() { key = KeyEvent{}; }
};

}  // namespace mb
