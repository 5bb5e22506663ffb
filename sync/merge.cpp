#include "sync/merge.h"

#include <algorithm>
#include <cmath>

#include "base/day_number.h"
#include "calendar/reschedule.h"
#include "base/text.h"
#include "ical/ical_rewrite.h"

namespace mb::sync {

namespace {

// Mindbell's own steps from the earlier target reach the later one (a
// plain date on the 31st runs over into the next month and keeps to its new
// day). Bounded: a series is followed for about a century of months.
bool one_steps_to_other(const MessageRecord& a, const MessageRecord& b) {
    return reached_by_steps(a.target <= b.target ? a : b, std::max(a.target, b.target), 1300);
}

}  // namespace

bool same_text(const MessageRecord& a, const MessageRecord& b) { return trim_right(a.text()) == trim_right(b.text()); }

bool same_reminders(const MessageRecord& a, const MessageRecord& b) {
    return a.first_advance == b.first_advance && a.step == b.step;
}

bool same_series(const MessageRecord& a, const MessageRecord& b) {
    if (!ical::same_rule(a, b)) return false;
    const Date x = date_of(a.target);
    const Date y = date_of(b.target);
    switch (a.kind) {
    case kind::kNonDated:
        return true;
    case kind::kOneTime:
        return a.target == b.target;
    case kind::kWeekly:
        return std::llround(a.target - b.target) % 7 == 0;
    case kind::kPeriod:
        return std::llround(a.target - b.target) % std::max<int>(1, a.period()) == 0;
    case kind::kYearly:
        if (holds_nth_weekday(a)) return x.month == y.month || one_steps_to_other(a, b);
        return (x.month == y.month && x.day == y.day) || one_steps_to_other(a, b);
    case kind::kMonthly:
        if (holds_nth_weekday(a)) return true;
        return x.day == y.day || one_steps_to_other(a, b);
    default:
        return a.target == b.target;
    }
}

namespace {

// One part of three versions: which side changed it, and whether they clash.
enum class Taken { neither, here, there, clash };

Taken taken(bool here_changed, bool there_changed, bool alike) {
    if (!there_changed) return here_changed ? Taken::here : Taken::neither;
    if (!here_changed || alike) return Taken::there;
    return Taken::clash;
}

void copy_text(MessageRecord& to, const MessageRecord& from) {
    to.text_length = from.text_length;
    to.text_chars = from.text_chars;
}

}  // namespace

Merged merge_message(const MessageRecord& base, const MessageRecord& here, const MessageRecord& there) {
    Merged m{here, {}};
    MessageRecord& out = m.message;

    const Taken text = taken(!same_text(here, base), !same_text(there, base), same_text(here, there));
    if (text == Taken::there) copy_text(out, there);
    if (text == Taken::clash) m.conflicts.push_back(Part::text);

    const Taken reminders =
        taken(!same_reminders(here, base), !same_reminders(there, base), same_reminders(here, there));
    if (reminders == Taken::there) {
        out.first_advance = there.first_advance;
        out.step = there.step;
        out.advance = there.advance;
    }
    if (reminders == Taken::clash) m.conflicts.push_back(Part::reminders);

    // Moved alike: the same series, and the later position of the two.
    const Taken series = taken(!same_series(here, base), !same_series(there, base), same_series(here, there));
    if (series == Taken::clash) {
        m.conflicts.push_back(Part::series);
    } else if (series == Taken::there) {
        if (!same_series(here, there) || there.target > here.target) copy_series(out, there);
    } else if (series == Taken::neither && there.kind != kind::kOneTime && there.target > here.target) {
        // The position: dismissed there, or further along there.
        out.target = there.target;
        out.advance = there.advance;
    }
    return m;
}

void copy_series(MessageRecord& to, const MessageRecord& from) {
    to.kind = from.kind;
    to.target = from.target;
    to.ordinal = from.ordinal;
    to.weekday = from.weekday;
    to.advance = from.advance;
}

}  // namespace mb::sync
