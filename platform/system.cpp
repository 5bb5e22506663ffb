// The machine's clock, the choice of speaker and random numbers. The
// speakers live in sound.cpp, the printer in printer.cpp.
#include "platform/system.h"

#include <strings.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <random>
#include <thread>

#include "base/day_number.h"
#include "platform/sound.h"

namespace mb {
namespace {

void sleep_for_ms(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Today pinned for this run; setting the date moves the pin, never the
// machine's clock.
class PinnedClock : public SystemClock {
public:
    explicit PinnedClock(CivilDate d) : date_(d) {}
    CivilDate read_date() override { return date_; }
    // The dates the PC's clock could be set to.
    bool set_date(int month, int day, int year) override {
        if (!is_valid_date(month, day, year)) return false;
        date_ = civil_date(year, month, day);
        return true;
    }
    void sleep_ms(int ms) override { sleep_for_ms(ms); }

private:
    CivilDate date_;
};

// The local date of the system clock. Setting it keeps the time of day and
// needs the right to set the clock; without it the system refuses and so do we.
class MachineClock : public SystemClock {
public:
    CivilDate read_date() override {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        return CivilDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday};
    }
    bool set_date(int month, int day, int year) override {
        if (!is_valid_date(month, day, year)) return false;
        timespec now{};
        if (clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
        std::tm tm{};
        localtime_r(&now.tv_sec, &tm);
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_isdst = -1;
        std::time_t t = std::mktime(&tm);
        if (t == static_cast<std::time_t>(-1)) return false;
        timespec when{t, now.tv_nsec};
        return clock_settime(CLOCK_REALTIME, &when) == 0;
    }
    void sleep_ms(int ms) override { sleep_for_ms(ms); }
};

class Random : public RandomSource {
public:
    int uniform(int lo, int hi) override { return std::uniform_int_distribution<int>(lo, hi)(gen_); }

private:
    std::mt19937 gen_{std::random_device{}()};
};

}  // namespace

CivilDate civil_date(int year, int month, int day) { return CivilDate{year, month, day, weekday_of(month, day, year)}; }

std::unique_ptr<SystemClock> make_system_clock(std::optional<CivilDate> pinned) {
    if (pinned) return std::make_unique<PinnedClock>(*pinned);
    return std::make_unique<MachineClock>();
}

std::optional<CivilDate> parse_pinned_date(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto number = [&text](std::size_t from, std::size_t count) {
        int n = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            n = n * 10 + (text[i] - '0');
        }
        return n;
    };
    int year = number(0, 4);
    int month = number(5, 2);
    int day = number(8, 2);
    if (!is_real_date(month, day, year)) return std::nullopt;
    return civil_date(year, month, day);
}

std::unique_ptr<Speaker> make_speaker(Terminal& terminal) {
    const char* sound = std::getenv("MBELL_SOUND");
    if (sound != nullptr && strcasecmp(sound, "off") == 0) return make_silent_speaker();
    if (sound != nullptr && strcasecmp(sound, "bell") == 0) return make_bell_speaker(terminal);
    return make_tone_speaker(terminal, [] { return open_sound_output(); });
}

std::unique_ptr<RandomSource> make_random() { return std::make_unique<Random>(); }

}  // namespace mb

namespace mb {

std::unique_ptr<SystemClock> make_clock_from_environment(const char* program) {
    std::optional<CivilDate> pinned;
    if (const char* t = std::getenv("MBELL_TODAY"); t != nullptr && *t != '\0') {
        pinned = parse_pinned_date(t);
        if (!pinned) {
            std::fprintf(stderr, "%s: MBELL_TODAY must be a date written YYYY-MM-DD, not \"%s\"\n", program, t);
            return nullptr;
        }
    }
    return make_system_clock(pinned);
}

}  // namespace mb
