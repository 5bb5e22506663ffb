// The two text editors: the two-row message text editor used in the slots and
// the message fields, and the one-row scrolling line editor of the search text.
#include "screen/text_editor.h"

#include <algorithm>

#include "screen/display.h"
#include "base/text.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

namespace mb {

namespace {

// Message text: 118 visible characters on two rows of 59, and a hidden 119th
// that catches the character an insertion pushes off the end.
constexpr std::size_t kWorkLength = 119;
constexpr int kLastPos = 118;
constexpr int kRowLength = 59;
constexpr int kJump = 5;  // Ctrl and Left/Right
constexpr std::uint8_t kMessageAttr = 14;

// Line editor.
constexpr int kLineMax = 255;
constexpr char kMoreRight = '\xAF';  // »
constexpr char kMoreLeft = '\xAE';   // «

bool printable(std::uint8_t ch) { return ch >= 32 && ch <= 125; }

}  // namespace

void edit_message_text(Display& display, std::string& text, int& result) {
    ScreenBuffer& s = display.screen;
    result = 0;
    const int col = s.cursor_col;
    const int row = s.cursor_row;
    std::string work = text.substr(0, std::min(text.size(), kWorkLength));
    work.resize(kWorkLength, ' ');
    int pos = 1;
    cursor_on(s);

    auto show = [&] {
        write_at(s, std::string_view(work).substr(0, kRowLength), row, col, kMessageAttr);
        write_at(s, std::string_view(work).substr(kRowLength, kRowLength), row + 1, col,
                 kMessageAttr);
    };
    auto delete_at_pos = [&] {
        work.erase(static_cast<std::size_t>(pos - 1), 1);
        work.push_back(' ');
    };
    show();

    while (result == 0) {
        // A key event of its own: the shared one belongs to the loop that called us.
        const KeyEvent key = read_key(display);
        if (key.ch == 0) {
            switch (key.scan) {
                case scan::kHome:
                    pos = 1;
                    break;
                case scan::kUp:
                    if (pos > kRowLength) pos -= kRowLength;
                    break;
                case scan::kDown:
                    if (pos <= kRowLength) pos += kRowLength;
                    break;
                case scan::kLeft:
                    if (pos > 1) --pos;
                    break;
                case scan::kRight:
                    if (pos < kLastPos) ++pos;
                    break;
                case scan::kCtrlLeft:
                    pos = std::max(pos - kJump, 1);
                    break;
                case scan::kCtrlRight:
                    pos = std::min(pos + kJump, kLastPos);
                    break;
                case scan::kEnd:
                    pos = kLastPos;
                    break;
                case scan::kIns:
                    work.insert(static_cast<std::size_t>(pos - 1), 1, ' ');
                    work.pop_back();
                    break;
                case scan::kDel:
                    delete_at_pos();
                    break;
                default:
                    break;
            }
        } else if (key.ch == 8) {
            if (pos > 1) {
                --pos;
                delete_at_pos();
            }
        } else if (key.ch == 13 || key.ch == 27) {
            result = key.ch;
        } else if (printable(key.ch)) {
            work[static_cast<std::size_t>(pos - 1)] = static_cast<char>(key.ch);
            if (pos < kLastPos) ++pos;
        }
        show();
        if (pos <= kRowLength)
            move_cursor(s, col + pos - 1, row);
        else
            move_cursor(s, col + pos - 1 - kRowLength, row + 1);
    }

    text = work;
    cursor_off(s);
}

void edit_line(Display& display, int column, int row, int width, KeyEvent& key, std::string& text) {
    ScreenBuffer& s = display.screen;
    width = std::max(width, 1);
    if (text.size() > static_cast<std::size_t>(kLineMax))
        text.resize(static_cast<std::size_t>(kLineMax));
    std::uint8_t attribute = attr::kEditing;
    auto length = [&] { return static_cast<int>(text.size()); };

    // Window cells `cell` to `width` (1-based) get the text from character
    // `first` on, with the scroll marks where the text goes on beyond them.
    auto draw = [&](int cell, int first) {
        const int n = width - cell + 1;
        std::string cells(static_cast<std::size_t>(n), ' ');
        for (int i = 0; i < n; ++i) {
            const int k = first - 1 + i;
            if (k < length())
                cells[static_cast<std::size_t>(i)] = text[static_cast<std::size_t>(k)];
        }
        if (length() - (first - 1) > n) cells.back() = kMoreRight;
        if (first > 1 && cell == 1) cells.front() = kMoreLeft;
        write_at(s, cells, row, column + cell - 1, attribute);
    };
    auto erase_at = [&](int idx) {
        if (idx <= length()) text.erase(static_cast<std::size_t>(idx - 1), 1);
    };

    cursor_on(s);
    int w = 1;    // window cell of the cursor, 1..width
    int idx = 1;  // character under the cursor, 1..past the end
    draw(1, 1);

    // Start on the first non-blank character. The cursor stays inside the
    // window: past its last cell the window scrolls instead.
    while (length() > idx && text[static_cast<std::size_t>(idx - 1)] == ' ') {
        ++idx;
        if (w < width) ++w;
    }
    if (idx > w) draw(1, idx - w + 1);
    move_cursor(s, column + w - 1, row);

    bool done = false;
    while (!done) {
        key = read_key(display);
        if (key.ch == 0) {
            switch (key.scan) {
                case scan::kHome:
                    w = 1;
                    idx = 1;
                    draw(1, 1);
                    break;
                case scan::kUp:
                case scan::kDown:
                    done = true;
                    break;
                case scan::kLeft:
                    if (w > 1) {
                        --w;
                        --idx;
                    } else if (idx > 1) {
                        --idx;
                        draw(1, idx);
                    }
                    break;
                case scan::kRight:
                    if (w < width) {
                        ++w;
                        ++idx;
                    } else if (length() > idx) {
                        ++idx;
                        draw(1, idx - width + 1);
                    }
                    break;
                case scan::kEnd:
                    if (text.empty()) {
                        w = 1;
                        idx = 1;
                    } else {
                        idx = length() + 1;
                        w = std::min(idx, width);
                        draw(1, idx <= width ? 1 : idx - width + 1);
                    }
                    break;
                case scan::kDel:
                    erase_at(idx);
                    draw(w, idx);
                    break;
                default:
                    break;
            }
        } else if (key.ch == 8) {
            // At the window's first cell nothing happens, even when scrolled.
            if (w > 1) {
                --w;
                --idx;
                erase_at(idx);
                draw(w, idx);
            }
        } else if (key.ch == 9 || key.ch == 13 || key.ch == 27) {
            done = true;
        } else if (printable(key.ch) && idx <= kLineMax) {
            // Insert mode; a full text loses its last character. Past the end
            // of a full text there is no room, and the key is ignored.
            const char c = static_cast<char>(key.ch);
            if (idx <= length()) {
                text.insert(static_cast<std::size_t>(idx - 1), 1, c);
                if (length() > kLineMax) text.pop_back();
                draw(w, idx);
            } else {
                text.resize(static_cast<std::size_t>(idx - 1), ' ');
                text.push_back(c);
            }
            write_at(s, std::string_view(&c, 1), row, column + w - 1, attribute);
            ++idx;
            if (w < width)
                ++w;
            else
                draw(1, idx - width + 1);
        }
        move_cursor(s, column + w - 1, row);
    }

    attribute = attr::kText;
    draw(1, 1);
    text = trim_left(trim_right(text));
    cursor_off(s);
}

}  // namespace mb
