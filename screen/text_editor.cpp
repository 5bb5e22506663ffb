// Placeholder: the editors come with the main screen's change.
#include "screen/text_editor.h"

#include "core/app.h"

namespace mb {

void edit_message_text(App&, std::string&, int& result) { result = 27; }
void edit_line(App&, int, int, int, KeyEvent& key, std::string&) { key = KeyEvent{27, 1}; }

}  // namespace mb
