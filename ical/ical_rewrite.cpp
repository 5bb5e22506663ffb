// Another client's file rewritten line by line: see ical/ical_rewrite.h.
#include "ical/ical_rewrite.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "base/day_number.h"
#include "calendar/reschedule.h"
#include "base/text.h"
#include "ical/ical_mapping.h"
#include "base/cp437.h"

namespace mb::ical {

namespace {

// One content line with its folded continuation lines.
struct Line {
    std::size_t begin = 0, end = 0;  // its bytes in the file, line ends included
    std::string name;                // upper case; BEGIN and END too
    std::string value;               // unfolded, after the first colon outside quotes
    std::string head;                // unfolded, up to that colon (name and parameters)
    int depth = 0;                   // components open around it
};

std::vector<Line> content_lines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    int depth = 0;
    auto finish = [&](Line& l) {
        std::string unfolded;
        std::string_view raw = text.substr(l.begin, l.end - l.begin);
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\r' || raw[i] == '\n') {
                while (i < raw.size() && (raw[i] == '\r' || raw[i] == '\n')) ++i;
                if (i < raw.size()) continue;  // raw[i] is the fold's blank, dropped
                break;
            }
            unfolded += raw[i];
        }
        bool quoted = false;
        std::size_t colon = std::string::npos;
        for (std::size_t i = 0; i < unfolded.size(); ++i) {
            if (unfolded[i] == '"') quoted = !quoted;
            if (!quoted && unfolded[i] == ':') {
                colon = i;
                break;
            }
        }
        l.head = unfolded.substr(0, colon);
        l.value = colon == std::string::npos ? std::string() : unfolded.substr(colon + 1);
        const std::size_t name_end = l.head.find(';');
        l.name = upper_ascii(std::string_view(l.head).substr(0, name_end));
        if (l.name == "END") --depth;
        l.depth = depth;
        if (l.name == "BEGIN") ++depth;
        lines.push_back(std::move(l));
    };
    while (pos < text.size()) {
        Line l;
        l.begin = pos;
        do {
            const std::size_t nl = text.find('\n', pos);
            pos = nl == std::string_view::npos ? text.size() : nl + 1;
        } while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'));
        l.end = pos;
        finish(l);
    }
    return lines;
}

std::string upper_value(const Line& l) {
    std::string_view v = l.value;
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return upper_ascii(v);
}

// The calendar's PRODID is Mindbell's.
bool mindbell_lines(const std::vector<Line>& lines) {
    for (const Line& l : lines)
        if (l.depth == 1 && l.name == "PRODID") return mindbell_product(l.value);
    return false;
}

// The events and to-dos of a calendar: their BEGIN and END lines, and
// whether each changes one occurrence of a series (RECURRENCE-ID).
struct Item {
    std::size_t first = 0, last = 0;
    bool override_of_one = false;
};

std::vector<Item> items_of(const std::vector<Line>& lines) {
    std::vector<Item> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].name != "BEGIN" || lines[i].depth != 1) continue;
        const std::string what = upper_value(lines[i]);
        Item item{i, i + 1, false};
        while (item.last < lines.size() && !(lines[item.last].name == "END" && lines[item.last].depth == 1)) {
            if (lines[item.last].depth == 2 && lines[item.last].name == "RECURRENCE-ID") item.override_of_one = true;
            ++item.last;
        }
        if (item.last == lines.size()) break;  // cut short: no item
        if (what == "VEVENT" || what == "VTODO") out.push_back(item);
        i = item.last;
    }
    return out;
}

// The message of a whole calendar text on its own dates.
std::optional<MessageRecord> read_back(const std::string& text) {
    const ParsedCalendar parsed = read_calendar(text);
    if (!parsed.ok()) return std::nullopt;
    const icalcomponent* master = master_item(parsed);
    if (!master) return std::nullopt;
    Incoming in = to_message(master, earliest_day());
    return in.record;
}

bool reads_as(const MessageRecord& a, const MessageRecord& b) {
    return same_rule(a, b) && a.target == b.target && a.first_advance == b.first_advance && a.step == b.step &&
           trim_right(a.text()) == trim_right(b.text());
}

std::string escaped_text(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == ';' || c == ',') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

// One content line folded at 75 octets, never inside a UTF-8 character.
std::string folded(std::string_view line, std::string_view eol) {
    std::string out;
    std::size_t width = 0;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t n = 1;
        const auto b = static_cast<unsigned char>(line[i]);
        if (b >= 0xF0) n = 4;
        else if (b >= 0xE0) n = 3;
        else if (b >= 0xC0) n = 2;
        n = std::min(n, line.size() - i);
        if (width + n > 75) {
            out += eol;
            out += ' ';
            width = 1;
        }
        out.append(line.substr(i, n));
        width += n;
        i += n;
    }
    out += eol;
    return out;
}

std::string date_text(DayNumber day) {
    const Date d = date_of(day);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
    return buf;
}

// A DATE or DATE-TIME value with its date part moved by `days`; the time
// of day, a trailing Z and everything else as written. Empty when the value
// is not one.
std::optional<std::string> shifted_value(const std::string& value, DayNumber days) {
    if (value.size() > 8 && value[8] != 'T') return std::nullopt;
    const auto day = day_of_date_value(std::string_view(value).substr(0, 8));
    if (!day) return std::nullopt;
    return date_text(*day + days) + value.substr(8);
}

// A list of DATE or DATE-TIME values (EXDATE, RDATE), each moved.
std::optional<std::string> shifted_list(const std::string& value, DayNumber days) {
    std::string out;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = value.find(',', from);
        const auto v = shifted_value(value.substr(from, comma == std::string::npos ? std::string::npos : comma - from), days);
        if (!v) return std::nullopt;
        out += *v;
        if (comma == std::string::npos) return out;
        out += ',';
        from = comma + 1;
    }
}

std::string utc_stamp(std::time_t stamp) {
    std::tm t{};
    gmtime_r(&stamp, &t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return buf;
}

std::string with_eol(std::string text, std::string_view eol) {
    if (eol == "\r\n") return text;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// Mindbell's own RRULE and VALARMs of a message, as lines of text.
struct OwnParts {
    std::string rrule;
    std::string alarms;
};

OwnParts own_parts(const MessageRecord& now, std::time_t stamp, std::string_view eol) {
    OwnParts parts;
    Component c = to_component(now, "x", stamp);
    if (!c) return parts;
    if (icalproperty* p = icalcomponent_get_first_property(c.get(), ICAL_RRULE_PROPERTY))
        parts.rrule = with_eol(icalproperty_as_ical_string(p), eol);
    for (icalcomponent* a = icalcomponent_get_first_component(c.get(), ICAL_VALARM_COMPONENT); a;
         a = icalcomponent_get_next_component(c.get(), ICAL_VALARM_COMPONENT))
        parts.alarms += with_eol(icalcomponent_as_ical_string(a), eol);
    return parts;
}

class Rewriter {
public:
    Rewriter(std::string_view file, const MessageRecord& told, const MessageRecord& now, DayNumber series_shift,
             std::time_t stamp)
        : file_(file), told_(told), now_(now), series_shift_(series_shift), stamp_(stamp),
          lines_(content_lines(file)) {
        eol_ = file.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    }

    std::optional<Rewritten> run() {
        bool found = false;
        for (const Item& item : items_of(lines_)) {
            if (item.override_of_one)
                overrides_.emplace_back(item.first, item.last);
            else if (!found) {
                first_ = item.first;
                last_ = item.last;
                found = true;
            }
        }
        if (!found) return std::nullopt;
        // A to-do and an event are not one another's form.
        if ((told_.kind == kind::kNonDated) != (now_.kind == kind::kNonDated)) return std::nullopt;
        own_ = mindbell_lines(lines_);
        // Mindbell's rule is written anyway where the rule changed, and a
        // to-do has none: a second pass would give the first's text again.
        const bool rule_kept = now_.kind != kind::kNonDated && same_rule(told_, now_);
        for (const bool replace_rule : {false, true}) {
            if (replace_rule && !rule_kept) break;
            std::string text = pass(replace_rule);
            const auto back = read_back(text);
            if (back && reads_as(*back, now_))
                return Rewritten{std::move(text), replace_rule, own_ && !own_position() && now_.target != told_.target,
                                 wrote_next_ && changed_occurrence(now_.target)};
        }
        return std::nullopt;
    }

private:
    // Mindbell's own file moves its DTSTART along the series, unless
    // another client changed occurrences of it, which name their dates.
    bool own_position() const { return own_ && overrides_.empty(); }

    // One of the overrides names `day` (as its RECURRENCE-ID's date part).
    bool changed_occurrence(DayNumber day) const {
        const std::string date = date_text(day);
        for (const auto& [a, b] : overrides_)
            for (std::size_t i = a + 1; i < b; ++i)
                if (lines_[i].depth == 2 && lines_[i].name == "RECURRENCE-ID" && lines_[i].value.rfind(date, 0) == 0)
                    return true;
        return false;
    }

    bool direct(std::size_t i) const { return i > first_ && i < last_ && lines_[i].depth == 2; }
    bool property(std::size_t i, std::string_view name) const {
        return direct(i) && lines_[i].name == name;
    }

    // The direct sub-components of the master (VALARMs and others): their
    // BEGIN and END lines.
    std::vector<std::pair<std::size_t, std::size_t>> blocks(std::string_view of) const {
        std::vector<std::pair<std::size_t, std::size_t>> out;
        for (std::size_t i = first_ + 1; i < last_; ++i) {
            if (!(property(i, "BEGIN") && upper_value(lines_[i]) == of)) continue;
            std::size_t j = i + 1;
            while (j < last_ && !(property(j, "END"))) ++j;
            out.emplace_back(i, j);
            i = j;
        }
        return out;
    }

    // The file without the master's lines from..to (inclusive).
    std::string without(const std::vector<std::pair<std::size_t, std::size_t>>& cut) const {
        std::string out;
        std::size_t from = 0;
        for (const auto& [a, b] : cut) {
            out.append(file_.substr(from, lines_[a].begin - from));
            from = lines_[b].end;
        }
        out.append(file_.substr(from));
        return out;
    }

    // The alarms Mindbell holds: one read alone gives a reminder day. Both
    // passes need them, and each takes a read of the whole file.
    const std::vector<bool>& held_alarms() {
        if (held_) return *held_;
        const auto& alarms = alarms_of_master();
        held_.emplace();
        for (std::size_t k = 0; k < alarms.size(); ++k) {
            std::vector<std::pair<std::size_t, std::size_t>> others;
            for (std::size_t o = 0; o < alarms.size(); ++o)
                if (o != k) others.push_back(alarms[o]);
            const auto alone = read_back(without(others));
            held_->push_back(alone && alone->first_advance > 0);
        }
        return *held_;
    }

    const std::vector<std::pair<std::size_t, std::size_t>>& alarms_of_master() {
        if (!alarms_) alarms_ = blocks("VALARM");
        return *alarms_;
    }

    const OwnParts& own_parts_of_now() {
        if (!own_parts_) own_parts_ = own_parts(now_, stamp_, eol_);
        return *own_parts_;
    }

    std::string pass(bool replace_rule) {
        std::vector<std::optional<std::string>> replaced(lines_.size());
        std::map<std::size_t, std::string> before;  // new lines before line i
        const std::size_t props_end = first_sub_or_end();
        auto add_before = [&](std::size_t i, const std::string& text) { before[i] += text; };

        const bool text_changed = trim_right(told_.text()) != trim_right(now_.text());
        if (text_changed) {
            const std::string summary = escaped_text(cp437_to_utf8(trim_right(trim_left(now_.text()))));
            bool done = false;
            for (std::size_t i = first_ + 1; i < last_; ++i)
                if (property(i, "SUMMARY")) {
                    replaced[i] = done ? std::string() : folded(lines_[i].head + ":" + summary, eol_);
                    done = true;
                }
            if (!done) add_before(props_end, folded("SUMMARY:" + summary, eol_));
        }

        const bool dated = now_.kind != kind::kNonDated;
        const bool one_time = now_.kind == kind::kOneTime || told_.kind == kind::kOneTime;
        // The days by which the series' dates moved (the edit screen's
        // move), and those by which its DTSTART moves: with them, or in
        // Mindbell's own file also along the series (a dismissal).
        const DayNumber moved = !dated ? 0 : one_time ? now_.target - told_.target : series_shift_;
        const DayNumber shift = !dated ? 0 : own_position() ? now_.target - told_.target : moved;
        auto shift_line = [&](std::size_t i, DayNumber days) {
            if (auto v = shifted_list(lines_[i].value, days)) replaced[i] = folded(lines_[i].head + ":" + *v, eol_);
        };
        if (shift != 0)
            for (std::size_t i = first_ + 1; i < last_; ++i)
                if (property(i, "DTSTART") || property(i, "DTEND") || property(i, "DUE")) shift_line(i, shift);
        // A moved series takes its exceptions, added dates and changed
        // occurrences along, so that each still names one of its dates.
        if (moved != 0 && !one_time) {
            for (std::size_t i = first_ + 1; i < last_; ++i)
                if (property(i, "EXDATE") || property(i, "RDATE")) shift_line(i, moved);
            for (const auto& [a, b] : overrides_)
                for (std::size_t i = a + 1; i < b; ++i)
                    if (lines_[i].depth == 2 && (lines_[i].name == "RECURRENCE-ID" || lines_[i].name == "DTSTART" ||
                                                 lines_[i].name == "DTEND" || lines_[i].name == "DUE"))
                        shift_line(i, moved);
        }

        if (dated && (replace_rule || !same_rule(told_, now_))) {
            std::optional<std::size_t> at;
            for (std::size_t i = first_ + 1; i < last_; ++i)
                if (property(i, "RRULE")) {
                    if (!at) at = i;
                    replaced[i] = std::string();
                }
            if (const std::string& rrule = own_parts_of_now().rrule; !rrule.empty()) {
                if (!at)
                    for (std::size_t i = first_ + 1; i < last_ && !at; ++i)
                        if (property(i, "DTSTART")) at = i + 1;
                add_before(at.value_or(props_end), rrule);
            }
        }

        // Mindbell's own alarms carry the text as well.
        if (dated && (told_.first_advance != now_.first_advance || told_.step != now_.step || (own_ && text_changed))) {
            const auto& alarms = alarms_of_master();
            const std::vector<bool>& held = held_alarms();
            for (std::size_t k = 0; k < alarms.size(); ++k)
                if (held[k])
                    for (std::size_t i = alarms[k].first; i <= alarms[k].second; ++i) replaced[i] = std::string();
            add_before(last_, own_parts_of_now().alarms);
        }

        // Where the series stands for Mindbell, when its own dates do not
        // tell: a dismissal of another client's series, or of Mindbell's
        // own whose changed occurrences hold on to its first date.
        bool had_next = false;
        std::optional<std::size_t> next_at;
        for (std::size_t i = first_ + 1; i < last_; ++i)
            if (property(i, kNextProperty)) {
                had_next = true;
                if (!next_at) next_at = i;
                replaced[i] = std::string();
            }
        const bool recurring = now_.kind >= kind::kYearly && now_.kind <= kind::kPeriod;
        wrote_next_ = recurring && !own_position() && (had_next || now_.target != told_.target + moved);
        if (wrote_next_) {
            const std::string line = std::string(kNextProperty) + ";VALUE=DATE:" + date_text(now_.target) + eol_;
            if (next_at)
                replaced[*next_at] = line;
            else
                add_before(props_end, line);
        }

        for (std::size_t i = first_ + 1; i < last_; ++i)
            if (property(i, "DTSTAMP") || property(i, "LAST-MODIFIED"))
                replaced[i] = lines_[i].head + ":" + utc_stamp(stamp_) + eol_;

        std::string out;
        out.reserve(file_.size() + 256);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (auto b = before.find(i); b != before.end()) out += b->second;
            if (replaced[i])
                out += *replaced[i];
            else
                out.append(file_.substr(lines_[i].begin, lines_[i].end - lines_[i].begin));
        }
        return out;
    }

    // Where the master's own properties end: its first sub-component, or
    // its END.
    std::size_t first_sub_or_end() const {
        for (std::size_t i = first_ + 1; i < last_; ++i)
            if (property(i, "BEGIN")) return i;
        return last_;
    }

    std::string_view file_;
    const MessageRecord& told_;
    const MessageRecord& now_;
    DayNumber series_shift_;
    std::time_t stamp_;
    std::vector<Line> lines_;
    std::string eol_;
    std::size_t first_ = 0, last_ = 0;
    std::vector<std::pair<std::size_t, std::size_t>> overrides_;
    bool own_ = false;
    bool wrote_next_ = false;
    // Worked out on first need; neither depends on the pass.
    std::optional<std::vector<std::pair<std::size_t, std::size_t>>> alarms_;
    std::optional<std::vector<bool>> held_;
    std::optional<OwnParts> own_parts_;
};

}  // namespace

DayNumber earliest_day() { return day_number_of(1, 1, 1980); }

bool same_rule(const MessageRecord& a, const MessageRecord& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case kind::kYearly:
    case kind::kMonthly:
        if (holds_nth_weekday(a) != holds_nth_weekday(b)) return false;
        return !holds_nth_weekday(a) || (a.ordinal == b.ordinal && a.weekday == b.weekday);
    case kind::kPeriod:
        return std::max<int>(1, a.period()) == std::max<int>(1, b.period());
    default:
        return true;  // one-time and weekly messages step by their target alone
    }
}

bool mindbell_calendar(std::string_view text) { return mindbell_lines(content_lines(text)); }

std::optional<Rewritten> rewrite_calendar(std::string_view file, const MessageRecord& told, const MessageRecord& now,
                                          DayNumber series_shift, std::time_t stamp) {
    return Rewriter(file, told, now, series_shift, stamp).run();
}

}  // namespace mb::ical
