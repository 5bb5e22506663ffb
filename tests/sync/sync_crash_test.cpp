// A sync killed at any point: the next sync finishes the job, with nothing
// lost and nothing twice. The sync ends its process before each of its
// writes in turn; then the real mbell --sync is killed at random moments,
// several times in a row. Each time a sync run to the end must leave what an
// uninterrupted sync leaves, and the database, its UIDs, the folder and
// mess-of-.syn in agreement.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "store/message_store.h"
#include "base/text.h"
#include "sync/sync_state.h"
#include "sync_fixture.h"

namespace mb::sync::test {
namespace {

namespace fs = std::filesystem;

// The real program, which only the random-kill test runs; the other test calls the sync inside a
// forked copy of this process.
const std::string kMbell = MB_BINARY_DIR "/mbell";
// The exit status of a child that stopped at its cut. The parent insists on it, so a child whose
// sync ran through to code 0 fails the test instead of passing as a cut one.
constexpr int kCrashed = 9;

// Due on kToday itself, so a dismissal in the folder by 7 days must bring it to kToday + 7.
MessageRecord weekly(const std::string& text) { return message(kind::kWeekly, kToday, text, 0, 0, 0, 255, 3); }

// Reads the whole record and puts it back under the same number with only the text changed, so the
// UID tied to that record number still fits it.
void set_text(MessageStore& store, long record, const std::string& text) {
    MessageRecord r = store.read(record);
    r.set_text(text);
    store.replace(record, r);
}

// Synced once, then changed on both sides in every way a sync meets.
void make_scenario(SyncedInstallation& s) {
    // The first sync gives each message a UID, a file and an entry in the state. The later edits
    // are then differences from a known common version, which is what makes a change, a removal or
    // a conflict recognizable.
    s.write_messages({nondated("Keep"), nondated("Change here"), nondated("Finish here"), nondated("Remove there"),
                      nondated("Change there"), nondated("Change on both"), weekly("Dismiss there"),
                      nondated("Change here, remove there"), nondated("Finish here, change there"),
                      message(kind::kOneTime, kToday + 5, "Appointment", 3, 1, 3)});
    ASSERT_EQ(s.sync().code, 0);
    // The file names are looked up before any edit because file_of starts from the message's text:
    // once "Change on both" is reworded here, that text no longer finds a record.
    const std::string remove_there = s.file_of("Remove there"), change_there = s.file_of("Change there"),
                      both = s.file_of("Change on both"), dismiss = s.file_of("Dismiss there"),
                      here_there = s.file_of("Change here, remove there"),
                      finish_change = s.file_of("Finish here, change there");

    // This machine's half of the changes goes to the database only. No sync may run between here
    // and the end of the function, or the two sides would no longer differ.
    MessageStore store = s.store();
    set_text(store, s.record_of("Change here"), "Changed here");
    ASSERT_TRUE(store.finish(s.record_of("Finish here"), FinishHow::remove, "Wednesday 12-15-1993"));
    set_text(store, s.record_of("Change on both"), "Changed on both, here");
    set_text(store, s.record_of("Change here, remove there"), "Changed here, removed there");
    ASSERT_TRUE(store.finish(s.record_of("Finish here, change there"), FinishHow::remove, "Wednesday 12-15-1993"));
    store.add(nondated("New here"));

    // The folder's half. Messages edited above and touched again here have changed on both sides
    // since the state was saved.
    fs::remove(s.inst / "vdir" / remove_there);
    s.rewrite_file(change_there, [](MessageRecord& r) { r.set_text("Changed there"); });
    s.rewrite_file(both, [](MessageRecord& r) { r.set_text("Changed on both, there"); });
    s.rewrite_file(dismiss, [](MessageRecord& r) { r.target += 7; });
    fs::remove(s.inst / "vdir" / here_there);
    s.rewrite_file(finish_change, [](MessageRecord& r) { r.set_text("Finished here, changed there"); });
    // Another client's file: its name is not made from its UID, and 19931220 is kToday + 5, a date
    // still to come.
    write_file(s.inst / "vdir" / "random-href.ics",
               "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:phone-1\r\n"
               "DTSTAMP:20231201T000000Z\r\nDTSTART;VALUE=DATE:19931220\r\nSUMMARY:New there\r\nEND:VEVENT\r\n"
               "END:VCALENDAR\r\n");
}

// The install directory (the folder inside it) copied over another's; the
// state names the folder of its new place.
void copy_installation(const SyncedInstallation& from, SyncedInstallation& to) {
    // The fixture's constructor has already put files here, and fs::copy without an overwrite
    // option fails on a file that exists.
    for (const auto& e : fs::directory_iterator(to.inst.dir())) fs::remove_all(e.path());
    fs::copy(from.inst.dir(), to.inst.dir(), fs::copy_options::recursive);
    bool damaged = false;
    SyncState state = load_state(to.dir(), damaged);
    // The copied state would otherwise still name the folder of `from`. fs::canonical needs an
    // existing path, so this has to follow the copy.
    state.folder = fs::canonical(to.folder()).string();
    save_state(to.dir(), state);
}

// Each test gets a scenario that is prepared but not yet synced, and works only on copies of it.
// SetUp syncs one copy without a cut to learn the steps, the messages and the counters that the
// cut runs are measured against.
class SyncCrash : public ::testing::Test {
protected:
    void SetUp() override {
        make_scenario(scenario_);
        // A failed ASSERT in make_scenario returns from that helper only, so SetUp has to stop by
        // itself.
        if (HasFatalFailure()) return;
        SyncedInstallation reference;
        copy_installation(scenario_, reference);
        // The sync calls this before each write with the step's name. The number of names recorded
        // is the number of places to cut.
        const SyncRun r = reference.sync([this](std::string_view step) { steps_.emplace_back(step); });
        ASSERT_EQ(r.code, 0) << r.err;
        ASSERT_TRUE(in_agreement(reference));
        expected_ = message_list(reference.store());
        counters_ = reference.inst.read_settings();
    }

    // After the cut sync, one to the end: the same messages as without the
    // cut, all in agreement, and nothing left to do after.
    void expect_finished(SyncedInstallation& s, const std::string& where) {
        // A failed ASSERT leaves this method only; the caller's loop goes on unless it checks for
        // failures itself.
        const SyncRun r = s.sync();
        ASSERT_EQ(r.code, 0) << where << ": " << r.err;
        EXPECT_TRUE(in_agreement(s)) << where;
        EXPECT_EQ(message_list(s.store()), expected_) << where;
        // in_agreement compares the counters with the messages of the same installation; here they
        // are also held against the uninterrupted run.
        const SettingsRecord c = s.inst.read_settings();
        EXPECT_EQ(c.nondated_count, counters_.nondated_count) << where;
        EXPECT_EQ(c.onetime_count, counters_.onetime_count) << where;
        EXPECT_EQ(c.recurring_count, counters_.recurring_count) << where;
        // `verbose` is off, so a sync with nothing to do prints nothing and any output means work
        // was left over.
        const SyncRun again = s.sync();
        EXPECT_EQ(again.out, "") << where;
    }

    SyncedInstallation scenario_;
    std::vector<std::string> steps_;
    std::vector<std::string> expected_;
    SettingsRecord counters_;
};

TEST_F(SyncCrash, TheScenarioMeetsEveryKindOfChange) {
    // Not an empty run: files written and removed, the database, counters,
    // conflicts kept.
    EXPECT_GE(steps_.size(), 10u);
    // The strings have message_list's form: kind, target, first advance, text. Both versions of
    // the conflict must be there, as two messages.
    EXPECT_NE(std::find(expected_.begin(), expected_.end(), "1 0 0 Changed on both, here"), expected_.end());
    EXPECT_NE(std::find(expected_.begin(), expected_.end(), "1 0 0 Changed on both, there"), expected_.end());
    EXPECT_NE(std::find(expected_.begin(), expected_.end(), "1 0 0 Changed here, removed there"), expected_.end());
    EXPECT_NE(std::find(expected_.begin(), expected_.end(), "1 0 0 Finished here, changed there"), expected_.end());
    EXPECT_NE(std::find(expected_.begin(), expected_.end(), "1 0 0 New here"), expected_.end());
    EXPECT_NE(std::find(expected_.begin(), expected_.end(), "2 " + std::to_string(static_cast<long>(kToday + 5)) +
                                                                " 0 New there"),
              expected_.end());
    // Dismissed in the folder only, the weekly has moved on one week here as well.
    EXPECT_NE(std::find(expected_.begin(), expected_.end(),
                        "5 " + std::to_string(static_cast<long>(kToday + 7)) + " 0 Dismiss there"),
              expected_.end());
    // Neither message may survive. The search would also catch an unedited "Finish here, change
    // there", but not "Finished here, changed there", where "Finish" is followed by "ed".
    EXPECT_EQ(std::count_if(expected_.begin(), expected_.end(),
                            [](const std::string& m) { return m.find("Remove there") != std::string::npos ||
                                                              m.find("Finish here") != std::string::npos; }),
              0);
}

TEST_F(SyncCrash, CutBeforeEachWriteTheNextSyncFinishes) {
    for (std::size_t cut = 0; cut < steps_.size(); ++cut) {
        SyncedInstallation s;
        copy_installation(scenario_, s);
        // The sync runs in a child so that ending the process at the cut leaves the test itself
        // running.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::size_t n = 0;
            const SyncRun r = s.sync([&](std::string_view) {
                // With cut 0 the child ends before the first write; with cut 2 it lets two writes
                // through and ends before the third. _exit runs no destructors or exit handlers,
                // so nothing tidies up the files that the parent goes on to examine.
                if (n++ == cut) ::_exit(kCrashed);
            });
            ::_exit(r.code);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), kCrashed) << "before " << steps_[cut];
        expect_finished(s, "cut before step " + std::to_string(cut) + " (" + steps_[cut] + ")");
    }
}

TEST_F(SyncCrash, KilledAtRandomMomentsTheNextSyncFinishes) {
    ASSERT_TRUE(fs::exists(kMbell));
    // Starts mbell in the install directory, so the relative "vdir" is the installation's folder.
    // MBELL_TODAY gives it the same day as kToday, which the reference sync used.
    auto start = [](const SyncedInstallation& s) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(s.dir().c_str()) != 0) ::_exit(126);
            ::setenv("MBELL_TODAY", "1993-12-15", 1);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) ::_exit(126);
            ::execl(kMbell.c_str(), kMbell.c_str(), "--sync", "vdir", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    };
    // How long a whole sync takes here, to aim the kills within it.
    SyncedInstallation timing;
    // Timed on a copy of its own, since a complete sync uses up the scenario. The time includes
    // starting the process, as the delays below do.
    copy_installation(scenario_, timing);
    const auto t0 = std::chrono::steady_clock::now();
    int status = 0;
    ::waitpid(start(timing), &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);

    // The fixed seed repeats the same delays and kill counts in every run, though where a kill
    // lands still depends on the machine's speed.
    std::mt19937 random(20261220);
    // Reaches a quarter past the whole time: for a sync of 40 ms the delays run from 0 to 50 ms,
    // so some kills come before any work and some after the end.
    std::uniform_int_distribution<long> delay(0, whole.count() * 5 / 4);
    // With two or three kills, a later sync starts from what a killed one left and may itself be
    // cut while repairing it.
    std::uniform_int_distribution<int> kills(1, 3);
    for (int round = 0; round < 30; ++round) {
        SyncedInstallation s;
        copy_installation(scenario_, s);
        const int times = kills(random);
        for (int k = 0; k < times; ++k) {
            const pid_t pid = start(s);
            // A child that has already ended stays a zombie until waitpid, so its pid cannot have
            // passed to another process when the kill is sent.
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        expect_finished(s, "round " + std::to_string(round));
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace mb::sync::test
