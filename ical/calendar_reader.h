// The reader behind read_calendar, for callers that need each event only
// for a moment (the import of a whole file): parsed, visited and freed on
// the same thread, so that a large file is never held whole in memory.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "ical/ical_mapping.h"

namespace mb::ical {

// Calls start(n) with the number of VEVENTs and VTODOs of `text`, then
// visit(i, item) for the i-th of them (file order), from several threads at
// once; the item lives only during the call, and holds only the
// properties to_message reads. Returns why the text cannot be
// read, as read_calendar does (then some items may have been visited,
// others not); empty when every item was visited.
std::string visit_calendar(std::string_view text, const std::function<void(std::size_t count)>& start,
                           const std::function<void(std::size_t index, const icalcomponent* item)>& visit);

// The bytes of the file at `path` ("-": standard input), or why it cannot
// be read ("cannot be read: ...").
std::string read_file_text(const std::string& path, std::string& text);

}  // namespace mb::ical
