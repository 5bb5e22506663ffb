// Placeholder until the screen images are transcribed.
#include "screen/screen.h"

namespace mb {

const ScreenImage& screen_image(int n) {
    static const ScreenImage blank = [] {
        ScreenImage img;
        img.fill(Cell{' ', 7});
        return img;
    }();
    (void)n;
    return blank;
}

}  // namespace mb
