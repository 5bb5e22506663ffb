// The edit screen's S, D and K. They read and change the messages through
// the message store, whose files are closed again before the next key is
// awaited; the caller refreshes the month flags and redraws afterwards.
#include "ui/edit_search_delete.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/day_number.h"
#include "ui/screen_context.h"
#include "base/text.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/text_editor.h"
#include "ui/edit_month.h"
#include "ui/finishing.h"

namespace mb {
namespace {

using namespace edit_layout;

// Search and kill all share the edit screen's box; their lines fill it.
constexpr int kLineCol = kBoxLineCol;
constexpr int kLineWidth = kBoxLineWidth;

using BoxLines = std::array<std::string, 3>;

const BoxLines kNextOccurrence = {
    " Search for next occurrence?          ",
    "  Y) es search for next one.          ",
    "  N) o start new search.              ",
};
const BoxLines kEnterText = {
    "Enter text to search for:             ",
    std::string(kLineWidth, ' '),
    std::string(kLineWidth, ' '),
};

const BoxLines kKillQuestion = {
    "If you choose Y then ALL of your      ",
    "messages will be ERASED! KILLED! DEAD!",
    "Are you sure you want to do this?     ",
};
const BoxLines kKillCountdown = {
    " Self-destruct sequence activated!!!! ",
    " You have 20 seconds to change your   ",
    " mind. Hit [RETURN] to Abort.         ",
};
const BoxLines kKillErased = {
    "      You have been cleansed.         ",
    "        Go and sin no more.           ",
    std::string(kLineWidth, ' '),
};
const BoxLines kKillAborted = {
    "Aborted                        Aborted",
    "               Aborted                ",
    "Aborted                        Aborted",
};

// Kill all: 150 steps of two tones; step n sounds each for 150 - n ms.
constexpr int kCountdownSteps = 150;

void draw_box(ScreenContext& ctx) { draw_frame(ctx.display.screen, kBoxLeft, kBoxTop, kBoxRight, kBoxBottom); }

void write_lines(ScreenContext& ctx, const BoxLines& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        write_at(ctx.display.screen, lines[i], kBoxTop + 1 + static_cast<int>(i), kLineCol, attr::kText);
}

// The screen stays as it is for `ms` milliseconds.
void hold(ScreenContext& ctx, int ms) {
    ctx.display.terminal().present(ctx.display.screen);
    ctx.clock.sleep_ms(ms);
}

void sound(ScreenContext& ctx, int hz, int ms) {
    ctx.speaker.tone(hz);
    ctx.clock.sleep_ms(ms);
}

// "N FOUND" in a 38-cell line, the count right-aligned in 3 characters. A
// count of four or five digits takes cells of the leading blanks instead, so
// the line keeps its width and the true count.
std::string result_line(std::size_t count) {
    std::string number = std::to_string(count);
    if (number.size() < 3) number.insert(0, 3 - number.size(), ' ');
    const std::size_t lead = number.size() < 16 ? 16 - number.size() : 0;
    return std::string(lead, ' ') + number + " FOUND                ";
}

// The targets of the dated messages whose text holds `wanted`, in file
// order, as they are at the time of the search.
std::vector<DayNumber> find_matches(const ScreenContext& ctx, const std::string& wanted) {
    const std::vector<long> records = ctx.store.find_text(wanted);
    std::vector<DayNumber> found;
    found.reserve(records.size());
    if (records.empty()) return found;
    for (const MessageRecord& r : ctx.store.read_many(records)) found.push_back(r.target);
    return found;
}

void jump_to(EditScreen& e, DayNumber target) {
    Date d = date_of(target);
    e.displayed_month = d.month;
    e.displayed_year = d.year;
    e.marked_day = d.day;
}

void new_search(EditScreen& e) {
    ScreenContext& ctx = e.ctx;
    SearchState& s = e.search;
    write_lines(ctx, kEnterText);
    std::string text = s.search_text;
    // Whatever key ends the field, its text is searched for.
    edit_line(ctx.display, kLineCol, kBoxTop + 3, kLineWidth, text);
    s.search_text = text;

    s.result_list = find_matches(ctx, text);
    s.next_result = 0;
    write_lines(ctx, {result_line(s.result_list.size()), std::string(kLineWidth, ' '),
                      "            press any key             "});
    read_key(ctx.display);
    if (s.result_list.empty()) return;
    jump_to(e, s.result_list.front());
    s.next_result = 1;
}

}  // namespace

void search_messages(EditScreen& e) {
    ScreenContext& ctx = e.ctx;
    SearchState& s = e.search;
    draw_box(ctx);
    if (s.has_next()) {
        write_lines(ctx, kNextOccurrence);
        const char answer = read_key(ctx.display).upper();
        if (answer == 'Y') {
            jump_to(e, s.result_list[s.next_result]);
            ++s.next_result;
            return;
        }
        if (answer != 'N') return;
    }
    new_search(e);
}

void delete_message(EditScreen& e) {
    if (e.day_count <= 0) return;
    finish_with_prompt(e.ctx, e.shown_record(), FinishBox::deletion);
}

void alarm_sound(ScreenContext& ctx) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int j = 1; j <= 4; ++j) {
            sound(ctx, 3080 + 35 * j, 30);
            sound(ctx, 31600, 6);  // inaudible: a short silence
        }
        sound(ctx, 32767, 100);
    }
    // Falling chirps of nine steps, narrower as i grows.
    for (int i = 3; i <= 10; ++i)
        for (int j = 2; j <= 10; ++j) sound(ctx, 5000 - 400 * j / i, 10);
    ctx.speaker.off();
}

void erase_all_messages(EditScreen& e) {
    ScreenContext& ctx = e.ctx;
    alarm_sound(ctx);
    draw_box(ctx);
    write_lines(ctx, kKillQuestion);
    char answer = read_key(ctx.display).upper();
    if (answer != 'Y') return;

    write_lines(ctx, kKillCountdown);
    // A waiting key (not read here) makes this the last step; it still
    // sounds its two tones, of 0 ms each.
    int n = 1;
    for (; n <= kCountdownSteps; ++n) {
        if (key_waiting(ctx.display)) {
            answer = 'N';
            n = kCountdownSteps;
        }
        sound(ctx, n + 500, kCountdownSteps - n);
        sound(ctx, n + 200, kCountdownSteps - n);
    }

    if (answer == 'Y') {
        ctx.clock.sleep_ms(150);  // the last tone goes on
        ctx.speaker.off();
        write_lines(ctx, kKillErased);
        ctx.store.create_new(ctx.today.day_number);
        hold(ctx, 2000);
        return;
    }
    ctx.speaker.off();
    write_lines(ctx, kKillAborted);
    read_key(ctx.display);  // the key that stopped the countdown
    hold(ctx, 1000);
}

}  // namespace mb
