// Component to message: the record the add screen would have made for an
// event or a to-do, and a report line for each thing Mindbell cannot hold.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>

#include "base/day_number.h"
#include "calendar/reschedule.h"
#include "ical/ical_mapping.h"
#include "ical/report_text.h"
#include "base/cp437.h"

namespace mb::ical {
namespace {

// What the add screen's fields can hold.
constexpr int kMaxAdvance = 99;
constexpr int kMaxPeriod = 999;
constexpr std::size_t kTextWidth = 119;
// A series with COUNT is followed this many occurrences at most to find
// whether it has ended; a longer one is taken as still running.
constexpr int kMaxCounted = 5000;
// The dates of a rule followed whatever the time they take.
constexpr int kAlwaysListed = 64;

// Nor is any series followed for longer than this.
constexpr std::chrono::milliseconds kIterationTime{5};

// libical expands a time zone's changes lazily, into the zone itself, and
// sorts a calendar's zones on first look-up: one thread at a time.
std::mutex zone_mutex;

const DayNumber kFirstDay = day_number_of(1, 1, 1980);
const DayNumber kLastDay = day_number_of(12, 31, 2099);

std::string ordinal_word(int n) {
    static const char* const kWords[] = {"", "1st", "2nd", "3rd", "4th", "5th"};
    return n >= 1 && n <= 5 ? kWords[n] : std::to_string(n) + "th";
}

// BYxxx lists end at ICAL_RECURRENCE_ARRAY_MAX unless full.
template <std::size_t N>
std::vector<short> by_list(const short (&values)[N]) {
    std::vector<short> out;
    for (short v : values) {
        if (v == ICAL_RECURRENCE_ARRAY_MAX) break;
        out.push_back(v);
    }
    return out;
}

// libical's weekdays run 1 = Sunday .. 7 = Saturday; ours 0 .. 6.
int weekday_of_byday(short v) { return static_cast<int>(icalrecurrencetype_day_day_of_week(v)) - 1; }

std::string rule_text(const icalrecurrencetype& rule) {
    char* text = icalrecurrencetype_as_string_r(const_cast<icalrecurrencetype*>(&rule));
    std::string s = text ? text : "";
    std::free(text);
    return s;
}

// The longest month M can have: as in a leap year.
int longest_month(int month) { return days_in_month(month, 2000); }

bool in_range(int v, int low, int high) { return v >= low && v <= high && v != 0; }

// Why a rule can never give a date, decided from its parts alone: libical
// would search year after year for one, up to its last year, for each
// event. Empty when it may occur.
std::string never_occurs(const icalrecurrencetype& rule) {
    std::vector<int> months;
    for (short v : by_list(rule.by_month)) {
        const int m = icalrecurrencetype_month_month(v);
        if (m < 1 || m > 12) return "there is no month " + std::to_string(m);
        months.push_back(m);
    }
    if (months.empty())
        for (int m = 1; m <= 12; ++m) months.push_back(m);
    const int longest = longest_month(*std::max_element(months.begin(), months.end(), [](int a, int b) {
        return longest_month(a) < longest_month(b);
    }));
    const std::vector<short> month_days = by_list(rule.by_month_day);
    for (short d : month_days)
        if (!in_range(d, -31, 31)) return "there is no day " + std::to_string(d) + " of a month";
    if (!month_days.empty() &&
        std::none_of(month_days.begin(), month_days.end(), [&](short d) { return std::abs(d) <= longest; }))
        return "none of its months has day " + std::to_string(month_days.front());
    // An n-th weekday is counted in the month (monthly, or yearly in given
    // months) or in the year.
    const bool in_month =
        rule.freq == ICAL_MONTHLY_RECURRENCE || (rule.freq == ICAL_YEARLY_RECURRENCE && !by_list(rule.by_month).empty());
    const int most = in_month ? 5 : 53;
    std::vector<int> ordinals;
    for (short v : by_list(rule.by_day)) {
        const int n = icalrecurrencetype_day_position(v);
        if (n != 0 && !in_range(n, -most, most))
            return "no " + std::string(in_month ? "month" : "year") + " has " + std::to_string(std::abs(n)) + " " +
                   weekday_name(weekday_of_byday(v)) + "s";
        ordinals.push_back(n);
    }
    // An n-th weekday of a month falls on days 7n-6 to 7n (from the end for
    // a negative n); a day of the month must meet one of them.
    if (in_month && !month_days.empty() && !ordinals.empty() &&
        std::none_of(ordinals.begin(), ordinals.end(), [](int n) { return n == 0; })) {
        auto meets = [&](int n, int d) {
            for (int length = 28; length <= longest; ++length) {
                const int day = d > 0 ? d : length + 1 + d;
                if (day < 1 || day > length) continue;
                const int first = n > 0 ? 7 * n - 6 : length + 7 * n + 1;
                if (day >= first && day <= first + 6) return true;
            }
            return false;
        };
        bool any = false;
        for (int n : ordinals)
            for (short d : month_days) any = any || meets(n, d);
        if (!any) return "its weekdays never fall on its days of the month";
    }
    for (short v : by_list(rule.by_year_day))
        if (!in_range(v, -366, 366)) return "there is no day " + std::to_string(v) + " of a year";
    for (short v : by_list(rule.by_week_no))
        if (!in_range(v, -53, 53)) return "there is no week " + std::to_string(v) + " of a year";
    for (short v : by_list(rule.by_set_pos))
        if (!in_range(v, -366, 366)) return "there is no position " + std::to_string(v) + " in a set";
    for (short v : by_list(rule.by_hour))
        if (v < 0 || v > 23) return "there is no hour " + std::to_string(v);
    for (short v : by_list(rule.by_minute))
        if (v < 0 || v > 59) return "there is no minute " + std::to_string(v);
    for (short v : by_list(rule.by_second))
        if (v < 0 || v > 60) return "there is no second " + std::to_string(v);
    return {};
}

class Mapper {
public:
    Mapper(icalcomponent* item, DayNumber today) : item_(item), today_(today) {
        const char* uid = icalcomponent_get_uid(item);
        in_.uid = uid ? uid : "";
        const char* summary = icalcomponent_get_summary(item);
        in_.summary = summary ? summary : "";
    }

    Incoming run() {
        icalproperty_status status = icalcomponent_get_status(item_);
        if (status == ICAL_STATUS_CANCELLED) return skipped_incoming("cancelled (STATUS:CANCELLED)");
        if (icalcomponent_get_first_property(item_, ICAL_RECURRENCEID_PROPERTY))
            return skipped_incoming("a changed occurrence of a series (RECURRENCE-ID)");
        bool ok = icalcomponent_isa(item_) == ICAL_VTODO_COMPONENT ? map_todo() : map_event();
        if (!ok) return std::move(in_);
        map_text();
        in_.record = r_;
        // What Mindbell wrote and reads back as it wrote it is held as it
        // is, whatever a line about other calendars' events would say.
        if (in_.outcome == Outcome::nearest && written_by_mindbell() &&
            signature(item_) == signature(to_component(r_, in_.uid, 0).get())) {
            in_.outcome = Outcome::exact;
            in_.report.clear();
        }
        return std::move(in_);
    }

private:
    void nearest(const std::string& why) {
        in_.report.push_back(quoted() + ": " + why + "; imported as nearest");
        in_.outcome = Outcome::nearest;
    }
    // Only the reason it was skipped is reported.
    void skip(const std::string& why) {
        in_.report.assign(1, quoted() + ": " + why + "; skipped");
        in_.outcome = Outcome::skipped;
        in_.record.reset();
    }
    Incoming skipped_incoming(const std::string& why) {
        skip(why);
        return std::move(in_);
    }
    bool skipped(const std::string& why) {
        skip(why);
        return false;
    }
    std::string quoted() const { return quoted_summary(in_.summary); }

    bool written_by_mindbell() const {
        icalproperty* p = icalcomponent_get_first_property(root(), ICAL_PRODID_PROPERTY);
        const char* id = p ? icalproperty_get_prodid(p) : nullptr;
        return id && mindbell_product(id);
    }

    // The parts of a component the mapping reads, as libical writes them.
    static std::string signature(icalcomponent* c) {
        if (!c) return {};
        std::string s = icalcomponent_kind_to_string(icalcomponent_isa(c));
        for (icalproperty_kind k :
             {ICAL_DTSTART_PROPERTY, ICAL_RRULE_PROPERTY, ICAL_SUMMARY_PROPERTY, ICAL_EXDATE_PROPERTY, ICAL_RDATE_PROPERTY,
              ICAL_EXRULE_PROPERTY, ICAL_STATUS_PROPERTY, ICAL_RECURRENCEID_PROPERTY, ICAL_DTEND_PROPERTY,
              ICAL_DURATION_PROPERTY, ICAL_DUE_PROPERTY, ICAL_COMPLETED_PROPERTY})
            for (icalproperty* p = icalcomponent_get_first_property(c, k); p; p = icalcomponent_get_next_property(c, k)) {
                char* text = icalproperty_as_ical_string_r(p);
                s += text ? text : "";
                std::free(text);
            }
        std::multiset<std::string> triggers;
        for (icalcomponent* a = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); a;
             a = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
            icalproperty* p = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
            char* text = p ? icalproperty_as_ical_string_r(p) : nullptr;
            triggers.insert(text ? text : "-");
            std::free(text);
        }
        for (const std::string& t : triggers) s += t;
        return s;
    }

    // --- dates ---

    icalcomponent* root() const {
        icalcomponent* c = item_;
        while (icalcomponent_get_parent(c)) c = icalcomponent_get_parent(c);
        return c;
    }

    icaltimezone* zone_of(icalproperty* p, const icaltimetype& t) {
        if (icaltime_is_utc(t)) return icaltimezone_get_utc_timezone();
        icalparameter* param = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
        if (!param) return nullptr;
        const char* tzid = icalparameter_get_tzid(param);
        if (!tzid) return nullptr;
        if (icaltimezone* z = icalcomponent_get_timezone(root(), tzid)) return z;
        if (icaltimezone* z = icaltimezone_get_builtin_timezone_from_tzid(tzid)) return z;
        if (icaltimezone* z = icaltimezone_get_builtin_timezone(tzid)) return z;
        if (!unknown_zone_noted_) {
            nearest("time zone " + printable(tzid) + " is unknown: its times are taken as local times");
            unknown_zone_noted_ = true;
        }
        return nullptr;
    }

    // The local date and the seconds into it of a DATE or DATE-TIME value:
    // a zoned time is moved into this machine's time zone (TZ), a floating
    // time and a date are taken as written.
    struct Moment {
        DayNumber day;
        long seconds;
    };
    Moment moment_of(icalproperty* p, icaltimetype t) {
        if (t.is_date) return {day_number_of(t.month, t.day, t.year), 0};
        std::lock_guard hold(zone_mutex);
        if (icaltimezone* zone = zone_of(p, t)) {
            std::time_t when = icaltime_as_timet_with_zone(t, zone);
            std::tm local{};
            if (localtime_r(&when, &local))
                return {day_number_of(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900),
                        local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec};
        }
        return {day_number_of(t.month, t.day, t.year), t.hour * 3600L + t.minute * 60L + t.second};
    }

    // --- a to-do ---

    bool map_todo() {
        if (icalcomponent_get_status(item_) == ICAL_STATUS_COMPLETED ||
            icalcomponent_get_first_property(item_, ICAL_COMPLETED_PROPERTY))
            return skipped("a completed to-do");
        r_.kind = kind::kNonDated;
        r_.ordinal = 0;
        r_.weekday = 255;
        r_.target = 0;
        icalproperty* due = icalcomponent_get_first_property(item_, ICAL_DUE_PROPERTY);
        if (!due) due = icalcomponent_get_first_property(item_, ICAL_DTSTART_PROPERTY);
        if (due) {
            Moment m = moment_of(due, icalproperty_get_value(due) ? icalvalue_get_datetime(icalproperty_get_value(due))
                                                                   : icaltime_null_time());
            nearest("the to-do's date " + iso_date(m.day) + " is not held (a to-do is a non-dated message)");
        }
        if (icalcomponent_get_first_property(item_, ICAL_RRULE_PROPERTY)) nearest("a repeating to-do is not held: it is shown every day");
        if (icalcomponent_get_first_component(item_, ICAL_VALARM_COMPONENT))
            nearest("reminders of a to-do are not held: it is shown every day");
        return true;
    }

    // --- an event ---

    bool map_event() {
        icalproperty* dtstart = icalcomponent_get_first_property(item_, ICAL_DTSTART_PROPERTY);
        if (!dtstart) return skipped("no start date (DTSTART)");
        const icaltimetype written = icalproperty_get_dtstart(dtstart);
        start_ = moment_of(dtstart, written);
        zone_shift_ = start_.day - day_number_of(written.month, written.day, written.year);
        icalproperty* rrule = icalcomponent_get_first_property(item_, ICAL_RRULE_PROPERTY);
        r_.ordinal = 0;
        r_.weekday = 255;
        if (!rrule) {
            r_.kind = kind::kOneTime;
            r_.target = start_.day;
            if (icalcomponent_get_first_property(item_, ICAL_RDATE_PROPERTY))
                nearest("its further dates (RDATE) are not held: only the first is");
        } else {
            icalrecurrencetype rule = icalproperty_get_rrule(rrule);
            if (icalcomponent_get_next_property(item_, ICAL_RRULE_PROPERTY))
                nearest("only the first of its repeat rules (RRULE) is held");
            if (const std::string why = never_occurs(rule); !why.empty())
                return skipped("its repeat rule can never occur: " + why + " (" + rule_text(rule) + ")");
            first_rule_ = rule;
            first_start_ = icalproperty_get_dtstart(dtstart);
            map_rule(rule);
            if (in_.outcome == Outcome::skipped) return false;
            // A series still to begin begins on the first date its own rule
            // gives, whatever the nearest rule Mindbell holds would give.
            if (start_.day >= today_ && first_listed() && *first_listed() != r_.target) {
                const bool other_day = date_of(*first_listed()).day != date_of(r_.target).day;
                r_.target = *first_listed();
                if (other_day && r_.kind == kind::kMonthly && !holds_nth_weekday(r_))
                    nearest("it begins on " + iso_date(r_.target) + ", its first date, and then repeats on day " +
                            std::to_string(date_of(r_.target).day) + " of every month");
            }
            if (rule.count > 0 || !icaltime_is_null_time(rule.until)) {
                bool out_of_time = false;
                std::optional<DayNumber> next =
                    next_listed_occurrence(rule, first_start_, out_of_time);
                if (!next && out_of_time)
                    return skipped("its repeat rule gives no date within the time an event may take (" +
                                   rule_text(rule) + ")");
                if (!next) return skipped("a series that has ended (" + end_text(rule) + ")");
                nearest("its end (" + end_text(rule) + ") is not held: it repeats on");
            }
            for (auto [prop, name] : {std::pair{ICAL_EXDATE_PROPERTY, "exceptions (EXDATE)"},
                                      std::pair{ICAL_RDATE_PROPERTY, "further dates (RDATE)"},
                                      std::pair{ICAL_EXRULE_PROPERTY, "exception rules (EXRULE)"}})
                if (icalcomponent_get_first_property(item_, prop)) nearest(std::string("its ") + name + " are not held");
        }
        if (r_.kind == kind::kOneTime) {
            if (r_.target < today_) return skipped("a one-time event on " + iso_date(r_.target) + ", before today");
        } else if (const auto next = mindbell_next()) {
            r_.target = *next;
        } else if (r_.target < today_) {
            r_.target = next_on_or_after_today();
        }
        if (r_.target > kLastDay) return skipped("its date " + iso_date(r_.target) + " lies after 2099");
        if (r_.target < kFirstDay) return skipped("its date " + iso_date(r_.target) + " lies before 1980");
        map_alarms();
        return true;
    }

    // The date Mindbell shows next of another client's series
    // (X-MINDBELL-NEXT, written by a dismissal in Mindbell), when it is one
    // of the series' dates as Mindbell holds them.
    std::optional<DayNumber> mindbell_next() const {
        for (icalproperty* p = icalcomponent_get_first_property(item_, ICAL_X_PROPERTY); p;
             p = icalcomponent_get_next_property(item_, ICAL_X_PROPERTY)) {
            const char* name = icalproperty_get_x_name(p);
            if (!name || std::string_view(name) != kNextProperty) continue;
            const char* value = icalproperty_get_value_as_string(p);
            if (!value) return std::nullopt;
            const std::optional<DayNumber> next = day_of_date_value(value);
            if (!next || *next < r_.target || *next > kLastDay) return std::nullopt;
            // Stepped as a dismissal steps it: about a century of days at most.
            return reached_by_steps(r_, *next, 40000) ? next : std::nullopt;
        }
        return std::nullopt;
    }

    // The series' first listed date, looked for once and only where it
    // matters: libical's iterator costs more than the rest of the mapping.
    const std::optional<DayNumber>& first_listed() {
        if (!first_known_) {
            first_listed_ = starts_on_its_rule(first_rule_, first_start_)
                                ? std::optional<DayNumber>(start_.day)
                                : first_listed_occurrence(first_rule_, first_start_);
            first_known_ = true;
        }
        return first_listed_;
    }

    // A rule that narrows nothing but to DTSTART's own month (Mindbell's
    // own forms): DTSTART is its first date, no iterator needed.
    static bool starts_on_its_rule(const icalrecurrencetype& rule, const icaltimetype& dtstart) {
        const bool daily_or_longer =
            rule.freq == ICAL_DAILY_RECURRENCE || rule.freq == ICAL_WEEKLY_RECURRENCE ||
            rule.freq == ICAL_MONTHLY_RECURRENCE || rule.freq == ICAL_YEARLY_RECURRENCE;
        const std::vector<short> months = by_list(rule.by_month);
        return daily_or_longer && icaltime_is_null_time(rule.until) && by_list(rule.by_second).empty() &&
               by_list(rule.by_minute).empty() && by_list(rule.by_hour).empty() && by_list(rule.by_day).empty() &&
               by_list(rule.by_month_day).empty() && by_list(rule.by_year_day).empty() &&
               by_list(rule.by_week_no).empty() && by_list(rule.by_set_pos).empty() &&
               (months.empty() || (months.size() == 1 && months.front() == dtstart.month));
    }

    // The first occurrence of the series as libical lists it (a DTSTART
    // that the rule does not give is not one), in this machine's dates.
    std::optional<DayNumber> first_listed_occurrence(const icalrecurrencetype& exact, icaltimetype dtstart) const {
        icalrecur_iterator* it = icalrecur_iterator_new(by_days(exact), dtstart);
        if (!it) return std::nullopt;
        const icaltimetype t = icalrecur_iterator_next(it);
        icalrecur_iterator_free(it);
        if (icaltime_is_null_time(t)) return std::nullopt;
        return day_number_of(t.month, t.day, t.year) + zone_shift_;
    }

    std::string end_text(const icalrecurrencetype& rule) const {
        if (rule.count > 0) return "COUNT=" + std::to_string(rule.count);
        return "UNTIL " + iso_date(day_number_of(rule.until.month, rule.until.day, rule.until.year));
    }

    // The first occurrence on or after today of a rule with an end, as
    // libical counts them; empty when the series has ended. An UNTIL series
    // is looked at from today on; a COUNT series must be counted from its
    // start, so a very long one is not followed to its end.
    std::optional<DayNumber> next_listed_occurrence(const icalrecurrencetype& exact, icaltimetype dtstart,
                                                    bool& out_of_time) {
        const DayNumber shift = zone_shift_;
        const icalrecurrencetype rule = by_days(exact);
        icalrecur_iterator* it = icalrecur_iterator_new(rule, dtstart);
        if (!it) return std::nullopt;
        const bool counted = rule.count > 0;
        if (!counted) {
            Date from = date_of(std::max(today_ - shift, start_.day - shift));
            icaltimetype start = dtstart;
            start.year = from.year;
            start.month = from.month;
            start.day = from.day;
            icalrecur_iterator_set_start(it, start);
        }
        std::optional<DayNumber> found;
        const auto deadline = std::chrono::steady_clock::now() + kIterationTime;
        for (int i = 0; i < kMaxCounted || !counted; ++i) {
            icaltimetype t = icalrecur_iterator_next(it);
            if (icaltime_is_null_time(t)) break;
            DayNumber d = day_number_of(t.month, t.day, t.year) + shift;
            // Out of time, as out of count: a series still running. The
            // first dates are always looked at, so that a short series is
            // found ended however busy the machine is.
            const bool late = i >= kAlwaysListed && std::chrono::steady_clock::now() > deadline;
            if (d >= today_ || (counted && (i + 1 == kMaxCounted || late))) {
                found = std::max(d, today_);
                break;
            }
            if (late) {
                out_of_time = true;
                break;
            }
        }
        icalrecur_iterator_free(it);
        return found;
    }

    // A rule that repeats within a day, looked at day by day: libical would
    // step through every second or minute of the years to a day its other
    // parts allow (February 30: never), and the message repeats by days
    // anyway. Every allowed day holds an occurrence when they are at most a
    // day apart; COUNT grows with the days between them when they are more.
    static icalrecurrencetype by_days(icalrecurrencetype rule) {
        long unit = 0;
        for (auto [freq, seconds] : {std::pair{ICAL_SECONDLY_RECURRENCE, 1L}, std::pair{ICAL_MINUTELY_RECURRENCE, 60L},
                                     std::pair{ICAL_HOURLY_RECURRENCE, 3600L}})
            if (rule.freq == freq) unit = seconds;
        if (unit == 0) return rule;
        const long apart = std::max<long>(1, rule.interval) * unit;
        if (rule.count > 0)
            rule.count = static_cast<int>(std::min<long>(INT_MAX, rule.count * ((apart + 86399) / 86400)));
        rule.freq = ICAL_DAILY_RECURRENCE;
        rule.interval = 1;
        rule.by_second[0] = rule.by_minute[0] = rule.by_hour[0] = ICAL_RECURRENCE_ARRAY_MAX;
        return rule;
    }

    // --- the repeat rule ---

    void map_rule(const icalrecurrencetype& rule) {
        const Date s = date_of(start_.day);
        const int interval = std::max<int>(1, rule.interval);
        const std::vector<short> by_day = by_list(rule.by_day);
        const std::vector<short> by_month_day = by_list(rule.by_month_day);
        const std::vector<short> by_month = by_list(rule.by_month);
        for (auto [present, name] : {std::pair{!by_list(rule.by_year_day).empty(), "BYYEARDAY"},
                                     std::pair{!by_list(rule.by_week_no).empty(), "BYWEEKNO"},
                                     std::pair{!by_list(rule.by_set_pos).empty(), "BYSETPOS"}})
            if (present) nearest(std::string("its rule's ") + name + " part is not held (" + rule_text(rule) + ")");
        r_.target = start_.day;
        switch (rule.freq) {
            case ICAL_SECONDLY_RECURRENCE:
            case ICAL_MINUTELY_RECURRENCE:
            case ICAL_HOURLY_RECURRENCE: {
                const long unit = rule.freq == ICAL_HOURLY_RECURRENCE ? 3600 : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60 : 1;
                set_period(std::max<long>(1, std::lround(static_cast<double>(interval) * static_cast<double>(unit) / 86400.0)));
                nearest("it repeats within a day (" + rule_text(rule) + "): held as every " + std::to_string(r_.period()) +
                        (r_.period() == 1 ? " day" : " days"));
                break;
            }
            case ICAL_DAILY_RECURRENCE:
                set_period(interval);
                if (!by_day.empty() || !by_month_day.empty() || !by_month.empty())
                    nearest("it repeats on some days only (" + rule_text(rule) + "): held as every " +
                            std::to_string(r_.period()) + (r_.period() == 1 ? " day" : " days"));
                break;
            case ICAL_WEEKLY_RECURRENCE:
                map_weekly(rule, interval, by_day);
                if (!by_month_day.empty() || !by_month.empty())
                    nearest("it repeats in some months only (" + rule_text(rule) + "): held as every week");
                break;
            case ICAL_MONTHLY_RECURRENCE:
                if (interval > 1) nearest("every " + std::to_string(interval) + " months: held as every month");
                if (!by_month.empty()) nearest("it repeats in some months only (" + rule_text(rule) + "): held as every month");
                map_monthly(rule, by_day, by_month_day, s);
                break;
            case ICAL_YEARLY_RECURRENCE:
                if (interval > 1) nearest("every " + std::to_string(interval) + " years: held as every year");
                map_yearly(rule, by_day, by_month_day, by_month, s);
                break;
            default:
                skip("its repeat rule cannot be read (" + rule_text(rule) + ")");
                break;
        }
    }

    void set_period(long days) {
        r_.kind = kind::kPeriod;
        if (days > kMaxPeriod) {
            nearest("every " + std::to_string(days) + " days: held as every " + std::to_string(kMaxPeriod) + " days");
            days = kMaxPeriod;
        }
        r_.set_period(static_cast<std::uint16_t>(days));
    }

    void map_weekly(const icalrecurrencetype& rule, int interval, const std::vector<short>& by_day) {
        if (interval > 1) {
            set_period(7L * interval);
            nearest("every " + std::to_string(interval) + " weeks: held as every " + std::to_string(r_.period()) + " days");
        } else {
            r_.kind = kind::kWeekly;
        }
        if (by_day.empty()) return;
        // The first listed weekday on or after the start. The weekdays are
        // those of the start's own time zone, and move with it into ours.
        DayNumber first = 0;
        for (short v : by_day) {
            DayNumber d = first_weekday_from(start_.day - zone_shift_, weekday_of_byday(v)) + zone_shift_;
            if (first == 0 || d < first) first = d;
        }
        r_.target = first;
        if (by_day.size() > 1)
            nearest("it repeats on several days of the week (" + rule_text(rule) + "): held on " +
                    weekday_name(weekday_of_day_number(first)) + " only");
    }

    // The n-th weekday from its byday value: positions counted from the
    // month's end are held as the nearest one counted from its start.
    int nth_of(short v, const icalrecurrencetype& rule) {
        int n = icalrecurrencetype_day_position(v);
        if (n >= 1 && n <= 5) return n;
        int held = n < 0 ? std::max(1, 5 + n) : 1;
        nearest("the " + (n == -1 ? std::string("last") : ordinal_word(-n) + " from last") + " " +
                weekday_name(weekday_of_byday(v)) + " of a month (" + rule_text(rule) + "): held as the " +
                ordinal_word(held) + " " + weekday_name(weekday_of_byday(v)));
        return held;
    }

    // The first n-th weekday on or after `not_before` in the month of
    // `from` or one every `month_step` months later; Mindbell's own
    // reckoning, in which a 5th that a month lacks is the first of the next.
    static DayNumber nth_weekday_on_or_after(int n, int weekday, DayNumber from, int month_step, DayNumber not_before) {
        Date d = date_of(from);
        for (int i = 0; i < 14; ++i) {
            DayNumber t = first_weekday_from(day_number_of(d.month + i * month_step, 7 * (n - 1) + 1, d.year), weekday);
            if (t >= not_before) return t;
        }
        return not_before;
    }

    // The first day `day` on or after `not_before` of the month of `from`
    // or of one every `month_step` months later, in a month that has it.
    static DayNumber plain_day_on_or_after(int day, DayNumber from, int month_step, DayNumber not_before) {
        Date d = date_of(from);
        for (int i = 0; i < 12 * 8 + 2; ++i) {
            Date m = date_of(day_number_of(d.month + i * month_step, 1, d.year));
            if (day > days_in_month(m.month, m.year)) continue;
            DayNumber t = day_number_of(m.month, day, m.year);
            if (t >= not_before) return t;
        }
        return not_before;
    }

    // A series that began before today, on its first date from today on.
    // Weekly and some-number-of-days series step as a dismissal does. A
    // yearly or monthly one is found from this year's month (its own month
    // for a yearly one) rather than stepped month by month from its start:
    // a plain date on the 29th to 31st or a 5th weekday would otherwise
    // have drifted at each short month as though Mindbell had held it all
    // those years.
    DayNumber next_on_or_after_today() const {
        if (r_.kind != kind::kYearly && r_.kind != kind::kMonthly) return next_occurrence(r_, today_ - 1);
        const Date t = date_of(r_.target);
        const Date now = date_of(today_);
        const int step = r_.kind == kind::kYearly ? 12 : 1;
        const DayNumber from = day_number_of(r_.kind == kind::kYearly ? t.month : now.month, 1, now.year);
        if (holds_nth_weekday(r_)) return nth_weekday_on_or_after(r_.ordinal, r_.weekday, from, step, today_);
        return plain_day_on_or_after(t.day, from, step, today_);
    }

    // The start stays the first occurrence (as RFC 5545 counts it) unless
    // the rule moved it into another month.
    void hold_nth(int n, int weekday, int month_step, bool keep_start) {
        r_.ordinal = static_cast<std::uint8_t>(n);
        r_.weekday = static_cast<std::uint8_t>(weekday);
        if (!keep_start) r_.target = nth_weekday_on_or_after(n, weekday, r_.target, month_step, r_.target);
        if (n == 5)
            nearest("on the 5th " + weekday_name(weekday) + ": where a month has none, Mindbell takes the first " +
                    weekday_name(weekday) + " of the next month");
    }

    void hold_plain(int day, int month_step, bool yearly) {
        r_.target = plain_day_on_or_after(day, r_.target, month_step, r_.target);
        Date t = date_of(r_.target);
        if (!yearly && day >= 29)
            nearest("on day " + std::to_string(day) + " of the month: where a month is shorter, Mindbell moves it on into " +
                    "the next month and keeps to that day");
        if (yearly && t.month == 2 && t.day == 29)
            nearest("on February 29: in other years Mindbell moves it to March 1 and keeps to March 1");
    }

    int month_day_of(const std::vector<short>& by_month_day, const icalrecurrencetype& rule, int fallback) {
        if (by_month_day.empty()) return fallback;
        int d = by_month_day.front();
        if (by_month_day.size() > 1)
            nearest("it repeats on several days of the month (" + rule_text(rule) + "): held on the first listed");
        if (d < 0) {
            int held = std::max(1, 29 + d);
            nearest("day " + std::to_string(-d) + " from a month's end (" + rule_text(rule) + "): held as day " +
                    std::to_string(held));
            d = held;
        }
        return d;
    }

    void map_monthly(const icalrecurrencetype& rule, const std::vector<short>& by_day, const std::vector<short>& by_month_day,
                     const Date& s) {
        r_.kind = kind::kMonthly;
        if (!by_day.empty() && by_month_day.empty()) {
            if (by_day.size() > 1)
                nearest("it repeats on several days of the month (" + rule_text(rule) + "): held on the first listed");
            short v = by_day.front();
            if (icalrecurrencetype_day_position(v) == 0) {
                // Every such weekday of a month (or a position among them,
                // BYSETPOS): a monthly rule stays monthly, on its first
                // date's weekday of the month, or its day of the month.
                r_.target = first_listed().value_or(r_.target);
                const Date f = date_of(r_.target);
                if (by_day.size() == 1 && by_list(rule.by_set_pos).empty()) {
                    const int n = (f.day - 1) / 7 + 1;
                    r_.ordinal = static_cast<std::uint8_t>(n);
                    r_.weekday = static_cast<std::uint8_t>(weekday_of_day_number(r_.target));
                    nearest("every " + weekday_name(weekday_of_byday(v)) + " of the month (" + rule_text(rule) +
                            "): held as the " + ordinal_word(n) + " " + weekday_name(r_.weekday) +
                            " of every month");
                } else {
                    nearest("some weekdays of the month (" + rule_text(rule) + "): held as day " +
                            std::to_string(f.day) + " of every month");
                }
                return;
            }
            hold_nth(nth_of(v, rule), weekday_of_byday(v), 1, true);
            return;
        }
        if (!by_day.empty())
            nearest("weekdays and days of the month together (" + rule_text(rule) + ") are not held: the days of the month are");
        hold_plain(month_day_of(by_month_day, rule, s.day), 1, false);
    }

    void map_yearly(const icalrecurrencetype& rule, const std::vector<short>& by_day, const std::vector<short>& by_month_day,
                    const std::vector<short>& by_month, const Date& s) {
        r_.kind = kind::kYearly;
        int month = s.month;
        if (!by_month.empty()) {
            month = icalrecurrencetype_month_month(by_month.front());
            if (by_month.size() > 1)
                nearest("it repeats in several months (" + rule_text(rule) + "): held in the first listed");
        }
        if (month < 1 || month > 12) month = s.month;
        // The rule's month, in the year of the start or the next.
        if (month != s.month) {
            DayNumber first = day_number_of(month, 1, s.year);
            r_.target = first >= start_.day ? first : day_number_of(month, 1, s.year + 1);
        }
        if (!by_day.empty() && by_month_day.empty()) {
            if (by_day.size() > 1)
                nearest("it repeats on several days (" + rule_text(rule) + "): held on the first listed");
            short v = by_day.front();
            if (icalrecurrencetype_day_position(v) == 0 || by_month.empty()) {
                nearest("weekdays in a year (" + rule_text(rule) + ") are not held: held on its first date every year");
                r_.target = start_.day;
                hold_plain(s.day, 12, true);
                return;
            }
            hold_nth(nth_of(v, rule), weekday_of_byday(v), 12, month == s.month);
            return;
        }
        if (!by_day.empty())
            nearest("weekdays and days of the month together (" + rule_text(rule) + ") are not held: the days of the month are");
        hold_plain(month_day_of(by_month_day, rule, s.day), 12, true);
    }

    // --- reminders ---

    void map_alarms() {
        std::set<int, std::greater<>> days;
        for (icalcomponent* a = icalcomponent_get_first_component(item_, ICAL_VALARM_COMPONENT); a;
             a = icalcomponent_get_next_component(item_, ICAL_VALARM_COMPONENT)) {
            icalproperty* p = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
            if (!p) {
                nearest("a reminder without a time (no TRIGGER) is not held");
                continue;
            }
            icaltriggertype trigger = icalproperty_get_trigger(p);
            int before;
            if (!icaltime_is_null_time(trigger.time)) {
                before = static_cast<int>(start_.day - moment_of(p, trigger.time).day);
            } else {
                long base = start_.seconds;
                icalparameter* related = icalproperty_get_first_parameter(p, ICAL_RELATED_PARAMETER);
                if (related && icalparameter_get_related(related) == ICAL_RELATED_END) base += event_seconds();
                long at = base + icaldurationtype_as_int(trigger.duration);
                before = -static_cast<int>(std::floor(static_cast<double>(at) / 86400.0));
            }
            // Mindbell reminds on whole days before the day itself.
            if (before <= 0) {
                const char* value = icalproperty_get_value_as_string(p);
                nearest(std::string("a reminder ") + (before < 0 ? "after" : "on") + " the event's day (TRIGGER:" +
                        printable(value ? value : "", 40) + ") is not held");
            } else {
                days.insert(before);
            }
        }
        r_.first_advance = r_.advance = r_.step = 0;
        if (days.empty()) return;
        int first = *days.begin();
        if (first > kMaxAdvance) {
            nearest("a reminder " + std::to_string(first) + " days before: held as " + std::to_string(kMaxAdvance) + " days before");
            first = kMaxAdvance;
        }
        int step = first;
        if (days.size() > 1) step = std::max(1, first - *std::next(days.begin()));
        std::set<int, std::greater<>> held;
        for (int d = first; d > 0; d -= step) held.insert(d);
        if (held != days) nearest("reminders " + days_text(days) + " days before: held as " + days_text(held) + " days before");
        r_.first_advance = r_.advance = static_cast<std::uint8_t>(first);
        r_.step = static_cast<std::uint8_t>(step);
    }

    // The event's length in seconds (DTEND or DURATION; a day for a date).
    long event_seconds() {
        icalproperty* dtend = icalcomponent_get_first_property(item_, ICAL_DTEND_PROPERTY);
        if (dtend) {
            Moment e = moment_of(dtend, icalproperty_get_dtend(dtend));
            return static_cast<long>(e.day - start_.day) * 86400L + e.seconds - start_.seconds;
        }
        icalproperty* duration = icalcomponent_get_first_property(item_, ICAL_DURATION_PROPERTY);
        if (duration) return icaldurationtype_as_int(icalproperty_get_duration(duration));
        return start_.seconds == 0 ? 86400 : 0;
    }

    static std::string days_text(const std::set<int, std::greater<>>& days) {
        std::string s;
        for (int d : days) s += (s.empty() ? "" : ", ") + std::to_string(d);
        return s;
    }

    // --- the text ---

    void map_text() {
        std::string utf8 = in_.summary;
        for (char& c : utf8)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
        std::string text = utf8_to_cp437(utf8);
        // Glyphs such as U+263A that code page 437 keeps only at a control
        // code would reach the printer and archive.txt as control bytes.
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
        const long invalid = static_cast<long>(invalid_utf8_count(utf8));
        const long marks = std::count(text.begin(), text.end(), '?') - std::count(utf8.begin(), utf8.end(), '?') - invalid;
        if (invalid > 0)
            nearest(std::to_string(invalid) + (invalid == 1 ? " sequence" : " sequences") +
                    " of bytes that are not UTF-8 stored as \"?\"");
        if (marks > 0)
            nearest(std::to_string(marks) + (marks == 1 ? " character" : " characters") +
                    " outside code page 437 stored as \"?\"");
        if (text.size() > kTextWidth) {
            nearest("a text of " + std::to_string(text.size()) + " characters, cut to " + std::to_string(kTextWidth));
            text.resize(kTextWidth);
        }
        text.resize(kTextWidth, ' ');
        r_.set_text(text);
    }

    icalcomponent* item_;
    DayNumber today_;
    Incoming in_;
    MessageRecord r_;
    Moment start_{0, 0};
    // Days from the start's date in its own time zone to its date here.
    DayNumber zone_shift_ = 0;
    // The series' first date by its own rule (libical's), when it has one.
    icalrecurrencetype first_rule_{};
    icaltimetype first_start_{};
    bool first_known_ = false;
    std::optional<DayNumber> first_listed_;
    bool unknown_zone_noted_ = false;
};

}  // namespace

Incoming to_message(const icalcomponent* item, DayNumber today) {
    return Mapper(const_cast<icalcomponent*>(item), today).run();
}

}  // namespace mb::ical
