// Placeholder: dismissing comes with the main screen's change.
#include "calendar/dismiss.h"

#include "core/app.h"

namespace mb {

void dismiss_message(App&, int) {}

}  // namespace mb
