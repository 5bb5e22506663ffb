// The table of the editing step, one key at a time, for each editor's
// rules: (state, key) in, (state, what to draw again, whether it ends) out.
// The step's own test checks edit_step against it; the editors' tests run
// the same rows through the field input and the two text editors.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "screen/line_edit.h"

namespace mb::test {

struct StepCase {
    const char* name;
    LineRules rules;
    LineState before;
    KeyEvent key;
    LineState after;
    LineRedraw redraw;
    bool ends = false;
};
inline void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

// Rows for field_rules, message_text_rules and line_editor_rules.
const std::vector<StepCase>& field_steps();
const std::vector<StepCase>& message_text_steps();
const std::vector<StepCase>& line_steps();

}  // namespace mb::test
