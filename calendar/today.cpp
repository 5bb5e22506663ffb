/*
 * Reads the clock once and derives the numbers, the display text and the day number from that
 * reading, so they cannot straddle midnight.
 */
#include "calendar/today.h"

#include "base/day_number.h"
#include "base/text.h"

namespace mb {

Today read_today(SystemClock& clock) {
    const CivilDate d = clock.read_date();
    Today t;
    t.month = d.month;
    t.day = d.day;
    t.year = d.year;
    t.date_text = weekday_name(d.weekday) + " " + decimal(t.month) + "-" + decimal(t.day) + "-" + decimal(t.year);
    t.day_number = day_number_of(t.month, t.day, t.year);
    return t;
}

}  // namespace mb
