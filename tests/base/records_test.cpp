/*
 * Pins down the exact bytes of the six-byte real, the message record and the settings record, then
 * the text and number helpers. Both records embed such a real, for the target and for the saying
 * day, so a fault in that encoding also shows in the record tests. Most cases compare literal
 * bytes as well as going both ways, because an encoder and decoder that were wrong in the same
 * manner would still agree with each other.
 */
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "base/real6.h"
#include "base/records.h"
#include "base/text.h"

namespace mb {
namespace {

// The first byte is the exponent plus 129, the other five hold the fraction, low byte first, with
// the sign in the top bit of the last. 2449337 is 2^21 * (1 + 352185 / 2^21), so the exponent byte
// is 21 + 129 = 0x96, and 352185 shifted left by 18 is 0x157EE40000, stored as 00 00 E4 7E 15.
TEST(Real6, TheExamplesHoldExactly) {
    const struct {
        double value;
        Real6Bytes bytes;
    } cases[] = {
        {1, {0x81, 0, 0, 0, 0, 0}},
        {2449337, {0x96, 0x00, 0x00, 0xE4, 0x7E, 0x15}},
        {2444240, {0x96, 0x00, 0x00, 0x40, 0x2F, 0x15}},
        {0, {0, 0, 0, 0, 0, 0}},
        {-1, {0x81, 0, 0, 0, 0, 0x80}},
        {0.5, {0x80, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode_real6(c.value), c.bytes) << c.value;
        EXPECT_EQ(decode_real6(c.bytes), c.value) << c.value;
    }
    // Exponent 0 is zero whatever the other bytes hold.
    EXPECT_EQ(decode_real6({0, 1, 2, 3, 4, 5}), 0.0);
}

TEST(Real6, EveryValueRoundTripsBitForBit) {
    std::mt19937_64 gen(7);
    for (int i = 0; i < 20000; ++i) {
        Real6Bytes b;
        for (auto& x : b) x = static_cast<std::uint8_t>(gen());
        // Exponent 0 decodes to zero whatever follows, so those bytes could not come back.
        if (b[0] == 0) continue;
        EXPECT_EQ(encode_real6(decode_real6(b)), b);
    }
    // Whole day numbers of this size need at most 23 bits and must survive exactly.
    for (double day = 0; day < 6e6; day += 997) EXPECT_EQ(decode_real6(encode_real6(day)), day);
}

// 39 bits of fraction: what lies between two reals goes to the nearer, a
// half away from zero, and a carry moves into the exponent.
TEST(Real6, RoundsToTheNearestHalvesAwayFromZero) {
    // The last place of 1 is 2^-39, so 1 + 2^-40 is a half and goes up, while one double step less
    // goes down. 2 - 2^-41 overflows the fraction and becomes 2 with the next exponent.
    const struct {
        double value, stored;
    } cases[] = {
        {1 + 0x1p-40, 1 + 0x1p-39},
        {1 + 0x1p-40 - 0x1p-52, 1},
        {-(1 + 0x1p-40), -(1 + 0x1p-39)},
        {2 - 0x1p-41, 2},
        {2449337.25 + 0x1p-19, 2449337.25 + 0x1p-18},
        {0x1p-128 * (1 + 0x1p-41), 0x1p-128},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_real6(encode_real6(c.value)), c.stored) << c.value;
}

// Too large a value keeps its sign and takes the largest magnitude; too small a value, or NaN,
// becomes six zero bytes.
TEST(Real6, OutOfRangeValuesClampOrVanish) {
    const Real6Bytes largest{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    const Real6Bytes most_negative{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const Real6Bytes zero{};
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        Real6Bytes bytes;
    } cases[] = {
        {1e300, largest},
        {inf, largest},
        {-inf, most_negative},
        {std::numeric_limits<double>::quiet_NaN(), zero},
        {1e-300, zero},
        {std::numeric_limits<double>::denorm_min(), zero},
    };
    for (const auto& c : cases) EXPECT_EQ(encode_real6(c.value), c.bytes) << c.value;
}

TEST(Records, MessageLayoutByteForByte) {
    MessageRecord r;
    // 300 is 1 * 256 + 44, hence 44 and 1 in the first two bytes.
    r.set_period(300);  // kind 6: low byte in ordinal, high byte in weekday
    r.target = 2449337;
    r.kind = 6;
    r.advance = 9;
    r.step = 3;
    r.first_advance = 10;
    r.set_text("Hi");
    MessageBytes b = encode_message(r);
    EXPECT_EQ(b[0], 44);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ((Real6Bytes{b[2], b[3], b[4], b[5], b[6], b[7]}), encode_real6(2449337));
    EXPECT_EQ(b[8], 6);
    EXPECT_EQ(b[9], 9);
    EXPECT_EQ(b[10], 3);
    EXPECT_EQ(b[11], 10);
    EXPECT_EQ(b[12], 2);
    EXPECT_EQ(b[13], 'H');
    EXPECT_EQ(b[14], 'i');
    EXPECT_EQ(decode_message(b).period(), 300);

    // Fields left unset must be written as zeros, the six target bytes included.
    MessageRecord nd;
    nd.kind = 1;
    nd.weekday = 255;
    MessageBytes n = encode_message(nd);
    EXPECT_EQ(n[0], 0);
    EXPECT_EQ(n[1], 255);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(n[static_cast<std::size_t>(i)], 0) << i;
    EXPECT_EQ(n[8], 1);
}

TEST(Records, UnusedTextBytesSurviveARoundTrip) {
    MessageBytes b{};
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
    b[0] = 0x81;  // a sound exponent in the target
    // The target starts here, and a zero exponent would lose its other five bytes in decoding.
    b[2] = 0x96;
    EXPECT_EQ(encode_message(decode_message(b)), b);
}

TEST(Records, SettingsLayout) {
    SettingsRecord s;
    s.nondated_count = 3;
    s.onetime_count = -2;
    s.recurring_count = 300;
    s.saying_number = 6;
    s.saying_day = 2449337;
    s.sayings_on = 1;
    SettingsBytes b = encode_settings(s);
    // Counts are 16-bit, low byte first and in two's complement: -2 is 0xFFFE and 300 is 0x012C.
    // The real follows at byte 8 with no padding.
    const SettingsBytes expected = {3, 0, 0xFE, 0xFF, 0x2C, 0x01, 6, 0, 0x96, 0x00, 0x00, 0xE4, 0x7E, 0x15, 1};
    EXPECT_EQ(b, expected);
    SettingsRecord back = decode_settings(b);
    EXPECT_EQ(back.onetime_count, -2);
    EXPECT_EQ(back.saying_day, 2449337);
}

TEST(Text, Trims) {
    EXPECT_EQ(trim_left("  ab "), "ab ");
    // Trimming only blanks from the left leaves one blank, whereas trimming from the right leaves
    // nothing.
    EXPECT_EQ(trim_left("   "), " ");
    EXPECT_EQ(trim_left(""), "");
    EXPECT_EQ(trim_right(" ab  "), " ab");
    EXPECT_EQ(trim_right("   "), "");
    EXPECT_EQ(trim_upper("  c:\\mbell  "), "C:\\MBELL");
}

TEST(Text, NumbersAndRounding) {
    // Leading blanks and a single sign are accepted, trailing blanks are not, and the value must
    // fit 16 signed bits.
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {{"12", 12},  {"  12", 12},   {"+5", 5},     {"-7", -7},          {"", std::nullopt},
                 {" ", std::nullopt}, {"+", std::nullopt}, {"1 2", std::nullopt}, {"12 ", std::nullopt},
                 {"+-1", std::nullopt}, {"32767", 32767}, {"-32768", -32768}, {"32768", std::nullopt},
                 {"99999999999", std::nullopt}, {"1a", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(parse_number(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(round_div(21, 2), 11);
    EXPECT_EQ(round_div(59, 2), 30);
    EXPECT_EQ(round_div(-21, 2), -11);
    EXPECT_EQ(round_div(10, 4), 3);
    EXPECT_EQ(round_div(10, 3), 3);
    EXPECT_EQ(decimal_right(5, 3), "  5");
}

}  // namespace
}  // namespace mb
