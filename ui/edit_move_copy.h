// The edit screen's commands that change the message shown: E edits its
// reminders and text, M moves it and C copies it to a date chosen with the
// date marker.
#pragma once

#include "base/records.h"

namespace mb {

struct EditScreen;

enum class MoveMode { move, copy };

// E: the record at the shown position, changed in place, or nothing when a
// field or the editor is left without Enter.
void edit_message(EditScreen& e);
// M or C: the marker moves until Enter commits or X / Esc abandons; the
// displayed month and marked day stay where the marker was left.
void move_or_copy(EditScreen& e, MoveMode mode);
// The displayed month's grid without highlights.
void draw_plain_month(EditScreen& e);
// The question how a yearly or monthly message's new date is stored; sets
// ordinal and weekday of `r` for answer 2, 255 for answer 1, else nothing.
void ask_date_form(EditScreen& e, MessageRecord& r);

}  // namespace mb
