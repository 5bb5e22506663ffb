// What the screen code works on: the 80 x 25 buffer, the console text
// attribute and the terminal that shows the buffer and reads the keys. A
// run's App is a Display; screen/ is given nothing else of it.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/video.h"

namespace mb {

struct Display {
    explicit Display(Terminal& t) : terminal_(&t) {}

    Terminal& terminal() const { return *terminal_; }

    ScreenBuffer screen;
    std::uint8_t console_attr = 14;  // 14 on colour displays, else 15; set at start-up

private:
    Terminal* terminal_;
};

}  // namespace mb
