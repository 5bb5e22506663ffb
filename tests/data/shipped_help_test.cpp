// The help.dat that the build writes from data/help and ships with every
// installation: the viewer must be able to show every page a key leads to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"
#include "data/data_file_checks.h"

namespace mb::test {
namespace {

// Decodes the built help.dat into pages during set-up and checks record sizes, ranges, jumps, text
// and reachability. The raw bytes are kept beside the pages for the size check. Tests that index
// fixed page numbers first assert that 19 pages exist, while the others loop up to the decoded
// count. The two walk tests start from the entry pages and look at which pages the walk showed or
// found missing.
const std::vector<int> kEntryPages{1, 5, 7, 18};  // main screen, slot menu, add, edit

std::string shipped_help() { return read_file(fs::path(MB_BINARY_DIR) / "data" / "help.dat"); }

class ShippedHelp : public ::testing::Test {
protected:
    void SetUp() override {
        bytes = shipped_help();
        pages = decode_help(bytes);
    }
    std::string bytes;
    std::vector<HelpPage> pages;
};

TEST_F(ShippedHelp, HoldsWholeRecordsForPagesZeroToEighteen) {
    // An empty file would pass the remainder check below, since 0 leaves no remainder, so it is
    // ruled out first.
    ASSERT_FALSE(bytes.empty()) << "help.dat was not built";
    EXPECT_EQ(bytes.size() % kHelpPageSize, 0u);
    // Pages count from 0, so entry page 18 needs 19 records.
    EXPECT_GE(pages.size(), 19u);
}

TEST_F(ShippedHelp, EntryPagesSetARangeThatHoldsThem) {
    ASSERT_GE(pages.size(), 19u);
    for (int e : kEntryPages) {
        const HelpPage& p = pages[static_cast<std::size_t>(e)];
        // A first page of 0 means that no range is set, which an entry page may not have.
        EXPECT_GT(p.range_first, 0) << "page " << e;
        EXPECT_LE(p.range_first, e) << "page " << e;
        EXPECT_GE(p.range_last, e) << "page " << e;
    }
}

TEST_F(ShippedHelp, RangesAndJumpsNameExistingPages) {
    int count = static_cast<int>(pages.size());
    for (int n = 0; n < count; ++n) {
        const HelpPage& p = pages[static_cast<std::size_t>(n)];
        if (p.range_first > 0) {
            EXPECT_LE(p.range_first, p.range_last) << "page " << n;
            EXPECT_LT(p.range_last, count) << "page " << n;
        }
        for (std::size_t d = 0; d < p.jumps.size(); ++d)
            if (p.jumps[d].flag > 0) {
                // Only a flag above 0 puts a jump in use, and page 0 is a valid target. Digit keys
                // start at 1, so jumps[0] is reported as digit 1.
                EXPECT_GE(p.jumps[d].page, 0) << "page " << n << " digit " << d + 1;
                EXPECT_LT(p.jumps[d].page, count) << "page " << n << " digit " << d + 1;
            }
    }
}

TEST_F(ShippedHelp, EveryPageTheKeysLeadToExists) {
    HelpWalk walk = walk_help(pages, kEntryPages);
    // The message is built only on failure, so begin() is dereferenced only when missing has an
    // element.
    EXPECT_TRUE(walk.missing.empty()) << "first missing page: " << *walk.missing.begin();
}

TEST_F(ShippedHelp, EveryPageCanBeReachedFromAScreen) {
    HelpWalk walk = walk_help(pages, kEntryPages);
    for (int n = 0; n < static_cast<int>(pages.size()); ++n) EXPECT_TRUE(walk.shown.count(n)) << "page " << n;
}

TEST_F(ShippedHelp, LinesArePlainTextInsideTheFrame) {
    for (std::size_t n = 0; n < pages.size(); ++n) {
        const HelpPage& p = pages[n];
        for (std::size_t k = 0; k < p.lines.size(); ++k) {
            EXPECT_LE(p.lengths[k], 77) << "page " << n << " line " << k + 1;
            // Bytes above 127 fail either way: a signed char makes them negative, an unsigned one
            // puts them over 126.
            for (char c : p.lines[k])
                EXPECT_TRUE(c >= 32 && c <= 126) << "page " << n << " line " << k + 1;
        }
        // Line 20 lies under the frame's bottom edge.
        EXPECT_EQ(p.lengths[19], 0) << "page " << n;
    }
}

// The add screen reads a date in many forms; its help pages (its range)
// must show each of them.
TEST_F(ShippedHelp, AddScreenHelpShowsEveryDateForm) {
    ASSERT_GE(pages.size(), 19u);
    const HelpPage& entry = pages[7];
    std::string text;
    // The range includes its last page; the second condition stops a range that runs too far from
    // indexing past the pages.
    for (int n = entry.range_first; n <= entry.range_last && n < static_cast<int>(pages.size()); ++n)
        for (const std::string& line : pages[static_cast<std::size_t>(n)].lines) text += line + "\n";
    // The blank after 12/15 keeps 12/15/2027 from satisfying the short form too.
    for (const char* form : {"(nothing)", "12/15 ", "12/15/2027", "12-15-2027", "12\\15", "+5", "3 TU",
                             "12/3 TU", "SU", "TU", "TH", "SA", "1980"})
        EXPECT_NE(text.find(form), std::string::npos) << form;
}

}  // namespace
}  // namespace mb::test
