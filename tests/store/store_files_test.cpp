// The message store's file handling in the install directory (current, as
// while mbell runs): slot reuse, a new database, errors that name the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/data_files.h"
#include "store/message_store.h"
#include "store/placement.h"
#include "store/record_file.h"
#include "base/runtime_error.h"
#include "support/harness.h"

namespace mb::test {
namespace {

// Runs the file operations inside a temporary install directory.
class DataFiles : public ::testing::Test {
protected:
    void SetUp() override { fs::current_path(inst.dir()); }
    Installation inst;
    CwdGuard guard;
    MessageStore store{"."};

    long add(const MessageRecord& r) { return store.add(r); }
};

TEST_F(DataFiles, FreeSlotsAreReusedInOrderBeforeTheFileGrows) {
    EXPECT_EQ(add(nondated("first")), 0);
    EXPECT_EQ(fs::file_size(inst / "mess-of-.d8a"), 133u);

    std::vector<MessageRecord> five(5, nondated("x"));
    five[2].kind = kind::kFree;
    inst.write_messages(five);
    EXPECT_EQ(add(nondated("into 2")), 2);
    EXPECT_EQ(fs::file_size(inst / "mess-of-.d8a"), 5 * 133u);
    EXPECT_EQ(add(nondated("at the end")), 5);

    // All deleted: the size stays, the freed records fill up from 0.
    std::vector<MessageRecord> freed(3, nondated("y"));
    for (auto& r : freed) r.kind = kind::kFree;
    inst.write_messages(freed);
    EXPECT_EQ(add(nondated("a")), 0);
    EXPECT_EQ(add(nondated("b")), 1);
    EXPECT_EQ(inst.read_messages().size(), 3u);
    EXPECT_EQ(inst.read_messages()[1].text(), "b");
}

TEST_F(DataFiles, KindsOutsideTheTableAreNotReused) {
    std::vector<MessageRecord> recs(2, nondated("x"));
    recs[0].kind = 9;
    inst.write_messages(recs);
    EXPECT_EQ(add(nondated("new")), 2);
}

TEST_F(DataFiles, CreateReplacesBothFilesTogether) {
    inst.write_messages({nondated("a"), nondated("b")});
    SettingsRecord s;
    s.nondated_count = 2;
    inst.write_settings(s);
    store.create_new(2449337);
    EXPECT_EQ(fs::file_size(inst / "mess-of-.d8a"), 0u);
    EXPECT_EQ(read_file(inst / "stat.inf"),
              std::string("\x00\x00\x00\x00\x00\x00\x06\x00\x96\x00\x00\xE4\x7E\x15\x01", 15));
}

TEST_F(DataFiles, FileExistsAnswersWithoutReporting) {
    EXPECT_TRUE(file_exists("stat.inf"));
    EXPECT_FALSE(file_exists("no-such-file"));
    EXPECT_FALSE(file_exists("missing-dir/stat.inf"));
    if (::geteuid() != 0) {  // root opens read-only files for writing anyway
        fs::permissions(inst / "stat.inf", fs::perms::owner_read, fs::perm_options::replace);
        EXPECT_FALSE(file_exists("stat.inf"));
    }
}

TEST_F(DataFiles, FailuresAreRuntimeErrorsNamingTheOperation) {
    inst.remove("mess-of-.d8a");
    try {
        (void)store.read(0);
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), 2);
        EXPECT_EQ(e.line(), "Runtime error 2 at open mess-of-.d8a");
    }
    inst.write_messages({nondated("one")});
    try {
        (void)store.read(1);  // past the end: a short read
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), 100);
    }
    write_file(inst / "stat.inf", "");  // a settings file without a record
    EXPECT_THROW((void)store.settings(), RuntimeError);
}

TEST_F(DataFiles, SettingsChangeInPlace) {
    store.update_settings([](SettingsRecord& s) { s.onetime_count = 4; });
    EXPECT_EQ(inst.read_settings().onetime_count, 4);
    EXPECT_EQ(fs::file_size(inst / "stat.inf"), 15u);
}

TEST_F(DataFiles, AFullDatabaseRefusesANewRecordInsteadOfWrappingItsNumber) {
    std::string bytes(static_cast<std::size_t>(kMaxMessageRecords) * 133, '\0');
    for (long n = 0; n < kMaxMessageRecords; ++n) bytes[static_cast<std::size_t>(n) * 133 + 8] = 1;
    write_file(inst / "mess-of-.d8a", bytes);
    try {
        store.require_free_slot();
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), 101);
    }
    EXPECT_EQ(fs::file_size(inst / "mess-of-.d8a"), bytes.size());
}

// Nothing reads past record 32767, so a free record there must not take a
// new message: it would be stored and never seen again.
TEST_F(DataFiles, AFreeRecordPastTheAddressableOnesIsNotUsed) {
    std::string bytes(static_cast<std::size_t>(kMaxMessageRecords + 2) * 133, '\0');
    for (long n = 0; n < kMaxMessageRecords; ++n) bytes[static_cast<std::size_t>(n) * 133 + 8] = 1;
    write_file(inst / "mess-of-.d8a", bytes);
    bytes[static_cast<std::size_t>(kMaxMessageRecords - 1) * 133 + 8] = 0;
    try {
        store.require_free_slot();
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.line(), "Runtime error 101 at add to mess-of-.d8a");
    }
    // The last addressable record, once free, is the one taken.
    write_file(inst / "mess-of-.d8a", bytes);
    EXPECT_EQ(add(nondated("last")), kMaxMessageRecords - 1);
    EXPECT_EQ(fs::file_size(inst / "mess-of-.d8a"), bytes.size());
}

// Adding one message reads only up to the first free record; it must still
// take the slot the full rule would.
TEST(Placement, FirstSlotIsTheOneFreeSlotsTakesFirst) {
    const auto kinds_with_free = [](long count, std::vector<long> free) {
        std::vector<std::uint8_t> kinds(static_cast<std::size_t>(count), kind::kNonDated);
        for (long n : free) kinds[static_cast<std::size_t>(n)] = kind::kFree;
        return kinds;
    };
    const std::vector<std::vector<std::uint8_t>> cases = {
        {},
        kinds_with_free(3, {}),
        kinds_with_free(5, {2, 4}),
        kinds_with_free(700, {300}),
        kinds_with_free(kMaxMessageRecords, {}),
        kinds_with_free(kMaxMessageRecords, {kMaxMessageRecords - 1}),
        kinds_with_free(kMaxMessageRecords + 2, {kMaxMessageRecords + 1}),
    };
    for (const std::vector<std::uint8_t>& kinds : cases) {
        const long count = static_cast<long>(kinds.size());
        const auto kind_of = [&kinds](long n) { return kinds[static_cast<std::size_t>(n)]; };
        EXPECT_EQ(first_slot(count, kind_of), FreeSlots(count, kind_of).take()) << count;
    }
    // Nothing past the first free record is read.
    const std::vector<std::uint8_t> kinds = kinds_with_free(100, {10});
    long reads = 0;
    EXPECT_EQ(first_slot(100, [&](long n) {
                  ++reads;
                  return kinds[static_cast<std::size_t>(n)];
              }),
              10);
    EXPECT_EQ(reads, 11);
}

}  // namespace
}  // namespace mb::test
