// The short date forms typed on the add screen, resolved against today:
// the new message's date (a day, month/day[/year], +N, a weekday, the n-th
// weekday, month/n-th weekday) and the new today of the change of date.
// Pure functions of the typed text and today, so that they can be tested
// and fuzzed apart from the screen; any text of any length is safe.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/day_number.h"

namespace mb {

enum class DateEntryOutcome {
    kDate,         // resolved; the fields below hold it
    kWrongFormat,  // show the wrong-format box and ask again
    kAskAgain,     // a year before 1980: ask again without a word
};

struct DateEntry {
    DateEntryOutcome outcome = DateEntryOutcome::kWrongFormat;
    Date date;                   // a real date from 1980-01-01 to 2099-12-31
    DayNumber day_number = 0;    // of `date`
    std::uint8_t ordinal = 0;    // 0 plain date; 1-5 n-th weekday; 255 weekday without n
    std::uint8_t weekday = 255;  // 255 plain date; else 0 (Sunday) to 6
};

// The date of a new message, typed as `typed` (at most 20 characters from
// the field, but any text is accepted) on the day `today`. The date found
// never lies before today.
DateEntry resolve_date_entry(std::string_view typed, const Date& today);

enum class NewTodayOutcome {
    kDate,         // ask the system to set month/day/year (not yet checked)
    kWrongFormat,  // show the wrong-format box
    kIgnored,      // a year before 1980: nothing changes, nothing is said
};

struct NewToday {
    NewTodayOutcome outcome = NewTodayOutcome::kWrongFormat;
    int month = 0;
    int day = 0;
    int year = 0;
};

// The new today typed for the change of date (month/day/year, any part
// left out taken from today). Whether the date is real is for the system
// to say when it is asked to set it.
NewToday parse_new_today(std::string_view typed, const Date& today);

}  // namespace mb
