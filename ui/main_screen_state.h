// The main screen's window onto the due list, kept between drawings.
#pragma once

#include <array>
#include <cstdint>

namespace mb {

struct MainScreenState {
    std::int16_t first_shown = 1;  // first due-list position shown
    bool banner_pending = true;    // row 4 shows the banner until the first drawing
    std::array<std::int16_t, 6> slot_map{};  // due-list position per slot A-F, 0 for none
    std::int16_t down_count = 0;
    std::int16_t up_count = 0;
};

}  // namespace mb
