// The table of dismissals that do not finish their message: the record,
// today, and the target and advance it is left with. tests/calendar runs it
// through the rule alone, tests/ui through the main screen on real files.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "base/records.h"

namespace mb::test {

struct Ymd {
    int year, month, day;
};

// One dismissal of one message.
struct DismissCase {
    const char* name;
    std::uint8_t kind;
    DayNumber target;
    std::uint8_t advance, step, first_advance;
    std::uint16_t date_form;  // ordinal | weekday << 8, or the period of kind 6
    Ymd today;
    DayNumber expected_target;
    std::uint8_t expected_advance;
};

const std::vector<DismissCase>& dismissal_cases();
void PrintTo(const DismissCase& c, std::ostream* os);

}  // namespace mb::test
