// Placeholder: field input comes with the main screen's change.
#include "screen/field_input.h"

#include "core/app.h"

namespace mb {

void read_field(App&, int, KeyEvent& key, std::string&) { key = KeyEvent{27, 0}; }

}  // namespace mb
