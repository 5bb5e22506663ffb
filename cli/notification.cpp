#include "cli/notification.h"

#include <cmath>
#include <vector>

#include "cli/agenda_format.h"

namespace mb {
namespace {

// "1993-12-20 Mon (early, in 5 days)": the date, and why it is due today.
std::string date_part(const AgendaEntry& e, DayNumber today) {
    if (e.kind == kind::kNonDated) return {};
    std::string text = agenda_date(e.date);
    if (e.early) {
        const long days = std::lround(e.date - today);
        text += days == 1 ? " (early, tomorrow)" : " (early, in " + std::to_string(days) + " days)";
    }
    return text;
}

std::string line_of(const Agenda& a, const AgendaEntry& e, DayNumber today) {
    const std::string date = date_part(e, today);
    return date.empty() ? std::string(a.text(e)) : date + "  " + std::string(a.text(e));
}

}  // namespace

std::optional<DesktopNotification> notification_of(const Agenda& due_today, DayNumber today) {
    std::vector<const AgendaEntry*> due;
    due_today.visit_in_order([&due](const AgendaEntry& e) { due.push_back(&e); });
    if (due.empty()) return std::nullopt;
    DesktopNotification n;
    if (due.size() == 1) {
        // A message of blanks alone still says that something is due.
        n.summary = due_today.text(*due.front());
        if (n.summary.empty()) n.summary = "Mindbell: 1 message due";
        n.body = date_part(*due.front(), today);
        return n;
    }
    n.summary = "Mindbell: " + std::to_string(due.size()) + " messages due";
    // "and K more" only where it saves a line: never "and 1 more".
    const std::size_t shown = due.size() <= kNotificationLines ? due.size() : kNotificationLines - 1;
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) n.body += '\n';
        n.body += line_of(due_today, *due[i], today);
    }
    if (shown < due.size()) n.body += "\nand " + std::to_string(due.size() - shown) + " more";
    return n;
}

}  // namespace mb
