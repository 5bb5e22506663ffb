// libFuzzer target: any typed text against any day of the system calendar.
// What is accepted must be a real date, not before today, of the weekday
// it names, and a plain date within the system calendar (a weekday form of
// 2099 may find a day of 2100); nothing may crash, hang or read out of
// bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/day_number.h"
#include "ui/date_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose today, 1980-01-01 plus up to 65535 days.
    const mb::DayNumber first = mb::day_number_of(1, 1, 1980);
    const mb::DayNumber today_number = first + (data[0] | (data[1] << 8)) % 43830;
    const mb::Date today = mb::date_of(today_number);
    const std::string_view typed(reinterpret_cast<const char*>(data + 2), size - 2);

    const mb::DateEntry e = mb::resolve_date_entry(typed, today);
    if (e.outcome == mb::DateEntryOutcome::kDate) {
        if (!(mb::date_of(e.day_number) == e.date)) std::abort();
        if (e.weekday == 255 && !mb::is_valid_date(e.date.month, e.date.day, e.date.year)) std::abort();
        if (e.day_number >= mb::day_number_of(2, 1, 2101)) std::abort();
        if (e.day_number != mb::day_number_of(e.date.month, e.date.day, e.date.year)) std::abort();
        if (e.day_number < today_number) std::abort();
        if (e.weekday <= 6 && mb::weekday_of_day_number(e.day_number) != e.weekday) std::abort();
    }
    (void)mb::parse_new_today(typed, today);
    return 0;
}
