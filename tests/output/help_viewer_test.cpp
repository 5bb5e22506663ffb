// The help viewer over a help.dat built here: its range and jump rules, the
// page on screen, and how it hands back to the caller.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "output/data_formats.h"
#include "output/help.h"
#include "support/harness.h"

namespace mb::test {
namespace {

// Builds small help.dat files page by page and drives the help viewer over them with keys queued
// in a headless terminal. encode_page() turns a PageSpec into one fixed-size record, and records
// joined in order make the file, so a page's number is its position. Viewer::run() then notes at
// every wait for a key whether a page was drawn since the last one, which reduces a session to a
// short trace such as "1 2 3 -". The remaining tests look at the screen itself, the keys left in
// the queue, or the error raised.
struct Jump {
    int digit;
    std::int16_t flag;
    std::int16_t page;
};

// One help page before encoding. A range of 0 to 0 stands for a page that sets none, and digits
// not listed in jumps keep flag 0 in the record, so they do nothing.
struct PageSpec {
    std::int16_t range_first = 0;
    std::int16_t range_last = 0;
    std::vector<Jump> jumps;
    std::vector<std::string> lines;  // line 1 first; longer than 80 keeps its length byte at 80
};

// Writes the low byte first: 40 becomes 28 00 in hex. Going through the unsigned type makes the
// shift well defined for negative values, and -1 becomes FF FF.
void put_i16(std::string& rec, std::size_t at, std::int16_t v) {
    auto u = static_cast<std::uint16_t>(v);
    rec[at] = static_cast<char>(u & 0xFF);
    rec[at + 1] = static_cast<char>(u >> 8);
}

std::string encode_page(const PageSpec& p) {
    // Zero filling gives every part not set below a defined value: no range, no jumps, empty
    // lines.
    std::string rec(kHelpPageSize, '\0');
    put_i16(rec, kHelpRangeFirstOffset, p.range_first);
    put_i16(rec, kHelpRangeLastOffset, p.range_last);
    for (const Jump& j : p.jumps) {
        // Digits count from 1, so digit 3 uses the third entry, two entries after the start. A
        // digit of 0 has no entry and must not be passed.
        std::size_t at = kHelpJumpsOffset + kHelpJumpSize * static_cast<std::size_t>(j.digit - 1);
        put_i16(rec, at, j.flag);
        put_i16(rec, at + 2, j.page);
    }
    for (std::size_t k = 0; k < p.lines.size(); ++k) {
        // A line is stored as a length byte followed by its characters, in a field of fixed size.
        std::size_t at = kHelpLinesOffset + kHelpLineSize * k;
        std::size_t n = std::min(p.lines[k].size(), kHelpLineChars);
        rec[at] = static_cast<char>(n);
        rec.replace(at + 1, n, p.lines[k].substr(0, n));
    }
    return rec;
}

// Pages 0 to 19, page n saying "Page n" on its first line:
//   page 1 sets the range 1 to 4 and jumps: 3 -> 12, 4 flag 0 -> 13,
//   5 -> 14, 6 flag -1 -> 2, 9 -> 40 (past the end of the file);
//   page 14 sets the range 14 to 15; no other page sets a range.
void write_fixture(const Installation& inst) {
    std::string bytes;
    for (int n = 0; n < 20; ++n) {
        PageSpec p;
        p.lines = {"Page " + std::to_string(n)};
        if (n == 1) {
            p.range_first = 1;
            p.range_last = 4;
            // Each entry is digit, flag, target page. Digits 4 and 6 have targets as well, so a
            // viewer that ignored the flag would be caught moving to 13 or 2.
            p.jumps = {{3, 1, 12}, {4, 0, 13}, {5, 1, 14}, {6, -1, 2}, {9, 1, 40}};
        }
        if (n == 14) {
            p.range_first = 14;
            p.range_last = 15;
        }
        bytes += encode_page(p);
    }
    write_file(inst / "help.dat", bytes);
}

// A viewer run on an App of its own in the installation.
class Viewer {
public:
    // app_ is built from hp_, so hp_ has to stay declared before it. The current directory is
    // changed because the viewer looks for help.dat there.
    explicit Viewer(const Installation& inst) : app_(hp_.platform()) {
        fs::current_path(inst.dir());
        hp_.terminal.begin_full_screen();
    }

    // What each wait for a key found on the screen: the page number when the
    // viewer showed a page since the wait before, "-" when it showed nothing.
    // A page shown clears the screen, which wipes the mark left at row 23.
    std::string run(int start, const std::vector<KeyEvent>& keys) {
        // The keys are queued before the viewer starts, as show_help returns only after a leaving
        // key.
        for (const KeyEvent& k : keys) hp_.terminal.press(k);
        std::ostringstream seen;
        // Called before a key is taken, so the trace has one entry per key, and the effect of the
        // last key, the leaving one, is not in it.
        hp_.terminal.on_wait = [&](const ScreenBuffer& s) {
            if (seen.tellp() > 0) seen << ' ';
            if (s.at(23, 40).ch == '#') {
                seen << '-';
            } else {
                // Skips the frame and the blank after it. Eight characters hold "Page 12 " with
                // its closing blank, so the number is what stands between position 5 and the next
                // blank: "12" here, "1" for "Page 1  ".
                std::string page = s.row_chars(2).substr(2, 8);
                seen << page.substr(5, page.find(' ', 5) - 5);
            }
            // Set on the App's own screen, since s is read-only. If the next key draws no page,
            // the mark is still there at the next wait.
            app_.screen.at(23, 40) = Cell{'#', 1};
        };
        show_help(app_, start);
        return seen.str();
    }

    App& app() { return app_; }
    HeadlessTerminal& terminal() { return hp_.terminal; }

private:
    CwdGuard guard_;
    HeadlessPlatform hp_;
    App app_;
};

KeyEvent pgup() { return key_special(scan::kPgUp); }
KeyEvent pgdn() { return key_special(scan::kPgDn); }

struct RangeCase {
    const char* name;
    int start;
    std::vector<KeyEvent> keys;  // the last one leaves
    const char* seen;
};

TEST(HelpViewer, RangeAndJumpRules) {
    // After the jump to 12 the old range 1 to 4 still holds and the position counts as 4: PgDn is
    // at the end and does nothing, PgUp shows 3. Page 14 brings its own range, and page 15, which
    // has none, stays within 14 to 15. A start at 16 has no range to move in, so both keys do
    // nothing.
    const std::vector<RangeCase> cases = {
        {"PgDn walks the range and stops at its end",
         1,
         {pgdn(), pgdn(), pgdn(), pgdn(), key_esc()},
         "1 2 3 4 -"},
        {"PgUp on the first page of the range does nothing", 1, {pgup(), key_esc()}, "1 -"},
        {"PgUp after PgDn goes back",
         1,
         {pgdn(), pgdn(), pgup(), pgup(), pgup(), key_esc()},
         "1 2 3 2 1 -"},
        {"Ctrl forms turn pages the same way",
         1,
         {key_special(scan::kCtrlPgDn), key_special(scan::kCtrlPgDn), key_special(scan::kCtrlPgUp),
          key_esc()},
         "1 2 3 2"},
        {"a digit whose flag is 1 jumps", 1, {key_char('3'), key_esc()}, "1 12"},
        {"digits with flag 0 or below, and 0, do nothing",
         1,
         {key_char('4'), key_char('6'), key_char('0'), key_char('7'), key_esc()},
         "1 - - - -"},
        {"a jumped-to page without a range is clamped to the old one",
         1,
         {key_char('3'), pgdn(), pgup(), key_esc()},
         "1 12 - 3"},
        {"a jumped-to page with a range of its own takes it over",
         1,
         {key_char('5'), pgdn(), pgdn(), pgup(), pgup(), key_esc()},
         "1 14 15 - 14 -"},
        {"jumps only come from the page last shown",
         1,
         {pgdn(), key_char('3'), key_esc()},
         "1 2 -"},
        {"an entry page without a range stays put", 16, {pgdn(), pgup(), key_esc()}, "16 - -"},
        {"other keys do nothing",
         1,
         {key_char('a'), key_special(scan::kHome), key_enter(), key_char(' '), key_tab(),
          key_special(scan::kUp), key_special(scan::kDown), key_char('H'), key_esc()},
         "1 - - - - - - - -"},
    };
    for (const RangeCase& c : cases) {
        Installation inst;
        write_fixture(inst);
        Viewer v(inst);
        EXPECT_EQ(v.run(c.start, c.keys), c.seen) << c.name;
        // An empty queue shows that the viewer did not leave before the last key.
        EXPECT_TRUE(v.terminal().keys.empty()) << c.name;
    }
}

TEST(HelpViewer, XAndEscLeaveTheNextKeyToTheCaller) {
    for (KeyEvent leave : {key_char('x'), key_char('X'), key_esc()}) {
        Installation inst;
        write_fixture(inst);
        Viewer v(inst);
        v.terminal().press(leave);
        // Queued behind the leaving key; a viewer that read one key too many would take it from
        // the caller.
        v.terminal().press(key_char('A'));
        show_help(v.app(), 1);
        ASSERT_EQ(v.terminal().keys.size(), 1u) << "the key after the leaving one is the caller's";
    }
}

TEST(HelpViewer, PageInItsFrame) {
    Installation inst;
    PageSpec p;
    p.lines.assign(20, "");
    p.lines[0] = "Getting about";
    // The frame has 80 columns; two borders and the blank after the left one leave 77. The 70
    // signs therefore leave room for the letters A to G.
    p.lines[2] = std::string(70, '=') + "ABCDEFGHIJ";  // 80 characters: cut at 77
    p.lines[18] = "Line nineteen, the last one seen";
    // Rows 2 to 20 hold 19 lines and row 21 is the bottom border, so this twentieth line must not
    // appear.
    p.lines[19] = "Line twenty lies under the frame";
    // An empty page 0 goes first so that the page under test is page 1.
    write_file(inst / "help.dat", encode_page(PageSpec{}) + encode_page(p));
    Viewer v(inst);
    v.terminal().press(key_esc());
    show_help(v.app(), 1);

    const std::string golden =
        "╔══════════════════════════════════════════════════════════════════════════════╗\n"
        "║ Getting about                                                                ║\n"
        "║                                                                              ║\n"
        "║ ======================================================================ABCDEFG║\n"
        "║                                                                              ║\n"
        "║                                                                              ║\n"
        "║                                                                              ║\n"
        "║                                                                              ║\n"
        "║                                                                              ║\n"
        "║                                                                              ║\n"
        "║                                                                              ║\n"
        "║                                                                              ║\n"
        "║                                                                              ║\n"
        "║                                                                              ║\n"
        "║                                                                              ║\n"
        "║                                                                              ║\n"
        "║                                                                              ║\n"
        "║                                                                              ║\n"
        "║                                                                              ║\n"
        "║ Line nineteen, the last one seen                                             ║\n"
        "╚══════════════════════════════════════════════════════════════════════════════╝\n"
        "\n\n\n\n";
    EXPECT_EQ(v.terminal().last_shown.to_utf8(), golden);
    const ScreenBuffer& s = v.terminal().last_shown;
    // The golden text covers characters only; these checks also tell text (15) from frame (7). The
    // last one looks at the row of the cut line, where an overlong text would run into the right
    // border.
    EXPECT_TRUE(cells_are(s, 2, 3, "Getting about", 15));
    EXPECT_TRUE(cells_are(s, 1, 1, "╔═", 7));
    EXPECT_TRUE(cells_are(s, 21, 1, "╚═", 7));
    EXPECT_TRUE(cells_are(s, 4, 80, "║", 7));
}

TEST(HelpViewer, APagePastTheEndOfHelpDatIsARunTimeError) {
    Installation inst;
    write_fixture(inst);
    Viewer v(inst);
    v.terminal().press(key_char('9'));
    // Caught by hand instead of with EXPECT_THROW, because the error code is checked as well.
    try {
        show_help(v.app(), 1);
        FAIL() << "page 40 of a 20-page help.dat was read";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), 100);
    }
}

// The marks go over the key box before the viewer opens help.dat: with
// help.dat gone they are what the screen is left with.
TEST(HelpViewer, EntryHelpersMarkTheKeyBoxFirst) {
    for (auto entry : {main_screen_help, slot_menu_help}) {
        Installation inst;
        // With the file gone the helper is stopped by the error, so no page is drawn over the
        // marks before they are checked.
        inst.remove("help.dat");
        Viewer v(inst);
        EXPECT_THROW(entry(v.app()), RuntimeError);
        EXPECT_TRUE(cells_are(v.app().screen, 2, 5, "***", 7));
    }
}

TEST(HelpViewer, EntryHelpersOpenTheirPages) {
    struct Case {
        void (*entry)(Display&);
        const char* page;
    };
    for (Case c : {Case{main_screen_help, "1"}, Case{slot_menu_help, "5"}}) {
        Installation inst;
        write_fixture(inst);
        Viewer v(inst);
        v.terminal().press(key_esc());
        std::string seen;
        // Six characters are enough for "Page" and a number of one digit, which both entry pages
        // have.
        v.terminal().on_wait = [&](const ScreenBuffer& s) { seen = s.row_chars(2).substr(2, 6); };
        c.entry(v.app());
        EXPECT_EQ(seen, std::string("Page ") + c.page);
    }
}

TEST(HelpViewer, LeavingHelpKeepsTheMainLoopRunning) {
    Installation inst;
    Session s(inst);
    std::vector<std::string> row2;
    // One entry per wait: the main screen, the help page, then the main screen again after the
    // first Esc.
    s.terminal().on_wait = [&](const ScreenBuffer& b) { row2.push_back(text_at(b, 2, 3, 11)); };
    s.type("H");
    s.press(key_esc());  // leaves the viewer
    s.press(key_esc());  // ends MBELL
    EXPECT_EQ(s.run(), 0);
    // H and two Escs: the Esc that closes the help must not end the main loop too, and no key may
    // be lost between them.
    EXPECT_EQ(s.terminal().keys_read, 3);
    ASSERT_EQ(row2.size(), 3u);
    EXPECT_EQ(row2[1], "Help page 1");
    EXPECT_NE(row2[2], "Help page 1") << "the main screen is drawn again";
}

}  // namespace
}  // namespace mb::test
