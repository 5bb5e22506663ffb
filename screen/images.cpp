// The three screen images: the fixed pictures that the main, add and edit
// screens are laid down from before their fields are written in. Each image
// is kept here as its 25 rows of text and the coloured regions over them,
// and built into 2000 CP437 cells once, on first use.
#include <span>
#include <stdexcept>

#include "base/cp437.h"
#include "screen/screen.h"

namespace mb {
namespace {

using Picture = std::array<std::string_view, kRows>;

// A rectangle of the picture (rows and columns from 1, both ends included)
// and the attribute of the characters in it. Regions are laid in order, so a
// later, narrower one wins. Blank cells keep attribute 7; none is visible
// on the black background.
struct Region {
    int top;
    int bottom;
    int left;
    int right;
    std::uint8_t attribute;
};

// Characters of a UTF-8 row (continuation bytes are not counted).
constexpr int glyphs(std::string_view utf8) {
    int n = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

constexpr bool fits_screen(const Picture& p) {
    for (std::string_view row : p)
        if (glyphs(row) > kCols) return false;
    return true;
}

using namespace attr;

// Image 1, the main screen: the key legend, six slots of a date column and a
// text column, and the counter row with its scroll arrows.
constexpr Picture kMainPicture = {
    "┌───────┐  ╔═════════════════════════════════════════════════════════════════╗",
    "│EscMPH ├─►║ Esc=Exit.   M=Make mess. & other.   P=Print messages.   H=Help! ║",
    "└───────┘  ╚═════════════════════════════════════════════════════════════════╝",
    "",
    "┌─┬─────┐  ╔═════╤═══════════════════════════════════════════════════════════╗",
    "│*│ * * ├─►║     │                                                           ║",
    "└─┴─────┘  ║     │                                                           ║",
    "┌─┬─────┐  ╟─────┼───────────────────────────────────────────────────────────╢",
    "│*│ * * ├─►║     │                                                           ║",
    "└─┴─────┘  ║     │                                                           ║",
    "┌─┬─────┐  ╟─────┼───────────────────────────────────────────────────────────╢",
    "│*│ * * ├─►║     │                                                           ║",
    "└─┴─────┘  ║     │                                                           ║",
    "┌─┬─────┐  ╟─────┼───────────────────────────────────────────────────────────╢",
    "│*│ * * ├─►║     │                                                           ║",
    "└─┴─────┘  ║     │                                                           ║",
    "┌─┬─────┐  ╟─────┼───────────────────────────────────────────────────────────╢",
    "│*│ * * ├─►║     │                                                           ║",
    "└─┴─────┘  ║     │                                                           ║",
    "┌─┬─────┐  ╟─────┼───────────────────────────────────────────────────────────╢",
    "│*│ * * ├─►║     │                                                           ║",
    "└─┴─────┘  ║     │                                                           ║",
    "           ╠═════╧════╦═════════════════════════════════════════════╦════════╣",
    "           ║ ↓Down-0  ║                                             ║  0-UP↑ ║",
    "           ╚══════════╩═════════════════════════════════════════════╩════════╝",
};

constexpr Region kMainRegions[] = {
    {1, 3, 1, 11, kLabel},         // key box with its arrow
    {2, 2, 2, 7, kKey},            // EscMPH
    {1, 3, 12, 78, kFrame},        // frame of the key legend
    {2, 2, 14, 76, kText},         // the legend
    {5, 22, 1, 11, kLabel},        // the six slot boxes with their arrows
    {5, 25, 12, 78, kFrame},       // frame of the message list and counter row
    {24, 24, 14, 14, kArrowRest},  // down arrow
    {24, 24, 15, 19, kLabel},      // Down-
    {24, 24, 20, 20, kKey},        // 0
    {24, 24, 72, 72, kKey},        // 0
    {24, 24, 73, 75, kLabel},      // -UP
    {24, 24, 76, 76, kArrowRest},  // up arrow
};

// Image 2, the add screen: the counters, the key boxes of the message kinds
// and settings, and the single-line box of rows 22 to 25.
constexpr Picture kAddPicture = {
    "╔══════════════════════════════════════╦═══════════════════════════════════════╗",
    "║ Add Message. Change date/sayings.    ║ Today is                              ║",
    "╠════════════════════╦═══════════════╦═╩══════════════╦════════════════════════╣",
    "║    total messages. ║    non-dated. ║    one timers. ║    recurring.          ║",
    "╠════════════════════╩═══════════════╩════════════════╩════════════════════════╣",
    "║                      Add what type of message?                               ║",
    "║ ┌───┐               ┌───┐                                  ┌───┐             ║",
    "║ │Esc├─►Exit.        │ N ├─►Non-dated (daily reminders).    │ E ├─►Edit mess. ║",
    "║ └───┘               ├───┤                                  └───┘             ║",
    "║ ┌───┐               │ O ├─►One time (appointments).                          ║",
    "║ │ H ├─►Help.        ├───┤                                                    ║",
    "║ └───┘               │ Y ├─►Yearly (birthdays).  ┌───┐                        ║",
    "║                     ├───┤                       │ T ├─►Turn daily sayings-   ║",
    "║                     │ M ├─►Monthly (payments).  └───┘                        ║",
    "║                     ├───┤                       ┌───┐                        ║",
    "║                     │ W ├─►Weekly (meetings).   │ C ├─►Change todays date.   ║",
    "║                     ├───┤                       └───┘                        ║",
    "║                     │ S ├─►Some number of days (periods).                    ║",
    "║                     └───┘                                                    ║",
    "╠══════════════════════════════════════════════════════════════════════════════╣",
    "║                                                                              ║",
    "╙──────────┬─────┬───────────────────────────────────────────────────────────╥─╜",
    "           │     │                                                           ║",
    "           │     │                                                           ║",
    "           └─────┴───────────────────────────────────────────────────────────╜",
};

constexpr Region kAddRegions[] = {
    {1, 25, 1, 80, kFrame},  // frames, dividers, the box of rows 22 to 25
    {2, 2, 3, 35, kTitle},   // Add Message. Change date/sayings.
    {2, 2, 42, 49, kLabel},  // Today is
    {4, 4, 6, 20, kLabel},   // total messages.
    {4, 4, 27, 36, kLabel},  // non-dated.
    {4, 4, 43, 53, kLabel},  // one timers.
    {4, 4, 60, 69, kLabel},  // recurring.
    {6, 6, 24, 48, kTitle},  // Add what type of message?
    {7, 19, 3, 68, kLabel},  // key boxes and their arrows
    // Key letters.
    {8, 8, 4, 6, kKey},      // Esc
    {8, 8, 25, 25, kKey},    // N
    {8, 8, 64, 64, kKey},    // E
    {10, 10, 25, 25, kKey},  // O
    {11, 11, 5, 5, kKey},    // H
    {12, 12, 25, 25, kKey},  // Y
    {13, 13, 53, 53, kKey},  // T
    {14, 14, 25, 25, kKey},  // M
    {16, 16, 25, 25, kKey},  // W
    {16, 16, 53, 53, kKey},  // C
    {18, 18, 25, 25, kKey},  // S
    // Descriptions after the arrows.
    {8, 8, 10, 14, kText},    // Exit.
    {8, 8, 30, 57, kText},    // Non-dated (daily reminders).
    {8, 8, 69, 78, kText},    // Edit mess.
    {10, 10, 30, 53, kText},  // One time (appointments).
    {11, 11, 10, 14, kText},  // Help.
    {12, 12, 30, 48, kText},  // Yearly (birthdays).
    {13, 13, 58, 76, kText},  // Turn daily sayings-
    {14, 14, 30, 48, kText},  // Monthly (payments).
    {16, 16, 30, 47, kText},  // Weekly (meetings).
    {16, 16, 58, 76, kText},  // Change todays date.
    {18, 18, 30, 59, kText},  // Some number of days (periods).
};

// Image 3, the edit screen: the month calendar, the command keys, the usage
// lines, the day counter and the box that shows a message with its fields.
constexpr Picture kEditPicture = {
    "╔══════════════════════════════════════╦═══════════════════════════════════════╗",
    "║ Edit/Delete/Move/Copy messages.      ║ Today is                              ║",
    "╠══════════════════════════════════════╩═══════════════════════════════════════╣",
    "║ ╔══════════════════════╗       ┌───┐                                         ║",
    "║ ║                      ║       │ S ├─►Search for text.                       ║",
    "║ ║╒══╤══╤══╤══╤══╤══╤══╕║       ├───┤                                         ║",
    "║ ║│Su│Mo│Tu│We│Th│Fr│Sa│║       │ E ├─►Edit message.                          ║",
    "║ ║├──┼──┼──┼──┼──┼──┼──┤║       ├───┤                                         ║",
    "║ ║│  │  │  │  │  │  │  │║       │ D ├─►Delete message (for good).             ║",
    "║ ║├──┼──┼──┼──┼──┼──┼──┤║       ├───┤                                         ║",
    "║ ║│  │  │  │  │  │  │  │║       │ M ├─►Move message.          ┌───┐           ║",
    "║ ║├──┼──┼──┼──┼──┼──┼──┤║       ├───┤                         │Esc├─►Exit.    ║",
    "║ ║│  │  │  │  │  │  │  │║       │ C ├─►Copy message.          └───┘           ║",
    "║ ║├──┼──┼──┼──┼──┼──┼──┤║       └───┘                         ┌───┐           ║",
    "║ ║│  │  │  │  │  │  │  │║       ┌───┐                         │ H ├─►Help.    ║",
    "║ ║├──┼──┼──┼──┼──┼──┼──┤║       │ K ├─►Kill all the messages. └───┘           ║",
    "║ ║│  │  │  │  │  │  │  │║       └───┘                                         ║",
    "║ ║├──┼──┼──┼──┼──┼──┼──┤║◄──Use: Pgup, Pgdn, ←, →, ↑, ↓, to move date marker. ║",
    "║ ║│  │  │  │  │  │  │  │║   Use: Home & End to look at messages on marked day.║",
    "║ ║└──┴──┴─┬┴──┴──┴──┴──┴╨══════╤════════════════╤═══════════════╤═════════════╣",
    "╚═╩════════╡                    │#of Reminders=  │1st Reminder=  │Increment=   ║",
    "Number of  ├─────┬──────────────┴────────────────┴───────────────┴───────────╥─╜",
    "messages on│     │                                                           ║",
    "this day  0│     │                                                           ║",
    "#↑0   #↓0  └─────┴───────────────────────────────────────────────────────────╜",
};

constexpr Region kEditRegions[] = {
    {1, 25, 1, 80, kFrame},  // frames, calendar grid, dividers, pointer of row 18
    {2, 2, 3, 33, kTitle},   // Edit/Delete/Move/Copy messages.
    {2, 2, 42, 49, kFrame},  // Today is (in the frame colour on this screen)
    // Weekday headings; the grid lines between them stay in the frame colour.
    {7, 7, 5, 6, kKey},       // Su
    {7, 7, 8, 9, kKey},       // Mo
    {7, 7, 11, 12, kKey},     // Tu
    {7, 7, 14, 15, kKey},     // We
    {7, 7, 17, 18, kKey},     // Th
    {7, 7, 20, 21, kKey},     // Fr
    {7, 7, 23, 24, kKey},     // Sa
    {4, 17, 34, 70, kLabel},  // key boxes and their arrows
    // Key letters.
    {5, 5, 36, 36, kKey},    // S
    {7, 7, 36, 36, kKey},    // E
    {9, 9, 36, 36, kKey},    // D
    {11, 11, 36, 36, kKey},  // M
    {12, 12, 65, 67, kKey},  // Esc
    {13, 13, 36, 36, kKey},  // C
    {15, 15, 66, 66, kKey},  // H
    {16, 16, 36, 36, kKey},  // K
    // Descriptions after the arrows.
    {5, 5, 41, 56, kText},    // Search for text.
    {7, 7, 41, 53, kText},    // Edit message.
    {9, 9, 41, 66, kText},    // Delete message (for good).
    {11, 11, 41, 53, kText},  // Move message.
    {12, 12, 71, 75, kText},  // Exit.
    {13, 13, 41, 53, kText},  // Copy message.
    {15, 15, 71, 75, kText},  // Help.
    {16, 16, 41, 62, kText},  // Kill all the messages.
    // Usage lines, with the key names picked out.
    {18, 19, 30, 79, kLabel},
    {18, 18, 35, 38, kKey},    // Pgup
    {18, 18, 41, 44, kKey},    // Pgdn
    {18, 18, 47, 47, kKey},    // left arrow
    {18, 18, 50, 50, kKey},    // right arrow
    {18, 18, 53, 53, kKey},    // up arrow
    {18, 18, 56, 56, kKey},    // down arrow
    {19, 19, 35, 38, kKey},    // Home
    {19, 19, 42, 44, kKey},    // End
    {21, 21, 34, 76, kLabel},  // the three field labels, with the two lines between them
    {22, 25, 1, 11, kLabel},   // Number of messages on this day, the counters
    {24, 24, 11, 11, kText},   // the day's count
};

static_assert(fits_screen(kMainPicture) && fits_screen(kAddPicture) && fits_screen(kEditPicture),
              "every row of a screen image fits in 80 columns");

ScreenImage build(const Picture& picture, std::span<const Region> regions) {
    ScreenImage image;
    image.fill(Cell{' ', kLabel});
    for (int row = 1; row <= kRows; ++row) {
        const std::string chars = utf8_to_cp437(picture[static_cast<std::size_t>(row - 1)]);
        for (std::size_t i = 0; i < chars.size(); ++i)
            image[static_cast<std::size_t>((row - 1) * kCols) + i].ch =
                static_cast<std::uint8_t>(chars[i]);
    }
    for (const Region& r : regions)
        for (int row = r.top; row <= r.bottom; ++row)
            for (int col = r.left; col <= r.right; ++col) {
                Cell& cell = image[static_cast<std::size_t>((row - 1) * kCols + (col - 1))];
                if (cell.ch != ' ') cell.attr = r.attribute;
            }
    return image;
}

}  // namespace

const ScreenImage& screen_image(int n) {
    static const std::array<ScreenImage, 3> images = {
        build(kMainPicture, kMainRegions),
        build(kAddPicture, kAddRegions),
        build(kEditPicture, kEditRegions),
    };
    if (n < 1 || n > 3) throw std::out_of_range("screen image number " + std::to_string(n));
    return images[static_cast<std::size_t>(n - 1)];
}

}  // namespace mb
