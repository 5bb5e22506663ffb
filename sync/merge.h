// The changes of both sides to one message merged part by part, against
// the message as it was at the last sync. A message has four parts:
//
//   text       its text (trailing blanks aside)
//   reminders  first_advance and step
//   series     its kind and the dates it gives: a one-time message's date,
//              a recurring one's rule and the dates of that rule, wherever
//              along them the message now stands
//   position   how far along its series a recurring message has come (its
//              target) and the reminder reached (advance)
//
// For each part: changed on one side only, that side's; changed alike on
// both, either; changed differently on both, a conflict. The position is
// the exception: a dismissal on either side moves a message on and nothing
// moves it back, so the later of the two wins and never conflicts. A side
// that changed the series also gives the position (a moved series starts
// where it was moved to).
#pragma once

#include <vector>

#include "base/records.h"

namespace mb::sync {

enum class Part { text, reminders, series, position };

struct Merged {
    MessageRecord message;
    std::vector<Part> conflicts;  // the parts changed differently on both sides
    bool conflict() const { return !conflicts.empty(); }
};

Merged merge_message(const MessageRecord& base, const MessageRecord& here, const MessageRecord& there);

// The same text, the same reminders.
bool same_text(const MessageRecord& a, const MessageRecord& b);
// Puts `from`'s series (kind, date, weekday of the month, reminders) into `to`.
void copy_series(MessageRecord& to, const MessageRecord& from);
bool same_reminders(const MessageRecord& a, const MessageRecord& b);
// The same kind and rule, with dates of one series: one-time messages on
// the same day; recurring ones whose targets both lie on the dates of the
// rule (a weekly one a whole number of weeks apart, say).
bool same_series(const MessageRecord& a, const MessageRecord& b);

}  // namespace mb::sync
