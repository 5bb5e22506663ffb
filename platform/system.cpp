// Placeholder implementations until the platform change lands.
#include "platform/system.h"

#include <chrono>
#include <ctime>
#include <random>
#include <thread>

#include "platform/headless.h"

namespace mb {
namespace {

class Clock : public SystemClock {
public:
    explicit Clock(std::optional<CivilDate> pinned) : pinned_(pinned) {}
    CivilDate read_date() override {
        if (pinned_) return *pinned_;
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        return CivilDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday};
    }
    bool set_date(int, int, int) override { return false; }
    void sleep_ms(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

private:
    std::optional<CivilDate> pinned_;
};

class Silent : public Speaker {
public:
    void tone(int) override {}
    void off() override {}
};

class Random : public RandomSource {
public:
    int uniform(int lo, int hi) override { return std::uniform_int_distribution<int>(lo, hi)(gen_); }

private:
    std::mt19937 gen_{std::random_device{}()};
};

}  // namespace

std::unique_ptr<SystemClock> make_system_clock(std::optional<CivilDate> pinned) { return std::make_unique<Clock>(pinned); }
std::optional<CivilDate> parse_pinned_date(const std::string&) { return std::nullopt; }
std::unique_ptr<Speaker> make_speaker(Terminal&) { return std::make_unique<Silent>(); }
std::unique_ptr<RandomSource> make_random() { return std::make_unique<Random>(); }

}  // namespace mb
