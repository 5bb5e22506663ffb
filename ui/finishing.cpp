#include "ui/finishing.h"

#include <array>
#include <span>

#include "app/app.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

namespace mb {
namespace {

// Every box here shares one frame's corner and width; its lines are 35 wide.
constexpr int kBoxLeft = 23, kBoxTop = 10, kBoxRight = 59;
constexpr int kLineCol = 24;

constexpr std::array<const char*, 4> kDismissalQuestion = {
    "Press:                             ",
    " Y to delete message for good,     ",
    " A to archive message and delete,  ",
    " N to abort.                       ",
};

constexpr std::array<const char*, 5> kDeletionQuestion = {
    "Are you sure you want to do this?  ", "If so, press:                      ", " Y to delete message for good,     ",
    " A to archive message and delete.  ", "Or press N to abort.               ",
};

// The name as the user must create it (the file system keeps case).
constexpr std::array<const char*, 4> kArchiveError = {
    "Error!                             ",
    "The archive text file \"archive.txt\"",
    "is missing!                        ",
    "Message has not been deleted.      ",
};

// The box fits its lines: one row of frame above and below them.
KeyEvent box_and_key(App& app, std::span<const char* const> lines) {
    draw_frame(app.screen, kBoxLeft, kBoxTop, kBoxRight, kBoxTop + static_cast<int>(lines.size()) + 1);
    for (std::size_t i = 0; i < lines.size(); ++i)
        write_at(app.screen, lines[i], kBoxTop + 1 + static_cast<int>(i), kLineCol, attr::kText);
    return read_key(app);
}

}  // namespace

void show_archive_error_box(App& app) { box_and_key(app, kArchiveError); }

FinishResult finish_with_prompt(App& app, long record, FinishBox box,
                                const std::function<void(MessageRecord&)>& as_freed) {
    const KeyEvent k =
        box == FinishBox::dismissal ? box_and_key(app, kDismissalQuestion) : box_and_key(app, kDeletionQuestion);
    const char answer = k.upper();
    if (answer != 'Y' && answer != 'A') return FinishResult::kept;
    const FinishHow how = answer == 'A' ? FinishHow::archive : FinishHow::remove;
    if (how == FinishHow::archive && !app.store.archive_available()) {
        show_archive_error_box(app);
        return FinishResult::kept;
    }
    return app.store.finish(record, how, app.today.date_text, as_freed) ? FinishResult::finished
                                                                        : FinishResult::already_free;
}

}  // namespace mb
