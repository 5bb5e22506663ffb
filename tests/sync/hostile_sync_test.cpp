// The sync with a folder and state files as an attacker would fill them, on
// real files: nothing outside the folder read or written whatever
// mess-of-.syn names, UIDs kept byte for byte, a damaged mess-of-.uid
// mended, items too large, linked or broken left alone, and a refused sync
// that changes nothing.
#include "sync/run_sync.h"

#include <gtest/gtest.h>

#include <set>

#include "base/runtime_error.h"
#include "store/message_ids.h"
#include "support/reader.h"
#include "sync/sync_state.h"
#include "sync_fixture.h"

namespace mb::sync::test {
namespace {

namespace fs = std::filesystem;

// Every file below `root` but those of `except`, by path.
std::set<std::string> files_below(const fs::path& root, const fs::path& except) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.path().string().rfind(except.string(), 0) == 0) continue;
        out.insert(e.path().string());
    }
    return out;
}

std::string unfolded(std::string text) {
    for (std::size_t at; (at = text.find("\r\n ")) != std::string::npos;) text.erase(at, 3);
    return text;
}

const std::string kPhoneHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:";
std::string phone_file(const std::string& uid_in_file, const std::string& summary,
                       const std::string& start = "DTSTART;VALUE=DATE:19931220") {
    return kPhoneHead + uid_in_file + "\r\nDTSTAMP:19931201T000000Z\r\n" + start + "\r\nSUMMARY:" + summary +
           "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

class StateFileName : public ::testing::TestWithParam<std::string> {};

// mess-of-.syn names the message's file "../victim.txt"; the file is gone
// from the folder and the message changed here, so the sync writes the
// message back: into the folder, never where the state points.
TEST_P(StateFileName, NeverLeadsOutOfTheFolder) {
    SyncedInstallation s;
    s.write_messages({nondated("Meeting")});
    ASSERT_EQ(s.sync().code, 0);
    const std::string file = s.file_of("Meeting");
    const std::string state = read_file(s.inst / kSyncStateFile);
    const std::size_t at = state.find(" " + file + " ");
    ASSERT_NE(at, std::string::npos) << state;
    std::string name = GetParam();
    if (name.front() == '/') name = (s.inst / name.substr(1)).string();
    write_file(s.inst / kSyncStateFile, state.substr(0, at + 1) + name + state.substr(at + 1 + file.size()));
    fs::remove(fs::path(s.folder()) / file);
    std::vector<MessageRecord> changed = s.inst.read_messages();
    changed[0].set_text("Meeting moved");
    s.inst.write_messages(changed);
    const auto outside = files_below(s.inst.dir(), s.folder());

    const SyncRun r = s.sync();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(files_below(s.inst.dir(), s.folder()), outside);
    EXPECT_FALSE(fs::exists(s.inst / "victim.txt"));
    EXPECT_EQ(message_list(s.store()).size(), 1u);
    EXPECT_NE(s.file_of("Meeting moved"), "");
    EXPECT_TRUE(in_agreement(s));
}

INSTANTIATE_TEST_SUITE_P(Names, StateFileName,
                         ::testing::Values("../victim.txt", "../victim.ics", "sub/../../victim.ics", "/abs.ics",
                                           ".hidden.ics", "..ics"),
                         [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

struct UidCase {
    std::string name;
    std::string in_file;
    std::string uid;
};

class SyncUid : public ::testing::TestWithParam<UidCase> {};

// The phone's UID, whatever RFC 5545 allows in it, stays the message's: a
// change here rewrites the phone's own file under its own UID, removing
// nothing.
TEST_P(SyncUid, StaysTheSameThroughALocalChange) {
    const UidCase& c = GetParam();
    SyncedInstallation s;
    s.write_messages({});
    fs::create_directory(s.folder());
    write_file(fs::path(s.folder()) / "phone.ics", phone_file(c.in_file, "Dentist"));
    SyncRun r = s.sync();
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("0 written, 0 removed in the folder; 1 added"), std::string::npos) << r.out;
    EXPECT_EQ(s.uid_of("Dentist"), c.uid);
    EXPECT_EQ(MessageIds::load(s.dir()).uid_of(s.record_of("Dentist")), c.uid);

    std::vector<MessageRecord> changed = s.inst.read_messages();
    changed[static_cast<std::size_t>(s.record_of("Dentist"))].set_text("Dentist at ten");
    s.inst.write_messages(changed);
    r = s.sync();
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("1 written, 0 removed in the folder; 0 added, 0 changed"), std::string::npos) << r.out;
    EXPECT_EQ(s.uid_of("Dentist at ten"), c.uid);
    ASSERT_EQ(s.files().size(), 1u);
    EXPECT_NE(unfolded(s.files().begin()->second).find("\r\nUID:" + c.in_file + "\r\n"), std::string::npos)
        << s.files().begin()->second;
    r = s.sync();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");  // nothing left to do
    EXPECT_TRUE(in_agreement(s));
}

INSTANTIATE_TEST_SUITE_P(
    Uids, SyncUid,
    ::testing::Values(UidCase{"blank", "meeting 42@example.org", "meeting 42@example.org"},
                      UidCase{"escaped_newline", "evil\\nline2 with space", "evil\nline2 with space"},
                      UidCase{"tab", "tab\there", "tab\there"},
                      UidCase{"non_ascii", "t\xC3\xABrmin-\xE2\x82\xAC@x", "t\xC3\xABrmin-\xE2\x82\xAC@x"},
                      UidCase{"a_few_thousand_bytes", std::string(3000, 'u') + "@long", std::string(3000, 'u') + "@long"}),
    CaseName());

// Two messages with one UID, one with ESC in it: one line says so, and
// every file of the folder has a UID of its own without a control byte.
TEST(HostileSync, ADamagedUidFileIsRepaired) {
    SyncedInstallation s;
    s.write_messages({nondated("One"), nondated("Two"), nondated("Three")});
    write_file(s.inst / kMessageIdsFile, "0 same@x\n1 same@x\n2 esc\x1b[2J@x\n");
    const SyncRun r = s.sync();
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "mbell: " + repaired_ids_line(2) + "\n");
    std::set<std::string> uids;
    for (const auto& [name, bytes] : s.files()) {
        EXPECT_EQ(bytes.find('\x1b'), std::string::npos) << name;
        uids.insert(s.file_message(name).text());
    }
    EXPECT_EQ(s.files().size(), 3u);
    EXPECT_EQ(s.uid_of("One"), "same@x");
    EXPECT_TRUE(in_agreement(s));
    EXPECT_EQ(s.sync().err, "");
}

// Items the sync leaves alone, each with one line: too large to read (a
// sparse gigabyte, never read), a symbolic link (which could lead out of
// the folder), a date no calendar has.
TEST(HostileSync, ItemsItCannotTakeAreReportedAndLeftAlone) {
    SyncedInstallation s;
    s.write_messages({nondated("Here")});
    const fs::path folder = s.folder();
    fs::create_directory(folder);
    {
        write_file(folder / "big.ics", "BEGIN:VCALENDAR\r\n");
        fs::resize_file(folder / "big.ics", std::uintmax_t{1} << 30);
    }
    write_file(s.inst / "outside.ics", phone_file("outside@x", "Outside"));
    fs::create_symlink(s.inst / "outside.ics", folder / "link.ics");
    write_file(folder / "feb.ics", phone_file("feb@x", "Feb", "DTSTART;VALUE=DATE:19940231"));
    const std::string feb = read_file(folder / "feb.ics"), outside = read_file(s.inst / "outside.ics");

    const SyncRun r = s.sync();
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("skipped: big.ics: larger than 1 MiB; the file is left alone\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("skipped: link.ics: a symbolic link, which Mindbell does not follow; the file is left alone\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("skipped: feb.ics: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("DTSTART 19940231 is no date"), std::string::npos) << r.out;
    EXPECT_EQ(fs::file_size(folder / "big.ics"), std::uintmax_t{1} << 30);
    EXPECT_TRUE(fs::is_symlink(folder / "link.ics"));
    EXPECT_EQ(read_file(s.inst / "outside.ics"), outside);
    EXPECT_EQ(read_file(folder / "feb.ics"), feb);
    EXPECT_EQ(message_list(s.store()).size(), 1u);
}

// The folder gone after a sync with it: refused, and not made again.
TEST(HostileSync, ARefusedSyncDoesNotMakeTheFolder) {
    SyncedInstallation s;
    s.write_messages({nondated("One")});
    ASSERT_EQ(s.sync().code, 0);
    fs::remove_all(s.folder());
    const SyncRun r = s.sync();
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("holds no items"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(s.folder()));
}

// A database that may be read but not written is the open's run-time
// error (5, access denied), not "no message database".
TEST(HostileSync, ADatabaseThatCannotBeWrittenIsNotCalledMissing) {
    SyncedInstallation s;
    s.write_messages({nondated("One")});
    EXPECT_EQ(as_reader(s.inst,
                        [&] {
                            try {
                                const SyncRun r = s.sync();
                                return r.err.find("no message database") != std::string::npos ? 20 : 30;
                            } catch (const RuntimeError& e) {
                                return e.code();
                            }
                        }),
              5);
}

}  // namespace
}  // namespace mb::sync::test
