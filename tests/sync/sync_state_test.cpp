// mess-of-.syn: what it keeps comes back as it was written; damage is
// noticed, not mistaken for an empty sync.
#include "sync/sync_state.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace mb::sync {
namespace {

// The folder holds blanks and a percent sign and the second UID holds blanks and two non-ASCII
// bytes, so the tests below run into the escaping. They also count on exactly two items here.
SyncState sample() {
    SyncState s;
    s.folder = "/home/me/Calendars/my 100% mindbell";
    MessageRecord weekly = test::message(kind::kWeekly, 2449337, "Team meeting", 3, 1, 3, 255, 3);
    s.items["0b1c-4d@mindbell"] = {4, weekly, "0b1c-4d@mindbell.ics", "412-00ff00ff00ff00ff"};
    // A UID from another client, with a blank and non-ASCII bytes in it.
    s.items["Fête du village 2024"] = {0, test::nondated("Fete"), "6c1e0f2e-random.ics", "300-0123456789abcdef"};
    return s;
}

// The sizes are asserted equal first; finding each UID of a in b then proves the key sets equal. A
// failed ASSERT returns from this helper alone, and the calling test goes on.
void expect_same(const SyncState& a, const SyncState& b) {
    EXPECT_EQ(a.folder, b.folder);
    ASSERT_EQ(a.items.size(), b.items.size());
    for (const auto& [uid, item] : a.items) {
        ASSERT_TRUE(b.items.count(uid)) << uid;
        const SyncedItem& other = b.items.at(uid);
        EXPECT_EQ(item.record, other.record);
        EXPECT_EQ(encode_message(item.as_synced), encode_message(other.as_synced));
        EXPECT_EQ(item.file, other.file);
        EXPECT_EQ(item.file_digest, other.file_digest);
    }
}

TEST(SyncState, ComesBackAsWritten) {
    SyncState s = sample();
    // Starts at the opposite of the expected value, so the check proves that parse_state sets the
    // flag itself.
    bool damaged = true;
    const SyncState back = parse_state(format_state(s), damaged);
    EXPECT_FALSE(damaged);
    expect_same(s, back);
}

TEST(SyncState, EveryLineIsPrintableAndSplitsIntoItsFields) {
    const std::string text = format_state(sample());
    // Where char is signed, a byte from 0x80 up is negative and fails c >= 32; where it is
    // unsigned, it fails c < 127.
    for (const char c : text) EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127)) << int(c);
    EXPECT_NE(text.find("folder /home/me/Calendars/my%20100%25%20mindbell\n"), std::string::npos);
    EXPECT_NE(text.find("item F%C3%AAte%20du%20village%202024 0 6c1e0f2e-random.ics 300-0123456789abcdef "),
              std::string::npos);
}

TEST(SyncState, AnEarlierVersionsCountersLineIsPassedOver) {
    const std::string text = format_state(sample());
    bool damaged = true;
    const SyncState back = parse_state(text + "counters 1064-0011223344556677 1 2 3 0 2 5\n", damaged);
    EXPECT_FALSE(damaged);
    expect_same(sample(), back);
    // Writing the parsed state again gives the text without the counters line: it is dropped, not
    // carried along.
    EXPECT_EQ(format_state(back), text);
}

TEST(SyncState, DamageIsReportedAndTheGoodLinesKept) {
    // Three kinds of damage follow the good lines: an item with too few fields, an escape whose
    // digits are not hexadecimal, and a line with an unknown first word.
    std::string text = format_state(sample());
    text += "item short-line 3\n";
    text += "item bad%zzuid 1 f.ics 1-00 00\n";
    text += "something else\n";
    bool damaged = false;
    const SyncState back = parse_state(text, damaged);
    EXPECT_TRUE(damaged);
    EXPECT_EQ(back.items.size(), 2u);

    const SyncState none = parse_state("not a state file\nitem x 1 x.ics 1-00 00\n", damaged);
    EXPECT_TRUE(damaged);
    EXPECT_TRUE(none.items.empty());
}

TEST(SyncState, IsWrittenWholeBesideTheDatabase) {
    test::TempDir dir;
    bool damaged = true;
    // A directory without a state file is a first sync: an empty state and no damage.
    EXPECT_TRUE(load_state(dir.path().string(), damaged).items.empty());
    EXPECT_FALSE(damaged);

    save_state(dir.path().string(), sample());
    const SyncState back = load_state(dir.path().string(), damaged);
    EXPECT_FALSE(damaged);
    expect_same(sample(), back);
    // Nothing but the state itself is left in the directory.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        ++files;
        EXPECT_EQ(e.path().filename(), kSyncStateFile);
    }
    // The loop alone would pass on an empty directory; the count demands the one file.
    EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace mb::sync
