// The saywhat.dat and saypnt.dat that ship with every installation: enough
// sayings, each readable once unscrambled, and a deck that can be drawn.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/harness.h"
#include "data/data_file_checks.h"

namespace mb::test {
namespace {

std::string shipped(const char* name) { return read_file(fs::path(MB_BINARY_DIR) / "data" / name); }

TEST(ShippedSayings, HoldWholeRecordsAndAtLeastSeven) {
    std::string bytes = shipped("saywhat.dat");
    ASSERT_FALSE(bytes.empty()) << "saywhat.dat was not built";
    EXPECT_EQ(bytes.size() % kSayingRecordSize, 0u);
    // A new stat.inf shows saying 6 on the first day.
    EXPECT_GE(bytes.size() / kSayingRecordSize, 7u);
}

TEST(ShippedSayings, UnscrambleToPrintableTextThatFitsTheLine) {
    std::string bytes = shipped("saywhat.dat");
    for (std::size_t r = 0; r * kSayingRecordSize + kSayingRecordSize <= bytes.size(); ++r) {
        std::size_t off = r * kSayingRecordSize;
        int length = static_cast<std::uint8_t>(bytes[off]);
        EXPECT_GE(length, 1) << "saying " << r;
        EXPECT_LE(length, 79) << "saying " << r;
        std::string text;
        for (int i = 0; i < length && i < 80; ++i)
            text.push_back(static_cast<char>(
                static_cast<std::uint8_t>(static_cast<std::uint8_t>(bytes[off + 1 + static_cast<std::size_t>(i)]) -
                                          kSayingScramble)));
        for (char c : text) EXPECT_TRUE(c >= 32 && c <= 126) << "saying " << r << ": " << text;
        EXPECT_NE(text.front(), ' ') << "saying " << r;
        EXPECT_NE(text.back(), ' ') << "saying " << r;
    }
}

TEST(ShippedDeck, IsAFreshCycleOverEverySaying) {
    std::string deck = shipped("saypnt.dat");
    std::size_t sayings = shipped("saywhat.dat").size() / kSayingRecordSize;
    ASSERT_EQ(deck.size() % 2, 0u);
    ASSERT_GE(deck.size() / 2, 3u) << "a deck holds at least two entries";
    int n = static_cast<int>(deck.size() / 2) - 1;
    int remaining = le16(deck, 0);
    EXPECT_GE(remaining, 1);
    EXPECT_LE(remaining, n);
    std::set<int> numbers;
    for (int i = 1; i <= n; ++i) {
        int s = le16(deck, static_cast<std::size_t>(2 * i));
        EXPECT_GE(s, 0) << "position " << i;
        EXPECT_LT(s, static_cast<int>(sayings)) << "position " << i;
        numbers.insert(s);
    }
    // Every saying is in the deck once, so each can come up in a cycle.
    EXPECT_EQ(numbers.size(), sayings);
    EXPECT_EQ(static_cast<std::size_t>(n), sayings);
}

}  // namespace
}  // namespace mb::test
