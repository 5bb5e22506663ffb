// What the screens work on: the display, the messages, today and today's due
// list, and the parts of the platform they sound, pause and print with. The
// roof (app/) lends them; a screen keeps none of it.
#pragma once

#include "calendar/due_list.h"
#include "calendar/today.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "store/message_store.h"

namespace mb {

struct ScreenContext {
    Display& display;
    MessageStore& store;
    Today& today;        // the add screen's C sets a new one
    DueList& due;        // today's, built by the caller
    SystemClock& clock;  // sets the date; the pauses of the edit screen's K
    Speaker& speaker;
    Printer& printer;
};

}  // namespace mb
