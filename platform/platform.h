// The services MBELL takes from the machine, behind interfaces, so that the
// whole program runs headless in tests. Real implementations live in
// platform/terminal/ (the terminal) and platform/system.* (clock, sound,
// printer, random); headless ones in platform/headless.*.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/keys.h"
#include "platform/video.h"

namespace mb {

// Thrown by a terminal that cannot go on: its input ended for good, the
// user left from the notice of a too-small window, or the full screen cannot
// be drawn at all (the reason already written on stderr). It unwinds to the
// program's entry, which shuts down as it does on Esc and exits with
// `exit_code`.
struct SessionEnded : std::runtime_error {
    explicit SessionEnded(int code) : std::runtime_error("the terminal ended the session"), exit_code(code) {}
    int exit_code;
};

// The console: plain lines before the first full screen, then the 80 x 25
// buffer, and the keyboard. begin_full_screen, read_key, key_waiting and
// present may throw SessionEnded.
class Terminal {
public:
    virtual ~Terminal() = default;
    // A plain console line (CP437) in the console text attribute, before
    // full-screen mode: it stays on the terminal after the program ends.
    virtual void write_line(std::string_view cp437, std::uint8_t attribute) = 0;
    virtual void begin_full_screen() = 0;
    // Restores the terminal as it was (modes, cursor, the screen behind).
    virtual void end_full_screen() = 0;
    virtual bool in_full_screen() const = 0;
    // Shows the buffer (in full-screen mode), then waits for and removes the
    // next key.
    virtual KeyEvent read_key(const ScreenBuffer& screen) = 0;
    // Shows the buffer, then tells whether a key is waiting, leaving it there.
    virtual bool key_waiting(const ScreenBuffer& screen) = 0;
    // Shows the buffer (a wait is about to begin).
    virtual void present(const ScreenBuffer& screen) = 0;
    virtual void discard_typeahead() = 0;
    // A colour display: console text attribute 14, else 15.
    virtual bool colour() const = 0;
    // Rings the terminal bell: the speaker's stand-in where there is no sound.
    virtual void bell() {}
    // Throws SessionEnded (the reason on stderr) where the full screen cannot
    // be drawn at all: asked first, so that nothing is written into a file
    // or created on a key read there.
    virtual void require_full_screen() {}
};

struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
    int weekday = 0;  // 0 = Sunday
};

// A civil date with its weekday computed, for pinning today.
CivilDate civil_date(int year, int month, int day);

class SystemClock {
public:
    virtual ~SystemClock() = default;
    virtual CivilDate read_date() = 0;
    // False when the system refuses (an invalid date, or no right to set it).
    virtual bool set_date(int month, int day, int year) = 0;
    virtual void sleep_ms(int ms) = 0;
};

class Speaker {
public:
    virtual ~Speaker() = default;
    virtual void tone(int hz) = 0;
    virtual void off() = 0;
};

class Printer {
public:
    virtual ~Printer() = default;
    // Sends bytes to the printer. Returns 0, or the DOS device error code
    // (152 not ready, 159 out of paper, 160 write fault).
    virtual int write(std::string_view bytes) = 0;
    // Ends one print operation (a job, for a piped printer).
    virtual int finish_job() = 0;
};

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A whole number uniformly from lo to hi, both included.
    virtual int uniform(int lo, int hi) = 0;
};

struct Platform {
    Terminal& terminal;
    SystemClock& clock;
    Speaker& speaker;
    Printer& printer;
    RandomSource& random;
    // The 50 characters of the install-directory slot.
    std::string install_slot;
};

}  // namespace mb
