// Placeholder: printing comes with its own change.
#include "output/printing.h"

#include "core/app.h"

namespace mb {

void print_shown_messages(App&) {}
void print_one_message(App&, int) {}

}  // namespace mb
