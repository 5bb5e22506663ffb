// The headless platform's virtual time: keys that are pressed at a moment of
// the fake clock, and tones recorded with the time they began.
#include "support/headless.h"

#include <gtest/gtest.h>

namespace mb {
namespace {

// Drives the headless terminal, clock and speaker directly, without an App. Within a
// HeadlessPlatform they share one clock that moves only when sleep_ms is called or when a read has
// to wait for a timed key. Asking for a key looks at that clock without moving it, and each tone
// is stamped with its elapsed time.
TEST(HeadlessTimedKeys, SeenOnlyOnceTheClockHasReachedThem) {
    HeadlessPlatform hp;
    ScreenBuffer screen;
    hp.terminal.press_at(100, key_char('q'));
    EXPECT_FALSE(hp.terminal.key_waiting(screen));
    hp.clock.sleep_ms(99);
    EXPECT_FALSE(hp.terminal.key_waiting(screen));
    hp.clock.sleep_ms(1);
    EXPECT_TRUE(hp.terminal.key_waiting(screen));
    EXPECT_TRUE(hp.terminal.key_waiting(screen)) << "the test leaves the key there";
    EXPECT_EQ(hp.terminal.read_key(screen), key_char('q'));
    EXPECT_EQ(hp.clock.elapsed_ms, 100) << "a key already there costs no time";
}

TEST(HeadlessTimedKeys, AReadWaitsForTheNextOneAndPressedKeysComeFirst) {
    HeadlessPlatform hp;
    ScreenBuffer screen;
    hp.terminal.press_at(500, key_char('b'));
    hp.terminal.press_at(700, key_char('c'));
    hp.terminal.press(key_char('a'));
    EXPECT_EQ(hp.terminal.read_key(screen), key_char('a'));
    EXPECT_EQ(hp.clock.elapsed_ms, 0);
    // No key is due yet, so the read moves the clock to the key's own moment. Moments count from
    // the start: the next read adds 200 ms and ends at 700.
    EXPECT_EQ(hp.terminal.read_key(screen), key_char('b'));
    EXPECT_EQ(hp.clock.elapsed_ms, 500);
    EXPECT_EQ(hp.terminal.read_key(screen), key_char('c'));
    EXPECT_EQ(hp.clock.elapsed_ms, 700);
    EXPECT_THROW(hp.terminal.read_key(screen), KeysExhausted);
}

TEST(HeadlessTimedKeys, TypeAheadDiscardedIsOnlyWhatWasPressed) {
    HeadlessPlatform hp;
    hp.terminal.press(key_char('a'));
    hp.terminal.press_at(10, key_char('b'));
    // The clock still stands at 0, so the key set for 10 ms survives.
    hp.terminal.discard_typeahead();
    EXPECT_EQ(hp.terminal.discarded, 1u);
    ASSERT_EQ(hp.terminal.timed_keys.size(), 1u) << "a key not pressed yet is not type-ahead";
}

TEST(HeadlessSpeaker, RecordsEachToneWithItsStartTime) {
    HeadlessPlatform hp;
    hp.speaker.tone(440);
    hp.clock.sleep_ms(30);
    hp.speaker.tone(880);
    hp.clock.sleep_ms(5);
    hp.speaker.off();
    // Switching the speaker off is recorded as frequency 0, here at 30 + 5 = 35 ms.
    EXPECT_EQ(hp.speaker.events, (std::vector<int>{440, 880, 0}));
    EXPECT_EQ(hp.speaker.timed, (std::vector<RecordingSpeaker::Timed>{{440, 0}, {880, 30}, {0, 35}}));
}

TEST(HeadlessSpeaker, WithoutAClockOnlyTheFrequencies) {
    // Built without a platform, so it has no clock to take start times from.
    RecordingSpeaker speaker;
    speaker.tone(440);
    speaker.off();
    EXPECT_EQ(speaker.events, (std::vector<int>{440, 0}));
    EXPECT_TRUE(speaker.timed.empty());
}

TEST(HeadlessTerminal, OnPresentSeesEveryShowInFullScreen) {
    HeadlessTerminal t;
    int shows = 0;
    t.on_present = [&](const ScreenBuffer&) { ++shows; };
    ScreenBuffer screen;
    t.present(screen);
    EXPECT_EQ(shows, 0) << "nothing is shown before full-screen mode";
    t.begin_full_screen();
    t.present(screen);
    t.key_waiting(screen);
    t.press(key_char('x'));
    t.read_key(screen);
    // present, key_waiting and read_key each show the screen once; the present before full-screen
    // mode isn't counted.
    EXPECT_EQ(shows, 3);
}

}  // namespace
}  // namespace mb
