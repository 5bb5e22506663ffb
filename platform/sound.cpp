// The speaker's tones as samples and the speakers built on them; the ALSA
// player lives in alsa_output.cpp.
#include "platform/sound.h"

#include <algorithm>
#include <cmath>

namespace mb {

bool audible(int hz, int sample_rate) {
    return hz > 0 && hz <= kHighestAudibleHz && static_cast<std::int64_t>(hz) * 2 < sample_rate;
}

SquareWave::SquareWave(int sample_rate, int amplitude)
    : rate_(std::max(sample_rate, 1)),
      amplitude_(std::clamp(amplitude, 0, 32767)),
      fade_length_(std::max(sample_rate / 1000, 1)) {}

void SquareWave::fill(std::span<std::int16_t> out, int hz) {
    bool sounding = audible(hz, rate_);
    if (sounding) hz_ = hz;
    for (std::int16_t& sample : out) {
        // Rounded half away from zero without the maths library.
        const double v = std::clamp(next_sample(sounding), -32767.0, 32767.0);
        sample = static_cast<std::int16_t>(v < 0 ? -static_cast<int>(0.5 - v) : static_cast<int>(v + 0.5));
    }
}

double SquareWave::next_sample(bool sounding) {
    if (sounding && fade_ < fade_length_) ++fade_;
    if (!sounding && fade_ > 0) --fade_;
    if (fade_ == 0) return 0.0;

    // polyBLEP: each edge of the naive square is smoothed over one sample
    // on either side, by a correction that depends on how far the sample
    // lies from the edge (q, in phase units) relative to one sample's step.
    const std::int64_t period = 2 * static_cast<std::int64_t>(rate_);
    const std::int64_t step = 2 * static_cast<std::int64_t>(hz_);
    auto blep = [period, step](std::int64_t q) {
        if (q < step) {
            double x = static_cast<double>(q) / static_cast<double>(step);
            return 2 * x - x * x - 1;
        }
        if (q > period - step) {
            double x = static_cast<double>(q - period) / static_cast<double>(step);
            return x * x + 2 * x + 1;
        }
        return 0.0;
    };
    double v = phase_ < rate_ ? 1.0 : -1.0;
    v += blep(phase_);                      // the rising edge at phase 0
    v -= blep((phase_ + rate_) % period);   // the falling edge at half a period
    phase_ = (phase_ + step) % period;
    return v * amplitude_ * fade_ / fade_length_;
}

void ToneSchedule::set(Clock::time_point when, int hz) {
    int last = changes_.empty() ? current_ : changes_.back().hz;
    if (hz != last) changes_.push_back({when, hz});
}

int ToneSchedule::at(Clock::time_point when) {
    while (!changes_.empty() && changes_.front().when <= when) {
        current_ = changes_.front().hz;
        changes_.pop_front();
    }
    return current_;
}

namespace {

namespace chr = std::chrono;

bool within_hearing(int hz) { return hz > 0 && hz <= kHighestAudibleHz; }

class Silent : public Speaker {
public:
    void tone(int) override {}
    void off() override {}
};

// The terminal bell for the PC speaker. A warning is a quick run of tones,
// so the bell rings once for a run, not once a tone; tones above hearing
// (the warning's 31600 and 32767 Hz) are silence.
class BellSpeaker : public Speaker {
public:
    explicit BellSpeaker(Terminal& t) : terminal_(t) {}
    void tone(int hz) override {
        if (!within_hearing(hz)) return;
        auto now = chr::steady_clock::now();
        if (rung_ && now - last_ring_ < kQuietTime) return;
        terminal_.bell();
        rung_ = true;
        last_ring_ = now;
    }
    void off() override {}

private:
    static constexpr auto kQuietTime = chr::milliseconds(500);
    Terminal& terminal_;
    bool rung_ = false;
    chr::steady_clock::time_point last_ring_{};
};

// The sound output is opened at the first audible tone, not at start-up: a
// run that never sounds never touches the sound device.
class ToneSpeaker : public Speaker {
public:
    ToneSpeaker(Terminal& terminal, ToneOutputOpener open) : open_(std::move(open)), bell_(terminal) {}
    void tone(int hz) override {
        if (open_ && within_hearing(hz)) {
            output_ = open_();
            open_ = nullptr;
        }
        if (output_) {
            if (output_->play(within_hearing(hz) ? hz : 0)) return;
            output_.reset();
        }
        if (!open_) bell_.tone(hz);
    }
    void off() override {
        if (output_ && !output_->play(0)) output_.reset();
    }

private:
    ToneOutputOpener open_;  // empty once tried
    std::unique_ptr<ToneOutput> output_;
    BellSpeaker bell_;
};

}  // namespace

std::unique_ptr<Speaker> make_tone_speaker(Terminal& terminal, ToneOutputOpener open) {
    return std::make_unique<ToneSpeaker>(terminal, std::move(open));
}

std::unique_ptr<Speaker> make_bell_speaker(Terminal& terminal) { return std::make_unique<BellSpeaker>(terminal); }

std::unique_ptr<Speaker> make_silent_speaker() { return std::make_unique<Silent>(); }

}  // namespace mb
