// Placeholder: the daily sayings come with their own change.
#include "output/sayings.h"

#include "core/app.h"

namespace mb {

bool choose_saying(App& app) {
    app.saying_line.clear();
    return true;
}

}  // namespace mb
