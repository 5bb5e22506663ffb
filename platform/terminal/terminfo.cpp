// Kept apart from terminal.cpp because <term.h> defines a macro for every
// capability name (bell, lines, columns, key_enter, ...).
#include "platform/terminal/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace mb {
namespace {

// Pairs a terminfo string capability with the event its bytes stand for. read_terminfo skips each
// row whose capability the terminal lacks, so the table may name keys that few terminals have.
struct KeyCap {
    const char* name;
    KeyEvent key;
};

// Standard capabilities, then the Ctrl forms of ncurses' extended names.
const KeyCap kKeyCaps[] = {
    {"kcuu1", key_special(scan::kUp)},        {"kcud1", key_special(scan::kDown)},
    {"kcub1", key_special(scan::kLeft)},      {"kcuf1", key_special(scan::kRight)},
    {"khome", key_special(scan::kHome)},      {"kend", key_special(scan::kEnd)},
    {"kpp", key_special(scan::kPgUp)},        {"knp", key_special(scan::kPgDn)},
    {"kich1", key_special(scan::kIns)},       {"kdch1", key_special(scan::kDel)},
    {"kent", KeyEvent{13, scan::kEnter}},                 {"kcbt", key_special(scan::kTab)},
    {"kLFT5", key_special(scan::kCtrlLeft)},  {"kRIT5", key_special(scan::kCtrlRight)},
    {"kHOM5", key_special(scan::kCtrlHome)},  {"kEND5", key_special(scan::kCtrlEnd)},
    {"kPRV5", key_special(scan::kCtrlPgUp)},  {"kNXT5", key_special(scan::kCtrlPgDn)},
};

// tigetstr fails in two ways: null for a capability that is absent and -1 for a name that is no
// string capability. Both become an empty string here. A description must be loaded by setupterm
// first.
std::string capability(const char* name) {
    const char* s = tigetstr(name);
    return s != nullptr && s != reinterpret_cast<const char*>(-1) ? std::string(s) : std::string();
}

std::string unpadded(const char* name) { return without_padding(capability(name)); }

// Whether the description's moves and styles are the ECMA-48 sequences the
// frame writer sends; and which of the shorter moves it has.
bool speaks_ecma48(AnsiTerminal& ansi, int colours) {
    // The text of the capability is compared, not its output, so a description that words the same
    // move differently is refused. %i makes the parameters count from 1: row 0, column 0 is sent
    // as ESC[1;1H.
    if (unpadded("cup") != "\x1b[%i%p1%d;%p2%dH") return false;
    // A write into the last column must not scroll or wrap at once.
    if (tigetflag("am") != 1 || tigetflag("xenl") != 1) return false;
    if (unpadded("bold") != "\x1b[1m" || unpadded("blink") != "\x1b[5m" || unpadded("rev") != "\x1b[7m")
        return false;
    // From here on `ansi` is filled in step by step and a later check can still return false, so
    // its fields count only when the result is true.
    ansi.colours = colours;
    if (colours >= 8) {
        const std::string setaf = unpadded("setaf");
        const std::string setab = unpadded("setab");
        if (setaf.empty() || setab.empty()) return false;
        const TerminalStyle none;
        // Colour capabilities may hold conditions, so they are expanded for each colour and the
        // bytes compared with sgr_change. With 256 colours this tests foregrounds 0 to 15 and
        // backgrounds 0 to 7.
        for (int c = 0; c < (colours >= 16 ? 16 : 8); ++c) {
            if (tiparm(setaf.c_str(), c) != sgr_change(&none, TerminalStyle{c, -1, false, false, false}))
                return false;
            if (c < 8 && tiparm(setab.c_str(), c) != sgr_change(&none, TerminalStyle{-1, c, false, false, false}))
                return false;
        }
    }
    // The remaining capabilities are optional: a missing or different one only clears its flag and
    // does not refuse the terminal.
    ansi.column_move = unpadded("hpa") == "\x1b[%i%p1%dG";
    ansi.row_move = unpadded("vpa") == "\x1b[%i%p1%dd";
    ansi.forward_move = unpadded("cuf") == "\x1b[%p1%dC";
    ansi.backward_move = unpadded("cub") == "\x1b[%p1%dD";
    ansi.up_move = unpadded("cuu") == "\x1b[%p1%dA";
    ansi.down_move = unpadded("cud") == "\x1b[%p1%dB";
    ansi.bce = tigetflag("bce") == 1;
    ansi.region_reset = unpadded("csr") == "\x1b[%i%p1%d;%p2%dr";
    ansi.attribute_offs = colours >= 8;
    return true;
}

}  // namespace

std::string without_padding(std::string_view cap) {
    std::string out;
    out.reserve(cap.size());
    for (std::size_t i = 0; i < cap.size(); ++i) {
        if (cap[i] == '$' && i + 1 < cap.size() && cap[i + 1] == '<') {
            // The loop's own step then passes the '>': in "ab$<5>c" i goes from 2 to 5 and on to
            // 'c', giving "abc". A "$<" that is never closed is kept as text.
            if (const std::size_t close = cap.find('>', i); close != std::string_view::npos) {
                i = close;
                continue;
            }
        }
        out += cap[i];
    }
    return out;
}

TerminfoFacts read_terminfo() {
    TerminfoFacts facts;
    int err = 0;
    // Given &err, setupterm returns its failure; with a null pointer it would print a message and
    // end the program.
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return facts;
    facts.found = true;
    // tigetnum is negative when there is no such number; this and any count below 8 become 0.
    int colours = tigetnum("colors");
    facts.colours = colours >= 8 ? colours : 0;
    const char* cup = tigetstr("cup");
    facts.moves_cursor = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
    for (const KeyCap& cap : kKeyCaps) {
        const char* s = tigetstr(cap.name);
        if (s != nullptr && s != reinterpret_cast<const char*>(-1)) facts.keys.emplace_back(s, cap.key);
    }
    facts.styles = {capability("setaf"), capability("setab"), capability("bold"),
                    capability("blink"), capability("sgr0")};
    facts.ecma48 = facts.moves_cursor && speaks_ecma48(facts.ansi, facts.colours);
    facts.cnorm = unpadded("cnorm");
    facts.civis = unpadded("civis");
    // Must come after the last capability is read, since the lookups use cur_term. The facts keep
    // their own string copies and stay valid.
    del_curterm(cur_term);
    return facts;
}

std::string style_sequence(const StyleCapabilities& caps, const TerminalStyle& style) {
    // sgr0 is required though it is not part of the result: without it the colours could not be
    // put back afterwards. A missing bold or blink merely adds nothing.
    if (style.fg < 0 || caps.setaf.empty() || caps.setab.empty() || caps.sgr0.empty()) return {};
    // tiparm only fills in the parameters: it needs no terminal set up.
    std::string out = tiparm(caps.setaf.c_str(), style.fg);
    out += tiparm(caps.setab.c_str(), style.bg);
    if (style.bold) out += caps.bold;
    if (style.blink) out += caps.blink;
    return out;
}

}  // namespace mb
