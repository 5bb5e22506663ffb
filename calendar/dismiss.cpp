#include "calendar/dismiss.h"

#include <algorithm>

#include "calendar/due_list.h"
#include "calendar/reschedule.h"
#include "core/app.h"
#include "core/data_files.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

namespace mb {
namespace {

// The prompt and the error box share one frame; their lines are 35 wide.
constexpr int kBoxLeft = 23, kBoxTop = 10, kBoxRight = 59, kBoxBottom = 15;
constexpr int kLineCol = 24;

using BoxLines = std::array<const char*, 4>;

constexpr BoxLines kFinishingPrompt = {
    "Press:                             ",
    " Y to delete message for good,     ",
    " A to archive message and delete,  ",
    " N to abort.                       ",
};

// The name as the user must create it (the file system keeps case).
constexpr BoxLines kArchiveError = {
    "Error!                             ",
    "The archive text file \"archive.txt\"",
    "is missing!                        ",
    "Message has not been deleted.      ",
};

KeyEvent box_and_key(App& app, const BoxLines& lines) {
    draw_frame(app.screen, kBoxLeft, kBoxTop, kBoxRight, kBoxBottom);
    for (std::size_t i = 0; i < lines.size(); ++i)
        write_at(app.screen, lines[i], kBoxTop + 1 + static_cast<int>(i), kLineCol, attr::kText);
    return read_key(app);
}

// The finishing prompt; true when the message is to go (kind set to 0).
bool finish(App& app, MessageRecord& r) {
    char answer = box_and_key(app, kFinishingPrompt).upper();
    if (answer == 'Y') {
        r.kind = kind::kFree;
        return true;
    }
    if (answer == 'A') {
        if (!file_exists(kArchiveFile)) {
            show_archive_error_box(app);
            return false;
        }
        append_archive_entry(app, r);
        r.kind = kind::kFree;
        return true;
    }
    return false;
}

}  // namespace

std::array<std::string, 3> archive_entry(const App& app, const MessageRecord& r) {
    std::string text = r.text();
    return {
        "Archived on: " + app.today.date_text + " ---------------------------",
        text.substr(0, std::min<std::size_t>(text.size(), 59)),
        text.size() > 59 ? text.substr(59, 59) : std::string(),
    };
}

void append_archive_entry(const App& app, const MessageRecord& r) {
    std::array<std::string, 3> lines = archive_entry(app, r);
    append_text_lines(kArchiveFile, lines.data(), lines.size());
}

void show_archive_error_box(App& app) { box_and_key(app, kArchiveError); }

void dismiss_message(App& app, int position) {
    if (position < 1 || position > app.due.due_count) return;
    const long record = app.due.at(position).record;
    const DayNumber today = app.today.day_number;

    // Read, then let go of the file: the finishing prompt waits for a key,
    // and no file stays open while MBELL waits.
    MessageRecord r = load_message(record);
    const std::uint8_t kind_before = r.kind;

    if (kind_before < kind::kNonDated || kind_before > kind::kPeriod) {
        // The record is no longer a message (changed behind MBELL's back):
        // nothing to write, but it leaves the list like any dismissed entry.
        remove_due_entry(app.due, position);
        return;
    }
    if (finished_on_dismissal(r, today)) {
        if (!finish(app, r)) return;  // left alone: nothing written, still listed
        if (kind_before == kind::kOneTime) r.advance = r.first_advance;
    } else {
        reschedule_after_dismissal(r, today);
    }

    store_message(record, r);
    remove_due_entry(app.due, position);

    if (r.kind == kind::kFree) {
        // Only kinds 1 and 2 finish on dismissal.
        if (kind_before == kind::kNonDated || kind_before == kind::kOneTime) count_message_removed(kind_before);
    }
}

}  // namespace mb
