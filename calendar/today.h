// Today as the program shows it, read from the system clock at start-up and
// again whenever the user sets a new date.
#pragma once

#include <string>

#include "base/records.h"
#include "platform/platform.h"

namespace mb {

struct Today {
    int month = 1;
    int day = 1;
    int year = 1980;
    std::string date_text;     // "Wednesday 12-15-1993"
    DayNumber day_number = 0;
};

Today read_today(SystemClock& clock);

}  // namespace mb
