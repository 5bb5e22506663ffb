// Kept apart from terminal.cpp because <term.h> defines a macro for every
// capability name (bell, lines, columns, key_enter, ...).
#include "platform/terminal/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace mb {
namespace {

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

// tigetstr returns null for a capability the description lacks and (char*)-1 for a name that is no
// string capability; both become an empty string here.
std::string capability(const char* name) {
    const char* s = tigetstr(name);
    return s != nullptr && s != reinterpret_cast<const char*>(-1) ? std::string(s) : std::string();
}

}  // namespace

// setupterm makes the description current, and the tigetnum and tigetstr calls after it read from
// that. If it fails, the defaults go back with `found` false.
TerminfoFacts read_terminfo() {
    TerminfoFacts facts;
    int err = 0;
    // With `err` passed, setupterm returns on failure; given a null pointer there it would print a
    // message and exit the program.
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return facts;
    facts.found = true;
    int colours = tigetnum("colors");
    // tigetnum gives a negative number when the capability is missing, so -1 ends up as 0, as does
    // a count below 8.
    facts.colours = colours >= 8 ? colours : 0;
    const char* cup = tigetstr("cup");
    facts.moves_cursor = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
    for (const KeyCap& cap : kKeyCaps) {
        const char* s = tigetstr(cap.name);
        if (s != nullptr && s != reinterpret_cast<const char*>(-1)) facts.keys.emplace_back(s, cap.key);
    }
    facts.styles = {capability("setaf"), capability("setab"), capability("bold"),
                    capability("blink"), capability("sgr0")};
    // Must come last: it frees the strings tigetstr pointed to, which `facts` holds as copies by
    // now.
    del_curterm(cur_term);
    return facts;
}

std::string style_sequence(const StyleCapabilities& caps, const TerminalStyle& style) {
    if (style.fg < 0 || caps.setaf.empty() || caps.setab.empty() || caps.sgr0.empty()) return {};
    // tiparm only fills in the parameters: it needs no terminal set up.
    std::string out = tiparm(caps.setaf.c_str(), style.fg);
    // tiparm may reuse its result buffer on the next call, so the foreground sequence is already
    // copied into `out`.
    out += tiparm(caps.setab.c_str(), style.bg);
    if (style.bold) out += caps.bold;
    if (style.blink) out += caps.blink;
    return out;
}

}  // namespace mb
