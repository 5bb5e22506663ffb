// Headless platform for tests and benchmarks: scripted keys, console lines
// captured, a pinned date with a virtual clock, recorded sound and printer.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace mb {

// Thrown when the program asks for a key after the script has run out, so a
// test that forgets its last Esc fails instead of hanging.
struct KeysExhausted : std::runtime_error {
    KeysExhausted() : std::runtime_error("scripted keys exhausted") {}
};

class FakeClock : public SystemClock {
public:
    explicit FakeClock(CivilDate d) : date(d) {}
    CivilDate read_date() override { return date; }
    bool set_date(int month, int day, int year) override;
    void sleep_ms(int ms) override { elapsed_ms += ms; }

    CivilDate date;
    bool allow_set = true;
    long long elapsed_ms = 0;
};

class HeadlessTerminal : public Terminal {
public:
    void write_line(std::string_view cp437, std::uint8_t attribute) override {
        lines.emplace_back(cp437);
        line_attributes.push_back(attribute);
    }
    void begin_full_screen() override {
        full_screen = true;
        ++full_screen_begun;
    }
    void end_full_screen() override { full_screen = false; }
    bool in_full_screen() const override { return full_screen; }
    KeyEvent read_key(const ScreenBuffer& screen) override;
    bool key_waiting(const ScreenBuffer& screen) override;
    void present(const ScreenBuffer& screen) override;
    void discard_typeahead() override {
        release_timed_keys();
        discarded += keys.size();
        keys.clear();
    }
    bool colour() const override { return is_colour; }
    void bell() override { ++bells; }

    // Script helpers.
    void type(std::string_view text);  // printable characters, \r as Enter, \x1b as Esc
    void press(KeyEvent key) { keys.push_back(key); }
    // A key pressed once the virtual clock has reached `at_ms`: until then
    // the key-waiting test does not see it, and a read waits for it (the
    // clock moves on to `at_ms`). Needs `clock`; pressed keys come first.
    void press_at(long long at_ms, KeyEvent key) { timed_keys.push_back({at_ms, key}); }
    // Once the keys pressed so far are read, the next read ends the session
    // (SessionEnded with `exit_code`), as the real terminal does when its
    // input ends for good; keys pressed after this call are then typed ahead.
    void end_session(int exit_code) {
        session_end = SessionEnd{keys_read + static_cast<int>(keys.size()), exit_code};
    }

    std::deque<KeyEvent> keys;
    struct TimedKey {
        long long at_ms;
        KeyEvent key;
    };
    std::deque<TimedKey> timed_keys;  // in the order of their times
    struct SessionEnd {
        int after_keys;  // keys read before the read that ends it
        int exit_code;
    };
    std::optional<SessionEnd> session_end;
    FakeClock* clock = nullptr;
    std::vector<std::string> lines;  // plain console lines, CP437
    std::vector<std::uint8_t> line_attributes;  // the attribute of each line
    bool full_screen = false;
    int full_screen_begun = 0;
    bool is_colour = true;
    std::size_t discarded = 0;
    int keys_read = 0;
    int bells = 0;
    // Called with the screen each time the program waits for a key, before
    // the key is taken: tests look at intermediate screens here.
    std::function<void(const ScreenBuffer&)> on_wait;
    // Called with the screen each time it is shown in full-screen mode (key
    // waits, key-waiting tests, the shows before a timed wait).
    std::function<void(const ScreenBuffer&)> on_present;
    ScreenBuffer last_shown;

private:
    // Moves the timed keys whose time has come to `keys`.
    void release_timed_keys();
};

class RecordingSpeaker : public Speaker {
public:
    RecordingSpeaker() = default;
    // With a clock, each event is also recorded with the virtual time.
    explicit RecordingSpeaker(const FakeClock* c) : clock(c) {}
    void tone(int hz) override { record(hz); }
    void off() override { record(0); }
    std::vector<int> events;  // frequencies, 0 for off

    struct Timed {
        int hz;              // 0 for off
        long long at_ms;     // the clock's elapsed_ms at the call
        bool operator==(const Timed&) const = default;
    };
    std::vector<Timed> timed;  // only with a clock
    const FakeClock* clock = nullptr;

private:
    void record(int hz) {
        events.push_back(hz);
        if (clock) timed.push_back({hz, clock->elapsed_ms});
    }
};

class RecordingPrinter : public Printer {
public:
    int write(std::string_view bytes) override;
    int finish_job() override {
        ++jobs;
        return 0;
    }
    std::string output;
    int jobs = 0;
    int fail_code = 0;           // device error to report
    std::size_t fail_after = 0;  // bytes accepted before failing
};

class ScriptedRandom : public RandomSource {
public:
    int uniform(int lo, int hi) override;
    std::deque<int> values;  // taken in order (clamped into range); lo when empty
    std::vector<std::pair<int, int>> calls;
};

// Everything a headless run needs, owned in one place.
struct HeadlessPlatform {
    // The terminal's timed keys and the speaker's timed events follow the
    // clock of the same platform.
    HeadlessPlatform() {
        terminal.clock = &clock;
        speaker.clock = &clock;
    }
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    HeadlessTerminal terminal;
    FakeClock clock{CivilDate{2026, 12, 20, 0}};
    RecordingSpeaker speaker;
    RecordingPrinter printer;
    ScriptedRandom random;
    std::string slot = "ZAP" + std::string(47, ' ');

    Platform platform() { return Platform{terminal, clock, speaker, printer, random, slot}; }
};

}  // namespace mb
