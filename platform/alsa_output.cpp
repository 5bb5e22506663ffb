// The machine's sound output through ALSA. A thread of its own keeps the PCM
// fed with the speaker's tones; it makes each sample a fixed delay after the
// time it stands for, so the tones keep their lengths to a fraction of a
// millisecond however large the device's buffer. After half a second of
// silence the device is stopped until the next audible tone.
//
// libasound is opened (dlopen) at the first audible tone, not linked: most
// runs never sound, and the library with its configuration costs the screen
// program a good part of its memory.
#include "platform/sound.h"

#ifdef MB_HAVE_ALSA

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace mb {
namespace {

namespace chr = std::chrono;
using Clock = ToneSchedule::Clock;

constexpr unsigned kRate = 44100;
constexpr int kAmplitude = 5000;          // a square wave is loud: about -16 dB of full scale
constexpr unsigned kLatencyUs = 30000;    // asked of the device; it may choose more
constexpr std::int64_t kStepFrames = 32;  // the tone is looked up every 0.7 ms
constexpr std::int64_t kChunkFrames = 512;
constexpr std::int64_t kIdleFrames = kRate / 2;
constexpr int kMaxFailures = 5;  // write errors in a row before the output gives up
constexpr int kWaitMs = 100;     // the longest the thread waits before looking at stop_

// The functions of libasound used here, typed by its own header.
struct Alsa {
#define MB_ALSA_FUNCTIONS(X)                                                                                      \
    X(snd_lib_error_set_handler)                                                                                 \
    X(snd_pcm_open) X(snd_pcm_set_params) X(snd_pcm_get_params) X(snd_pcm_prepare) X(snd_pcm_writei)               \
        X(snd_pcm_wait) X(snd_pcm_recover) X(snd_pcm_drop) X(snd_pcm_close) X(snd_config_update_free_global)
#define MB_ALSA_MEMBER(name) decltype(&::name) name = nullptr;
    MB_ALSA_FUNCTIONS(MB_ALSA_MEMBER)
#undef MB_ALSA_MEMBER
};

// The library's functions, or nothing when it or one of them is missing. A
// library found stays loaded for the run: ALSA keeps global state (its
// configuration, the plugins it opened) that a dlclose would leave dangling.
std::optional<Alsa> load_alsa(const char* library) {
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return std::nullopt;
    Alsa alsa;
    bool complete = true;
#define MB_ALSA_LOOKUP(name)                                                       \
    alsa.name = reinterpret_cast<decltype(alsa.name)>(::dlsym(handle, #name)); \
    complete = complete && alsa.name != nullptr;
    MB_ALSA_FUNCTIONS(MB_ALSA_LOOKUP)
#undef MB_ALSA_LOOKUP
#undef MB_ALSA_FUNCTIONS
    if (!complete) {
        ::dlclose(handle);
        return std::nullopt;
    }
    return alsa;
}

// ALSA reports to stderr, which is the user's terminal in full-screen mode;
// an open that fails is reported by its result alone.
void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

class AlsaOutput : public ToneOutput {
public:
    AlsaOutput(const Alsa& alsa, snd_pcm_t* pcm, Clock::duration delay) : alsa_(alsa), pcm_(pcm), delay_(delay) {}
    AlsaOutput(const AlsaOutput&) = delete;
    AlsaOutput& operator=(const AlsaOutput&) = delete;

    ~AlsaOutput() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        alsa_.snd_pcm_drop(pcm_);
        alsa_.snd_pcm_close(pcm_);
        alsa_.snd_config_update_free_global();
    }

    // Starts the thread with every signal blocked: signals belong to the
    // main thread, which restores the terminal.
    void start() {
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        try {
            thread_ = std::thread([this] { run(); });
        } catch (...) {
            pthread_sigmask(SIG_SETMASK, &old, nullptr);
            throw;
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }

    bool play(int hz) override {
        {
            std::lock_guard lock(mutex_);
            schedule_.set(Clock::now(), hz);
        }
        wake_.notify_all();
        return !failed_;
    }

private:
    void run() {
        SquareWave wave(kRate, kAmplitude);
        std::vector<std::int16_t> chunk(kChunkFrames);
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || schedule_.pending(); });
                if (stop_) return;
            }
            if (!play_until_quiet(wave, chunk)) {
                failed_ = true;
                return;
            }
        }
    }

    // The time that frame `n` since the anchor stands for.
    Clock::time_point time_of(std::int64_t n) const {
        return anchor_ + chr::duration_cast<Clock::duration>(chr::nanoseconds(n * 1'000'000'000 / kRate));
    }

    bool play_until_quiet(SquareWave& wave, std::vector<std::int16_t>& chunk) {
        if (alsa_.snd_pcm_prepare(pcm_) < 0) return false;
        const std::int64_t delay_frames = chr::duration_cast<chr::microseconds>(delay_).count() * kRate / 1'000'000;
        anchor_ = Clock::now() - delay_;
        std::int64_t made = 0;   // frames since the anchor
        std::int64_t quiet = 0;  // silent frames in a row
        while (!stop_) {
            auto now = Clock::now();
            auto since = chr::duration_cast<chr::nanoseconds>(now - anchor_).count();
            std::int64_t due = since * kRate / 1'000'000'000 - made;
            if (due > delay_frames + kChunkFrames) {
                // Behind (the device ran dry, or the machine was busy): go on
                // from now rather than play what is already late.
                anchor_ = now - delay_;
                made = 0;
                continue;
            }
            if (due < kStepFrames) {
                // Only frames whose time has come are made, so that every
                // tone is known before its samples are.
                std::unique_lock lock(mutex_);
                wake_.wait_until(lock, time_of(made + kStepFrames), [this] { return stop_.load(); });
                continue;
            }
            std::int64_t n = std::min(due, kChunkFrames) / kStepFrames * kStepFrames;
            bool more = false;
            {
                std::lock_guard lock(mutex_);
                for (std::int64_t s = 0; s < n; s += kStepFrames) {
                    int hz = schedule_.at(time_of(made + s));
                    wave.fill(std::span(chunk).subspan(static_cast<std::size_t>(s), kStepFrames), hz);
                }
                more = schedule_.pending();
            }
            if (!write(chunk.data(), n)) return false;
            made += n;
            quiet = wave.silent() && !more ? quiet + n : 0;
            if (quiet >= kIdleFrames) break;
        }
        alsa_.snd_pcm_drop(pcm_);
        return true;
    }

    // Writes n frames, waiting for room; false when the device has failed.
    bool write(const std::int16_t* data, std::int64_t n) {
        int failures = 0;
        while (n > 0 && !stop_) {
            auto done = alsa_.snd_pcm_writei(pcm_, data, static_cast<snd_pcm_uframes_t>(n));
            if (done > 0) {
                data += done;
                n -= done;
                failures = 0;
                continue;
            }
            int err = static_cast<int>(done);
            if (done == 0 || done == -EAGAIN) {
                err = alsa_.snd_pcm_wait(pcm_, kWaitMs);
                if (err >= 0) continue;
            }
            if (++failures > kMaxFailures || alsa_.snd_pcm_recover(pcm_, err, 1) < 0) return false;
        }
        return true;
    }

    const Alsa alsa_;
    snd_pcm_t* pcm_;
    const Clock::duration delay_;  // from a tone's time to its samples being made
    Clock::time_point anchor_{};   // the time of frame 0 of this run

    std::mutex mutex_;
    std::condition_variable wake_;
    ToneSchedule schedule_;  // under mutex_
    std::atomic<bool> stop_ = false;
    std::atomic<bool> failed_ = false;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<ToneOutput> open_sound_output(const char* device, const char* library) {
    const std::optional<Alsa> loaded = load_alsa(library);
    if (!loaded) return nullptr;
    const Alsa& alsa = *loaded;
    alsa.snd_lib_error_set_handler(ignore_alsa_error);
    snd_pcm_t* pcm = nullptr;
    // Non-blocking: a device busy elsewhere must not hang the program.
    if (alsa.snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        alsa.snd_config_update_free_global();
        return nullptr;
    }
    snd_pcm_uframes_t buffer = 0;
    snd_pcm_uframes_t period = 0;
    if (alsa.snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1, kLatencyUs) < 0 ||
        alsa.snd_pcm_get_params(pcm, &buffer, &period) < 0) {
        alsa.snd_pcm_close(pcm);
        alsa.snd_config_update_free_global();
        return nullptr;
    }
    // A frame must be made before it is wanted: the delay covers the whole
    // buffer, one period more and a margin for the thread's wake-ups.
    auto delay = chr::microseconds((buffer + period) * 1'000'000 / kRate) + chr::milliseconds(5);
    auto output = std::make_unique<AlsaOutput>(alsa, pcm, delay);
    try {
        output->start();
    } catch (const std::system_error&) {
        return nullptr;
    }
    return output;
}

}  // namespace mb

#else

namespace mb {

std::unique_ptr<ToneOutput> open_sound_output(const char*, const char*) { return nullptr; }

}  // namespace mb

#endif
