#include "cli/agenda.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "calendar/due_list.h"
#include "calendar/occurrences.h"
#include "cli/agenda_format.h"
#include "store/message_store.h"

namespace mb {
namespace {

// Non-dated first, then by date, and within a date in display order (file
// order within a kind), as positions in `entries`, which come in file order.
// Each (day, kind) of the span has a place of its own, counted out in one
// pass; the span is widened to the entries still due from before it and
// announced after it while that costs no more places than there are
// entries. Those left outside (far off, or damaged dates) are then sorted by
// date, which keeps that order. Positions, not entries, are moved: an
// agenda can be long.
std::vector<std::uint32_t> order_by_date(const std::vector<AgendaEntry>& entries, DayNumber first, DayNumber last) {
    constexpr std::size_t kRanks = kDisplayOrder.size();
    {
        DayNumber lo = first, hi = last;
        bool whole_days = true;
        for (const AgendaEntry& e : entries) {
            if (e.kind == kind::kNonDated) continue;
            lo = std::min(lo, e.date);
            hi = std::max(hi, e.date);
            whole_days = whole_days && e.date == std::trunc(e.date);
        }
        if (whole_days && hi - lo <= static_cast<double>(entries.size()) + 4096) {
            first = lo;
            last = hi;
        }
    }
    const auto days = static_cast<std::size_t>(last - first) + 1;
    enum : std::size_t { kNonDated, kBefore, kFirstDay };
    const std::size_t after = kFirstDay + days;
    auto place_of = [&](const AgendaEntry& e) {
        const std::size_t group = e.kind == kind::kNonDated ? kNonDated
                                  : e.date < first          ? kBefore
                                  : e.date > last           ? after
                                                            : kFirstDay + static_cast<std::size_t>(e.date - first);
        return group * kRanks + display_rank(e.kind);
    };
    std::vector<std::size_t> next((after + 1) * kRanks + 1, 0);
    for (const AgendaEntry& e : entries) ++next[place_of(e) + 1];
    for (std::size_t p = 1; p < next.size(); ++p) next[p] += next[p - 1];
    const std::size_t before_from = next[kBefore * kRanks], before_to = next[kFirstDay * kRanks];
    const std::size_t after_from = next[after * kRanks];
    std::vector<std::uint32_t> order(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) order[next[place_of(entries[i])]++] = static_cast<std::uint32_t>(i);
    auto earlier = [&entries](std::uint32_t x, std::uint32_t y) { return entries[x].date < entries[y].date; };
    std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(before_from),
                     order.begin() + static_cast<std::ptrdiff_t>(before_to), earlier);
    std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(after_from), order.end(), earlier);
    return order;
}

// A message due today as the agenda lists it: a dated one on its date,
// early when that lies ahead.
AgendaEntry due_entry(long record, const RecordView& r, DayNumber today) {
    AgendaEntry e;
    e.record = static_cast<std::int32_t>(record);
    e.kind = r.kind();
    if (e.kind != kind::kNonDated) {
        e.date = e.target = r.target();
        e.early = e.target > today;
    }
    return e;
}

}  // namespace

// Converted while the record is at hand, once for all its occurrences.
void write_due_list(const MessageStore& store, DayNumber today, AgendaWriter& writer) {
    // Each kind's entries are written as they come, the kinds put out in
    // display order at the end.
    std::array<TextBlocks, kind::kPeriod + 1> by_kind;
    std::string text;
    for_each_due(store, today, [&](long record, const RecordView& r) {
        const AgendaEntry e = due_entry(record, r, today);
        text.clear();
        if (writer.form() != AgendaForm::count) append_trimmed_utf8(text, r.text_view());
        writer.append(by_kind[e.kind], e, text);
    });
    for (std::uint8_t k : kDisplayOrder) writer.put(by_kind[k]);
    writer.finish();
}

Agenda due_agenda(const MessageStore& store, DayNumber today) {
    Agenda a;
    for_each_due(store, today, [&](long record, const RecordView& r) {
        AgendaEntry e = due_entry(record, r, today);
        a.add_text(r.text_view(), e);
        a.entries.push_back(e);
    });
    a.order.resize(a.entries.size());
    for (std::size_t i = 0; i < a.order.size(); ++i) a.order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(a.order.begin(), a.order.end(), [&a](std::uint32_t x, std::uint32_t y) {
        return display_rank(a.entries[x].kind) < display_rank(a.entries[y].kind);
    });
    return a;
}

Agenda span_agenda(const MessageStore& store, DayNumber first, DayNumber last) {
    Agenda a;
    // Room for the texts of most databases and a few occurrences a message:
    // growing either would copy it over and over.
    const auto records = static_cast<std::size_t>(store.record_count());
    a.texts.reserve(records * 64);
    std::vector<AgendaEntry>& found = a.entries;
    found.reserve(records * 4);
    std::vector<Occurrence> occurrences;
    // The rules read the dates and steps alone: the text stays in the file's
    // bytes, and this one record is filled anew for each message.
    MessageRecord m;
    store.scan([&](long record, const RecordView& r) {
        const std::uint8_t k = r.kind();
        AgendaEntry e{static_cast<std::int32_t>(record), k};
        if (k == kind::kNonDated) {
            a.add_text(r.text_view(), e);
            found.push_back(e);
            return;
        }
        if (k < kind::kOneTime || k > kind::kPeriod) return;
        // Nothing of a message comes up before its first reminder day.
        const DayNumber target = r.target();
        if (!(target - r.advance() <= last)) return;
        m.kind = k;
        m.target = target;
        m.advance = r.advance();
        m.step = r.step();
        m.first_advance = r.first_advance();
        m.ordinal = r.ordinal();
        m.weekday = r.weekday();
        occurrences.clear();
        append_occurrences(m, first, last, occurrences);
        if (occurrences.empty()) return;
        e.target = m.target;
        a.add_text(r.text_view(), e);
        for (const Occurrence& o : occurrences) {
            e.date = o.date;
            e.early = o.early;
            found.push_back(e);
        }
    });
    a.order = order_by_date(a.entries, first, last);
    return a;
}

}  // namespace mb
