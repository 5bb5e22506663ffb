// mbell --notify: today's due list worded as one desktop notification. The
// words are made here; the helper program mbell-notify hands them to the
// session's notification service, so that neither mbell's screens nor its
// agenda ever load the notification library.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "base/records.h"
#include "cli/agenda.h"

namespace mb {

// The application name and icon the notification goes out with; the icon
// is one of the standard names every desktop theme draws.
inline constexpr const char* kNotificationApp = "Mindbell";
inline constexpr const char* kNotificationIcon = "appointment-soon";
// The body lists at most this many lines; "and K more" says the rest.
inline constexpr std::size_t kNotificationLines = 5;

struct DesktopNotification {
    std::string summary;  // plain UTF-8
    std::string body;     // plain UTF-8, lines ended by '\n' (none after the last)
};

// One message: its text as the summary, its date (if any) as the body.
// More: "Mindbell: N messages due", and the body lists them in the due
// list's order, dated ones as "1993-12-15 Wed  Team meeting", early
// reminders marked with the days still to go. Nothing due: none.
std::optional<DesktopNotification> notification_of(const Agenda& due_today, DayNumber today);

}  // namespace mb
