// The vdir folder: which files are items, the names new items get, and
// writes that leave the old file or the new one.
#include "sync/vdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/harness.h"
#include "base/runtime_error.h"
#include "store/durable_file.h"

namespace mb::sync {
namespace {

namespace fs = std::filesystem;

// name keeps to letters, digits and underscores, which GoogleTest requires of a parameter's name.
// named_after_uid chooses between the two forms checked: the UID itself plus .ics, or a substitute
// ending in @mindbell.ics.
struct NameCase {
    const char* name;
    const char* uid;
    bool named_after_uid;
};

const NameCase kNames[] = {
    {"mindbell_uid", "0f8fad5b-d9cb-469f-a165-70867728950e@mindbell", true},
    {"letters_digits_and_marks", "Abc_1.2-3+4", true},
    {"a_slash", "../../etc/passwd", false},
    {"a_leading_dot", ".hidden", false},
    {"a_blank", "two words", false},
    {"non_ascii", "f\xC3\xAAte", false},
    {"empty", "", false},
    {"too_long", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
};

class FileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileName, IsSafeInTheFolder) {
    const NameCase& c = GetParam();
    const std::string name = file_name_for_uid(c.uid);
    EXPECT_TRUE(is_item_file_name(name)) << name;
    // 255 bytes is the usual limit for one file name on Linux file systems; the too_long case is
    // there for it.
    EXPECT_LE(name.size(), 255u);
    if (c.named_after_uid)
        EXPECT_EQ(name, std::string(c.uid) + ".ics");
    else
        EXPECT_NE(name.find("@mindbell.ics"), std::string::npos) << name;
    // The same UID always gets the same name.
    EXPECT_EQ(name, file_name_for_uid(c.uid));
}

INSTANTIATE_TEST_SUITE_P(Uids, FileName, ::testing::ValuesIn(kNames), test::CaseName{});

TEST(Vdir, ReadsTheItemFilesOnly) {
    test::TempDir dir;
    // b.ics is written before a.ics, so the order expected below is not the order of creation.
    test::write_file(dir / "b.ics", "B");
    test::write_file(dir / "a.ics", "A");
    test::write_file(dir / ".hidden.ics", "hidden");
    test::write_file(dir / "displayname", "Mindbell");  // vdirsyncer's metadata
    test::write_file(dir / "x.ics.tmp", "temporary");
    // A directory may carry the ending too; the name alone does not make it an item.
    fs::create_directory(dir / "sub.ics");
    const auto files = read_vdir(dir.path().string());
    // Asserted, not just expected, because the indexing below would run past the end of a shorter
    // result.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "a.ics");
    EXPECT_EQ(files[0].bytes, "A");
    EXPECT_EQ(files[1].name, "b.ics");
}

}  // namespace
}  // namespace mb::sync
