/*
 * Turns one key pressed at a boxed question into keeping, deleting or archiving a message. The
 * question is drawn into the screen buffer and the key read before the store is asked for
 * anything, so a refusal leaves the record untouched. Nothing here restores the cells under a box;
 * redrawing is left to the caller.
 */
#include "ui/finishing.h"

#include <array>
#include <span>

#include "ui/screen_context.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

namespace mb {
namespace {

// Every box here shares one frame's corner and width; its lines are 35 wide.
constexpr int kBoxLeft = 23, kBoxTop = 10, kBoxRight = 59;
// Lines cover columns 24 to 58, between the frame's sides at 23 and 59; a longer one would
// overwrite the right side.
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
KeyEvent box_and_key(Display& display, std::span<const char* const> lines) {
    // Four lines fill rows 11 to 14 and put the bottom edge on row 15; five put it on 16.
    draw_frame(display.screen, kBoxLeft, kBoxTop, kBoxRight, kBoxTop + static_cast<int>(lines.size()) + 1);
    for (std::size_t i = 0; i < lines.size(); ++i)
        write_at(display.screen, lines[i], kBoxTop + 1 + static_cast<int>(i), kLineCol, attr::kText);
    return read_key(display);
}

}  // namespace

void show_archive_error_box(Display& display) { box_and_key(display, kArchiveError); }

FinishResult finish_with_prompt(ScreenContext& ctx, long record, FinishBox box,
                                const std::function<void(MessageRecord&)>& as_freed) {
    // The arrays differ in length and so in type, hence a choice between two calls.
    const KeyEvent k =
        box == FinishBox::dismissal ? box_and_key(ctx.display, kDismissalQuestion) : box_and_key(ctx.display, kDeletionQuestion);
    const char answer = k.upper();
    if (answer != 'Y' && answer != 'A') return FinishResult::kept;
    const FinishHow how = answer == 'A' ? FinishHow::archive : FinishHow::remove;
    // Checked only for A, so Y still works without the archive file.
    if (how == FinishHow::archive && !ctx.store.archive_available()) {
        show_archive_error_box(ctx.display);
        return FinishResult::kept;
    }
    return ctx.store.finish(record, how, ctx.today.date_text, as_freed) ? FinishResult::finished
                                                                        : FinishResult::already_free;
}

}  // namespace mb
