// The date column beside a message on the main, add and edit screens:
// "12-15" over "Wed93" (month-day, then the weekday's abbreviation and the
// third and fourth digits of the year). Each screen chooses where and in
// which colours; this is the one writer of its text.
#pragma once

#include <cstdint>

#include "base/day_number.h"
#include "platform/video.h"

namespace mb {

void write_date_column(ScreenBuffer& s, const Date& d, int row, int col, std::uint8_t date_attr,
                       std::uint8_t weekday_attr);

}  // namespace mb
