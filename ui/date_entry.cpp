#include "ui/date_entry.h"

#include <array>
#include <optional>
#include <string>

#include "base/text.h"

namespace mb {
namespace {

// The month and year parts are held in five characters: what is typed
// beyond that is dropped.
constexpr std::size_t kPartLength = 5;

// An entry cut at its slashes: month/middle/year.
struct SplitEntry {
    std::string month_part;
    std::string middle;
    std::string year_part;
    bool first_slash = false;
    bool second_slash = false;
};

SplitEntry split_entry(std::string_view typed, int today_day) {
    std::string t = trim_upper(typed);
    if (t.empty()) t = decimal(today_day);  // nothing typed means today
    for (char& c : t)
        if (c == '-' || c == '\\') c = '/';
    SplitEntry s;
    if (std::size_t first = t.find('/'); first != std::string::npos) {
        s.first_slash = true;
        s.month_part = t.substr(0, first);
        t.erase(0, first + 1);
        if (std::size_t second = t.find('/'); second != std::string::npos) {
            s.second_slash = true;
            s.year_part = t.substr(second + 1);
            t.erase(second);
        }
    }
    s.middle = t;
    if (s.month_part.size() > kPartLength) s.month_part.resize(kPartLength);
    if (s.year_part.size() > kPartLength) s.year_part.resize(kPartLength);
    return s;
}

// Searched in this order, anywhere in the middle part: the first one found
// names the weekday (so "SATURDAY" reads as Tuesday, for its "TU").
struct WeekdayLetters {
    const char* letters;
    std::uint8_t weekday;
};
constexpr std::array<WeekdayLetters, 7> kWeekdayLetters = {{
    {"SU", 0}, {"M", 1}, {"TU", 2}, {"W", 3}, {"TH", 4}, {"F", 5}, {"SA", 6},
}};
constexpr std::uint8_t kNoWeekday = 255;
constexpr std::uint8_t kNoOrdinal = 255;

std::uint8_t weekday_code(const std::string& middle) {
    for (const auto& w : kWeekdayLetters)
        if (middle.find(w.letters) != std::string::npos) return w.weekday;
    return kNoWeekday;
}

std::string keep_only(const std::string& text, bool keep_plus) {
    std::string out;
    for (char c : text)
        if ((c >= '0' && c <= '9') || (keep_plus && c == '+')) out.push_back(c);
    return out;
}

// The part as a number, or the fallback when the part is empty.
std::optional<int> number_or(const std::string& part, int fallback) {
    if (part.empty()) return fallback;
    return parse_number(part);
}

DateEntry refused(DateEntryOutcome why) {
    DateEntry e;
    e.outcome = why;
    return e;
}

// The form was checked, not the date found: a weekday form of December
// 2099 may find a day of 2100, which is harmless in a message.
DateEntry resolved(DayNumber day_number, std::uint8_t ordinal, std::uint8_t weekday) {
    DateEntry e;
    e.date = date_of(day_number);
    e.outcome = DateEntryOutcome::kDate;
    e.day_number = day_number;
    e.ordinal = ordinal;
    e.weekday = weekday;
    return e;
}

// Month and year of the entry: typed, or today's. A year of two digits is
// of the 1900s. nullopt with `why` set when the entry is refused.
struct MonthYear {
    int month;
    int year;
};
std::optional<MonthYear> month_and_year(const SplitEntry& s, const Date& today, DateEntryOutcome& why) {
    std::optional<int> month = number_or(s.month_part, today.month);
    std::optional<int> year = number_or(s.year_part, today.year);
    if (!month || !year || *month <= 0 || *year <= 0) {
        why = DateEntryOutcome::kWrongFormat;
        return std::nullopt;
    }
    int y = *year < 1900 ? *year + 1900 : *year;
    if (y < 1980) {
        why = DateEntryOutcome::kAskAgain;
        return std::nullopt;
    }
    return MonthYear{*month, y};
}

DateEntry resolve_plain(const SplitEntry& s, const Date& today, DayNumber today_number) {
    DateEntryOutcome why{};
    std::optional<MonthYear> my = month_and_year(s, today, why);
    if (!my) return refused(why);
    int month = my->month;
    int year = my->year;
    int day = 0;

    std::string middle = keep_only(s.middle, true);
    if (std::size_t plus = middle.find('+'); plus != std::string::npos) {
        // +N: N days after today's day of the month in the month and year.
        middle.erase(plus, 1);
        std::optional<int> n = parse_number(middle);
        if (!n || *n == 0) return refused(DateEntryOutcome::kWrongFormat);
        Date d = date_of(day_number_of(month, today.day, year) + *n);
        month = d.month;
        year = d.year;
        day = d.day;
    } else {
        std::optional<int> n = parse_number(middle);
        if (!n || *n == 0) return refused(DateEntryOutcome::kWrongFormat);
        day = *n;
    }

    if (day_number_of(month, day, year) < today_number) {
        // A past date moves on to its next occurrence in the parts not typed.
        if (!s.first_slash) {
            if (++month > 12) {
                month = 1;
                ++year;
            }
        } else if (!s.second_slash) {
            ++year;
        } else {
            return refused(DateEntryOutcome::kWrongFormat);
        }
    }
    if (!is_valid_date(month, day, year)) return refused(DateEntryOutcome::kWrongFormat);
    return resolved(day_number_of(month, day, year), 0, kNoWeekday);
}

DateEntry resolve_weekday(const SplitEntry& s, std::uint8_t weekday, const Date& today, DayNumber today_number) {
    // The n-th weekday of the month is searched from day 7(n - 1) + 1; a
    // weekday without n from today's day of the month.
    std::optional<int> number = parse_number(keep_only(s.middle, true));
    const bool nth = number && *number != 0;
    const int n = nth ? *number : kNoOrdinal;
    auto start_day = [&] { return nth ? 7 * (n - 1) + 1 : today.day; };

    DateEntryOutcome why{};
    std::optional<MonthYear> my = month_and_year(s, today, why);
    if (!my) return refused(why);
    // Also limits n to 1..4, or 5 in a month with a 29th day.
    if (!is_valid_date(my->month, start_day(), my->year)) return refused(DateEntryOutcome::kWrongFormat);

    DayNumber found = first_weekday_from(day_number_of(my->month, start_day(), my->year), weekday);
    if (found < today_number) {
        Date f = date_of(found);
        int month = 0;
        int year = 0;
        if (!s.first_slash) {
            month = f.month + 1;
            year = f.year;
            if (month > 12) {
                month = 1;
                ++year;
            }
        } else if (!s.second_slash) {
            month = my->month;  // the month typed, next year
            year = f.year + 1;
        } else {
            return refused(DateEntryOutcome::kWrongFormat);
        }
        // Without n the search starts from today's day in that month, which
        // must be a real day there (Feb 29 of a year that has none is not),
        // also in 2100.
        if (!nth && !is_real_date(month, start_day(), year)) return refused(DateEntryOutcome::kWrongFormat);
        found = first_weekday_from(day_number_of(month, start_day(), year), weekday);
    }
    return resolved(found, static_cast<std::uint8_t>(n), weekday);
}

}  // namespace

DateEntry resolve_date_entry(std::string_view typed, const Date& today) {
    SplitEntry s = split_entry(typed, today.day);
    const DayNumber today_number = day_number_of(today.month, today.day, today.year);
    std::uint8_t weekday = weekday_code(s.middle);
    if (weekday == kNoWeekday) return resolve_plain(s, today, today_number);
    return resolve_weekday(s, weekday, today, today_number);
}

NewToday parse_new_today(std::string_view typed, const Date& today) {
    SplitEntry s = split_entry(typed, today.day);
    NewToday result;
    std::optional<int> month = number_or(s.month_part, today.month);
    if (!month) return result;
    // A year part that is not a number counts as 0, which is then ignored.
    int year = s.year_part.empty() ? today.year : parse_number(s.year_part).value_or(0);
    if (year < 1900) year += 1900;
    if (year < 1980) {
        result.outcome = NewTodayOutcome::kIgnored;
        return result;
    }
    std::optional<int> day = number_or(keep_only(s.middle, false), today.day);
    if (!day) return result;
    result.outcome = NewTodayOutcome::kDate;
    result.month = *month;
    result.day = *day;
    result.year = year;
    return result;
}

}  // namespace mb
