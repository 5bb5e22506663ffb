// A change Mindbell made to a message, written into the folder's current
// file of it rather than over it: only the properties that hold what
// changed are replaced, line by line, and every other byte stays as the
// file's client wrote it (time and time zone, DTEND or DURATION, EXDATE,
// RDATE, the rule's parts Mindbell holds as nearest, overrides,
// DESCRIPTION, LOCATION, attendees, alarms Mindbell does not hold, X-
// properties, unknown components).
//
//  - the text: SUMMARY's value (its parameters kept);
//  - the reminders: the alarms Mindbell holds (a reminder a whole number of
//    days before) give way to Mindbell's own; the others stay;
//  - a moved date: DTSTART and DTEND (DUE) move by whole days, keeping
//    their form, time of day and zone; a moved series takes its EXDATE,
//    RDATE and overrides (RECURRENCE-ID, and their DTSTART and DTEND)
//    along; the RRULE is replaced only when the file's own no longer gives
//    the message's dates;
//  - how far a recurring message has come (a dismissal): in Mindbell's own
//    files DTSTART moves, as it always has, unless another client added
//    overrides, which name dates of the series; otherwise the series keeps
//    its DTSTART and every occurrence it shows, and carries the date
//    Mindbell shows next in X-MINDBELL-NEXT;VALUE=DATE, which other
//    clients ignore and every Mindbell reads back (only where the series'
//    own dates do not tell it).
//
// DTSTAMP (and LAST-MODIFIED, when present) tell when the item changed.
// Overrides are touched only when the series moves.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "base/records.h"

namespace mb::ical {

// The first day a message is placed on: a component read "as of" this day
// keeps its own dates.
DayNumber earliest_day();

// The same repeat rule: the kind, a yearly or monthly message's n-th
// weekday, the period; one-time and weekly messages have theirs in their
// target alone.
bool same_rule(const MessageRecord& a, const MessageRecord& b);

// True when Mindbell wrote the calendar in its own form (its PRODID).
bool mindbell_calendar(std::string_view calendar_text);

struct Rewritten {
    std::string text;
    // The file's own RRULE could not give the message's dates: Mindbell's
    // took its place.
    bool rule_replaced = false;
    // Mindbell's own series kept its DTSTART for the changed occurrences
    // another client added to it, and took X-MINDBELL-NEXT instead.
    bool first_date_kept = false;
    // The date X-MINDBELL-NEXT names is one the file changes on its own
    // (an override with that RECURRENCE-ID): Mindbell shows the series'
    // occurrence there all the same.
    bool next_is_changed_occurrence = false;
};

// `file` rewritten so that it reads as `now`, where it read as `told`
// before (the message of the file on its own dates, 1980-01-01 as today).
// `series_shift` is the number of days by which the message's series was
// moved here (the edit screen's move), 0 when it was only moved along it;
// a one-time event and Mindbell's own files move by the message's date.
// Empty when the file cannot be rewritten so (then the caller writes
// Mindbell's own form).
std::optional<Rewritten> rewrite_calendar(std::string_view file, const MessageRecord& told, const MessageRecord& now,
                                          DayNumber series_shift, std::time_t stamp);

}  // namespace mb::ical
