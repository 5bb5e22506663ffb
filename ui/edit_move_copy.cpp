// Placeholder: edit, move and copy replace this file.
#include "ui/edit_move_copy.h"

namespace mb {

void edit_message(EditScreen&) {}
void move_or_copy(EditScreen&, MoveMode) {}
void draw_plain_month(EditScreen&) {}
void ask_date_form(EditScreen&, MessageRecord&) {}

}  // namespace mb
