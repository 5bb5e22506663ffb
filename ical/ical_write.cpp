// Message to component, and components to one calendar text.
#include <cstdlib>
#include <cstring>

#include "base/day_number.h"
#include "calendar/reschedule.h"
#include "base/text.h"
#include "ical/calendar_writer.h"
#include "ical/ical_mapping.h"
#include "ical/parallel.h"
#include "base/cp437.h"

namespace mb::ical {
namespace {

// The RRULE frequency of each recurring kind.
struct KindRule {
    std::uint8_t kind;
    icalrecurrencetype_frequency freq;
};
// A kind with no row here gets no RRULE. A period is a daily rule whose interval is the period in
// days.
constexpr KindRule kKindRules[] = {
    {kind::kYearly, ICAL_YEARLY_RECURRENCE},
    {kind::kMonthly, ICAL_MONTHLY_RECURRENCE},
    {kind::kWeekly, ICAL_WEEKLY_RECURRENCE},
    {kind::kPeriod, ICAL_DAILY_RECURRENCE},
};

// Starting from the null date keeps is_date set, so libical writes a bare DATE with no time or
// zone.
icaltimetype date_value(DayNumber day) {
    Date d = date_of(day);
    icaltimetype t = icaltime_null_date();
    t.year = d.year;
    t.month = d.month;
    t.day = d.day;
    return t;
}

std::string summary_of(const MessageRecord& r) { return cp437_to_utf8(trim_right(trim_left(r.text()))); }

// BYDAY=nXX: libical keeps the position times 8 plus the weekday (1 =
// Sunday).
short encoded_weekday(int ordinal, int weekday) { return static_cast<short>(ordinal * 8 + weekday + 1); }

// Returns null for a kind that does not recur, and to_component then adds no RRULE.
icalproperty* rrule_of(const MessageRecord& r) {
    icalrecurrencetype rule;
    // Marks every BY... array as unused; without it libical would write out whatever the
    // uninitialised arrays hold.
    icalrecurrencetype_clear(&rule);
    rule.freq = ICAL_NO_RECURRENCE;
    for (const KindRule& k : kKindRules)
        if (k.kind == r.kind) rule.freq = k.freq;
    if (rule.freq == ICAL_NO_RECURRENCE) return nullptr;
    // The interval is a short and must be at least 1: a period of 14 gives FREQ=DAILY;INTERVAL=14,
    // a period of 0 is written as 1.
    if (r.kind == kind::kPeriod) rule.interval = static_cast<short>(std::clamp<int>(r.period(), 1, 32767));
    // Without BYMONTH, a yearly BYDAY=2TU would mean the second Tuesday of the year, not of the
    // target's month.
    if (r.kind == kind::kYearly) rule.by_month[0] = static_cast<short>(date_of(r.target).month);
    // The second Tuesday (ordinal 2, weekday 2) is encoded as 2 * 8 + 2 + 1 = 19. Otherwise the
    // rule has no BYDAY and repeats on the day of DTSTART.
    if ((r.kind == kind::kYearly || r.kind == kind::kMonthly) && holds_nth_weekday(r))
        rule.by_day[0] = encoded_weekday(r.ordinal, r.weekday);
    return icalproperty_new_rrule(rule);
}

// The days before the target on which a reminder falls, largest first, as
// a dismissal steps them (a step of 0 counts as 1).
std::vector<int> reminder_days(const MessageRecord& r) {
    std::vector<int> days;
    const int step = std::max<int>(1, r.step);
    // A first advance of 10 with step 4 gives 10, 6, 2. The target day itself is not listed, and
    // an advance of 0 gives no reminders.
    for (int d = r.first_advance; d > 0; d -= step) days.push_back(d);
    return days;
}

// The caller owns the result until it adds it to an event, which then frees it.
icalcomponent* alarm_of(int days, const std::string& summary) {
    icalcomponent* alarm = icalcomponent_new_valarm();
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icaltriggertype trigger{};
    // A trigger holds a time or a duration; libical writes the duration only when the time is
    // null.
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_null_duration();
    // The day count is unsigned, so the sign is kept apart: 3 days before is -P3D.
    trigger.duration.is_neg = 1;
    trigger.duration.days = static_cast<unsigned int>(days);
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    // DISPLAY alarms must carry the text they show.
    icalcomponent_add_property(alarm, icalproperty_new_description(summary.c_str()));
    return alarm;
}

// Takes over a string from libical's "_r" functions, which the caller must free; null becomes an
// empty string.
std::string owned_text(char* text) {
    std::string s = text ? text : "";
    std::free(text);
    return s;
}

}  // namespace

constexpr std::string_view kProductPrefix = "-//Mindbell//";

std::string product_id() { return std::string(kProductPrefix) + "Mindbell " MB_VERSION "//EN"; }

// Compares the prefix only, so a file written by a different version matches too.
bool mindbell_product(std::string_view prodid) { return prodid.starts_with(kProductPrefix); }

// A kind outside the range gives an empty Component, which calendar_text_of skips. Properties and
// alarms added here belong to the component and are freed with it.
Component to_component(const MessageRecord& r, const std::string& uid, std::time_t stamp) {
    if (r.kind < kind::kNonDated || r.kind > kind::kPeriod) return {};
    const bool dated = r.kind != kind::kNonDated;
    Component c(dated ? icalcomponent_new_vevent() : icalcomponent_new_vtodo());
    const std::string summary = summary_of(r);
    icalcomponent_add_property(c.get(), icalproperty_new_uid(uid.c_str()));
    icalcomponent_add_property(c.get(),
                               icalproperty_new_dtstamp(icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone())));
    if (dated) {
        icalcomponent_add_property(c.get(), icalproperty_new_dtstart(date_value(r.target)));
        if (icalproperty* rrule = rrule_of(r)) icalcomponent_add_property(c.get(), rrule);
    }
    icalcomponent_add_property(c.get(), icalproperty_new_summary(summary.c_str()));
    // Each trigger counts back from DTSTART, which an undated to-do lacks.
    if (dated)
        for (int days : reminder_days(r)) icalcomponent_add_component(c.get(), alarm_of(days, summary));
    return c;
}

// `make` may run on several threads at once, so calls for different indexes must not share
// changing state. The text keeps index order whatever the number of threads.
std::string calendar_text_of(std::size_t n, const std::function<Component(std::size_t)>& make) {
    Component calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid(product_id().c_str()));
    // libical writes the empty calendar; each component, made and written
    // on its own (in parallel: this is nearly all of an export's time),
    // goes before its END line.
    std::string frame = owned_text(icalcomponent_as_ical_string_r(calendar.get()));
    const std::size_t end = frame.rfind("END:VCALENDAR");
    // Made once before the threads share it.
    icaltimezone_get_utc_timezone();
    std::size_t chunks = chunk_count(n);
    // Each chunk appends only to its own string, so no lock is needed. With two chunks, 1024
    // components split into 0-511 and 512-1023, joined in that order below.
    std::vector<std::string> parts(chunks);
    parallel_chunks(n, chunks, [&](std::size_t k, std::size_t begin, std::size_t stop) {
        for (std::size_t i = begin; i < stop; ++i) {
            Component c = make(i);
            if (c) parts[k] += owned_text(icalcomponent_as_ical_string_r(c.get()));
        }
    });
    std::size_t size = frame.size();
    for (const auto& p : parts) size += p.size();
    std::string out;
    out.reserve(size);
    out.append(frame, 0, end);
    for (const auto& p : parts) out += p;
    out.append(frame, end);
    return out;
}

std::string calendar_text(std::vector<Component> components) {
    // Each index is asked for once, so no two threads move from the same element.
    return calendar_text_of(components.size(), [&](std::size_t i) { return std::move(components[i]); });
}

std::string message_calendar(const MessageRecord& r, const std::string& uid, std::time_t stamp) {
    Component c = to_component(r, uid, stamp);
    // No calendar is written for a message without a component: the result is an empty string.
    if (!c) return {};
    std::vector<Component> one;
    one.push_back(std::move(c));
    return calendar_text(std::move(one));
}

}  // namespace mb::ical
