// Printing the shown messages, or one, as plain CR LF lines.
#pragma once

namespace mb {

struct App;

// The six messages the main screen shows, under the saying line.
void print_shown_messages(App& app);
void print_one_message(App& app, int position);

}  // namespace mb
