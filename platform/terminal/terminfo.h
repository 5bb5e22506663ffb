// What the terminal description says before curses takes the screen: its
// colours, the byte sequences of its keys, and how a plain console line is
// given its colours.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/keys.h"
#include "platform/render_plan.h"

namespace mb {

// The capabilities that style text outside curses, by their terminfo names,
// as the description holds them (empty where it has none).
struct StyleCapabilities {
    std::string setaf;
    std::string setab;
    std::string bold;
    std::string blink;
    std::string sgr0;
};

struct TerminfoFacts {
    bool found = false;  // $TERM has a terminfo description
    int colours = 0;     // 0 when it has none
    bool moves_cursor = false;  // has cursor addressing, which a full screen needs
    std::vector<std::pair<std::string, KeyEvent>> keys;
    StyleCapabilities styles;
    // It speaks ECMA-48 as the frame writer does (ansi_frame): then frames
    // are written by it, and curses only sets the terminal up.
    bool ecma48 = false;
    AnsiTerminal ansi;
    std::string cnorm;  // shows the cursor
    std::string civis;  // hides it
};

// Reads the description of $TERM and lets it go again; curses reads its own.
TerminfoFacts read_terminfo();

// A capability as bytes to write as they are: its padding ($<5>, for
// terminals of long ago) is dropped, since nothing here pads.
std::string without_padding(std::string_view cap);

// The bytes that give the text after them `style`; empty when the
// description cannot set its colours or put them back.
std::string style_sequence(const StyleCapabilities& caps, const TerminalStyle& style);

}  // namespace mb
