// A whole iCalendar text into components. The text is first cut into its
// top-level components by their BEGIN and END lines alone (which also
// finds a file that is cut short or not iCalendar at all); libical then
// parses each component on its own, several threads at once, and the
// events and to-dos are put back under their calendar.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "base/day_number.h"
#include "ical/calendar_reader.h"
#include "ical/ical_mapping.h"
#include "ical/parallel.h"
#include "ical/report_text.h"

namespace mb::ical {
namespace {

namespace fs = std::filesystem;

struct Line {
    std::string_view text;  // without its line end
    std::size_t begin;      // offset of its first byte
    std::size_t end;        // offset after its line end
    long number;            // 1-based
};

class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}
    bool next(Line& line) {
        if (pos_ >= text_.size()) return false;
        std::size_t nl = text_.find('\n', pos_);
        std::size_t stop = nl == std::string_view::npos ? text_.size() : nl + 1;
        std::string_view t = text_.substr(pos_, stop - pos_);
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.remove_suffix(1);
        line = Line{t, pos_, stop, ++number_};
        pos_ = stop;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    long number_ = 0;
};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Names in iCalendar are ASCII and case-insensitive.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

// "BEGIN:NAME" or "END:NAME" (a folded continuation line is neither).
std::optional<std::string> marker(std::string_view line, std::string_view word) {
    if (line.size() <= word.size() || (line[0] | 0x20) != (word[0] | 0x20)) return std::nullopt;
    if (!iequals(line.substr(0, word.size()), word)) return std::nullopt;
    std::string name(line.substr(word.size()));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    for (char& c : name) c = upper(c);
    return name;
}

bool blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

std::string line_ref(long number) { return "line " + std::to_string(number); }

// A top-level component of a calendar, as text.
struct Block {
    std::size_t calendar;  // index of its calendar in the file
    std::string name;
    std::size_t begin, end;
    long line;
};

// The frame of one VCALENDAR: its own property lines and its VTIMEZONEs,
// which libical parses as a calendar of its own.
struct Frame {
    std::string text;
};

struct Framing {
    std::vector<Frame> frames;
    std::vector<Block> items;
    std::string error;
};

bool is_item(const std::string& name) { return name == "VEVENT" || name == "VTODO"; }

std::string_view property_name(std::string_view line) {
    std::size_t end = line.find_first_of(";:");
    return line.substr(0, end == std::string_view::npos ? line.size() : end);
}

bool calendar_property(std::string_view line) {
    const std::string_view name = property_name(line);
    return iequals(name, "VERSION") || iequals(name, "PRODID");
}

// The properties the mapping to a message reads (and the component lines).
constexpr std::string_view kMappedProperties[] = {"BEGIN",  "END",     "UID",   "SUMMARY",       "DTSTART",
                                                  "DTEND",  "DURATION", "DUE",  "RRULE",         "EXRULE",
                                                  "RDATE",  "EXDATE",  "STATUS", "RECURRENCE-ID", "COMPLETED",
                                                  "TRIGGER", "TZID", "TZOFFSETFROM", "TZOFFSETTO", kNextProperty};

bool mapped_property(std::string_view line) {
    const std::string_view name = property_name(line);
    // Most lines are no mapped property: the first letter and the length
    // rule out nearly every name before the letters are compared.
    if (name.empty()) return false;
    const char first = upper(name[0]);
    return std::any_of(std::begin(kMappedProperties), std::end(kMappedProperties), [&](std::string_view p) {
        return p.size() == name.size() && p[0] == first && iequals(name, p);
    });
}

// libical's parser takes time in the square of a line's length; Mindbell
// keeps 119 characters of a text. A property longer than this never
// reaches libical whole: a SUMMARY is cut to kKeptSummary bytes, a property
// the mapping does not read is left out, and one it reads (a UID, a rule)
// makes the component broken.
constexpr std::size_t kMaxProperty = 16384;
constexpr std::size_t kKeptSummary = 4096;

// One property unfolded, cut to `keep` bytes at a character's start and not
// within an escape, as one line.
void append_cut(std::string_view folded, std::size_t keep, std::string& out) {
    std::string value;
    LineReader lines(folded);
    Line line;
    while (lines.next(line) && value.size() < keep + 4) {
        std::string_view t = line.text;
        if (line.number > 1 && !t.empty()) t.remove_prefix(1);
        value.append(t);
    }
    std::size_t end = std::min(keep, value.size());
    while (end > 0 && end < value.size() && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
    std::size_t slashes = 0;
    while (slashes < end && value[end - 1 - slashes] == '\\') ++slashes;
    if (slashes % 2 == 1) --end;
    out.append(value, 0, end);
    out += "\r\n";
}

// The lines of a component as libical is to see them (only those the
// mapping reads, when `mapped_only`), each property with its folded
// continuation lines. False when a property the mapping reads is over the
// bound.
bool bounded_lines(std::string_view block, bool mapped_only, std::string& out) {
    LineReader lines(block);
    Line line;
    std::size_t begin = 0, end = 0;
    std::string_view first;
    auto flush = [&]() {
        if (end == begin) return true;
        const std::string_view folded = block.substr(begin, end - begin);
        if (folded.size() <= kMaxProperty) {
            if (!mapped_only || mapped_property(first)) out.append(folded);
            return true;
        }
        if (iequals(property_name(first), "SUMMARY")) {
            append_cut(folded, kKeptSummary, out);
            return true;
        }
        return !mapped_property(first);
    };
    while (lines.next(line)) {
        const bool continued = !line.text.empty() && (line.text[0] == ' ' || line.text[0] == '\t');
        if (!continued) {
            if (!flush()) return false;
            begin = line.begin;
            first = line.text;
        }
        end = line.end;
    }
    return flush();
}

// Why a component cannot be read whose property is over the bound.
std::string over_bound(const Block& b) {
    return "a " + b.name + " with a property of over " + std::to_string(kMaxProperty) + " bytes (" + line_ref(b.line) +
           ")";
}

Framing frame_text(std::string_view text) {
    Framing f;
    auto fail = [&](const std::string& why) {
        // Names come from the file: no control byte of it reaches a terminal.
        f.error = printable(why);
        return std::move(f);
    };
    if (text.empty()) return fail("the file is empty");
    if (text.find('\0') != std::string_view::npos) return fail("not an iCalendar file (it holds binary data)");
    LineReader lines(text);
    Line line;
    std::vector<std::pair<std::string, long>> open;  // names and lines of the components begun
    std::size_t block_begin = 0;
    long block_line = 0;
    bool seen_calendar = false;
    bool frame_kept = false;
    while (lines.next(line)) {
        std::string_view t = line.text;
        if (line.number == 1 && t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
        if (open.empty()) {
            if (blank(t)) continue;
            auto begin = marker(t, "BEGIN:");
            if (begin && *begin == "VCALENDAR") {
                open.emplace_back(*begin, line.number);
                f.frames.push_back(Frame{std::string(t) + "\r\n"});
                seen_calendar = true;
                continue;
            }
            if (begin && is_item(*begin))
                return fail("no VCALENDAR: a " + *begin + " stands outside any calendar (" + line_ref(line.number) + ")");
            if (seen_calendar) return fail("text after the end of the calendar (" + line_ref(line.number) + ")");
            return fail("not an iCalendar file (it does not begin with BEGIN:VCALENDAR)");
        }
        Frame& frame = f.frames.back();
        if (auto begin = marker(t, "BEGIN:")) {
            if (open.size() == 1) {
                block_begin = line.begin;
                block_line = line.number;
            }
            if (*begin == "VCALENDAR") return fail("a VCALENDAR inside another (" + line_ref(line.number) + ")");
            open.emplace_back(*begin, line.number);
        } else if (auto end = marker(t, "END:")) {
            if (*end != open.back().first)
                return fail("END:" + *end + " where END:" + open.back().first + " was due (" + line_ref(line.number) + ")");
            open.pop_back();
            if (open.size() == 1) {
                Block b{f.frames.size() - 1, *end, block_begin, line.end, block_line};
                if (is_item(b.name))
                    f.items.push_back(b);
                else if (b.name == "VTIMEZONE" && !bounded_lines(text.substr(b.begin, b.end - b.begin), false, frame.text))
                    return fail(over_bound(b));
            } else if (open.empty()) {
                frame.text += "END:VCALENDAR\r\n";
            }
        } else if (open.size() == 1) {
            // Of the calendar's own properties only these are read.
            const bool continued = !t.empty() && (t[0] == ' ' || t[0] == '\t');
            if (!continued) frame_kept = calendar_property(t);
            if (frame_kept && frame.text.size() < kMaxProperty) {
                frame.text.append(t);
                frame.text += "\r\n";
            }
        }
    }
    if (!open.empty())
        return fail("the file is cut short: it ends inside a " + open.back().first + " (begun on " +
                    line_ref(open.back().second) + ")");
    if (!seen_calendar) return fail("the file holds only blank lines");
    return f;
}

// The properties whose values the mapping reads: when libical cannot parse
// one of them the file is broken, rather than the event quietly changed.
constexpr std::string_view kReadProperties[] = {"DTSTART", "DTEND", "DUE", "RRULE", "EXDATE", "RDATE", "TRIGGER", "DURATION"};

std::optional<std::string> fatal_error(icalcomponent* c) {
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
        std::string text = icalproperty_get_xlicerror(p) ? icalproperty_get_xlicerror(p) : "";
        std::size_t removing = text.find(". Removing entire property");
        icalparameter* type = icalproperty_get_first_parameter(p, ICAL_XLICERRORTYPE_PARAMETER);
        bool component_error = type && icalparameter_get_xlicerrortype(type) == ICAL_XLICERRORTYPE_COMPONENTPARSEERROR;
        bool read = std::any_of(std::begin(kReadProperties), std::end(kReadProperties), [&](std::string_view name) {
            return text.find("in " + std::string(name) + " property") != std::string::npos;
        });
        if (component_error || read) {
            if (removing != std::string::npos) text = text.substr(0, removing) + ":" + text.substr(text.find(':', removing) + 1);
            return text;
        }
    }
    for (icalcomponent* sub = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); sub;
         sub = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        if (auto e = fatal_error(sub)) return e;
    return std::nullopt;
}

std::string summary_for_error(icalcomponent* c) {
    const char* s = icalcomponent_get_summary(c);
    return s && *s ? " " + quoted_summary(s) : std::string();
}

// libical takes 20260231 or 25:00 as written; the mapping would move them
// to other days.
bool possible_time(const icaltimetype& t) {
    if (icaltime_is_null_time(t)) return true;
    if (!is_real_date(t.month, t.day, t.year)) return false;
    return t.is_date || (t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 60);
}

// The dates the mapping reads, in the component and its alarms: the first
// one that no calendar has, as "NAME VALUE is no date".
std::optional<std::string> impossible_date(icalcomponent* c) {
    for (icalproperty_kind k : {ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY, ICAL_DUE_PROPERTY, ICAL_TRIGGER_PROPERTY,
                                ICAL_RRULE_PROPERTY}) {
        for (icalproperty* p = icalcomponent_get_first_property(c, k); p; p = icalcomponent_get_next_property(c, k)) {
            icalvalue* v = icalproperty_get_value(p);
            if (!v) continue;
            icaltimetype t = icaltime_null_time();
            if (k == ICAL_TRIGGER_PROPERTY)
                t = icalvalue_get_trigger(v).time;
            else if (k == ICAL_RRULE_PROPERTY)
                t = icalvalue_get_recur(v).until;
            else
                t = icalvalue_get_datetime(v);
            if (possible_time(t)) continue;
            const char* text = icalproperty_get_value_as_string(p);
            return std::string(icalproperty_kind_to_string(k)) + " " + printable(text ? text : "", 40) +
                   (k == ICAL_RRULE_PROPERTY ? " ends on no date" : " is no date");
        }
    }
    for (icalcomponent* sub = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); sub;
         sub = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT))
        if (auto e = impossible_date(sub)) return e;
    return std::nullopt;
}

}  // namespace

namespace {

// The calendars of the frames, or why they cannot be read.
std::string read_frames(const Framing& framing, std::vector<Component>& calendars) {
    for (const Frame& frame : framing.frames) {
        Component root(icalparser_parse_string(frame.text.c_str()));
        if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT)
            return "not an iCalendar file (its calendar cannot be read)";
        icalproperty* version = icalcomponent_get_first_property(root.get(), ICAL_VERSION_PROPERTY);
        const char* v = version ? icalproperty_get_version(version) : nullptr;
        if (v && std::string_view(v).find("2.0") == std::string_view::npos)
            return "a calendar of version " + printable(v, 40) + ", not iCalendar 2.0";
        calendars.push_back(std::move(root));
    }
    return {};
}

// One item parsed on its own (only what the mapping reads, when asked);
// `error` says why it cannot be used.
Component parse_item(std::string_view text, const Block& b, bool mapped_only, std::string& buffer, std::string& error) {
    buffer.clear();
    if (!bounded_lines(text.substr(b.begin, b.end - b.begin), mapped_only, buffer)) {
        error = over_bound(b);
        return {};
    }
    Component item(icalparser_parse_string(buffer.c_str()));
    if (!item || icalcomponent_kind_to_string(icalcomponent_isa(item.get())) != b.name)
        error = "a " + b.name + " that cannot be read";
    else if (auto e = fatal_error(item.get()))
        error = "a broken " + b.name + summary_for_error(item.get()) + ": " + printable(*e);
    else if (auto date = impossible_date(item.get()))
        error = "a broken " + b.name + summary_for_error(item.get()) + ": " + *date;
    if (!error.empty()) error += " (" + line_ref(b.line) + ")";
    return item;
}

// libical makes its UTC zone on first use (a time ending in Z) without a
// lock around all of it: made once here, before the threads share it.
void prepare_threads() { icaltimezone_get_utc_timezone(); }

std::string first_error(const std::vector<std::string>& errors) {
    for (const std::string& e : errors)
        if (!e.empty()) return e;
    return {};
}

}  // namespace

ParsedCalendar read_calendar(std::string_view text) {
    ParsedCalendar parsed;
    Framing framing = frame_text(text);
    parsed.error = framing.error.empty() ? read_frames(framing, parsed.calendars) : framing.error;
    if (!parsed.ok()) {
        parsed.calendars.clear();
        return parsed;
    }
    const std::size_t n = framing.items.size();
    std::vector<Component> items(n);
    std::vector<std::string> errors(n);
    prepare_threads();
    parallel_chunks(n, chunk_count(n), [&](std::size_t, std::size_t begin, std::size_t stop) {
        std::string buffer;
        for (std::size_t i = begin; i < stop; ++i) items[i] = parse_item(text, framing.items[i], false, buffer, errors[i]);
    });
    parsed.error = first_error(errors);
    if (!parsed.ok()) {
        parsed.calendars.clear();
        return parsed;
    }
    for (std::size_t i = 0; i < n; ++i) {
        icalcomponent* item = items[i].release();
        icalcomponent_add_component(parsed.calendars[framing.items[i].calendar].get(), item);
        parsed.items.push_back(item);
    }
    return parsed;
}

std::optional<DayNumber> day_of_date_value(std::string_view text) {
    if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    auto number = [&](std::size_t from, std::size_t length) {
        int n = 0;
        for (char c : text.substr(from, length)) n = 10 * n + (c - '0');
        return n;
    };
    const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
    if (!is_valid_date(month, day, year)) return std::nullopt;
    return day_number_of(month, day, year);
}

const icalcomponent* master_item(const ParsedCalendar& parsed) {
    for (const icalcomponent* c : parsed.items)
        if (!icalcomponent_get_first_property(const_cast<icalcomponent*>(c), ICAL_RECURRENCEID_PROPERTY)) return c;
    return nullptr;
}

std::string visit_calendar(std::string_view text, const std::function<void(std::size_t count)>& start,
                           const std::function<void(std::size_t index, const icalcomponent* item)>& visit) {
    Framing framing = frame_text(text);
    std::vector<Component> calendars;
    if (!framing.error.empty()) return framing.error;
    if (std::string e = read_frames(framing, calendars); !e.empty()) return e;
    const std::size_t n = framing.items.size();
    start(n);
    std::vector<std::string> errors(n);
    prepare_threads();
    parallel_chunks(n, chunk_count(n), [&](std::size_t, std::size_t begin, std::size_t stop) {
        std::string buffer;
        for (std::size_t i = begin; i < stop; ++i) {
            Component item = parse_item(text, framing.items[i], true, buffer, errors[i]);
            if (!errors[i].empty()) continue;
            // Under its calendar for its time zones, but not in the
            // calendar's list, which other threads share.
            icalcomponent_set_parent(item.get(), calendars[framing.items[i].calendar].get());
            visit(i, item.get());
            icalcomponent_set_parent(item.get(), nullptr);
        }
    });
    return first_error(errors);
}

std::string read_file_text(const std::string& path, std::string& text) {
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return std::cin.bad() ? std::string("cannot be read") : std::string();
    }
    std::error_code ec;
    if (fs::is_directory(path, ec)) return "cannot be read: it is a directory";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::string("cannot be read: ") + std::strerror(errno);
    // In one read where the size is known (a plain file).
    const auto size = fs::file_size(path, ec);
    if (!ec) text.reserve(static_cast<std::size_t>(size) + 1);
    char buf[1 << 16];
    std::size_t n;
    if (!ec && size > 0) {
        text.resize(static_cast<std::size_t>(size));
        text.resize(std::fread(text.data(), 1, text.size(), f));
    }
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    const bool failed = std::ferror(f);
    const int saved = errno;
    std::fclose(f);
    if (failed) return std::string("cannot be read: ") + std::strerror(saved);
    return {};
}

}  // namespace mb::ical
