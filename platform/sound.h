// The PC speaker on Linux: tones on the machine's sound output, the terminal
// bell where there is none. The tones are made here (SquareWave, timed by a
// ToneSchedule); alsa_output.cpp plays them through ALSA.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>

#include "platform/platform.h"

namespace mb {

// The highest tone the speaker plays; the warning sound's 31600 and 32767 Hz
// lie above it and are silence.
inline constexpr int kHighestAudibleHz = 20000;

// Whether hz is a tone to play at sample_rate: above 0, within hearing and
// below half the sample rate (a higher one would alias into a false tone).
bool audible(int hz, int sample_rate);

// A square wave, mono 16-bit, as the PC speaker makes. Its phase runs on
// across frequency changes, so changing tone does not click; starting and
// stopping fade over a millisecond for the same reason. The edges are
// band-limited (polyBLEP) so high tones keep their pitch instead of
// growing aliased overtones.
class SquareWave {
public:
    SquareWave(int sample_rate, int amplitude);
    // Fills `out` with the next samples of a tone of hz, or with silence
    // (after the fade) when hz is not audible.
    void fill(std::span<std::int16_t> out, int hz);
    // The last sample made was silence and no tone is fading out.
    bool silent() const { return fade_ == 0; }

private:
    double next_sample(bool sounding);

    int rate_;
    double amplitude_;
    int fade_length_;
    int fade_ = 0;  // 0 (silent) .. fade_length_ (full amplitude)
    int hz_ = 0;    // the tone sounding or fading out
    // Position within the period in units of 1/(2 * rate_) of a period, so
    // that a whole number of them makes each half and each sample's step.
    std::int64_t phase_ = 0;
};

// The tones the speaker was given, each with the time it was given, for the
// player that makes the samples a fixed delay later: short tones keep their
// length whatever the sound device's buffer size. Not thread-safe.
class ToneSchedule {
public:
    using Clock = std::chrono::steady_clock;
    // From `when` on, hz (0 for silence); `when` never goes back.
    void set(Clock::time_point when, int hz);
    // The tone at `when`, forgetting the changes before it: asked for an
    // earlier time than before, it gives the tone of the latest time asked.
    int at(Clock::time_point when);
    // Whether a change comes after the last time asked for.
    bool pending() const { return !changes_.empty(); }

private:
    struct Change {
        Clock::time_point when;
        int hz;
    };
    std::deque<Change> changes_;
    int current_ = 0;
};

// Where a speaker's tones are played.
class ToneOutput {
public:
    virtual ~ToneOutput() = default;
    // Plays hz (0 for silence) from now until the next call, returning at
    // once. False once the output has failed and plays nothing more.
    virtual bool play(int hz) = 0;
};

// The machine's sound output, opened on the ALSA device `device` through
// `library`, which is loaded only now; nullptr where there is none (no sound
// card, no library, or built without ALSA).
std::unique_ptr<ToneOutput> open_sound_output(const char* device = "default", const char* library = "libasound.so.2");

using ToneOutputOpener = std::function<std::unique_ptr<ToneOutput>()>;

// Tones on the output `open` gives, opened at the first audible tone. When
// it gives none, or the output fails later, the speaker is the terminal bell
// (as make_bell_speaker) for the rest of the run.
std::unique_ptr<Speaker> make_tone_speaker(Terminal& terminal, ToneOutputOpener open);
// The terminal bell, rung once for a run of tones.
std::unique_ptr<Speaker> make_bell_speaker(Terminal& terminal);
std::unique_ptr<Speaker> make_silent_speaker();

}  // namespace mb
