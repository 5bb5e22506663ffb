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
#include "ui/main_screen.h"
#include "ui/main_screen_state.h"
#include "ui/screen_context.h"

namespace mb {

struct Directories {
    std::string start;    // where MBELL was started; it returns there on every way out
    std::string install;  // holds the data files; current while MBELL runs
};

// The buffer, the console attribute and the terminal (the Display) are
// what screen/ is given; ui/ and output/ are given the pieces they use.
struct App : Display {
    explicit App(const Platform& p) : Display(p.terminal), platform(p) {}

    Platform platform;

    Today today;                      // calendar/
    Directories dirs;                 // app/
    MessageStore store{"."};          // store/: the install directory's messages (it is current)
    DueList due;                      // calendar/
    MainScreenState main;             // ui/
    std::string saying_line;          // output/: centred saying, or empty

    // What the screens are lent of the above; they refer to it, so an App
    // stays where it was made.
    ScreenContext screens{*this, store, today, due, platform.clock, platform.speaker, platform.printer};
    MainScreen main_screen{screens, main, saying_line};

    App(const App&) = delete;
    App& operator=(const App&) = delete;
};

}  // namespace mb
