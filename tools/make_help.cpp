// mb_make_help: writes help.dat from the editable page sources in a
// directory (data/help/page-NN.txt). Each source is a small header, a line
// "---", then the visible lines of the page; see data/help/README.md.
// Everything is checked before anything is written, so a bad page fails the
// build with a message naming the file and line, and no help.dat is left.
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "output/data_formats.h"
#include "tools/tool_support.h"

namespace fs = std::filesystem;

namespace {

using mb::tools::fail;
using mb::tools::Failure;
using mb::tools::put16;
using mb::tools::strip;
using mb::tools::write_atomically;

// The frame's right edge is column 80 and lines start at column 3.
constexpr std::size_t kMaxLineLength = 77;
// Line 20 lies under the frame's bottom edge.
constexpr int kVisibleLines = mb::kHelpLines - 1;
// The pages the four screens open; each must set a range.
constexpr std::array<int, 4> kEntryPages{1, 5, 7, 18};
// This must not be less than the highest entry page: check_links and reachable_pages index the
// page list with the entry pages and rely on read_pages having enforced this minimum.
constexpr int kLowestLastPage = 18;
// Numbers are compared with this limit before they are cast to 16 bits, so the casts cannot change
// a value.
constexpr int kMaxPage = 32767;  // page numbers are signed 16-bit

// The flag says whether the digit jumps at all. Page 0 is a valid target, so a page of 0 could not
// stand for "no jump".
struct Jump {
    std::int16_t flag = 0;
    std::int16_t page = 0;
};

// Lines are counted from 1, so 0 in range_line or jump_lines means that the header did not set
// that entry. Both jump arrays are indexed by digit minus one.
struct Page {
    int number = 0;
    std::string file;  // for messages
    int range_line = 0;
    std::int16_t range_first = 0;
    std::int16_t range_last = 0;
    std::array<Jump, 9> jumps{};
    std::array<int, 9> jump_lines{};
    std::vector<std::string> lines;
};

std::string at(const Page& p, int line) { return p.file + ":" + std::to_string(line); }

// Only digits pass, so signs and blanks are refused, and the limit of six characters keeps stoi
// from overflowing. A value such as 40000 does come through, which is why callers still compare
// with kMaxPage; seven digits give no number at all.
std::optional<int> whole_number(const std::string& s) {
    if (s.empty() || s.size() > 6) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    return std::stoi(s);
}

// Expects a line already stripped of outer blanks. It relies on fail() leaving by an exception,
// since the optionals are dereferenced right after their checks.
void parse_header_line(Page& page, const std::string& text, int line_no) {
    // The patterns accept any run of non-blank characters where a number belongs, so "range: 1 x"
    // reaches the message about two page numbers and not the general one at the end.
    static const std::regex range_re(R"(range:\s*(\S+)\s+(\S+))");
    static const std::regex jump_re(R"(jump\s+(\S+)\s*:\s*(\S+))");
    std::smatch m;
    if (std::regex_match(text, m, range_re)) {
        if (page.range_line != 0)
            fail(at(page, line_no), "a second range (the first is on line " +
                                        std::to_string(page.range_line) + ")");
        auto first = whole_number(m[1]);
        auto last = whole_number(m[2]);
        if (!first || !last) fail(at(page, line_no), "a range is two page numbers: range: FIRST LAST");
        if (*first > kMaxPage || *last > kMaxPage) fail(at(page, line_no), "page number too large");
        page.range_line = line_no;
        page.range_first = static_cast<std::int16_t>(*first);
        page.range_last = static_cast<std::int16_t>(*last);
        return;
    }
    if (std::regex_match(text, m, jump_re)) {
        auto digit = whole_number(m[1]);
        auto target = whole_number(m[2]);
        if (!digit || *digit < 1 || *digit > 9)
            fail(at(page, line_no), "jumps are for the digit keys 1 to 9: jump DIGIT: PAGE");
        if (!target) fail(at(page, line_no), "a jump goes to a page number: jump DIGIT: PAGE");
        if (*target > kMaxPage) fail(at(page, line_no), "page number too large");
        // Digit 1 goes to index 0 and digit 9 to index 8; the check above keeps the index within
        // the array.
        std::size_t d = static_cast<std::size_t>(*digit - 1);
        // The line number serves both to detect a repeated digit and to name the earlier line in
        // the message.
        if (page.jump_lines[d] != 0)
            fail(at(page, line_no), "digit " + std::to_string(*digit) + " already jumps (line " +
                                        std::to_string(page.jump_lines[d]) + ")");
        page.jumps[d] = Jump{1, static_cast<std::int16_t>(*target)};
        page.jump_lines[d] = line_no;
        return;
    }
    // Lines that match neither form end here, including a range with a single number, because the
    // pattern needs two.
    fail(at(page, line_no), "not a header line: \"" + text +
                                "\" (expected \"range: FIRST LAST\", \"jump DIGIT: PAGE\", "
                                "a # comment, or --- to start the text)");
}

void check_text_line(const Page& page, const std::string& text, int line_no) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Through unsigned char, a byte above 127 is reported as a positive code even where char
        // is signed.
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A tab is also below 32, so it has to be tested first to get its own advice.
        if (c == '\t') fail(at(page, line_no), "a tab in column " + std::to_string(i + 1) + "; use blanks");
        if (c < 32 || c > 126)
            fail(at(page, line_no), "character code " + std::to_string(c) + " in column " +
                                        std::to_string(i + 1) + "; only plain ASCII shows the same everywhere");
    }
    if (text.size() > kMaxLineLength)
        fail(at(page, line_no), "line is " + std::to_string(text.size()) + " characters long; at most " +
                                    std::to_string(kMaxLineLength) + " fit inside the frame");
}

// Reads one source in two phases, split by the first "---"; a later "---" counts as page text.
// Blank lines and # lines are skipped only in the header, since in the text they belong to the
// page.
Page read_page(const fs::path& path, int number) {
    Page page;
    page.number = number;
    page.file = path.filename().string();
    // In binary mode line ends arrive unchanged on every platform, so the loop removes a trailing
    // carriage return itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(page.file, "cannot be read");
    std::string raw;
    int line_no = 0;
    bool in_text = false;
    int text_start = 0;
    while (std::getline(in, raw)) {
        ++line_no;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (!in_text) {
            std::string s = strip(raw);
            if (s.empty() || s[0] == '#') continue;
            if (s == "---") {
                in_text = true;
                text_start = line_no;
                continue;
            }
            parse_header_line(page, s, line_no);
            continue;
        }
        // Trailing blanks go before the checks, so they do not count towards the line length. A
        // line of blanks only becomes an empty line and is kept, because it holds its place on the
        // page.
        std::size_t end = raw.find_last_not_of(' ');
        std::string text = end == std::string::npos ? std::string() : raw.substr(0, end + 1);
        check_text_line(page, text, line_no);
        page.lines.push_back(text);
    }
    if (!in_text) fail(page.file, "no line \"---\" ends the header and starts the text");
    while (!page.lines.empty() && page.lines.back().empty()) page.lines.pop_back();
    if (static_cast<int>(page.lines.size()) > kVisibleLines)
        fail(at(page, text_start + kVisibleLines + 1),
             "page has " + std::to_string(page.lines.size()) + " lines of text; only " +
                 std::to_string(kVisibleLines) + " show above the frame");
    return page;
}

// Returns the pages so that the index of each equals its page number; the later steps index the
// vector by number. The sorted map and the refusal of gaps together guarantee this.
std::vector<Page> read_pages(const fs::path& dir) {
    if (!fs::is_directory(dir)) fail(dir.string(), "is not a directory of help pages");
    static const std::regex name_re(R"(page-([0-9]+)\.txt)");
    std::map<int, fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        std::smatch m;
        // Other files in the directory, such as a README, are passed over without a message.
        if (!std::regex_match(name, m, name_re)) continue;
        auto n = whole_number(m[1]);
        if (!n || *n > kMaxPage) fail(name, "page number too large");
        // Leading zeros make two names for one number possible, such as page-7.txt and
        // page-07.txt. emplace keeps the first, so the iterator leads to the file that was there
        // already.
        auto [it, fresh] = found.emplace(*n, entry.path());
        if (!fresh)
            fail(name, "page " + std::to_string(*n) + " is also given by " +
                           it->second.filename().string());
    }
    if (found.empty()) fail(dir.string(), "holds no page-NN.txt files");
    // The map is ordered by number, so its last key is the highest page.
    int last = found.rbegin()->first;
    for (int n = 0; n <= last; ++n)
        if (!found.count(n))
            fail(dir.string(), "page " + std::to_string(n) + " is missing (page-" +
                                   (n < 10 ? "0" : "") + std::to_string(n) +
                                   ".txt): pages run from 0 to " + std::to_string(last) +
                                   " without gaps");
    if (last < kLowestLastPage)
        fail(dir.string(), "has pages 0 to " + std::to_string(last) + "; the screens need pages 0 to " +
                               std::to_string(kLowestLastPage) + " at least");
    std::vector<Page> pages;
    for (const auto& [n, path] : found) pages.push_back(read_page(path, n));
    return pages;
}

// Compares pages with each other, which read_page cannot do since it sees one at a time. It must
// run before reachable_pages, which starts from the ranges of the entry pages.
void check_links(const std::vector<Page>& pages) {
    int last = static_cast<int>(pages.size()) - 1;
    for (int entry : kEntryPages)
        if (pages[static_cast<std::size_t>(entry)].range_first <= 0)
            fail(pages[static_cast<std::size_t>(entry)].file,
                 "page " + std::to_string(entry) + " is opened by a screen and needs a range (range: FIRST LAST)");
    for (const Page& p : pages) {
        // The line number is tested and not range_first, so that an explicit "range: 0 0" is
        // rejected as well and not taken for a page without a range.
        if (p.range_line != 0) {
            if (p.range_first < 1 || p.range_first > p.range_last || p.range_last > last)
                fail(at(p, p.range_line), "range " + std::to_string(p.range_first) + " to " +
                                              std::to_string(p.range_last) +
                                              " is outside the pages: it must run from 1 up to at most " +
                                              std::to_string(last));
            if (p.number < p.range_first || p.number > p.range_last)
                fail(at(p, p.range_line), "page " + std::to_string(p.number) + " lies outside its own range " +
                                              std::to_string(p.range_first) + " to " +
                                              std::to_string(p.range_last));
        }
        // Only the upper bound needs a check, because whole_number yields no negative targets.
        for (std::size_t d = 0; d < p.jumps.size(); ++d)
            if (p.jumps[d].flag > 0 && p.jumps[d].page > last)
                fail(at(p, p.jump_lines[d]), "digit " + std::to_string(d + 1) + " jumps to page " +
                                                 std::to_string(p.jumps[d].page) +
                                                 ", which does not exist (the last page is " +
                                                 std::to_string(last) + ")");
    }
}

// Walks the viewer from each entry page through every key that turns or
// jumps, as the viewer does it: a page with a range sets the range in force,
// PgUp/PgDn are clamped to it, digits use the jumps of the page last shown.
// Returns the pages that can be shown; a page that can be shown but does not
// exist is an error (the checks above leave none, but the walk is the rule).
std::set<int> reachable_pages(const std::vector<Page>& pages) {
    int last = static_cast<int>(pages.size()) - 1;
    // (current page, range first, range last, page whose jumps are active)
    using State = std::tuple<int, int, int, int>;
    // A state is queued once only. Pages and ranges are finite in number, so the walk ends even
    // when pages jump back to each other.
    std::set<State> seen;
    std::set<int> shown;
    std::vector<State> todo;
    auto visit = [&](const State& s) {
        if (seen.insert(s).second) todo.push_back(s);
    };
    // Displays page n under the given range, which the page replaces if it has one of its own. The
    // number is checked before it is used as an index, and the new state takes its jumps from n.
    auto show = [&](int n, int first, int last_in_range, const std::string& how) {
        if (n < 0 || n > last) fail("help pages", "page " + std::to_string(n) + " can be reached (" + how +
                                                    ") but does not exist");
        const Page& p = pages[static_cast<std::size_t>(n)];
        if (p.range_first > 0) {
            first = p.range_first;
            last_in_range = p.range_last;
        }
        shown.insert(n);
        visit({n, first, last_in_range, n});
    };
    // The range 0 to 0 is only a placeholder: check_links has made sure that each entry page
    // brings its own.
    for (int entry : kEntryPages) show(entry, 0, 0, "entry page");
    while (!todo.empty()) {
        // The state is copied out before it is removed, because the calls below add to the same
        // vector.
        auto [cur, first, last_in_range, active] = todo.back();
        todo.pop_back();
        const Page& from = pages[static_cast<std::size_t>(active)];
        for (std::size_t d = 0; d < from.jumps.size(); ++d)
            if (from.jumps[d].flag > 0)
                show(from.jumps[d].page, first, last_in_range,
                     "digit " + std::to_string(d + 1) + " on page " + std::to_string(active));
        // PgUp/PgDn at the end of the range stays on the range's end page.
        if (cur - 1 < first) visit({first, first, last_in_range, active});
        else show(cur - 1, first, last_in_range, "PgUp from page " + std::to_string(cur));
        // The clamped move uses visit and not show: no page is added to the shown set, and the
        // jumps of the page displayed last stay active.
        if (cur + 1 > last_in_range) visit({last_in_range, first, last_in_range, active});
        else show(cur + 1, first, last_in_range, "PgDn from page " + std::to_string(cur));
    }
    return shown;
}

// Builds one record of fixed layout: the two range numbers, nine pairs of flag and page, then
// kHelpLines lines, each a length byte followed by text padded with blanks.
std::string encode(const Page& p) {
    std::string rec;
    rec.reserve(mb::kHelpPageSize);
    put16(rec, p.range_first);
    put16(rec, p.range_last);
    for (const Jump& j : p.jumps) {
        put16(rec, j.flag);
        put16(rec, j.page);
    }
    for (int k = 0; k < mb::kHelpLines; ++k) {
        // Lines the page does not have become length 0 and blanks. The last line is always one of
        // them, as read_page allows one line fewer than the record holds.
        std::string text = k < static_cast<int>(p.lines.size()) ? p.lines[static_cast<std::size_t>(k)] : "";
        // The length has to be stored before the resize, which would otherwise make it the padded
        // width.
        rec.push_back(static_cast<char>(text.size()));
        text.resize(mb::kHelpLineSize - 1, ' ');
        rec += text;
    }
    return rec;
}

}  // namespace

// Returns 0 on success, 1 when a page or the output fails and 2 for a wrong call. The output is
// written only after all checks, so an error in a page never leads to a new file.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mb_make_help HELP_DIR OUTPUT_FILE\n"
                     "Writes help.dat from HELP_DIR/page-NN.txt.\n";
        return 2;
    }
    try {
        std::vector<Page> pages = read_pages(argv[1]);
        check_links(pages);
        std::set<int> shown = reachable_pages(pages);
        // An unreachable page gives a warning only: it is still written and the exit code stays 0,
        // since leaving it out would shift the numbers of the pages after it.
        for (const Page& p : pages)
            if (!shown.count(p.number))
                std::cerr << "mb_make_help: warning: " << p.file
                          << " cannot be reached from the pages the screens open\n";
        std::string bytes;
        // Records follow each other in page order without an index, so a page's number alone gives
        // its place in the file.
        for (const Page& p : pages) bytes += encode(p);
        write_atomically(argv[2], bytes);
    } catch (const Failure& f) {
        std::cerr << "mb_make_help: error: " << f.message() << "\n";
        return 1;
    } catch (const std::exception& e) {
        // Takes errors that did not come from fail(), such as those the filesystem library throws
        // while reading the directory.
        std::cerr << "mb_make_help: error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
