// Placeholder: search, delete and kill all replace this file.
#include "ui/edit_search_delete.h"

namespace mb {

void search_messages(EditScreen&) {}
void delete_message(EditScreen&) {}
void kill_all(EditScreen&) {}
void alarm_sound(App&) {}

}  // namespace mb
