/*
 * Turns a date into two short strings and writes them at one column on adjacent rows.
 */
#include "ui/date_column.h"

#include <string>

#include "base/text.h"
#include "screen/screen.h"

namespace mb {

void write_date_column(ScreenBuffer& s, const Date& d, int row, int col, std::uint8_t date_attr,
                       std::uint8_t weekday_attr) {
    write_at(s, decimal(d.month) + "-" + decimal(d.day), row, col, date_attr);
    const std::string year = decimal(d.year);
    // The size test keeps substr from throwing on a one-digit year: 1993 gives "93", 805 gives
    // "5", 42 gives nothing.
    const std::string year_digits = year.size() > 2 ? year.substr(2, 2) : std::string();
    write_at(s, weekday_abbreviation(weekday_of(d.month, d.day, d.year)) + year_digits, row + 1, col, weekday_attr);
}

}  // namespace mb
