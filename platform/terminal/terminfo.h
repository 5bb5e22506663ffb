// What the terminal description says before curses takes the screen: its
// colours and the byte sequences of its keys.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/keys.h"

namespace mb {

struct TerminfoFacts {
    bool found = false;  // $TERM has a terminfo description
    int colours = 0;     // 0 when it has none
    bool moves_cursor = false;  // has cursor addressing, which a full screen needs
    std::vector<std::pair<std::string, KeyEvent>> keys;
};

// Reads the description of $TERM and lets it go again; curses reads its own.
TerminfoFacts read_terminfo();

}  // namespace mb
