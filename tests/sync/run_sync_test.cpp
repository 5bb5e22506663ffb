// run_sync on real files: what it writes, what it refuses, and the report.
#include "sync/run_sync.h"

#include <gtest/gtest.h>

#include "store/install_lock.h"
#include "store/message_ids.h"
#include "sync/sync_state.h"
#include "sync_fixture.h"

namespace mb::sync::test {
namespace {

namespace fs = std::filesystem;

// The report line as run_sync prints it, newline included. `folder` has to be the canonical path,
// since that is the form the report shows.
std::string summary(const std::string& folder, const std::string& counts) {
    return "synced with " + folder + ": " + counts + "\n";
}

// Compares the whole output, not parts of it, so an extra line or a changed count fails.
TEST(RunSync, TheFirstSyncWritesEveryMessageAndReportsIt) {
    SyncedInstallation s;
    s.write_messages({nondated("Water the plants"), message(kind::kWeekly, kToday, "Team meeting", 0, 0, 0, 255, 3)});
    const SyncRun r = s.sync();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // fs::canonical throws for a path that does not exist, so the expected line can be built only
    // after the sync has made the folder.
    EXPECT_EQ(r.out, summary(fs::canonical(s.folder()).string(),
                             "2 written, 0 removed in the folder; 0 added, 0 changed, 0 finished in the database; "
                             "0 conflicts"));
    EXPECT_EQ(s.files().size(), 2u);
    EXPECT_TRUE(in_agreement(s));
    // The record layout is untouched: the UIDs and the state live beside it.
    EXPECT_EQ(fs::file_size(s.inst / "mess-of-.d8a"), 2 * kMessageRecordSize);
    EXPECT_TRUE(fs::exists(s.inst / kMessageIdsFile));
    EXPECT_TRUE(fs::exists(s.inst / kSyncStateFile));

    // A sync that changes nothing prints nothing, unless asked to.
    const SyncRun again = s.sync();
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "");
    // With verbose set, a sync with nothing to do still prints its summary, here with six zero
    // counts.
    s.verbose = true;
    EXPECT_EQ(s.sync().out, summary(fs::canonical(s.folder()).string(),
                                    "0 written, 0 removed in the folder; 0 added, 0 changed, 0 finished in the "
                                    "database; 0 conflicts"));
}

// A skipped file is reported but is not a change, so the summary stays away. The second run shows
// that the first did not record the file as dealt with: the same line comes again.
TEST(RunSync, AFileLeftAlonePrintsAtEverySyncWithoutTheSummary) {
    SyncedInstallation s;
    s.write_messages({nondated("Here")});
    ASSERT_EQ(s.sync().code, 0);
    write_file(s.inst / "vdir" / "bad.ics", "not a calendar\r\n");
    for (int run = 0; run < 2; ++run) {
        const SyncRun r = s.sync();
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "skipped: bad.ics: not an iCalendar file (it does not begin with BEGIN:VCALENDAR); the file "
                         "is left alone\n")
            << run;
    }
}

// A phone's past appointment is no reminder: left alone without a word,
// at every sync, unless asked.
TEST(RunSync, APastEventOfAnotherClientSpeaksOnlyWhenAsked) {
    SyncedInstallation s;
    s.write_messages({nondated("Here")});
    ASSERT_EQ(s.sync().code, 0);
    write_file(s.inst / "vdir" / "old.ics",
               "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:phone-old\r\n"
               "DTSTAMP:20231201T000000Z\r\nDTSTART;VALUE=DATE:19931115\r\nSUMMARY:Last month\r\nEND:VEVENT\r\n"
               "END:VCALENDAR\r\n");
    // Both runs must print nothing at all: neither the skip nor a summary of zeros.
    for (int run = 0; run < 2; ++run) EXPECT_EQ(s.sync().out, "") << run;
    s.verbose = true;
    // The skip line comes before the summary, and the skipped event adds to none of the counts.
    EXPECT_EQ(s.sync().out,
              "skipped: old.ics: \"Last month\": a one-time event on 1993-11-15, before today; skipped\n" +
                  summary(fs::canonical(s.folder()).string(),
                          "0 written, 0 removed in the folder; 0 added, 0 changed, 0 finished in the database; "
                          "0 conflicts"));
    EXPECT_TRUE(fs::exists(s.inst / "vdir" / "old.ics"));
}

TEST(RunSync, MakesTheFolderWithItsParents) {
    SyncedInstallation s;
    s.write_messages({nondated("One")});
    // Calls run_sync directly, because s.sync() uses the fixture's own folder and this case needs
    // a path whose parents "a" and "b" do not exist yet.
    MessageStore store = s.store();
    SyncContext context;
    context.today = kToday;
    std::ostringstream out, err;
    const std::string folder = (s.inst / "a" / "b" / "calendar").string();
    EXPECT_EQ(run_sync(store, folder, context, out, err), 0) << err.str();
    // Counts the directory entries: one message gives one file, and nothing else, such as a
    // leftover temporary file, may remain beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(RunSync, FilesFromTheFolderAreCountedIn) {
    SyncedInstallation s;
    s.write_messages({nondated("Here")});
    fs::create_directory(s.folder());
    write_file(s.inst / "vdir" / "x.ics",
               "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:phone-1\r\nDTSTAMP:20231201T000000Z\r\n"
               "DTSTART;VALUE=DATE:19931220\r\nSUMMARY:Dentist\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    const SyncRun r = s.sync();
    EXPECT_EQ(r.code, 0) << r.err;
    // One item goes each way: "Here" is the 1 written to the folder, the phone's "Dentist" the 1
    // added to the database.
    EXPECT_NE(r.out.find("1 written, 0 removed in the folder; 1 added"), std::string::npos) << r.out;
    // The import must also bring the count in the settings up to date, not just the message file.
    EXPECT_EQ(s.inst.read_settings().onetime_count, 1);
    EXPECT_TRUE(in_agreement(s));
}

// The name holds ESC ] 0 ; x BEL, the sequence with which a terminal's window title is set.
// Printed raw in the skip line, it would act on the terminal of whoever runs the sync.
TEST(RunSync, AFileNameCannotSteerTheTerminal) {
    SyncedInstallation s;
    s.write_messages({nondated("Here")});
    fs::create_directory(s.folder());
    write_file(s.inst / "vdir" / "\x1b]0;x\x07.ics", "not a calendar\r\n");
    const SyncRun r = s.sync();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x07'), std::string::npos) << r.out;
    // Each of the two control bytes becomes one "?", while the printable "]0;x" between them
    // stays, so the file can still be recognised.
    EXPECT_NE(r.out.find("skipped: ?]0;x?.ics: "), std::string::npos) << r.out;
}

TEST(RunSync, IsRefusedWhileAnotherMbellHoldsTheDirectory) {
    SyncedInstallation s;
    s.write_messages({nondated("One")});
    // The lock lasts as long as this variable, so it must stay in scope across the sync below.
    auto held = InstallLock::try_acquire(s.dir());
    ASSERT_TRUE(held && held->held());
    const SyncRun r = s.sync();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "mbell: another mbell is using " + s.dir() + "; sync again when it has ended\n");
    // The refusal has to come before the first write: neither the folder nor the state file may
    // have been made.
    EXPECT_FALSE(fs::exists(s.folder()));
    EXPECT_FALSE(fs::exists(s.inst / kSyncStateFile));
}

TEST(RunSync, NeedsADatabase) {
    SyncedInstallation s;
    s.inst.remove("mess-of-.d8a");
    const SyncRun r = s.sync();
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("there is no message database (mess-of-.d8a)"), std::string::npos) << r.err;
}

// The first sync ties the installation to its folder. A second folder is refused, with the way to
// change over given in the message, and the refused folder is not created.
TEST(RunSync, KeepsToTheFolderItSyncsWith) {
    SyncedInstallation s;
    s.write_messages({nondated("One")});
    ASSERT_EQ(s.sync().code, 0);
    MessageStore store = s.store();
    SyncContext context;
    context.today = kToday;
    std::ostringstream out, err;
    EXPECT_EQ(run_sync(store, (s.inst / "other").string(), context, out, err), 1);
    EXPECT_NE(err.str().find("this installation syncs with " + fs::canonical(s.folder()).string()),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("remove mess-of-.syn"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(s.inst / "other"));
}

// Taken one by one, a file gone from the folder finishes its message, as the decision table has
// it. With all the files gone at once that would finish the whole database, so the sync is refused
// as a whole and both messages stay.
TEST(RunSync, AnEmptiedFolderFinishesNothing) {
    SyncedInstallation s;
    s.write_messages({nondated("One"), nondated("Two")});
    ASSERT_EQ(s.sync().code, 0);
    for (const auto& [name, bytes] : s.files()) fs::remove(s.inst / "vdir" / name);
    const SyncRun r = s.sync();
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("holds no items, but 2 messages were synced with it"), std::string::npos) << r.err;
    EXPECT_EQ(message_list(s.store()).size(), 2u);
}

// Kill all, or mbell's new database where the file had gone: the folder
// keeps what was synced, and removing the state brings it back.
TEST(RunSync, ADatabaseMadeAnewRemovesNothingFromTheFolder) {
    SyncedInstallation s;
    s.write_messages({nondated("One"), nondated("Two")});
    ASSERT_EQ(s.sync().code, 0);
    const std::map<std::string, std::string> synced = s.files();
    // The new database replaces the one that was synced, while the state file from the first sync
    // remains and still lists "One" and "Two".
    s.store().create_new(kToday);
    s.write_messages({nondated("Three")});

    const SyncRun r = s.sync();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("was made anew since the last sync (1 of the messages synced with " +
                         fs::canonical(s.folder()).string() + " are not in it); nothing done"),
              std::string::npos)
        << r.err;
    // Compares names and contents, so a file rewritten in place would fail here as well as a
    // removed one.
    EXPECT_EQ(s.files(), synced);
    EXPECT_EQ(message_list(s.store()).size(), 1u);

    fs::remove(s.inst / kSyncStateFile);
    ASSERT_EQ(s.sync().code, 0);
    // "Three" from the database and the two files kept in the folder: 1 + 2 = 3.
    EXPECT_EQ(message_list(s.store()).size(), 3u);
    EXPECT_TRUE(in_agreement(s));
}

// With no usable state, an item found on both sides counts as added on both. Where the two agree,
// the decision is to adopt them, which writes neither side and makes no second copy.
TEST(RunSync, ADamagedStateSyncsAsNewAndLosesNothing) {
    SyncedInstallation s;
    s.write_messages({nondated("One"), nondated("Two")});
    ASSERT_EQ(s.sync().code, 0);
    write_file(s.inst / kSyncStateFile, "garbage\n");
    const SyncRun r = s.sync();
    // The damage is told on the error stream only; the sync itself goes through, so the code stays
    // 0.
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.err.find("mess-of-.syn is damaged"), std::string::npos) << r.err;
    // Both sides already agree: nothing to write, so nothing printed.
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(in_agreement(s));
}

}  // namespace
}  // namespace mb::sync::test
