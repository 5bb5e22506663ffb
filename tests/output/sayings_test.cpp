// The saying of the day: drawing from the deck once a day, the same saying
// all day, the sayings switch, missing files and decks that are not valid.
#include "output/sayings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/day_number.h"
#include "output/data_formats.h"
#include "screen/screen.h"
#include "support/harness.h"

namespace mb::test {
namespace {

// Calls choose_saying with prepared data files and checks the line it returns and what it wrote
// back. The saying day in the settings decides the path: if it is today, the stored saying number
// is shown again, otherwise a position is drawn from the deck and both settings and deck are
// updated. Deck record 0 counts the positions still to be drawn, and the records after it hold
// saying numbers. A test therefore writes settings and deck first, puts the draw into
// hp.random.values, and then calls choose().
const DayNumber kToday = day_number_of(12, 20, 2026);

std::vector<std::int16_t> records(std::initializer_list<int> values) {
    std::vector<std::int16_t> out;
    for (int v : values) out.push_back(static_cast<std::int16_t>(v));
    return out;
}

// choose_saying on what an App of its own holds, in an installation with the default
// seven sayings "Saying 0" to "Saying 6".
class Sayings : public ::testing::Test {
protected:
    // hp has to be declared before app, because app is initialised from it. The day is set by
    // hand, so no test depends on a clock.
    Sayings() : app(hp.platform()) {
        fs::current_path(inst.dir());
        app.dirs.start = app.dirs.install = inst.dir().string();
        app.today.day_number = kToday;
    }

    // Writes a whole new record, so the fields not named here go back to their defaults.
    void settings(DayNumber saying_day, int saying_number, std::uint8_t sayings_on = 1) {
        SettingsRecord s;
        s.saying_day = saying_day;
        s.saying_number = static_cast<std::int16_t>(saying_number);
        s.sayings_on = sayings_on;
        inst.write_settings(s);
    }

    std::string choose() {
        const std::optional<std::string> line =
            choose_saying(app, app.store, app.today.day_number, app.platform.random, app.dirs.install);
        // An empty line is a valid result, for example with sayings off. This check is what tells
        // it from no result at all, which the next line also turns into "".
        EXPECT_TRUE(line);
        return line.value_or("");
    }

    std::string file(const std::string& name) const { return read_file(inst / name); }

    CwdGuard guard;
    Installation inst;
    HeadlessPlatform hp;
    App app;
};

TEST_F(Sayings, FirstStartOnTheInstallDayShowsSayingSixWithoutDrawing) {
    settings(kToday, 6);
    std::string deck = file("saypnt.dat");
    EXPECT_EQ(choose(), centre_text("Saying 6"));
    EXPECT_EQ(file("saypnt.dat"), deck);
    EXPECT_TRUE(hp.random.calls.empty());
}

TEST_F(Sayings, ALaterStartTheSameDayChangesNothing) {
    settings(kToday, 3);
    std::string stat = file("stat.inf"), deck = file("saypnt.dat"), said = file("saywhat.dat");
    EXPECT_EQ(choose(), centre_text("Saying 3"));
    EXPECT_EQ(file("stat.inf"), stat);
    EXPECT_EQ(file("saypnt.dat"), deck);
    EXPECT_EQ(file("saywhat.dat"), said);
    EXPECT_TRUE(hp.random.calls.empty());
}

// Position 2 of the five left holds saying 1. It changes places with position 5, which holds 4,
// and the count drops to 4, so saying 1 now lies outside the range of the next draw.
TEST_F(Sayings, ANewDayDrawsFromThePositionsStillToBeDrawn) {
    settings(kToday - 3, 6);
    inst.write_deck_records(records({5, 0, 1, 2, 3, 4, 5, 6}));
    hp.random.values = {2};
    EXPECT_EQ(choose(), centre_text("Saying 1"));
    EXPECT_EQ(hp.random.calls, (std::vector<std::pair<int, int>>{{1, 5}}));
    EXPECT_EQ(inst.read_deck_records(), records({4, 0, 4, 2, 3, 1, 5, 6}));
    SettingsRecord s = inst.read_settings();
    EXPECT_EQ(s.saying_number, 1);
    EXPECT_EQ(s.saying_day, kToday);
}

// Any day other than the stored one counts as new, also an earlier one: the stored day is ten days
// ahead and is brought back to today.
TEST_F(Sayings, ADateSetBackIsANewDayToo) {
    settings(kToday + 10, 6);
    hp.random.values = {3};
    EXPECT_EQ(choose(), centre_text("Saying 2"));
    EXPECT_EQ(inst.read_settings().saying_day, kToday);
}

// With one position left the draw goes over 1 to 7 again instead of taking that last one. Position
// 4 holds saying 0, which changes places with the 6 at position 7, and the count becomes 7 - 1 =
// 6. Saying 3, the one left over, was not shown in the old cycle.
TEST_F(Sayings, RemainingOneStartsANewCycleOverTheWholeDeck) {
    settings(kToday - 1, 6);
    inst.write_deck_records(records({1, 3, 1, 2, 0, 4, 5, 6}));
    hp.random.values = {4};
    EXPECT_EQ(choose(), centre_text("Saying 0"));
    EXPECT_EQ(hp.random.calls, (std::vector<std::pair<int, int>>{{1, 7}}));
    EXPECT_EQ(inst.read_deck_records(), records({6, 3, 1, 2, 6, 4, 5, 0}));
}

TEST_F(Sayings, ACycleShowsEachSayingAtMostOnce) {
    settings(kToday - 1, 6);
    std::set<std::string> seen;
    for (int day = 0; day < 6; ++day) {
        app.today.day_number = kToday + day;
        hp.random.values = {day % 3 + 1};
        seen.insert(choose());
        // The count is 6 after the first day's draw and 1 after the sixth, so a cycle over seven
        // sayings lasts six days.
        EXPECT_EQ(inst.read_deck_records()[0], 6 - day);
    }
    EXPECT_EQ(seen.size(), 6u);
    // The seventh day finds a count of 1 and so starts the next cycle over the full range.
    app.today.day_number = kToday + 6;
    choose();
    EXPECT_EQ(hp.random.calls.back(), (std::pair<int, int>{1, 7}));
    EXPECT_EQ(inst.read_deck_records()[0], 6);
}

// Only the day moves on. The saying number stays at 3, and the result is an empty line, not a
// missing one.
TEST_F(Sayings, SayingsOffFollowTheDayButLeaveTheDeck) {
    settings(kToday - 2, 3, 0);
    std::string deck = file("saypnt.dat");
    EXPECT_EQ(choose(), "");
    SettingsRecord s = inst.read_settings();
    EXPECT_EQ(s.saying_day, kToday);
    EXPECT_EQ(s.saying_number, 3);
    EXPECT_EQ(s.sayings_on, 0);
    EXPECT_EQ(file("saypnt.dat"), deck);
    EXPECT_TRUE(hp.random.calls.empty());
}

TEST_F(Sayings, TurnedOnAgainTheSameDayShowsTheKeptSaying) {
    settings(kToday - 2, 4, 0);
    // This call, with sayings off, already sets the stored day to today. Without it the settings
    // would still be two days old, and turning sayings on would lead to a draw.
    choose();
    SettingsRecord s = inst.read_settings();
    s.sayings_on = 1;
    inst.write_settings(s);
    EXPECT_EQ(choose(), centre_text("Saying 4"));
    EXPECT_TRUE(hp.random.calls.empty());
}

TEST_F(Sayings, TextIsUnscrambledAndCentredInSeventyNine) {
    struct Case {
        std::string stored;  // as written by write_sayings
        std::string line;
    };
    const std::string eighty = std::string(40, 'a') + std::string(40, 'b');
    // Twenty characters leave 59 spaces, and the odd one goes to the left: 30 before and 29 after.
    // Eighty characters lose the last one. An empty saying becomes 79 spaces, unlike the empty
    // line that sayings off gives.
    const std::vector<Case> cases = {
        {"Twenty characters...",
         std::string(30, ' ') + "Twenty characters..." + std::string(29, ' ')},
        {eighty, eighty.substr(0, 79)},
        {"", std::string(79, ' ')},
        // Codes that wrap round 256 when scrambled come back as they were.
        {"\xB0\xFF\x01\xA5", centre_text("\xB0\xFF\x01\xA5")},
    };
    for (const Case& c : cases) {
        inst.write_sayings({c.stored, "other"}, records({0, 1}), 2);
        // Saying 0 on the stored day of today is shown without a draw, so the order of the deck
        // plays no part.
        settings(kToday, 0);
        const std::string line = choose();
        EXPECT_EQ(line, c.line) << c.stored;
        EXPECT_EQ(line.size(), 79u);
    }
}

TEST_F(Sayings, OnlyTheFirstLengthCharactersCountAndLengthStopsAtEighty) {
    // Record 0: length 5 of "Hello world"; record 1: a length byte of 200.
    std::string rec0(kSayingRecordSize, static_cast<char>(scramble_saying_char(' ')));
    std::string rec1 = rec0;
    // The length byte is stored as it is; only the characters behind it are scrambled. All eleven
    // characters are in the record, but a length of 5 lets only "Hello" through.
    const std::string hello = "Hello world";
    rec0[0] = 5;
    for (std::size_t i = 0; i < hello.size(); ++i)
        rec0[1 + i] = static_cast<char>(scramble_saying_char(static_cast<std::uint8_t>(hello[i])));
    // A length of 200 reaches far beyond the characters of a record. It has to be cut to 80 before
    // reading, and centring then takes it to 79.
    rec1[0] = static_cast<char>(200);
    for (std::size_t i = 0; i < kSayingChars; ++i)
        rec1[1 + i] = static_cast<char>(scramble_saying_char('z'));
    // A saying's number is its place in this file, so rec0 is saying 0 and rec1 is saying 1.
    write_file(inst / "saywhat.dat", rec0 + rec1);
    inst.write_deck_records(records({2, 0, 1}));

    settings(kToday, 0);
    EXPECT_EQ(choose(), centre_text("Hello"));
    settings(kToday, 1);
    EXPECT_EQ(choose(), std::string(79, 'z'));
}

TEST_F(Sayings, MissingFilesAreNamedAndNothingIsTouched) {
    struct Case {
        std::vector<std::string> remove;
        std::string named;
    };
    for (const Case& c : {Case{{"saywhat.dat"}, "saywhat.dat"}, Case{{"saypnt.dat"}, "saypnt.dat"},
                          Case{{"saywhat.dat", "saypnt.dat"}, "saywhat.dat"}}) {
        // Each case removes files, so it gets an installation and an App of its own instead of
        // those of the fixture.
        Installation here;
        fs::current_path(here.dir());
        HeadlessPlatform p;
        App a(p.platform());
        // This directory only appears in the message. The data files are found through the current
        // directory, since the case without saypnt.dat still gets past saywhat.dat.
        a.dirs.start = a.dirs.install = "/opt/mindbell";
        a.today.day_number = kToday;
        // Hidden first, so that the check for a visible cursor below proves that the error path
        // turned it on.
        cursor_off(a.screen);
        for (const std::string& name : c.remove) here.remove(name);
        std::string stat = read_file(here / "stat.inf");

        // Called directly because choose() would record the empty result as a failure. With both
        // files gone only saywhat.dat is named, as the first one looked for.
        EXPECT_FALSE(choose_saying(a, a.store, a.today.day_number, a.platform.random, a.dirs.install));
        EXPECT_EQ(p.terminal.lines, (std::vector<std::string>{
                                        "Mindbell is looking in /opt/mindbell sub-directory.",
                                        "Error, missing file " + c.named,
                                        "You may need to run the program MBINST",
                                        "for Mindbell to find its overlay & data files.",
                                        "Oh yah, when you run MBINST, you must be in",
                                        "the sub-directory that Mindbell resides.",
                                    }));
        EXPECT_TRUE(a.screen.cursor_visible);
        EXPECT_EQ(read_file(here / "stat.inf"), stat);
    }
}

TEST(SayingsAtStartUp, AMissingDeckEndsStartUpWithExitZero) {
    Installation inst;
    inst.remove("saypnt.dat");
    Session s(inst);
    // A missing file is reported on the console but is not an error in the exit code, and the run
    // ends before it reads a key.
    EXPECT_EQ(s.run(), 0);
    ASSERT_GE(s.terminal().lines.size(), 2u);
    EXPECT_EQ(s.terminal().lines[1], "Error, missing file saypnt.dat");
    EXPECT_EQ(s.terminal().full_screen_begun, 0) << "the lines stay on the console";
    EXPECT_EQ(s.terminal().keys_read, 0);
}

TEST(SayingsAtStartUp, TheMainScreenStartsWithTheDaysSaying) {
    Installation inst;
    Session s(inst);
    s.press(key_esc());
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.app->saying_line, centre_text("Saying 0"));
}

// A saypnt.dat that cannot be drawn from is rebuilt over every saying of
// saywhat.dat as a new cycle, then drawn from: the first position is drawn
// here, so saying 0 is shown and moved behind the others.
TEST_F(Sayings, ADeckThatIsNotValidIsRebuiltOverTheSayings) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Writes each value as two bytes, low byte first: -4 is 0xFFFC and becomes FC FF. Going
    // through raw bytes also allows a file with an odd length.
    auto deck_bytes = [](std::initializer_list<int> values) {
        std::string b;
        for (int v : values) {
            auto u = static_cast<std::uint16_t>(v);
            b.push_back(static_cast<char>(u & 0xFF));
            b.push_back(static_cast<char>(u >> 8));
        }
        return b;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"record 0 alone", deck_bytes({7})},
        {"one entry", deck_bytes({1, 3})},
        {"remaining 0", deck_bytes({0, 0, 1, 2, 3, 4, 5, 6})},
        {"remaining above N", deck_bytes({8, 0, 1, 2, 3, 4, 5, 6})},
        {"remaining negative", deck_bytes({-1, 0, 1, 2, 3, 4, 5, 6})},
        {"a saying past the end of saywhat.dat", deck_bytes({7, 0, 1, 2, 3, 4, 5, 7})},
        {"a negative saying number", deck_bytes({7, 0, 1, 2, -4, 4, 5, 6})},
        {"an odd number of bytes", deck_bytes({7, 0, 1, 2, 3, 4, 5, 6}) + "x"},
    };
    for (const Case& c : cases) {
        // Yesterday's date forces a draw; with today's date saying 6 would be shown without one.
        settings(kToday - 1, 6);
        write_file(inst / "saypnt.dat", c.bytes);
        hp.random.calls.clear();
        EXPECT_EQ(choose(), centre_text("Saying 0")) << c.name;
        EXPECT_EQ(hp.random.calls, (std::vector<std::pair<int, int>>{{1, 7}})) << c.name;
        // The rebuilt deck is 7 followed by 0 to 6. Drawing position 1 swaps its 0 with the 6 at
        // position 7 and lowers the count to 6.
        EXPECT_EQ(inst.read_deck_records(), records({6, 6, 1, 2, 3, 4, 5, 0})) << c.name;
        EXPECT_EQ(file("saypnt.dat").size(), 16u) << c.name;
        EXPECT_EQ(inst.read_settings().saying_number, 0) << c.name;
    }
}

// A saying_number that saywhat.dat no longer holds on the same day gets a
// fresh draw instead of a failed read.
TEST_F(Sayings, ASayingNumberPastTheEndOnTheSameDayIsDrawnAnew) {
    // With seven sayings the valid numbers are 0 to 6: 7 is the first one past the end, and -2
    // lies before the start.
    for (int number : {7, 300, -2}) {
        settings(kToday, number);
        // Puts the deck back for each number. After a draw of position 3 that place holds 6, so
        // the next round would otherwise show another saying.
        inst.write_default_sayings();
        hp.random.calls.clear();
        hp.random.values = {3};
        EXPECT_EQ(choose(), centre_text("Saying 2")) << number;
        EXPECT_EQ(hp.random.calls.size(), 1u) << number;
        EXPECT_EQ(inst.read_settings().saying_number, 2) << number;
        EXPECT_EQ(inst.read_settings().saying_day, kToday) << number;
    }
}

TEST_F(Sayings, NoSayingsAtAllShowAnEmptyLine) {
    // Fifty bytes are less than one record, so the second file holds no whole saying and counts as
    // empty. The deck is left alone, but the stored day still moves to today.
    for (const std::string& said : {std::string(), std::string(50, 'q')}) {
        write_file(inst / "saywhat.dat", said);
        settings(kToday - 1, 6);
        std::string deck = file("saypnt.dat");
        EXPECT_EQ(choose(), "");
        EXPECT_EQ(file("saypnt.dat"), deck);
        EXPECT_EQ(inst.read_settings().saying_day, kToday);
    }
}

TEST_F(Sayings, ASingleSayingIsShownDayAfterDay) {
    inst.write_sayings({"Only one"}, records({0}), 1);
    settings(kToday - 1, 6);
    // A draw uses up the whole deck here, so each new day has to start again with the same saying.
    // The stored number 6 is replaced on the first day.
    for (int day = 0; day < 4; ++day) {
        app.today.day_number = kToday + day;
        EXPECT_EQ(choose(), centre_text("Only one")) << day;
        EXPECT_EQ(inst.read_settings().saying_number, 0);
    }
}

}  // namespace
}  // namespace mb::test
