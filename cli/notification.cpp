#include "cli/notification.h"

#include <cmath>
#include <vector>

#include "cli/agenda_format.h"

namespace mb {
namespace {

// "1993-12-20 Mon (in 5 days)": the date and what makes it due today.
std::string date_part(const AgendaEntry& e, DayNumber today) {
    if (e.kind == kind::kNonDated) return {};
    std::string text = agenda_date(e.date);
    if (e.early) {
        const long days = std::lround(e.date - today);
        text += days == 1 ? " (tomorrow)" : " (in " + std::to_string(days) + " days)";
    }
    return text;
}

std::string line_of(const Agenda& a, const AgendaEntry& e, DayNumber today) {
    const std::string date = date_part(e, today);
    return date.empty() ? std::string(a.text(e)) : date + "  " + std::string(a.text(e));
}

}  // namespace

std::optional<DesktopNotification> notification_of(const Agenda& due_today, DayNumber today) {
    std::vector<const AgendaEntry*> dated, nondated;
    due_today.visit_in_order([&](const AgendaEntry& e) {
        (e.kind == kind::kNonDated ? nondated : dated).push_back(&e);
    });
    dated.insert(dated.end(), nondated.begin(), nondated.end());
    if (dated.empty()) return std::nullopt;
    DesktopNotification n;
    if (dated.size() == 1) {
        // A message of blanks alone still says that something is due.
        n.summary = due_today.text(*dated.front());
        if (n.summary.find_first_not_of(' ') == std::string::npos) n.summary = "Mindbell: 1 message due";
        n.body = date_part(*dated.front(), today);
        return n;
    }
    n.summary = "Mindbell: " + std::to_string(dated.size()) + " messages due";
    // A line for "and K more" only where it saves one: never "and 1 more".
    const std::size_t shown = dated.size() <= kNotificationLines ? dated.size() : kNotificationLines - 1;
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) n.body += '\n';
        n.body += line_of(due_today, *dated[i], today);
    }
    if (shown < dated.size()) n.body += "\nand " + std::to_string(dated.size() - shown) + " more";
    return n;
}

}  // namespace mb
