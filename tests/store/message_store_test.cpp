/*
 * Runs the message store and the UID list against real files and compares what is left on disk:
 * the records in mess-of-.d8a, the counters in stat.inf, the entries in archive.txt and the UIDs
 * in mess-of-.uid. A table drives single operations, giving records and counters before and after
 * each one, and one parameterised test carries it out. The tests after it cover a full database,
 * scanning and searching, month flags, writes that fail half way, and how UIDs are saved, repaired
 * and dropped with their messages. Failing writes happen in a child process, so that its file size
 * limit does not stay with the test program.
 */
#include "store/message_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <regex>

#include "calendar/year_of_targets.h"
#include "store/data_files.h"
#include "store/message_ids.h"
#include "base/runtime_error.h"
#include "support/harness.h"

namespace mb::test {
namespace {

// Only the kind changes and the text stays in the record, so a search or a month check that forgot
// to look at the kind would still find it.
MessageRecord freed(const std::string& text) {
    MessageRecord r = nondated(text);
    r.kind = kind::kFree;
    return r;
}

// The advance of 5 differs from the first advance of 7, so a case can show whether finishing a
// message resets it.
MessageRecord one_time(const std::string& text) { return message(kind::kOneTime, 2461395, text, 5, 1, 7); }

// A record whose length byte claims more than the 120 characters there are.
MessageRecord long_length(const std::string& text) {
    MessageRecord r = message(kind::kOneTime, 2461395, text);
    r.text_length = 200;
    return r;
}

// Sets just the three counters; the other settings keep the defaults of SettingsRecord.
SettingsRecord counters(std::int16_t nondated_count, std::int16_t onetime_count, std::int16_t recurring_count) {
    SettingsRecord s;
    s.nondated_count = nondated_count;
    s.onetime_count = onetime_count;
    s.recurring_count = recurring_count;
    return s;
}

// Handed to finish as ready text; the archive entry repeats it as it stands.
constexpr const char* kToday = "Sunday 12-20-2026";

// One row of the table. The members with defaults come last, so a row that expects no archive
// entry and no error can leave them out.
struct StoreCase {
    std::string name;
    std::vector<MessageRecord> before;
    SettingsRecord settings_before;
    // The operation; its result (a record number, or 1/0 for true/false).
    std::function<long(MessageStore&)> operation;
    // Not looked at when an error is expected.
    long result;
    std::vector<MessageRecord> after;
    SettingsRecord settings_after;
    // The whole content of archive.txt afterwards, not just the entry added. It is not compared
    // when archive_missing is set.
    std::string archive_after = "";
    int error = 0;  // the run-time error expected instead of a result
    // Removes archive.txt before the operation, so that archiving has no file to write to.
    bool archive_missing = false;
};

long add(MessageStore& s, const MessageRecord& r) { return s.add(r); }
// Turns the bool into the 1 or 0 that the table's result column holds.
long finish(MessageStore& s, long record, FinishHow how) { return s.finish(record, how, kToday) ? 1 : 0; }

// Gives the record that finish should leave behind: all fields as before except the kind. Since
// files are compared byte for byte, a finish that also wiped the text would fail.
MessageRecord kind_zero(MessageRecord r) {
    r.kind = kind::kFree;
    return r;
}

// Lines end in CR LF and a blank line closes the entry. It must stay above kCases, which copies
// it: both are set up at program start in the order they are defined.
const std::string kEntryOfDentist = "Archived on: Sunday 12-20-2026 ---------------------------\r\nDentist\r\n\r\n";

// Each row reads: name, records before, counters before, operation, result, records after,
// counters after, then optionally the archive, the error and the missing archive. The damaged kind
// in some rows is 9. Such a record is not a gap that add may fill, and finishing it lowers no
// counter.
const StoreCase kCases[] = {
    {"AddIntoTheFirstGap",
     {nondated("a"), freed("x"), freed("y")},
     counters(1, 0, 0),
     [](MessageStore& s) { return add(s, nondated("new")); },
     1,
     {nondated("a"), nondated("new"), freed("y")},
     counters(2, 0, 0)},
    {"AddAtTheEnd",
     {nondated("a"), one_time("b")},
     counters(1, 1, 0),
     [](MessageStore& s) { return add(s, message(kind::kWeekly, 2461395, "w")); },
     2,
     {nondated("a"), one_time("b"), message(kind::kWeekly, 2461395, "w")},
     counters(1, 1, 1)},
    {"AddSkipsADamagedKind",
     {message(9, 0, "odd"), nondated("a")},
     counters(1, 0, 0),
     [](MessageStore& s) { return add(s, nondated("new")); },
     2,
     {message(9, 0, "odd"), nondated("a"), nondated("new")},
     counters(2, 0, 0)},
    {"AddStopsTheCounterAt32767",
     {},
     counters(32767, 0, 0),
     [](MessageStore& s) { return add(s, nondated("new")); },
     0,
     {nondated("new")},
     counters(32767, 0, 0)},
    {"ReplaceKeepsTheCounters",
     {nondated("a"), nondated("b")},
     counters(2, 0, 0),
     [](MessageStore& s) {
         // A non-dated message becomes a one-time one, yet the counters stay at 2, 0, 0: replace
         // does not recount. It is wrapped in a lambda that returns 1 to suit the result column.
         s.replace(1, one_time("c"));
         return 1L;
     },
     1,
     {nondated("a"), one_time("c")},
     counters(2, 0, 0)},
    {"FinishByDelete",
     {nondated("a"), one_time("Dentist")},
     counters(1, 1, 0),
     [](MessageStore& s) { return finish(s, 1, FinishHow::remove); },
     1,
     {nondated("a"), kind_zero(one_time("Dentist"))},
     counters(1, 0, 0)},
    {"FinishByArchive",
     {nondated("a"), one_time("Dentist")},
     counters(1, 1, 0),
     [](MessageStore& s) { return finish(s, 1, FinishHow::archive); },
     1,
     {nondated("a"), kind_zero(one_time("Dentist"))},
     counters(1, 0, 0),
     kEntryOfDentist},
    {"FinishByArchiveWithoutArchiveTxtLeavesTheMessage",
     {one_time("Dentist")},
     counters(0, 1, 0),
     [](MessageStore& s) { return finish(s, 0, FinishHow::archive); },
     0,
     {one_time("Dentist")},
     counters(0, 1, 0),
     "",
     dos_error::kFileNotFound,
     true},
    {"FinishAFreeRecordChangesNothing",
     {freed("x")},
     counters(0, 0, 0),
     [](MessageStore& s) { return finish(s, 0, FinishHow::archive); },
     0,
     {freed("x")},
     counters(0, 0, 0)},
    {"FinishKeepsACounterAt0",
     {nondated("a")},
     counters(0, 3, 3),
     [](MessageStore& s) { return finish(s, 0, FinishHow::remove); },
     1,
     {kind_zero(nondated("a"))},
     counters(0, 3, 3)},
    {"FinishADamagedKindCountsNothing",
     {message(9, 0, "odd")},
     counters(1, 1, 1),
     [](MessageStore& s) { return finish(s, 0, FinishHow::remove); },
     1,
     {kind_zero(message(9, 0, "odd"))},
     counters(1, 1, 1)},
    {"FinishLetsTheCallerTidyTheFreedRecord",
     {one_time("Dentist")},
     counters(0, 1, 0),
     [](MessageStore& s) {
         // The callback gets the freed record, and its change must reach the file: the advance
         // goes from 5 back to the first advance of 7, while the text stays.
         return s.finish(0, FinishHow::remove, kToday, [](MessageRecord& r) { r.advance = r.first_advance; }) ? 1L : 0L;
     },
     1,
     {kind_zero(message(kind::kOneTime, 2461395, "Dentist", 7, 1, 7))},
     counters(0, 0, 0)},
    {"ReadPastTheEndIsAShortRead",
     {nondated("a")},
     counters(1, 0, 0),
     [](MessageStore& s) { return static_cast<long>(s.read(1).kind); },
     0,
     {nondated("a")},
     counters(1, 0, 0),
     "",
     dos_error::kReadError},
};

class StoreOperations : public ::testing::TestWithParam<StoreCase> {};

// Each row gets its own installation, so no case sees the files of another. The checks of the
// files run after an expected error too, which proves that a failed operation changed nothing.
TEST_P(StoreOperations, ChangeTheFilesAsExpected) {
    const StoreCase& c = GetParam();
    Installation inst;
    inst.write_messages(c.before);
    inst.write_settings(c.settings_before);
    if (c.archive_missing) inst.remove("archive.txt");
    // Opened only after the files are in place, so the store meets the state the row describes.
    MessageStore store(inst.dir().string());
    if (c.error != 0) {
        try {
            c.operation(store);
            FAIL() << "no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.code(), c.error) << e.line();
        }
    } else {
        EXPECT_EQ(c.operation(store), c.result);
    }
    // The expected file is built from the encoded records and compared as a whole, so a record too
    // many, one too few or a single changed byte shows up.
    std::string expected;
    for (const MessageRecord& r : c.after) {
        const MessageBytes b = encode_message(r);
        expected.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    EXPECT_EQ(read_file(inst / "mess-of-.d8a"), expected);
    const SettingsRecord s = inst.read_settings();
    EXPECT_EQ(s.nondated_count, c.settings_after.nondated_count);
    EXPECT_EQ(s.onetime_count, c.settings_after.onetime_count);
    EXPECT_EQ(s.recurring_count, c.settings_after.recurring_count);
    // With archive.txt removed there is nothing to read back.
    if (!c.archive_missing) {
        EXPECT_EQ(read_file(inst / "archive.txt"), c.archive_after);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StoreOperations, ::testing::ValuesIn(kCases), CaseName());

// Encodes one record and repeats its bytes, so a full database can be written straight to disk
// without a call of add for each record.
std::string full_database(long records) {
    std::string bytes;
    const MessageBytes b = encode_message(nondated("x"));
    for (long n = 0; n < records; ++n) bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    return bytes;
}

TEST(MessageStore, AFullDatabaseIsRunTimeError101AndStaysAsItWas) {
    Installation inst;
    const std::string bytes = full_database(kMaxMessageRecords);
    write_file(inst / "mess-of-.d8a", bytes);
    MessageStore store(inst.dir().string());
    EXPECT_EQ(store.free_slot_count(), 0);
    // The check made in advance and the add itself must fail with the same line, whichever of the
    // two a caller meets first.
    for (const auto& attempt : std::vector<std::function<void()>>{[&] { store.require_free_slot(); },
                                                                  [&] { store.add(nondated("one more")); }}) {
        try {
            attempt();
            FAIL() << "no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.line(), "Runtime error 101 at add to mess-of-.d8a");
        }
    }
    EXPECT_EQ(read_file(inst / "mess-of-.d8a"), bytes);
    // The refused add must not have counted its message either.
    EXPECT_EQ(inst.read_settings().nondated_count, 0);
}

TEST(MessageStore, ScanViewsAndReadsAgreeOnEveryField) {
    Installation inst;
    // Advance 9, step 3 and first advance 10 all differ, so two fields read from each other's
    // place would not go unnoticed.
    MessageRecord period = message(kind::kPeriod, 2461395, "Every 300 days", 9, 3, 10);
    // 300 is more than one byte can hold, so a period read from a single byte would come out
    // wrong.
    period.set_period(300);
    inst.write_messages({nondated("a"), period, long_length(std::string(120, 'L')), message(9, 0, "odd")});
    MessageStore store(inst.dir().string());
    EXPECT_EQ(store.record_count(), 4);
    std::vector<MessageRecord> viewed;
    store.scan([&](long record, const RecordView& v) {
        // The number of records seen so far is the number expected next, which proves that the
        // scan runs from 0 upwards and leaves none out, not even the damaged one.
        EXPECT_EQ(record, static_cast<long>(viewed.size()));
        // Each field is read twice, once through the view and once from the decoded copy, and both
        // must agree.
        const MessageRecord r = v.decode();
        EXPECT_EQ(v.kind(), r.kind);
        EXPECT_EQ(v.target(), r.target);
        EXPECT_EQ(v.advance(), r.advance);
        EXPECT_EQ(v.step(), r.step);
        EXPECT_EQ(v.first_advance(), r.first_advance);
        EXPECT_EQ(v.period(), r.period());
        EXPECT_EQ(v.text(), r.text());
        viewed.push_back(r);
    });
    EXPECT_EQ(encode_message(viewed[1]), encode_message(period));
    EXPECT_EQ(viewed[2].text(), std::string(120, 'L'));  // the length byte of 200 reads as 120
    // A single read goes to the file by record number and must give the same bytes as the scan,
    // here for the record whose length byte is too large.
    EXPECT_EQ(encode_message(store.read(2)), encode_message(viewed[2]));
    // Asked for out of order on purpose: read_many answers in the order of the request, so two[0]
    // is record 3 and two[1] is record 1.
    const long wanted[] = {3, 1};
    const std::vector<MessageRecord> two = store.read_many(wanted);
    EXPECT_EQ(two[0].kind, 9);
    EXPECT_EQ(two[1].period(), 300);
    EXPECT_EQ(store.read_all().size(), 4u);
}

TEST(MessageStore, FindsTextInDatedMessagesOnly) {
    Installation inst;
    // Records 0 to 5. The non-dated 0 and the freed 2 hold the word but must not be found. Record
    // 4 has the damaged kind 9 and is still searched.
    inst.write_messages({nondated("Dentist"), one_time("dentist at nine"), freed("Dentist"),
                         message(kind::kYearly, 2461395, "Birthday"), message(9, 2461395, "Dentist, damaged"),
                         long_length(std::string(119, '.') + "XY")});
    MessageStore store(inst.dir().string());
    EXPECT_EQ(store.find_text("DENTIST"), (std::vector<long>{1, 4}));
    EXPECT_EQ(store.find_text("dEnTiSt"), (std::vector<long>{1, 4}));
    EXPECT_EQ(store.find_text("BIRTH"), (std::vector<long>{3}));
    // An empty search finds nothing rather than every message.
    EXPECT_TRUE(store.find_text("").empty());
    // In record 5 the 119 dots are followed by X as character 120 and Y as character 121, so ".X"
    // lies within the text and "XY" reaches past its end.
    EXPECT_EQ(store.find_text(".X"), (std::vector<long>{5}));  // within the 120 characters
    EXPECT_TRUE(store.find_text("XY").empty());                // past them
}

TEST(MessageStore, MonthFlagsOfAYear) {
    Installation inst;
    // 2461395 is 2026-12-15; 2461041 is 2025-12-25; 2460707 is 2025-01-25.
    inst.write_messages({one_time("dec 26"), message(kind::kWeekly, 2461041, "dec 25"),
                         message(kind::kMonthly, 2460707, "jan 25"), message(kind::kNonDated, 2460707, "nd"),
                         message(kind::kFree, 2461041 - 31, "freed nov 25")});
    MessageStore store(inst.dir().string());
    MonthFlags y2025{};
    // Index 0 is January and 11 is December. The freed record's target falls in November 2025, so
    // index 10 must stay false.
    y2025[0] = y2025[11] = true;
    EXPECT_EQ(month_flags(store, 2025), y2025);
    MonthFlags y2026{};
    y2026[11] = true;
    // Only the one-time message counts here. The weekly one is due in December 2025 and marks that
    // month alone; its later repeats set nothing in 2026.
    EXPECT_EQ(month_flags(store, 2026), y2026);
    EXPECT_EQ(month_flags(store, 2027), MonthFlags{});
}

TEST(MessageStore, SettingsAndANewDatabase) {
    Installation inst;
    inst.write_messages({nondated("a"), nondated("b")});
    inst.write_settings(counters(2, 0, 0));
    MessageIds ids;
    ids.set(1, "b@mindbell");
    ids.save(inst.dir().string());
    MessageStore store(inst.dir().string());
    // The callback changes one field of the current settings, and the others must survive the
    // write: the counter of 2 is still there below.
    store.update_settings([](SettingsRecord& s) { s.sayings_on = 0; });
    EXPECT_EQ(store.settings().sayings_on, 0);
    EXPECT_EQ(store.settings().nondated_count, 2);

    // Starting anew touches three files: the database becomes empty, stat.inf is written afresh
    // and the UID file goes, as its record numbers would otherwise pass to new messages.
    store.create_new(2449337);
    EXPECT_EQ(fs::file_size(inst / "mess-of-.d8a"), 0u);
    // The length of 15 is given because the bytes begin with zeros, at which a plain C string
    // would end.
    EXPECT_EQ(read_file(inst / "stat.inf"),
              std::string("\x00\x00\x00\x00\x00\x00\x06\x00\x96\x00\x00\xE4\x7E\x15\x01", 15));
    EXPECT_FALSE(fs::exists(inst / "mess-of-.uid"));
}

// Runs `body` in a child process whose files cannot grow beyond `limit`
// bytes; returns the run-time error code it ended with (0: none).
int with_file_size_limit(rlim_t limit, const std::function<void()>& body) {
    // The limit is set in a child because it lasts for the life of a process and, with the hard
    // limit lowered as well, an ordinary process could not raise it again.
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        const rlimit lim{limit, limit};
        // The child leaves through _exit on every path, so it neither runs the exit handlers
        // inherited from the test program nor returns into the test. 250 means the limit could not
        // be set, 251 an exception other than RuntimeError.
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(250);
        try {
            body();
        } catch (const RuntimeError& e) {
            ::_exit(e.code() & 0xFF);
        } catch (...) {
            ::_exit(251);
        }
        ::_exit(0);
    }
    int status = 0;
    // -1 stands for a child that could not be started or waited for, or that a signal ended. No
    // exit status is negative, so it cannot be taken for an error code.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A disk that fills up during an add: 30 records and part of a 31st fit.
TEST(MessageStore, AnAddThatRunsOutOfRoomCutsTheDatabaseBackToItsSize) {
    Installation inst;
    const std::vector<MessageRecord> thirty(30, nondated("thirty"));
    inst.write_messages(thirty);
    inst.write_settings(counters(30, 0, 0));
    const std::string before = read_file(inst / "mess-of-.d8a");
    const std::string dir = inst.dir().string();
    // The 60 bytes of extra room are less than one record, so the write starts and then stops in
    // the middle. The store is made inside the child, where the limit applies.
    const int code = with_file_size_limit(before.size() + 60, [&dir] { MessageStore(dir).add(nondated("new")); });
    EXPECT_EQ(code, dos_error::kWriteError);
    // The partial record must be cut off again; left in place, the file would no longer end on a
    // record boundary.
    EXPECT_EQ(fs::file_size(inst / "mess-of-.d8a"), before.size());
    EXPECT_TRUE(read_file(inst / "mess-of-.d8a") == before);
    // The counter still says 30, because the add that failed must not be counted.
    EXPECT_EQ(inst.read_settings().nondated_count, 30);
    // Room again: the next add goes where the partial one would have been.
    EXPECT_EQ(MessageStore(dir).add(nondated("new")), 30);
}

TEST(MessageStore, ReplaceAllSwapsTheWholeFileKeepingItsMode) {
    Installation inst;
    inst.write_messages({nondated("a"), nondated("b"), nondated("c")});
    // Set to owner-only so that a new file created with ordinary permissions would be noticed.
    fs::permissions(inst / "mess-of-.d8a", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    MessageIds ids;
    ids.set(0, "a@mindbell");
    ids.set(1, "b@mindbell");
    ids.set(2, "c@mindbell");
    ids.save(inst.dir().string());

    MessageStore store(inst.dir().string());
    // Three records become two: 0 gets other text, 1 is freed and 2 vanishes.
    store.replace_all({nondated("A"), freed("b")});
    const std::vector<MessageRecord> after = inst.read_messages();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].text(), "A");
    EXPECT_EQ(after[1].kind, kind::kFree);
    EXPECT_EQ(fs::status(inst / "mess-of-.d8a").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Record 0 kept its message and its UID; the freed and the vanished
    // records lost theirs.
    EXPECT_EQ(MessageIds::load(inst.dir().string()).all(), (std::map<long, std::string>{{0, "a@mindbell"}}));
    // No file with ".d8a." in its name may remain, which is how a leftover temporary copy would
    // show.
    for (const auto& entry : fs::directory_iterator(inst.dir()))
        EXPECT_EQ(entry.path().filename().string().find(".d8a."), std::string::npos) << entry.path();
}

// The new database is written beside the old one: a write that fails half
// way leaves the old one whole and no temporary file.
TEST(MessageStore, ReplaceAllThatFailsLeavesTheOldDatabase) {
    Installation inst;
    inst.write_messages({nondated("a"), nondated("b")});
    const std::string before = read_file(inst / "mess-of-.d8a");
    const std::string dir = inst.dir().string();
    // Twenty records with 120 characters of text space each need at least 2400 bytes, so the write
    // is bound to fail at the limit of 1000.
    const int code = with_file_size_limit(
        1000, [&dir] { MessageStore(dir).replace_all(std::vector<MessageRecord>(20, nondated("many"))); });
    EXPECT_EQ(code, dos_error::kWriteError);
    EXPECT_EQ(read_file(inst / "mess-of-.d8a"), before);
    for (const auto& entry : fs::directory_iterator(inst.dir()))
        EXPECT_EQ(entry.path().filename().string().find(".d8a."), std::string::npos) << entry.path();
}

TEST(MessageIds, RoundTripInRecordOrder) {
    TempDir dir;
    MessageIds ids;
    // Set with 12 before 3, so the saved file shows that lines follow the record number and not
    // the order of the calls.
    ids.set(12, "twelve@mindbell");
    ids.set(3, "three@example.org");
    // Record 7 has no UID yet, so ensure makes one and stores it; the second call must return that
    // same one.
    const std::string made = ids.ensure(7);
    EXPECT_EQ(ids.ensure(7), made);  // kept, not made again
    ids.save(dir.path().string());
    EXPECT_EQ(read_file(dir / "mess-of-.uid"), "3 three@example.org\n7 " + made + "\n12 twelve@mindbell\n");

    const MessageIds loaded = MessageIds::load(dir.path().string());
    EXPECT_EQ(loaded.all(), ids.all());
    EXPECT_EQ(loaded.record_of("twelve@mindbell"), 12);
    EXPECT_EQ(loaded.uid_of(3), "three@example.org");
    // A record without a UID and a UID without a record both give an empty optional.
    EXPECT_FALSE(loaded.uid_of(4));
    EXPECT_FALSE(loaded.record_of("nobody"));

    // Saving an empty list removes the file written above, and loading without a file gives an
    // empty list, not an error.
    MessageIds none;
    none.save(dir.path().string());
    EXPECT_FALSE(fs::exists(dir / "mess-of-.uid"));
    EXPECT_TRUE(MessageIds::load(dir.path().string()).all().empty());
}

TEST(MessageIds, LinesThatDoNotParseAreSkipped) {
    TempDir dir;
    // Skipped in turn: an empty line, a number that is not one, a negative number, a number
    // without a UID, a UID with a blank in it and a line that starts with a blank. Only 1 and 7
    // remain, and the CR before the last line end is not part of the UID.
    write_file(dir / "mess-of-.uid", "1 one@x\n\nx two@x\n-3 minus@x\n4\n5 two words\n 6 lead@x\n7 seven@x\r\n");
    EXPECT_EQ(MessageIds::load(dir.path().string()).all(), (std::map<long, std::string>{{1, "one@x"}, {7, "seven@x"}}));
}

// Any UID a file may hold survives its line: blanks, tabs, line ends,
// "%", non-ASCII and a few thousand bytes; a file of plain UIDs keeps the
// form it always had, and old files (without the header) still read.
TEST(MessageIds, EveryUidKeepsItsLine) {
    TempDir dir;
    const std::vector<std::string> uids = {"meeting 42@example.org", "evil\nline2 with space", "tab\there",
                                           "100%25 sure", "t\xC3\xABrmin-\xC3\xBC@x", std::string(3000, 'x') + "@long",
                                           "cr\r", "plain@x"};
    MessageIds ids;
    for (std::size_t i = 0; i < uids.size(); ++i) ids.set(static_cast<long>(i), uids[i]);
    ids.save(dir.path().string());
    const std::string text = read_file(dir / "mess-of-.uid");
    // One UID that needs escaping is enough to put the header line at the top, and with it the
    // whole file is read as escaped.
    EXPECT_EQ(text.rfind("mindbell-uid 2\n", 0), 0u) << text.substr(0, 40);
    // One line for each UID plus the header: the line end inside the second UID was escaped and
    // did not split its line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(uids.size()) + 1);
    EXPECT_NE(text.find("\n0 meeting%2042@example.org\n"), std::string::npos);
    // The "%" itself is escaped as "%25", so "100%25 sure" is written as "100%2525%20sure".
    // Without that step it would read back as "100% sure".
    EXPECT_NE(text.find("\n3 100%2525%20sure\n"), std::string::npos);
    EXPECT_EQ(MessageIds::load(dir.path().string()).all(), ids.all());

    MessageIds plain;
    // A "%" alone does not call for the header. Without the header nothing is decoded, so it is
    // written and read back as it is.
    plain.set(0, "100%@x");
    plain.set(2, "b@x");
    plain.save(dir.path().string());
    EXPECT_EQ(read_file(dir / "mess-of-.uid"), "0 100%@x\n2 b@x\n");
    EXPECT_EQ(MessageIds::load(dir.path().string()).all(), plain.all());

    // A bad escape is a line that does not parse.
    write_file(dir / "mess-of-.uid", "mindbell-uid 2\n1 a%2\n2 b%zz\n3 c%20d\n");
    // "a%2" breaks off and "b%zz" has no hex digits, so both lines are dropped; loading goes on
    // and "c%20d" still gives "c d".
    EXPECT_EQ(MessageIds::load(dir.path().string()).all(), (std::map<long, std::string>{{3, "c d"}}));
}

// A damaged file: the later of two records with one UID, and any UID with
// a control character, get new UIDs; free slots and plain UIDs keep theirs.
TEST(MessageIds, RepairGivesTheLaterDuplicateANewUid) {
    MessageIds ids;
    ids.set(0, "same@x");
    ids.set(1, "same@x");
    ids.set(2, "esc\x1b[2J@x");
    ids.set(3, "same@x");  // a free slot: not exported, left as it is
    ids.set(4, "tab\tand\nline@x");
    // The position here matches the record number of each UID above; repair needs the records to
    // tell free slots from messages.
    const std::vector<MessageRecord> records = {nondated("A"), nondated("B"), nondated("C"), message(kind::kFree, 0, ""),
                                                nondated("E")};
    // Two were changed: record 1, the later duplicate, and record 2 with its escape character.
    // Record 4 keeps its UID, as a tab and a line end do not count against it.
    EXPECT_EQ(ids.repair(records), 2u);
    EXPECT_EQ(ids.uid_of(0), "same@x");
    EXPECT_NE(ids.uid_of(1), "same@x");
    EXPECT_TRUE(sound_uid(*ids.uid_of(2)));
    EXPECT_EQ(ids.uid_of(3), "same@x");
    EXPECT_EQ(ids.uid_of(4), "tab\tand\nline@x");
    // A second run finds nothing to do, so the UIDs it made are sound and distinct from the rest.
    EXPECT_EQ(ids.repair(records), 0u);
}

TEST(MessageIds, NewUidsAreVersion4AndDistinct) {
    // The 4 that opens the third group is the UUID version, and 8, 9, a or b at the start of the
    // fourth is the variant. regex_match must cover the whole string, so nothing may precede or
    // follow it.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}@mindbell");
    const std::string a = make_uid();
    const std::string b = make_uid();
    EXPECT_TRUE(std::regex_match(a, form)) << a;
    EXPECT_TRUE(std::regex_match(b, form)) << b;
    EXPECT_NE(a, b);
}

TEST(MessageStore, AMessageThatGoesTakesItsUidWithIt) {
    Installation inst;
    inst.write_messages({nondated("a"), freed("old"), nondated("c")});
    inst.write_settings(counters(2, 0, 0));
    const std::string dir = inst.dir().string();
    MessageIds ids;
    ids.set(0, "a@mindbell");
    ids.set(1, "left-behind@mindbell");  // a slot freed by another program
    ids.set(2, "c@mindbell");
    ids.save(dir);

    MessageStore store(dir);
    // The add fills the freed slot 1 and has to drop the UID still listed there; otherwise the new
    // message would go out under the identity of the old one.
    EXPECT_EQ(store.add(nondated("new")), 1);  // the new message starts without one
    EXPECT_EQ(MessageIds::load(dir).all(), (std::map<long, std::string>{{0, "a@mindbell"}, {2, "c@mindbell"}}));
    // A replaced record counts as the same message, so unlike add and finish this leaves the UID
    // alone.
    store.replace(0, nondated("A"));  // the same message, changed
    EXPECT_EQ(MessageIds::load(dir).uid_of(0), "a@mindbell");
    EXPECT_TRUE(store.finish(2, FinishHow::remove, kToday));
    EXPECT_EQ(MessageIds::load(dir).all(), (std::map<long, std::string>{{0, "a@mindbell"}}));
    // Archiving drops the UID just as removing does. It was the last one, so the file goes too.
    EXPECT_TRUE(store.finish(0, FinishHow::archive, kToday));
    EXPECT_FALSE(fs::exists(inst / "mess-of-.uid"));
}

// Within the install directory, errors name the files as the user knows
// them.
TEST(MessageStore, TheCurrentDirectoryGoesUnnamed) {
    Installation inst;
    // Declared after inst, so it is destroyed before it, while the directory made current below
    // still belongs to the test.
    CwdGuard guard;
    fs::current_path(inst.dir());
    inst.remove("mess-of-.d8a");
    // Opening a store does not need the database to be there; exists() reports that it is missing,
    // and only the read below fails.
    MessageStore store(".");
    EXPECT_FALSE(store.exists());
    try {
        (void)store.read(0);
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        // The name stands alone, without the "./" that joining it to the store's directory would
        // give.
        EXPECT_EQ(e.line(), "Runtime error 2 at open mess-of-.d8a");
    }
}

}  // namespace
}  // namespace mb::test
