#include "screen/keyboard.h"

#include "core/app.h"

namespace mb {

KeyEvent read_key(App& app) { return app.terminal().read_key(app.screen); }

bool key_waiting(App& app) { return app.terminal().key_waiting(app.screen); }

}  // namespace mb
