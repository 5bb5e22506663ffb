// The mapping between one message and one iCalendar component (RFC 5545,
// through libical), shared by the file import and export and by the vdir
// sync. A dated message is a VEVENT, a non-dated one a VTODO; its UID is
// the one kept beside the database (store/message_ids.h).
//
// Message to component:
//  - DTSTART;VALUE=DATE is the target; one time has no RRULE; yearly is
//    FREQ=YEARLY;BYMONTH=m (plus BYDAY=nXX for an n-th weekday), monthly
//    FREQ=MONTHLY (plus BYDAY=nXX), weekly FREQ=WEEKLY, some number of days
//    FREQ=DAILY;INTERVAL=period;
//  - a VALARM (ACTION:DISPLAY, TRIGGER:-PnD) for each reminder day:
//    first_advance, first_advance - step, ... while above 0;
//  - SUMMARY is the trimmed text in UTF-8.
//
// Component to message: the record the add screen would have made for it
// (text blank-padded to 119, advance = first_advance), placed on its next
// occurrence on or after today, with one report line for each thing that
// could not be held, saying whether the event was imported as the nearest
// message or skipped.
#pragma once

#include <libical/ical.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/records.h"

namespace mb::ical {

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
// An owned libical component (a VEVENT, a VTODO or a whole VCALENDAR).
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// The PRODID of everything written.
std::string product_id();
// A PRODID that some version of Mindbell wrote.
bool mindbell_product(std::string_view prodid);

// X-MINDBELL-NEXT: the next date Mindbell shows of another client's series.
inline constexpr std::string_view kNextProperty = "X-MINDBELL-NEXT";

// The day of a DATE value in its basic form, YYYYMMDD; none when the text
// is not one or names no date from 1980 to 2099.
std::optional<DayNumber> day_of_date_value(std::string_view text);

// --- message -> component ---------------------------------------------

// The VEVENT of a dated message (kinds 2 to 6) or the VTODO of a
// non-dated one (kind 1), with UID `uid` and DTSTAMP `stamp`. Empty for a
// free slot or an unknown kind.
Component to_component(const MessageRecord& r, const std::string& uid, std::time_t stamp);

// One VCALENDAR (VERSION:2.0, PRODID) holding `components`, in RFC 5545
// text: CRLF line ends, lines folded at 75 octets.
std::string calendar_text(std::vector<Component> components);

// The calendar of one message alone (a file of a vdir). Empty for a free
// slot or an unknown kind.
std::string message_calendar(const MessageRecord& r, const std::string& uid, std::time_t stamp);

// --- text -> components -----------------------------------------------

// A whole iCalendar text, parsed. `items` are its VEVENTs and VTODOs in
// file order; they belong to `calendars`, whose VTIMEZONEs resolve their
// TZIDs. When `error` is not empty the text is not iCalendar, is cut
// short or is broken, `items` is empty and `error` says why in one line.
struct ParsedCalendar {
    std::vector<Component> calendars;
    std::vector<const icalcomponent*> items;
    std::string error;
    bool ok() const { return error.empty(); }
};

ParsedCalendar read_calendar(std::string_view text);

// The series among `parsed`'s items: the first that changes no single
// occurrence (no RECURRENCE-ID). None when each of them does.
const icalcomponent* master_item(const ParsedCalendar& parsed);

// --- component -> message ---------------------------------------------

enum class Outcome {
    exact,    // held as it is
    nearest,  // held as the nearest message Mindbell can hold
    skipped,  // not held at all
};

struct Incoming {
    std::string uid;      // the component's UID; empty when it has none
    std::string summary;  // the SUMMARY as written (UTF-8)
    Outcome outcome = Outcome::exact;
    // The message, unless skipped: a record of kind 1 to 6, target on or
    // after today for a dated one.
    std::optional<MessageRecord> record;
    // One line per thing that could not be held, each naming the SUMMARY
    // and saying why and what became of the event; empty when exact.
    std::vector<std::string> report;
};

// `item` is one of ParsedCalendar::items (its parent calendar must still
// be alive); `today` is the day number of today. Items of one calendar
// may be mapped from several threads at once.
Incoming to_message(const icalcomponent* item, DayNumber today);

}  // namespace mb::ical
