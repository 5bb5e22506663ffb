// The edit screen: a month calendar of the dated messages, the marked day's
// messages one at a time, and the commands that change them.
#pragma once

#include "ui/edit_month.h"

namespace mb {

struct ScreenContext;

// E on the add screen: runs until X or Esc; the caller draws its own screen
// again.
void edit_screen(ScreenContext& ctx);

// The arrow, the starred letters and the marked row of a command.
void highlight_command(EditScreen& e, int row);

}  // namespace mb
