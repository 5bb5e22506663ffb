// Printing the shown messages, or one, as plain CR LF lines.
#pragma once

#include <string>

namespace mb {

struct DueList;
class MessageStore;
class Printer;

// The six messages the main screen shows from due-list position
// `first_shown` on, under the saying line.
void print_shown_messages(Printer& printer, const MessageStore& store, const DueList& due, int first_shown,
                          const std::string& saying_line);
// The message at due-list position `position`.
void print_one_message(Printer& printer, const MessageStore& store, const DueList& due, int position);

}  // namespace mb
