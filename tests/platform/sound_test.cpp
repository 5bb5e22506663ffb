// The speaker's samples and its choice between the sound output and the
// bell. Nothing here opens a sound device: the output is a stand-in.
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "support/headless.h"

namespace mb {
namespace {

constexpr int kAmplitude = 8000;

std::vector<std::int16_t> samples(SquareWave& wave, int hz, std::size_t count) {
    std::vector<std::int16_t> out(count);
    wave.fill(out, hz);
    return out;
}

// Sign changes, zeros skipped (an edge may fall exactly on a sample).
int sign_changes(const std::vector<std::int16_t>& s) {
    int changes = 0;
    int last = 0;
    for (std::int16_t v : s) {
        int sign = (v > 0) - (v < 0);
        if (sign == 0) continue;
        if (last != 0 && sign != last) ++changes;
        last = sign;
    }
    return changes;
}

TEST(SquareWave, OneSecondHoldsTwoEdgesPerCycle) {
    struct Case {
        int hz, rate;
    };
    const Case cases[] = {{100, 44100},  {441, 44100},   {1000, 44100}, {3115, 44100},
                          {5000, 44100}, {8000, 44100},  {501, 44100},  {440, 22050},
                          {19000, 44100}, {20000, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz at " << c.rate);
        SquareWave wave(c.rate, kAmplitude);
        auto s = samples(wave, c.hz, static_cast<std::size_t>(c.rate));
        EXPECT_NEAR(sign_changes(s), 2 * c.hz, 2);
    }
}

TEST(SquareWave, A441HzToneRepeatsEvery100SamplesAt44100) {
    SquareWave wave(44100, kAmplitude);
    samples(wave, 441, 300);  // past the fade-in
    auto s = samples(wave, 441, 1000);
    for (std::size_t i = 0; i + 100 < s.size(); ++i) ASSERT_EQ(s[i], s[i + 100]) << i;
    // 300 samples in, the wave is at the start of a period: high, then low.
    for (std::size_t i = 0; i < 50; ++i) EXPECT_GE(s[i], 0) << i;
    for (std::size_t i = 50; i < 100; ++i) EXPECT_LE(s[i], 0) << i;
    EXPECT_EQ(s[25], kAmplitude);
    EXPECT_EQ(s[75], -kAmplitude);
}

TEST(SquareWave, NoToneAboveHearingOrAtZero) {
    struct Case {
        int hz, rate;
    };
    // 15000 and 11025 Hz lie at or above half of 22050: they would alias.
    const Case cases[] = {{0, 44100},     {-440, 44100}, {20001, 44100}, {31600, 44100},
                          {32767, 44100}, {15000, 22050}, {11025, 22050}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz at " << c.rate);
        EXPECT_FALSE(audible(c.hz, c.rate));
        SquareWave fresh(c.rate, kAmplitude);
        for (std::int16_t v : samples(fresh, c.hz, 2000)) ASSERT_EQ(v, 0);
        EXPECT_TRUE(fresh.silent());

        // After a tone: a fade of a millisecond, then silence.
        SquareWave after(c.rate, kAmplitude);
        samples(after, 440, 500);
        auto s = samples(after, c.hz, 2000);
        for (std::size_t i = static_cast<std::size_t>(c.rate / 1000); i < s.size(); ++i) ASSERT_EQ(s[i], 0) << i;
        EXPECT_TRUE(after.silent());
    }
}

TEST(SquareWave, NeverLouderThanAskedHoweverHigh) {
    for (int hz : {50, 440, 3080, 5000, 12000, 18000, 20000}) {
        SquareWave wave(44100, kAmplitude);
        int peak = 0;
        for (std::int16_t v : samples(wave, hz, 44100)) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_LE(peak, kAmplitude) << hz;
        EXPECT_GE(peak, kAmplitude / 2) << hz;
    }
}

TEST(SquareWave, ToneStartsWithAFadeNotAJump) {
    SquareWave wave(44100, kAmplitude);
    auto s = samples(wave, 441, 100);
    EXPECT_LE(std::abs(static_cast<int>(s[0])), kAmplitude / 20);
    EXPECT_FALSE(wave.silent());
    // Full strength after the millisecond of fade.
    EXPECT_EQ(s[45], kAmplitude);
}

TEST(SquareWave, PhaseRunsOnAcrossAFrequencyChange) {
    // 75 samples of 441 Hz leave the wave three quarters into its period,
    // in the low half. At 882 Hz it must stay low until the period ends,
    // 12.5 samples on; a wave restarted at phase 0 would jump high at once.
    SquareWave wave(44100, kAmplitude);
    auto before = samples(wave, 441, 75);
    auto after = samples(wave, 882, 40);
    EXPECT_LT(before.back(), 0);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_LT(after[i], 0) << i;
    EXPECT_GT(after[14], 0);
    // No step larger than the wave's own edges at the change.
    EXPECT_LE(std::abs(after[0] - before.back()), kAmplitude / 4);
}

TEST(SquareWave, HowTheBufferIsCutChangesNothing) {
    SquareWave whole(44100, kAmplitude);
    std::vector<std::int16_t> expected = samples(whole, 3115, 600);
    auto tail = samples(whole, 31600, 400);
    expected.insert(expected.end(), tail.begin(), tail.end());

    SquareWave pieces(44100, kAmplitude);
    std::vector<std::int16_t> got;
    std::size_t made = 0;
    for (std::size_t size : {1, 7, 32, 100, 13, 447, 400}) {
        auto part = samples(pieces, made < 600 ? 3115 : 31600, size);
        got.insert(got.end(), part.begin(), part.end());
        made += size;
    }
    EXPECT_EQ(got, expected);
}

TEST(ToneSchedule, TheToneAtATimeIsTheLastOneSetByThen) {
    using namespace std::chrono_literals;
    const auto t0 = ToneSchedule::Clock::time_point{} + 10s;
    ToneSchedule schedule;
    schedule.set(t0, 3115);
    schedule.set(t0 + 30ms, 31600);
    schedule.set(t0 + 36ms, 3150);
    schedule.set(t0 + 66ms, 0);
    struct Case {
        std::chrono::milliseconds when;
        int hz;
    };
    const Case cases[] = {{-1ms, 0},    {0ms, 3115}, {29ms, 3115}, {30ms, 31600},
                          {35ms, 31600}, {36ms, 3150}, {66ms, 0},   {500ms, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(schedule.at(t0 + c.when), c.hz) << c.when.count();
        // A change is still to come until the last one's time.
        EXPECT_EQ(schedule.pending(), c.when < 66ms) << c.when.count();
    }
}

TEST(ToneSchedule, ARepeatedToneIsNoChange) {
    const auto t0 = ToneSchedule::Clock::time_point{} + std::chrono::seconds(1);
    ToneSchedule schedule;
    schedule.set(t0, 0);
    EXPECT_FALSE(schedule.pending());
    schedule.set(t0, 440);
    schedule.set(t0 + std::chrono::milliseconds(5), 440);
    EXPECT_EQ(schedule.at(t0), 440);
    EXPECT_FALSE(schedule.pending());
}

// A stand-in for the sound card: what it was asked to play.
struct OutputLog {
    int opened = 0;
    int closed = 0;
    std::vector<int> played;
    int fail_after = -1;  // plays that succeed before the output fails; -1: never
};

class FakeOutput : public ToneOutput {
public:
    explicit FakeOutput(OutputLog& log) : log_(log) {}
    ~FakeOutput() override { ++log_.closed; }
    bool play(int hz) override {
        log_.played.push_back(hz);
        return log_.fail_after < 0 || static_cast<int>(log_.played.size()) <= log_.fail_after;
    }

private:
    OutputLog& log_;
};

ToneOutputOpener opener(OutputLog& log, bool card) {
    return [&log, card]() -> std::unique_ptr<ToneOutput> {
        ++log.opened;
        if (!card) return nullptr;
        return std::make_unique<FakeOutput>(log);
    };
}

TEST(ToneSpeaker, OpensTheOutputAtTheFirstAudibleTone) {
    HeadlessTerminal terminal;
    OutputLog log;
    auto speaker = make_tone_speaker(terminal, opener(log, true));
    speaker->off();
    speaker->tone(31600);
    speaker->tone(0);
    EXPECT_EQ(log.opened, 0);
    speaker->tone(3115);
    EXPECT_EQ(log.opened, 1);
    EXPECT_EQ(log.played, std::vector<int>{3115});
}

TEST(ToneSpeaker, PlaysEveryToneWithSilenceAboveHearing) {
    HeadlessTerminal terminal;
    OutputLog log;
    {
        auto speaker = make_tone_speaker(terminal, opener(log, true));
        for (int hz : {3115, 31600, 3150, 32767, 5000, 20000, 20001}) speaker->tone(hz);
        speaker->off();
        EXPECT_EQ(log.closed, 0);
    }
    EXPECT_EQ(log.opened, 1);
    EXPECT_EQ(log.closed, 1);
    EXPECT_EQ(log.played, (std::vector<int>{3115, 0, 3150, 0, 5000, 20000, 0, 0}));
    EXPECT_EQ(terminal.bells, 0);
}

TEST(ToneSpeaker, WithoutASoundCardItIsTheBellOnceForARun) {
    HeadlessTerminal terminal;
    OutputLog log;
    auto speaker = make_tone_speaker(terminal, opener(log, false));
    speaker->tone(32767);
    EXPECT_EQ(terminal.bells, 0);
    for (int hz : {3115, 31600, 3150, 32767, 4600, 501, 201}) speaker->tone(hz);
    speaker->off();
    EXPECT_EQ(terminal.bells, 1);
    EXPECT_EQ(log.opened, 1);  // tried once, not at every tone
}

TEST(ToneSpeaker, AnOutputThatFailsGivesWayToTheBell) {
    HeadlessTerminal terminal;
    OutputLog log;
    log.fail_after = 2;
    auto speaker = make_tone_speaker(terminal, opener(log, true));
    speaker->tone(440);
    speaker->tone(880);
    EXPECT_EQ(terminal.bells, 0);
    speaker->tone(660);  // the output fails here
    EXPECT_EQ(log.closed, 1);
    EXPECT_EQ(terminal.bells, 1);
    speaker->tone(550);
    speaker->off();
    EXPECT_EQ(log.played, (std::vector<int>{440, 880, 660}));
    EXPECT_EQ(log.opened, 1);
}

// ALSA's null device takes samples and plays nothing: the player's thread
// runs for real, tones start and stop, and closing it ends the thread.
TEST(SoundOutput, PlaysIntoTheNullDeviceAndCloses) {
    std::unique_ptr<ToneOutput> out = open_sound_output("null");
    if (!out) GTEST_SKIP() << "no ALSA null device here";
    for (int hz : {3115, 31600, 501, 0, 201}) {
        EXPECT_TRUE(out->play(hz));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    out.reset();
}

// The library is opened only when a tone needs it; where it cannot be, there
// is no output, and the speaker is the bell.
TEST(SoundOutput, WithoutTheLibraryThereIsNone) {
    EXPECT_EQ(open_sound_output("null", "libmb-no-such-sound-library.so"), nullptr);
    HeadlessTerminal terminal;
    auto speaker = make_tone_speaker(terminal, [] { return open_sound_output("null", "libmb-no-such-sound-library.so"); });
    speaker->tone(440);
    speaker->off();
    EXPECT_EQ(terminal.bells, 1);
}

}  // namespace
}  // namespace mb
