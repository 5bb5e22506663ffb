// The edit screen's commands S (search), D (delete) and K (kill all).
#pragma once

namespace mb {

struct ScreenContext;
struct EditScreen;

// S: the next result of the last search, or a new search; a jump sets the
// displayed month, year and marked day (the caller redraws).
void search_messages(EditScreen& e);
// D: the message shown deleted for good, or archived and deleted.
void delete_message(EditScreen& e);
// K: the warning, the question, the countdown any key stops, and then a new
// empty database.
void erase_all_messages(EditScreen& e);
// The warning sound that opens K.
void alarm_sound(ScreenContext& ctx);

}  // namespace mb
