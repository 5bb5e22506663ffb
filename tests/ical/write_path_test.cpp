// The import and the export as real programs on real files: side by side,
// killed before each of their writes, and writing through linked files.
// Whatever happens, every message keeps its UID, the counters of stat.inf
// agree with the kinds in the database once a run has finished, and no
// temporary file is left for good.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "base/day_number.h"
#include "base/runtime_error.h"
#include "ical/ical_transfer.h"
#include "store/data_files.h"
#include "store/message_ids.h"
#include "store/store_edit.h"
#include "support/harness.h"

namespace mb::test {
namespace {

// MB_BINARY_DIR must be a string literal, because it is joined to "/mbell" at compile time. Tests
// that need a process of its own start this program; the others call run_import inside the test.
const std::string kMbell = MB_BINARY_DIR "/mbell";
const DayNumber kToday = day_number_of(12, 20, 2026);
// The same day as kToday, in the NAME=value form that putenv wants. An import inside the test gets
// kToday as an argument, a started program gets this one. Change both together: some tests import
// with the program and then again in process, and expect nothing to differ.
constexpr const char* kTodayEnv = "MBELL_TODAY=2026-12-20";
// The exit status with which a forked import ends itself at the chosen write. It differs from 0
// for a finished import and from 126 and 127 for a child that could not be set up, so a test can
// tell that the cut really happened.
constexpr int kCut = 9;

// iCalendar lines end in CRLF. `body` must be whole components that bring their own line ends,
// since END:VCALENDAR follows directly.
std::string calendar(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\n" + body + "END:VCALENDAR\r\n";
}
// `date` is written as YYYYMMDD. `more` lands between DTSTART and SUMMARY and must be whole lines
// with their CRLF, such as "RRULE:FREQ=YEARLY\r\n". DTSTAMP is fixed, so the same arguments give
// the same bytes each time.
std::string vevent(const std::string& uid, const std::string& date, const std::string& summary,
                   const std::string& more = "") {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T000000Z\r\nDTSTART;VALUE=DATE:" + date + "\r\n" + more +
           "SUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}
// Has neither DTSTART nor DUE, so the import gets no date from it.
std::string vtodo(const std::string& uid, const std::string& summary) {
    return "BEGIN:VTODO\r\nUID:" + uid + "\r\nSUMMARY:" + summary + "\r\nEND:VTODO\r\n";
}

// `n` new events of every kind the import makes.
std::string new_events(int n, const std::string& prefix = "new") {
    std::string body;
    for (int i = 0; i < n; ++i) {
        const std::string uid = prefix + "-" + std::to_string(i) + "@test";
        // The kinds take turns: new_events(5) gives to-do, once, yearly, weekly and to-do again,
        // with the UIDs new-0@test to new-4@test. The same `n` and prefix give the same text,
        // which lets a test import it again and expect no change.
        switch (i % 4) {
            case 0: body += vtodo(uid, "To do " + std::to_string(i)); break;
            case 1: body += vevent(uid, "20270115", "Once " + std::to_string(i)); break;
            case 2: body += vevent(uid, "19900310", "Yearly " + std::to_string(i), "RRULE:FREQ=YEARLY\r\n"); break;
            default: body += vevent(uid, "20261221", "Weekly " + std::to_string(i), "RRULE:FREQ=WEEKLY\r\n"); break;
        }
    }
    return body;
}

// The counters as the kinds in the database have them.
std::array<std::int16_t, 3> counted(const std::vector<MessageRecord>& records) {
    // The braces set the three counters to zero. A kind for which counter_of_kind gives no index
    // is passed over.
    std::array<std::int16_t, 3> c{};
    for (const MessageRecord& r : records)
        if (const auto i = counter_of_kind(r.kind)) ++c[*i];
    return c;
}

// The order must be that of the indexes counted() uses, nondated, one-time, recurring, because the
// tests compare the two arrays directly.
std::array<std::int16_t, 3> counters(const Installation& inst) {
    const SettingsRecord s = inst.read_settings();
    return {s.nondated_count, s.onetime_count, s.recurring_count};
}

// `records`, with stat.inf's counters to match.
void store_messages(Installation& inst, const std::vector<MessageRecord>& records) {
    inst.write_messages(records);
    // Read first and written back, so that the other settings in the record stay as they were and
    // just the three counters change.
    SettingsRecord s = inst.read_settings();
    const auto c = counted(records);
    s.nondated_count = c[0];
    s.onetime_count = c[1];
    s.recurring_count = c[2];
    inst.write_settings(s);
}

// Looks at `dir` itself, not below it. The journal counts as a temporary, since it too must be
// gone after a finished run; ".XXXXXX" finds a name whose mkstemp template was left unfilled. The
// order of a directory listing is not fixed, so compare the result with an empty list or by size.
std::vector<std::string> temporaries(const fs::path& dir) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".mbell-", 0) == 0 || name.find(".XXXXXX") != std::string::npos || name == kStoreJournalFile)
            found.push_back(name);
    }
    return found;
}

std::vector<std::string> uids_of(const std::string& calendar_text) {
    std::vector<std::string> uids;
    std::istringstream in(calendar_text);
    std::string line;
    // getline leaves the CR on the line. For "UID:a@t\r" the last character that is not a CR has
    // index 6, and 6 - 3 = 3 characters from index 4 give "a@t". Folded lines are not joined, so
    // the test UIDs must be short enough to stay on one line.
    while (std::getline(in, line))
        if (line.rfind("UID:", 0) == 0) uids.push_back(line.substr(4, line.find_last_not_of("\r") - 3));
    return uids;
}

// `code` is the exit status, or 128 plus the signal number for a process that a signal ended; -1
// stands until one of these is known.
struct Ran {
    int code = -1;
    std::string out, err;
};

// Starts `argv` in `cwd` with its output in `io`; returns the pid.
pid_t start(const std::vector<std::string>& argv, const fs::path& cwd, const fs::path& io) {
    // The child leaves through exec or _exit, so it neither runs the test program's exit handlers
    // nor flushes its copy of buffered output. Status 126 means that the set-up failed, 127 that
    // exec did.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        // Opened before the chdir, so that a relative `io` would still be taken from the parent's
        // directory. Files instead of pipes mean that the child cannot block on output nobody is
        // reading yet.
        const int o = ::open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::unsetenv("TERM");
        ::setenv("LC_ALL", "C", 1);
        ::putenv(const_cast<char*>(kTodayEnv));
        // exec wants an array of plain pointers with a null at its end. The pointers go into the
        // strings of `argv`, which live until the exec. execvp searches PATH, which is how "env"
        // and "strace" are found by bare name.
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

// Waits for the child and reads its output only then, when it is complete. The wait also reaps the
// child, so call this once for a pid, and not for one that a waitpid has already collected.
Ran finish(pid_t pid, const fs::path& io) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by SIGKILL, signal 9, gives 128 + 9 = 137, as a shell would report it.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), read_file(io / "out"),
            read_file(io / "err")};
}

Ran run(const std::vector<std::string>& argv, const fs::path& cwd) {
    // Must outlive finish(), which reads the two output files from it.
    TempDir io;
    return finish(start(argv, cwd, io.path()), io.path());
}

Ran import_in_process(const Installation& inst, const fs::path& file, const WriteStep& step = {}) {
    // A new store for each call, so nothing held in memory by an earlier import can hide what is
    // or is not on disk.
    MessageStore store(inst.dir().string());
    std::ostringstream out, err;
    // `step` is called before a write with that write's name. It need not return: a step that
    // calls _exit leaves the files just as they are at that point, which is how the cut tests
    // work.
    const int code = ical::run_import(store, file.string(), false, kToday, out, err, step);
    return {code, out.str(), err.str()};
}

// True when some process waits for the flock on `file` (/proc/locks shows
// a waiter as "->" before its lock).
bool someone_waits_for(const fs::path& file) {
    struct stat st {};
    // Looked up afresh on each call, so if the file has been replaced by a rename, the new inode
    // is the one searched for.
    if (::stat(file.c_str(), &st) != 0) return false;
    // The colon is part of what is compared, so that inode 567 does not match a lock on inode
    // 1567.
    const std::string inode = ":" + std::to_string(st.st_ino);
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string f, device;
        std::vector<std::string> all;
        while (fields >> f) all.push_back(f);
        // A waiter's line reads like "1: -> FLOCK ADVISORY WRITE 1234 08:01:567 0 EOF". Split at
        // blanks, field 1 is the arrow and field 6 is device and inode. A line of a lock that is
        // held has no arrow and is skipped.
        if (all.size() < 7 || all[1] != "->") continue;
        device = all[6];
        if (device.size() > inode.size() && device.compare(device.size() - inode.size(), inode.size(), inode) == 0)
            return true;
    }
    return false;
}

// An installation of `n` messages without UIDs, as one made before any
// export has.
void without_uids(Installation& inst, int n) {
    std::vector<MessageRecord> records;
    for (int i = 0; i < n; ++i) records.push_back(nondated("Old " + std::to_string(i)));
    store_messages(inst, records);
}

// After an export and an import side by side, whatever their order: the
// import's UIDs are kept (importing again adds nothing), and every UID the
// export gave a message is the one the message keeps.
void expect_no_uid_lost(const Installation& inst, const fs::path& ics, const fs::path& exported, int imported,
                        const std::string& where) {
    // An import that had lost a UID would not recognise its own event and would add it again, so a
    // second import of the same file shows the loss. An ASSERT here leaves just this function, so
    // callers look at HasFailure() afterwards.
    const Ran again = import_in_process(inst, ics);
    ASSERT_EQ(again.code, 0) << where << ": " << again.err;
    // The leading colon and blank keep "10 added" from passing for "0 added". With 24 imported
    // events the line must end in ": 0 added, 0 updated, 24 unchanged, 0 skipped".
    EXPECT_NE(again.out.find(": 0 added, 0 updated, " + std::to_string(imported) + " unchanged, 0 skipped\n"),
              std::string::npos)
        << where << ": " << again.out;
    // The file holds the UIDs as the first export gave them out; the second export shows those the
    // messages have now. Only UIDs missing from the second count as lost, since it may rightly
    // have more: the first may have run before the new events were in.
    const std::vector<std::string> first = uids_of(read_file(exported));
    // "-" sends the calendar to standard output, which run() collects in `out`.
    const Ran second = run({kMbell, "--export", "-"}, inst.dir());
    ASSERT_EQ(second.code, 0) << where << ": " << second.err;
    const std::vector<std::string> now = uids_of(second.out);
    const std::set<std::string> kept(now.begin(), now.end());
    std::vector<std::string> lost;
    for (const std::string& uid : first)
        if (!kept.count(uid)) lost.push_back(uid);
    EXPECT_EQ(lost.size(), 0u) << where << ": of the export's UIDs, " << (lost.empty() ? "" : lost.front())
                               << " and the others are gone";
    EXPECT_EQ(counters(inst), counted(inst.read_messages())) << where;
}

// The import's writes, by name, in order (run once to the end).
std::vector<std::string> import_steps(const std::vector<MessageRecord>& records, const std::string& ics) {
    // Works on an installation of its own. The steps hold for a later run only if that run starts
    // from the same records and calendar, because the callers use the positions in this list as
    // the points to stop at.
    Installation inst;
    store_messages(inst, records);
    write_file(inst / "in.ics", ics);
    std::vector<std::string> steps;
    EXPECT_EQ(import_in_process(inst, inst / "in.ics", [&](std::string_view s) { steps.emplace_back(s); }).code, 0);
    return steps;
}

TEST(ExportBesideImport, AnExportWhileTheImportWritesWaitsForItAndNoUidIsLost) {
    const int kOld = 30, kNew = 24;
    const std::string ics = calendar(new_events(kNew));
    std::vector<MessageRecord> old;
    for (int i = 0; i < kOld; ++i) old.push_back(nondated("Old " + std::to_string(i)));
    const std::vector<std::string> steps = import_steps(old, ics);
    // Guards the loop below, which would pass without testing anything if no steps had been
    // reported.
    ASSERT_GE(steps.size(), 4u);
    // One round for each write of the import: the import stops before it,
    // an export starts, and the import goes on once the export has either
    // ended or is seen waiting.
    for (std::size_t pause = 0; pause < steps.size(); ++pause) {
        Installation inst;
        without_uids(inst, kOld);
        write_file(inst / "in.ics", ics);
        int stopped[2], resume[2];
        ASSERT_EQ(::pipe(stopped), 0);
        ASSERT_EQ(::pipe(resume), 0);
        // Forked without an exec, because the step must run inside the import. The child has its
        // own copy of `inst` and leaves by _exit, so the destructor of that copy does not run
        // while the parent still uses the directory.
        const pid_t importer = ::fork();
        ASSERT_GE(importer, 0);
        if (importer == 0) {
            std::size_t n = 0;
            const Ran r = import_in_process(inst, inst / "in.ics", [&](std::string_view) {
                // Writes are counted from 0, and those other than number `pause` go straight on.
                // At that one the import sends its byte and then blocks in read, holding whatever
                // locks it has. A pipe error ends it with 126, which the status check below
                // reports.
                if (n++ != pause) return;
                char c = 's';
                if (::write(stopped[1], &c, 1) != 1 || ::read(resume[0], &c, 1) != 1) ::_exit(126);
            });
            ::_exit(r.code);
        }
        char c = 0;
        // Returns once the import stands before write `pause`, so the export is sure to start in
        // that state.
        ASSERT_EQ(::read(stopped[0], &c, 1), 1);
        TempDir io;
        const pid_t exporter = start({kMbell, "--export", (inst / "out.ics").string()}, inst.dir(), io.path());
        int status = 0;
        bool ended = false;
        // With WNOHANG, waitpid gives 0 while the export runs and its pid once it has ended. In
        // the second case it has also been reaped, so `ended` must be kept to avoid waiting for it
        // again. The lock looked for is the one on stat.inf.
        while (!(ended = ::waitpid(exporter, &status, WNOHANG) == exporter) && !someone_waits_for(inst / kSettingsFile))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The value of the byte does not matter; its arrival lets the import go on. This must come
        // before the wait for the import, which would otherwise block for good.
        ASSERT_EQ(::write(resume[1], &c, 1), 1);
        for (int fd : {stopped[0], stopped[1], resume[0], resume[1]}) ::close(fd);
        ASSERT_EQ(::waitpid(importer, &status, 0), importer);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "paused before " << steps[pause];
        // An export that was waiting can get on only now, after the import has ended and its lock
        // is gone.
        if (!ended) {
            const Ran exported = finish(exporter, io.path());
            ASSERT_EQ(exported.code, 0) << exported.err;
        }
        expect_no_uid_lost(inst, inst / "in.ics", inst / "out.ics", kNew,
                           "paused before write " + std::to_string(pause) + " (" + steps[pause] + ")");
        // Also true after an ASSERT failed inside the helper. One broken round is enough to
        // report.
        if (HasFailure()) break;
    }
}

TEST(ExportBesideImport, AnExportAfterACutImportKeepsItsUidsWhenTheNextRunFinishesIt) {
    const int kOld = 12, kNew = 8;
    const std::string ics = calendar(new_events(kNew));
    std::vector<MessageRecord> old;
    for (int i = 0; i < kOld; ++i) old.push_back(nondated("Old " + std::to_string(i)));
    const std::vector<std::string> steps = import_steps(old, ics);
    // Unlike the test above, the import does not go on: it dies before write `cut`, and a later
    // run has to complete its work.
    for (std::size_t cut = 0; cut < steps.size(); ++cut) {
        Installation inst;
        without_uids(inst, kOld);
        write_file(inst / "in.ics", ics);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::size_t n = 0;
            const Ran r = import_in_process(inst, inst / "in.ics", [&](std::string_view) {
                // With `cut` 2, writes 0 and 1 are done and write 2 is not begun.
                if (n++ == cut) ::_exit(kCut);
            });
            ::_exit(r.code);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kCut);
        // The order matters: the export must meet the half-done import and give out its UIDs
        // before the next import runs.
        const Ran exported = run({kMbell, "--export", (inst / "out.ics").string()}, inst.dir());
        ASSERT_EQ(exported.code, 0) << exported.err;
        const Ran next = import_in_process(inst, inst / "in.ics");
        ASSERT_EQ(next.code, 0) << next.err;
        expect_no_uid_lost(inst, inst / "in.ics", inst / "out.ics", kNew,
                           "cut before write " + std::to_string(cut) + " (" + steps[cut] + ")");
        if (HasFailure()) break;
    }
}

TEST(ExportBesideImport, RoundsOfBothProgramsStartedTogetherLoseNoUid) {
    // Nothing is paused here. The many messages make both programs run long enough to overlap, and
    // the rounds give the scheduler a chance to order them differently.
    const int kOld = 2000, kNew = 2000;
    TempDir files;
    write_file(files / "in.ics", calendar(new_events(kNew)));
    for (int round = 0; round < 8; ++round) {
        Installation inst;
        without_uids(inst, kOld);
        // One directory for each program, since both write files named "out" and "err".
        TempDir import_io, export_io;
        const pid_t importer = start({kMbell, "--import", (files / "in.ics").string()}, inst.dir(), import_io.path());
        const pid_t exporter = start({kMbell, "--export", (inst / "out.ics").string()}, inst.dir(), export_io.path());
        const Ran imported = finish(importer, import_io.path());
        const Ran exported = finish(exporter, export_io.path());
        ASSERT_EQ(imported.code, 0) << imported.err;
        ASSERT_EQ(exported.code, 0) << exported.err;
        expect_no_uid_lost(inst, files / "in.ics", inst / "out.ics", kNew, "round " + std::to_string(round));
        if (HasFailure()) break;
    }
}

// A database of every kind with gaps, some of whose messages the file
// changes (one of them into another kind), and new events for the gaps and
// past the end.
struct ImportScenario {
    // The position in the vector is the message's number in the database.
    std::vector<MessageRecord> records;
    // The text of the UID file, a message number and its UID on each line; the numbers must fit
    // `records`.
    std::string uids;
    std::string ics;
};

ImportScenario scenario() {
    ImportScenario s;
    MessageRecord freed = nondated("Gone");
    freed.kind = kind::kFree;
    // Slots 1 and 3 are free, so the messages sit in 0, 2 and 4, the numbers used in `uids`.
    s.records = {nondated("Kept"), freed, message(kind::kOneTime, kToday + 3, "Dentist"), freed,
                 message(kind::kWeekly, kToday, "Standup")};
    s.uids = "0 kept@test\n2 dentist@test\n4 standup@test\n";
    // The three known UIDs update their messages; the dentist loses its date, so counters must
    // change along with the record. Of the five new events two fit into the gaps and three go past
    // the end: 5 slots + 3 = 8 records.
    s.ics = calendar(vtodo("kept@test", "Kept") + vtodo("dentist@test", "Dentist, some day") +
                     vevent("standup@test", "20261221", "Standup yearly now", "RRULE:FREQ=YEARLY\r\n") +
                     new_events(5));
    return s;
}

// Writes the same contents each time, so that the results in different installations can be
// compared byte for byte with a reference.
void set_up(Installation& inst, const ImportScenario& s) {
    store_messages(inst, s.records);
    write_file(inst / kMessageIdsFile, s.uids);
    write_file(inst / "in.ics", s.ics);
}

TEST(ImportCut, BeforeEachWriteTheNextRunFinishesItCountersIncluded) {
    const ImportScenario s = scenario();
    // An import that nobody disturbs, which gives both the list of writes to cut at and the files
    // that a cut and mended import must end up with.
    Installation reference;
    set_up(reference, s);
    std::vector<std::string> steps;
    const Ran whole = import_in_process(reference, reference / "in.ics", [&](std::string_view w) { steps.emplace_back(w); });
    ASSERT_EQ(whole.code, 0) << whole.err;
    ASSERT_NE(whole.out.find("5 added, 3 updated, 0 unchanged, 0 skipped"), std::string::npos) << whole.out;
    const std::string database = read_file(reference / kMessageFile);
    const std::string uids = read_file(reference / kMessageIdsFile);
    ASSERT_EQ(counters(reference), counted(reference.read_messages()));
    ASSERT_GE(steps.size(), 5u);

    // Two ways to recover from the same cut: the next import does it by itself, or the start of
    // mbell does it first.
    for (const bool next_is_mbell : {false, true}) {
        for (std::size_t cut = 0; cut < steps.size(); ++cut) {
            const std::string where = "cut before write " + std::to_string(cut) + " (" + steps[cut] + ")" +
                                      (next_is_mbell ? ", then mbell starts" : ", then an import");
            Installation inst;
            set_up(inst, s);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                std::size_t n = 0;
                const Ran r = import_in_process(inst, inst / "in.ics", [&](std::string_view) {
                    if (n++ == cut) ::_exit(kCut);
                });
                ::_exit(r.code);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kCut) << where;
            if (next_is_mbell) {
                // What the interactive mbell does at its start.
                MessageStore store(inst.dir().string());
                finish_cut_store_edit(store);
                // Checked before the import below, which could otherwise put the counters right
                // and hide that the start of mbell had not.
                EXPECT_EQ(counters(inst), counted(inst.read_messages())) << where;
            }
            const Ran next = import_in_process(inst, inst / "in.ics");
            ASSERT_EQ(next.code, 0) << where << ": " << next.err;
            // Equal bytes ask for more than equal messages: the new events must also have landed
            // in the same slots as in the undisturbed run.
            EXPECT_EQ(read_file(inst / kMessageFile), database) << where;
            EXPECT_EQ(read_file(inst / kMessageIdsFile), uids) << where;
            EXPECT_EQ(counters(inst), counted(inst.read_messages())) << where;
            EXPECT_EQ(temporaries(inst.dir()), std::vector<std::string>()) << where;
            const Ran again = import_in_process(inst, inst / "in.ics");
            // The file's 3 known and 5 new events make 8; each must be found again by its UID,
            // with nothing left to change.
            EXPECT_NE(again.out.find("0 added, 0 updated, 8 unchanged, 0 skipped"), std::string::npos)
                << where << ": " << again.out;
            if (HasFailure()) return;
        }
    }
}

// strace ends the real program at its n-th rename or its n-th open of
// stat.inf, for every n until it runs to the end: a kill just before the
// file is in place, as a power cut would.
bool have_strace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

// strace and its options before `program`; the leak checker of a sanitized
// build cannot run under a tracer and is left out there.
std::vector<std::string> under_strace(const std::vector<std::string>& options) {
    // The user's own options are kept and the new one goes last, where it overrides an earlier
    // detect_leaks: "a=1" becomes "a=1:detect_leaks=0".
    const char* asan = std::getenv("ASAN_OPTIONS");
    // strace follows child processes with -f, and its trace goes to /dev/null, so that `out` and
    // `err` hold what the program itself printed.
    std::vector<std::string> argv = {"env", std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0",
                                      "strace", "-f", "-qq", "-o", "/dev/null"};
    // `options` must stay at the end: a caller may still add to the last one through argv.back()
    // before it appends the program.
    argv.insert(argv.end(), options.begin(), options.end());
    return argv;
}

// When the traced program dies of a signal, strace ends itself with the same one, so run() sees
// the kill through strace: 128 + 9 = 137.
constexpr int kKilled = 128 + SIGKILL;

TEST(ImportKilled, AtEveryRenameAndEveryOpenOfTheCountersTheNextImportMendsAll) {
    if (!have_strace()) GTEST_SKIP() << "strace is not installed (apt-get install strace)";
    const ImportScenario s = scenario();
    Installation reference;
    set_up(reference, s);
    ASSERT_EQ(run({kMbell, "--import", (reference / "in.ics").string()}, reference.dir()).code, 0);
    const std::string database = read_file(reference / kMessageFile);
    const std::string uids = read_file(reference / kMessageIdsFile);

    // `strace` ends in an option that stops at "when=", to which the loop adds the number of the
    // call to kill at.
    struct Fault {
        std::string name;
        std::vector<std::string> strace;
    };
    // The calls named after "inject=" are counted, and the n-th gets SIGKILL. In the second entry
    // -P narrows the count to calls on stat.inf; the bare name fits because the program runs in
    // the installation's directory.
    const std::vector<Fault> faults = {
        {"rename", {"-e", "trace=rename,renameat,renameat2", "-e", "inject=rename,renameat,renameat2:signal=KILL:when="}},
        {"open of stat.inf", {"-P", kSettingsFile, "-e", "trace=open,openat", "-e", "inject=open,openat:signal=KILL:when="}},
    };
    for (const Fault& f : faults) {
        // Declared outside the loop because the check after it needs the number at which the
        // import got through.
        int n = 1;
        for (;; ++n) {
            // Keeps the test from going on without end should the import be killed in each round.
            ASSERT_LT(n, 40) << f.name << ": the import never ran to the end";
            Installation inst;
            set_up(inst, s);
            std::vector<std::string> argv = under_strace(f.strace);
            // Turns "when=" into "when=3" in round 3. It must come before the program is appended,
            // or the number would be added to the wrong argument.
            argv.back() += std::to_string(n);
            argv.insert(argv.end(), {kMbell, "--import", (inst / "in.ics").string()});
            const Ran cut = run(argv, inst.dir());
            const std::string where = "killed at " + f.name + " " + std::to_string(n);
            if (cut.code != kKilled) {  // no n-th one: the import ran to the end
                ASSERT_EQ(cut.code, 0) << where << ": " << cut.err;
                break;
            }
            // Run without strace, so this import can go to its end and has to mend what the killed
            // one left.
            const Ran next = run({kMbell, "--import", (inst / "in.ics").string()}, inst.dir());
            ASSERT_EQ(next.code, 0) << where << ": " << next.err;
            EXPECT_EQ(read_file(inst / kMessageFile), database) << where;
            EXPECT_EQ(read_file(inst / kMessageIdsFile), uids) << where;
            EXPECT_EQ(counters(inst), counted(inst.read_messages())) << where;
            EXPECT_EQ(temporaries(inst.dir()), std::vector<std::string>()) << where;
            if (HasFailure()) return;
        }
        // The database, the UIDs and the journal are each renamed into place.
        EXPECT_GE(n, 4) << f.name;
    }
}

TEST(ExportKilled, BeforeItsRenameTheNextExportThereRemovesTheTemporaryFile) {
    if (!have_strace()) GTEST_SKIP() << "strace is not installed (apt-get install strace)";
    Installation inst;
    store_messages(inst, {nondated("Milk"), message(kind::kOneTime, kToday + 3, "Dentist")});
    TempDir out;
    // Known old contents, to show below that a killed export leaves the calendar alone.
    write_file(out / "cal.ics", "old calendar\n");
    // Its first rename is mess-of-.uid's (the new UIDs), the second the
    // calendar's.
    for (int n = 1; n <= 2; ++n) {
        // Both rounds use the same installation and target, so the second export also starts from
        // what the first killed one left behind.
        std::vector<std::string> argv =
            under_strace({"-e", "trace=rename,renameat,renameat2", "-e",
                          "inject=rename,renameat,renameat2:signal=KILL:when=" + std::to_string(n)});
        argv.insert(argv.end(), {kMbell, "--export", (out / "cal.ics").string()});
        ASSERT_EQ(run(argv, inst.dir()).code, kKilled) << n;
    }
    EXPECT_EQ(read_file(out / "cal.ics"), "old calendar\n");
    // One, not two: temporary files do not pile up with each killed export.
    EXPECT_EQ(temporaries(out.path()).size(), 1u);
    ASSERT_EQ(run({kMbell, "--export", (out / "cal.ics").string()}, inst.dir()).code, 0);
    EXPECT_EQ(temporaries(out.path()), std::vector<std::string>());
    EXPECT_EQ(temporaries(inst.dir()), std::vector<std::string>());
    EXPECT_EQ(uids_of(read_file(out / "cal.ics")).size(), 2u);
}

// Links as export targets and as the database: a symbolic link stays a link
// and its target is replaced whole; a file with a second hard link is
// refused, both names left as they were.
TEST(LinkedFiles, ASymbolicallyLinkedExportTargetIsWrittenThrough) {
    Installation inst;
    store_messages(inst, {nondated("Milk")});
    TempDir elsewhere;
    write_file(elsewhere / "real.ics", "old\n");
    fs::create_symlink(elsewhere / "real.ics", elsewhere / "link.ics");
    const Ran r = run({kMbell, "--export", (elsewhere / "link.ics").string()}, inst.dir());
    ASSERT_EQ(r.code, 0) << r.err;
    // A rename onto the link's own name would have put a plain file in its place.
    EXPECT_TRUE(fs::is_symlink(elsewhere / "link.ics"));
    EXPECT_NE(read_file(elsewhere / "real.ics").find("SUMMARY:Milk"), std::string::npos);
}

TEST(LinkedFiles, AHardLinkedExportTargetIsRefusedAndBothNamesKeepTheirBytes) {
    Installation inst;
    store_messages(inst, {nondated("Milk")});
    TempDir elsewhere;
    write_file(elsewhere / "a.ics", "old\n");
    fs::create_hard_link(elsewhere / "a.ics", elsewhere / "b.ics");
    const Ran r = run({kMbell, "--export", (elsewhere / "a.ics").string()}, inst.dir());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("has 2 hard links"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(elsewhere / "a.ics"), "old\n");
    EXPECT_EQ(read_file(elsewhere / "b.ics"), "old\n");
    // The bytes alone would also match if one name had been given a new file; a count of 2 shows
    // that both still name the same one.
    EXPECT_EQ(fs::hard_link_count(elsewhere / "a.ics"), 2u);
}

TEST(LinkedFiles, ASymbolicallyLinkedDatabaseAndUidFileAreWrittenThrough) {
    const ImportScenario s = scenario();
    Installation inst;
    set_up(inst, s);
    TempDir elsewhere;
    for (const std::string& name : {kMessageFile, kMessageIdsFile}) {
        // A rename cannot cross file systems, so both temporary directories must be on the same
        // one.
        fs::rename(inst / name, elsewhere / name);
        fs::create_symlink(elsewhere / name, inst / name);
    }
    const Ran r = run({kMbell, "--import", (inst / "in.ics").string()}, inst.dir());
    ASSERT_EQ(r.code, 0) << r.err;
    for (const std::string& name : {kMessageFile, kMessageIdsFile}) EXPECT_TRUE(fs::is_symlink(inst / name)) << name;
    const std::vector<MessageRecord> records = inst.read_messages();
    // The 5 slots of the scenario and the 3 events past its end, read back through the link.
    EXPECT_EQ(records.size(), 8u);
    EXPECT_EQ(counters(inst), counted(records));
    // Read at the link's target, not through the link: the new UIDs must have reached the real
    // file.
    EXPECT_NE(read_file(elsewhere / kMessageIdsFile).find("new-0@test"), std::string::npos);
}

TEST(LinkedFiles, AHardLinkedDatabaseIsRefusedBeforeAnythingIsWritten) {
    const ImportScenario s = scenario();
    Installation inst;
    set_up(inst, s);
    TempDir elsewhere;
    fs::create_hard_link(inst / kMessageFile, elsewhere / "copy.d8a");
    // The bytes before the run. The UID file needs no such copy, as `s.uids` is what set_up wrote
    // into it.
    const std::string database = read_file(inst / kMessageFile);
    const std::string settings = read_file(inst / kSettingsFile);
    const Ran r = run({kMbell, "--import", (inst / "in.ics").string()}, inst.dir());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("has 2 hard links"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing imported"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(inst / kMessageFile), database);
    EXPECT_EQ(read_file(elsewhere / "copy.d8a"), database);
    // The counters must not run ahead of a database that was refused, so stat.inf has to be
    // unchanged to the byte.
    EXPECT_EQ(read_file(inst / kSettingsFile), settings);
    EXPECT_EQ(read_file(inst / kMessageIdsFile), s.uids);
    // Covers the journal too: one left here would make the next run try to finish an import that
    // was refused.
    EXPECT_EQ(temporaries(inst.dir()), std::vector<std::string>());
}

}  // namespace
}  // namespace mb::test
