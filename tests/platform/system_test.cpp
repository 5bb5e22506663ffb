// The clock is only ever made pinned here: the machine's clock is never set
// by a test.
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/headless.h"

namespace mb {
namespace {

// All four fields must agree, so a right date with a wrong weekday fails. Weekdays count from
// Sunday as 0: 2026-12-20 is a Sunday.
bool same(const CivilDate& a, const CivilDate& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.weekday == b.weekday;
}

TEST(ParsePinnedDate, RealDatesWithTheirWeekday) {
    // Years 1 and 9999 are parsed, a wider range than set_date accepts below. 2000-02-29 exists
    // because 2000 divides by 400.
    const std::pair<const char*, CivilDate> cases[] = {
        {"2026-12-20", {2026, 12, 20, 0}}, {"2024-02-29", {2024, 2, 29, 4}}, {"2000-02-29", {2000, 2, 29, 2}},
        {"1980-01-01", {1980, 1, 1, 2}},   {"2099-12-31", {2099, 12, 31, 4}}, {"0001-01-01", {1, 1, 1, 1}},
        {"9999-12-31", {9999, 12, 31, 5}},
    };
    for (const auto& [text, date] : cases) {
        auto parsed = parse_pinned_date(text);
        // Ends the test on an empty result, because the next statement dereferences it.
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_TRUE(same(*parsed, date)) << text << " gave " << parsed->year << "-" << parsed->month << "-"
                                         << parsed->day << " weekday " << parsed->weekday;
    }
}

TEST(ParsePinnedDate, RefusesAnythingElse) {
    // 1900 divides by 100 but not by 400, so it has no 29 February. "+026-04-01" and "2026--4-01"
    // have the right length of ten, but a sign where a digit belongs.
    const char* const cases[] = {
        "2023-02-29", "1900-02-29", "2026-04-31", "2026-13-01", "2026-00-10", "2026-01-00", "0000-01-01",
        "2026-4-01",  "2026-04-1",  "2026/04/01", "20260401",   "",           "2026-04-01 ", " 2026-04-01",
        "+026-04-01", "2026-04-0a", "12026-04-01", "2026-04-01T00", "abcd-ef-gh", "2026--4-01",
    };
    for (const char* text : cases) EXPECT_FALSE(parse_pinned_date(text).has_value()) << '"' << text << '"';
}

TEST(PinnedClock, ReadsThePinnedDate) {
    auto clock = make_system_clock(CivilDate{2026, 12, 20, 0});
    EXPECT_TRUE(same(clock->read_date(), CivilDate{2026, 12, 20, 0}));
}

TEST(PinnedClock, SetDateMovesThePinWithinThePcRange) {
    // Month, day, year is the argument order of set_date, while CivilDate starts with the year.
    // The weekday is compared only in accepted rows.
    struct Case {
        int month, day, year;
        bool accepted;
        int weekday;
    };
    const Case cases[] = {
        {2, 29, 2024, true, 4},  {1, 1, 1980, true, 2},    {12, 31, 2099, true, 4}, {7, 4, 2031, true, 5},
        {2, 29, 2023, false, 0}, {12, 31, 1979, false, 0}, {1, 1, 2100, false, 0},  {4, 31, 2026, false, 0},
        {0, 1, 2026, false, 0},  {13, 1, 2026, false, 0},  {1, 0, 2026, false, 0},  {-1, 5, 2026, false, 0},
        {1, 32, 2026, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.month << "-" << c.day << "-" << c.year);
        const CivilDate pin{2026, 12, 20, 0};
        auto clock = make_system_clock(pin);
        EXPECT_EQ(clock->set_date(c.month, c.day, c.year), c.accepted);
        // A refused date must leave the pin as it was. An accepted one gets its own weekday:
        // 7-4-2031 reads back as 5, not as the pin's 0.
        CivilDate expected = c.accepted ? CivilDate{c.year, c.month, c.day, c.weekday} : pin;
        EXPECT_TRUE(same(clock->read_date(), expected));
    }
}

// MBELL_SOUND is read when the speaker is made.
class SpeakerTest : public testing::Test {
protected:
    void SetUp() override {
        const char* s = std::getenv("MBELL_SOUND");
        // Copied before unsetenv, which may invalidate the pointer from getenv. An empty optional
        // means the variable was not set, which differs from set to an empty text.
        saved_ = s != nullptr ? std::optional<std::string>(s) : std::nullopt;
        unsetenv("MBELL_SOUND");
    }
    void TearDown() override {
        if (saved_)
            setenv("MBELL_SOUND", saved_->c_str(), 1);
        else
            unsetenv("MBELL_SOUND");
    }
    HeadlessTerminal terminal;

private:
    std::optional<std::string> saved_;
};

// Unset, MBELL_SOUND gives the sound card's speaker, which no test opens
// (its fallback to the bell is tested on a stand-in output in sound_test).
TEST_F(SpeakerTest, SoundBellRingsOnceForARunOfTones) {
    for (const char* value : {"bell", "BELL"}) {
        SCOPED_TRACE(value);
        setenv("MBELL_SOUND", value, 1);
        HeadlessTerminal t;
        auto speaker = make_speaker(t);
        // The off() between tones does not start a new run: four tones give one bell.
        for (int hz : {880, 440, 880, 440}) {
            speaker->tone(hz);
            speaker->off();
        }
        EXPECT_EQ(t.bells, 1);
    }
}

TEST_F(SpeakerTest, SoundBellIsSilentAboveHearing) {
    setenv("MBELL_SOUND", "bell", 1);
    auto speaker = make_speaker(terminal);
    speaker->tone(31600);
    speaker->tone(32767);
    speaker->tone(0);
    EXPECT_EQ(terminal.bells, 0);
    // An audible tone still rings, so the silent ones before it did not use up the run's single
    // bell.
    speaker->tone(1000);
    EXPECT_EQ(terminal.bells, 1);
}

TEST_F(SpeakerTest, SoundOffIsSilent) {
    for (const char* value : {"off", "OFF", "Off"}) {
        SCOPED_TRACE(value);
        setenv("MBELL_SOUND", value, 1);
        HeadlessTerminal t;
        auto speaker = make_speaker(t);
        speaker->tone(440);
        speaker->off();
        EXPECT_EQ(t.bells, 0);
    }
}

TEST(Random, StaysInRangeAndCoversIt) {
    auto random = make_random();
    bool seen[6] = {};
    // A fair generator misses a given value in 600 draws with a chance of (5/6)^600, about 10^-47,
    // so the coverage check does not fail by bad luck.
    for (int i = 0; i < 600; ++i) {
        int v = random->uniform(1, 6);
        // Checked before v is used as an index: 0 or 7 would fall outside seen.
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 6);
        seen[v - 1] = true;
    }
    for (bool s : seen) EXPECT_TRUE(s);
    EXPECT_EQ(random->uniform(7, 7), 7);
}

}  // namespace
}  // namespace mb
