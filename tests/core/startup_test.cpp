/*
 * Presses Esc before the main loop starts, then checks for exit 0 and full screen begun once and
 * ended.
 */
#include <gtest/gtest.h>

#include "support/harness.h"

namespace mb::test {
namespace {

TEST(Startup, EscEndsMainLoopWithExitZero) {
    Installation inst;
    Session s(inst);
    s.press(key_esc());
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.terminal().full_screen_begun, 1);
    EXPECT_FALSE(s.terminal().full_screen);
}

}  // namespace
}  // namespace mb::test
