// The help viewer: one page of help.dat at a time inside a frame. The pages
// themselves set the PgUp/PgDn range and the digit jumps; help.dat is opened
// and closed for every page shown and never written.
#include "output/help.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "screen/display.h"
#include "store/data_files.h"
#include "store/data_folder.h"
#include "store/record_file.h"
#include "output/data_formats.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

namespace mb {
namespace {

// Lines start at column 3; the frame's right edge is column 80.
constexpr std::size_t kVisibleLineChars = 77;

struct Jump {
    std::int16_t flag = 0;  // above 0: the digit jumps
    std::int16_t page = 0;
};

struct HelpPage {
    std::int16_t range_first = 0;
    std::int16_t range_last = 0;
    std::array<Jump, kHelpJumpCount> jumps{};
    std::array<std::string, kHelpLineCount> lines;
};

std::int16_t get_i16(const std::uint8_t* in) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(in[0] | (in[1] << 8)));
}

HelpPage read_help_page(int page) {
    std::array<std::uint8_t, kHelpPageSize> b{};
    RecordFile f = open_shipped_file(kHelpFile, package_data_folder(), kHelpPageSize);
    f.seek(page);
    f.read(b.data());
    f.close();

    HelpPage p;
    p.range_first = get_i16(&b[kHelpRangeFirstOffset]);
    p.range_last = get_i16(&b[kHelpRangeLastOffset]);
    for (std::size_t d = 0; d < kHelpJumpCount; ++d) {
        const std::uint8_t* j = &b[kHelpJumpsOffset + kHelpJumpSize * d];
        p.jumps[d] = Jump{get_i16(j), get_i16(j + 2)};
    }
    for (std::size_t k = 0; k < kHelpLineCount; ++k) {
        const std::uint8_t* line = &b[kHelpLinesOffset + kHelpLineSize * k];
        std::size_t length = std::min<std::size_t>(line[0], kHelpLineChars);
        p.lines[k].assign(reinterpret_cast<const char*>(line + 1), length);
    }
    return p;
}

class Viewer {
public:
    // Before any page has set a range, the range is the start page alone, so
    // PgUp and PgDn on an entry page without a range of its own do nothing.
    Viewer(Display& display, int start)
        : display_(display), current_(start), range_first_(start), range_last_(start) {}

    void show(int page) {
        HelpPage p = read_help_page(page);
        if (p.range_first > 0) {
            range_first_ = p.range_first;
            range_last_ = p.range_last;
        }
        jumps_ = p.jumps;
        clear_screen(display_);
        for (std::size_t k = 0; k < kHelpLineCount; ++k) {
            const std::string& line = p.lines[k];
            if (line.empty()) continue;
            // A longer line would overwrite the frame's right edge.
            write_at(display_.screen, std::string_view(line).substr(0, kVisibleLineChars),
                     static_cast<int>(k) + 2, 3, attr::kText);
        }
        // Its bottom edge on row 21 covers line 20.
        draw_frame(display_.screen, 1, 1, 80, 21);
    }

    void run() {
        show(current_);
        for (;;) {
            const KeyEvent key = read_key(display_);
            char c = key.upper();
            if (c >= '1' && c <= '9') {
                const Jump& j = jumps_[static_cast<std::size_t>(c - '1')];
                if (j.flag > 0) {
                    current_ = j.page;
                    show(current_);
                }
            }
            switch (key.scan) {
                case scan::kPgUp:
                case scan::kCtrlPgUp:
                    if (current_ - 1 < range_first_) {
                        current_ = range_first_;
                    } else {
                        show(--current_);
                    }
                    break;
                case scan::kPgDn:
                case scan::kCtrlPgDn:
                    if (current_ + 1 > range_last_) {
                        current_ = range_last_;
                    } else {
                        show(++current_);
                    }
                    break;
                default:
                    break;
            }
            if (key.ends_loop()) break;
        }
    }

private:
    Display& display_;
    int current_;
    int range_first_;
    int range_last_;
    std::array<Jump, kHelpJumpCount> jumps_{};
};

// Written over the key letters M P H of the main screen's key box just
// before the viewer clears the screen.
void mark_key_box(Display& display) { write_at(display.screen, "***", 2, 5, attr::kLabel); }

}  // namespace

void show_help(Display& display, int page) { Viewer(display, page).run(); }

void main_screen_help(Display& display) {
    mark_key_box(display);
    show_help(display, 1);
}

void slot_menu_help(Display& display) {
    mark_key_box(display);
    show_help(display, 5);
}

}  // namespace mb
