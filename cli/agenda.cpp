#include "cli/agenda.h"

#include <algorithm>

#include "calendar/due_list.h"
#include "calendar/occurrences.h"
#include "core/message_store.h"
#include "core/text.h"

namespace mb {
namespace {

std::string trimmed(const std::string& text) { return trim_right(trim_left(text)); }

AgendaEntry entry_of(long record, const RecordView& r, bool today_only, DayNumber today) {
    AgendaEntry e;
    e.record = record;
    e.kind = r.kind();
    if (e.kind != kind::kNonDated) {
        e.date = e.target = r.target();
        e.early = today_only && e.date > today;
    }
    e.text = trimmed(r.text());
    return e;
}

}  // namespace

std::vector<AgendaEntry> due_agenda(const MessageStore& store, DayNumber today) {
    const auto order = select_due<AgendaEntry>(
        store, today, [today](long record, const RecordView& r) { return entry_of(record, r, true, today); });
    std::vector<AgendaEntry> out;
    order.visit([&out](const AgendaEntry& e) {
        out.push_back(e);
        return true;
    });
    return out;
}

std::vector<AgendaEntry> span_agenda(const MessageStore& store, DayNumber first, DayNumber last) {
    DueOrder<AgendaEntry> order;
    store.scan([&order, first, last](long record, const RecordView& r) {
        const std::uint8_t k = r.kind();
        if (k == kind::kNonDated) {
            order.add(k, entry_of(record, r, false, first));
            return;
        }
        // Nothing of a message comes up before its first reminder day.
        if (k < kind::kOneTime || k > kind::kPeriod || !(r.target() - r.advance() <= last)) return;
        const MessageRecord m = r.decode();
        const std::string text = trimmed(m.text());
        for_each_occurrence(m, first, last, [&](const Occurrence& o) {
            order.add(k, AgendaEntry{record, k, o.date, m.target, o.early, text});
        });
    });
    // Non-dated first, then by date; the display order stays within a date.
    std::vector<AgendaEntry> out;
    order.visit([&out](const AgendaEntry& e) {
        out.push_back(e);
        return true;
    });
    const auto dated = std::stable_partition(out.begin(), out.end(),
                                             [](const AgendaEntry& e) { return e.kind == kind::kNonDated; });
    std::stable_sort(dated, out.end(), [](const AgendaEntry& a, const AgendaEntry& b) { return a.date < b.date; });
    return out;
}

}  // namespace mb
