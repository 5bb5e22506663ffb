// The writer behind calendar_text, for callers that make their components
// as they go (the export of a whole database).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "ical/ical_mapping.h"

namespace mb::ical {

// One VCALENDAR holding make(0) .. make(n - 1) in that order (an empty
// component is left out). `make` is called from several threads at once,
// each index once.
std::string calendar_text_of(std::size_t n, const std::function<Component(std::size_t)>& make);

}  // namespace mb::ical
