// One sync worked out on values: a database, its UIDs, the last state and a
// folder go in; what is written, removed, imported and kept comes out. Each
// case applies the plan as run_sync would and then syncs again, which must
// find nothing left to do.
#include "sync/sync_plan.h"

#include <gtest/gtest.h>

#include <map>

#include "base/day_number.h"
#include "base/text.h"
#include "ical/ical_mapping.h"
#include "support/harness.h"
#include "sync/digest.h"

namespace mb::sync {
namespace {

const DayNumber kToday = day_number_of(12, 15, 1993);  // a Wednesday
constexpr std::time_t kStamp = 756000000;

// A database, its UIDs, the folder and the state, synced in memory.
struct World {
    std::vector<MessageRecord> records;
    MessageIds ids;
    std::map<std::string, std::string> folder;  // file name -> content
    SyncState state;
    DayNumber today = kToday;
    int next_uid = 0;

    SyncPlan sync() {
        SyncInputs in;
        in.records = records;
        in.ids = ids;
        in.last = state;
        for (const auto& [name, bytes] : folder) in.files.push_back({name, bytes});
        in.today = today;
        in.stamp = kStamp;
        in.new_uid = [this] { return "new-" + std::to_string(++next_uid) + "@mindbell"; };
        SyncPlan plan = plan_sync(in);
        for (const FileWrite& w : plan.writes) folder[w.name] = w.bytes;
        for (const std::string& name : plan.removals) folder.erase(name);
        records = plan.change.records;
        ids = plan.change.ids_after;
        state = plan.state;
        return plan;
    }

    // Syncs until nothing is left to do; the second pass must find nothing.
    SyncPlan settle() {
        SyncPlan plan = sync();
        // The state knows each file as it now is.
        for (const auto& [uid, item] : state.items) {
            const auto file = folder.find(item.file);
            if (file == folder.end()) {
                ADD_FAILURE() << uid << ": no file " << item.file;
                continue;
            }
            EXPECT_EQ(content_digest(file->second), item.file_digest) << uid;
        }
        const SyncPlan again = sync();
        EXPECT_TRUE(again.writes.empty() && again.removals.empty() && !again.change.database_changed)
            << "a second sync still had work: " << again.writes.size() << " writes, " << again.removals.size()
            << " removals";
        return plan;
    }

    long add(const MessageRecord& r) {
        records.push_back(r);
        return static_cast<long>(records.size()) - 1;
    }
    std::string uid_of(long record) const { return ids.uid_of(record).value_or(""); }
    // The message of the folder's file for `uid`, as it reads today.
    std::optional<MessageRecord> in_folder(const std::string& uid) const {
        for (const auto& [name, bytes] : folder) {
            const auto parsed = ical::read_calendar(bytes);
            if (!parsed.ok() || parsed.items.empty()) continue;
            ical::Incoming m = ical::to_message(parsed.items.front(), today);
            if (m.uid == uid) return m.record;
        }
        return std::nullopt;
    }
    int messages() const {
        int n = 0;
        for (const auto& r : records) n += r.kind != kind::kFree;
        return n;
    }
};

MessageRecord weekly(const std::string& text, DayNumber target = kToday) {
    return test::message(kind::kWeekly, target, text, 0, 0, 0, 255, 3);
}

std::string text_of(const MessageRecord& r) { return trim_right(r.text()); }

std::string foreign_file(const std::string& uid, const std::string& summary, const std::string& date) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Someone//Phone//EN\r\nBEGIN:VEVENT\r\nSUMMARY:" + summary +
           "\r\nUID:" + uid + "\r\nDTSTART;VALUE=DATE:" + date + "\r\nDTSTAMP:20231201T080000Z\r\nEND:VEVENT\r\n"
           "END:VCALENDAR\r\n";
}

TEST(SyncPlan, AMessageOfThisMachineGoesToTheFolderUnderANewUid) {
    World w;
    const long n = w.add(test::nondated("Water the plants"));
    const SyncPlan plan = w.settle();
    const std::string uid = w.uid_of(n);
    ASSERT_EQ(uid, "new-1@mindbell");
    ASSERT_EQ(plan.writes.size(), 1u);
    EXPECT_EQ(plan.writes[0].name, uid + ".ics");
    EXPECT_FALSE(plan.change.database_changed);
    // The UID is known before the file is written.
    EXPECT_EQ(plan.change.ids_during.uid_of(n), uid);
    ASSERT_TRUE(w.in_folder(uid));
    EXPECT_EQ(text_of(*w.in_folder(uid)), "Water the plants");
    EXPECT_EQ(w.state.items.at(uid).record, n);
    EXPECT_EQ(plan.counts.written, 1);
}

TEST(SyncPlan, AFileOfAnotherClientBecomesAMessageInTheFirstFreeSlot) {
    World w;
    w.add(test::nondated("Kept"));
    MessageRecord freed = test::nondated("Once");
    freed.kind = kind::kFree;
    w.add(freed);
    w.folder["random-href.ics"] = foreign_file("phone-1", "Dentist", "19931220");
    const SyncPlan plan = w.settle();
    EXPECT_TRUE(plan.change.database_changed);
    ASSERT_EQ(w.records.size(), 2u);
    EXPECT_EQ(w.records[1].kind, kind::kOneTime);
    EXPECT_EQ(w.records[1].target, day_number_of(12, 20, 1993));
    EXPECT_EQ(text_of(w.records[1]), "Dentist");
    EXPECT_EQ(w.uid_of(1), "phone-1");
    EXPECT_EQ(plan.change.added[kind::kOneTime], 1);
    EXPECT_EQ(w.state.items.at("phone-1").file, "random-href.ics");
    // The file is left as its client wrote it.
    EXPECT_EQ(w.folder["random-href.ics"], foreign_file("phone-1", "Dentist", "19931220"));
}

TEST(SyncPlan, ChangesHereRewriteTheSameFile) {
    World w;
    const long n = w.add(weekly("Team meeting"));
    w.settle();
    const std::string uid = w.uid_of(n);
    const std::string name = w.state.items.at(uid).file;

    struct Change {
        const char* what;
        void (*apply)(MessageRecord&);
    };
    const Change changes[] = {
        {"text", [](MessageRecord& r) { r.set_text("Team meeting, room 4"); }},
        {"dismissal", [](MessageRecord& r) { r.target += 7; }},
        {"reminders", [](MessageRecord& r) { r.first_advance = r.advance = 2; r.step = 1; }},
    };
    for (const Change& c : changes) {
        c.apply(w.records[static_cast<std::size_t>(n)]);
        const SyncPlan plan = w.settle();
        ASSERT_EQ(plan.writes.size(), 1u) << c.what;
        EXPECT_EQ(plan.writes[0].name, name) << c.what;
        EXPECT_FALSE(plan.change.database_changed) << c.what;
        const auto there = w.in_folder(uid);
        ASSERT_TRUE(there) << c.what;
        EXPECT_EQ(there->target, w.records[static_cast<std::size_t>(n)].target) << c.what;
        EXPECT_EQ(text_of(*there), text_of(w.records[static_cast<std::size_t>(n)])) << c.what;
        EXPECT_EQ(there->first_advance, w.records[static_cast<std::size_t>(n)].first_advance) << c.what;
    }
}

// A phone changed one occurrence of Mindbell's weekly, in its file; a
// dismissal here keeps the series' first date, which that occurrence names,
// carries the next date beside it, and says so.
TEST(SyncPlan, ADismissalKeepsTheFirstDateThatAChangedOccurrenceNames) {
    World w;
    const long n = w.add(weekly("Team meeting"));
    w.settle();
    const std::string uid = w.uid_of(n);
    std::string& file = w.folder.at(w.state.items.at(uid).file);
    file.insert(file.rfind("END:VCALENDAR"), "BEGIN:VEVENT\r\nUID:" + uid +
                                                 "\r\nDTSTAMP:19931216T000000Z\r\nRECURRENCE-ID;VALUE=DATE:19931222\r\n"
                                                 "DTSTART;VALUE=DATE:19931223\r\nSUMMARY:Team meeting (Thursday)\r\n"
                                                 "END:VEVENT\r\n");
    w.settle();
    w.records[static_cast<std::size_t>(n)].target += 14;
    const SyncPlan plan = w.settle();
    ASSERT_EQ(plan.writes.size(), 1u);
    const std::string& bytes = plan.writes[0].bytes;
    EXPECT_NE(bytes.find("DTSTART;VALUE=DATE:19931215"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("X-MINDBELL-NEXT;VALUE=DATE:19931229"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("RECURRENCE-ID;VALUE=DATE:19931222"), std::string::npos) << bytes;
    ASSERT_FALSE(plan.notes.empty());
    EXPECT_EQ(plan.notes.back().rfind("kept: ", 0), 0u) << plan.notes.back();
    w.today = kToday + 14;
    const auto there = w.in_folder(uid);
    ASSERT_TRUE(there);
    EXPECT_EQ(there->target, kToday + 14);
}

TEST(SyncPlan, AReminderStepHereWritesNothing) {
    World w;
    const long n = w.add(test::message(kind::kOneTime, kToday + 10, "Tax return", 10, 3, 10));
    w.settle();
    w.records[static_cast<std::size_t>(n)].advance = 7;  // the first reminder dismissed
    const SyncPlan plan = w.settle();
    EXPECT_TRUE(plan.writes.empty());
    EXPECT_EQ(w.state.items.at(w.uid_of(n)).as_synced.advance, 7);
}

TEST(SyncPlan, ChangesInTheFolderChangeTheMessageAndKeepWhatTheyLeave) {
    World w;
    // A weekly due since last week, its reminder stepped here.
    const long n = w.add(test::message(kind::kWeekly, kToday - 7, "Choir", 1, 1, 3, 255, 3));
    w.settle();
    const std::string uid = w.uid_of(n);
    const std::string name = w.state.items.at(uid).file;

    // Another machine changes the text only: the date and reminder reached
    // here stay.
    MessageRecord there = w.records[static_cast<std::size_t>(n)];
    there.set_text("Choir, bring the scores");
    w.folder[name] = ical::message_calendar(there, uid, kStamp + 60);
    SyncPlan plan = w.settle();
    EXPECT_EQ(plan.counts.changed, 1);
    EXPECT_EQ(text_of(w.records[static_cast<std::size_t>(n)]), "Choir, bring the scores");
    EXPECT_EQ(w.records[static_cast<std::size_t>(n)].target, kToday - 7);
    EXPECT_EQ(w.records[static_cast<std::size_t>(n)].advance, 1);
    EXPECT_TRUE(plan.writes.empty());

    // Another machine dismisses it: it moves on here too.
    there.target = kToday + 7;
    w.folder[name] = ical::message_calendar(there, uid, kStamp + 120);
    plan = w.settle();
    EXPECT_EQ(w.records[static_cast<std::size_t>(n)].target, kToday + 7);
    EXPECT_EQ(w.records[static_cast<std::size_t>(n)].advance, 3);
}

// The phone renames its weekly that began before today: the message takes
// the text and stays where it stood; the phone's file is not written back.
TEST(SyncPlan, AChangeOfAnotherClientsSeriesIsTakenWithoutWritingItBack) {
    World w;
    auto series = [](const std::string& summary) {
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Someone//Phone//EN\r\nBEGIN:VEVENT\r\nUID:phone-w\r\n"
               "DTSTAMP:19931201T080000Z\r\nDTSTART;VALUE=DATE:19931201\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:" +
               summary + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    };
    w.folder["w.ics"] = series("Choir");
    w.settle();
    w.folder["w.ics"] = series("Choir, Bach");
    const SyncPlan plan = w.settle();
    EXPECT_TRUE(plan.writes.empty()) << plan.writes.front().bytes;
    ASSERT_EQ(w.messages(), 1);
    EXPECT_EQ(text_of(w.records[0]), "Choir, Bach");
    EXPECT_EQ(w.records[0].target, kToday);
}

TEST(SyncPlan, FinishedHereRemovesTheFileAndRemovedThereFinishesTheMessage) {
    World w;
    const long a = w.add(test::nondated("Finished here"));
    const long b = w.add(test::nondated("Removed there"));
    w.settle();
    const std::string uid_a = w.uid_of(a), uid_b = w.uid_of(b);
    w.records[static_cast<std::size_t>(a)].kind = kind::kFree;
    w.ids.forget(a);
    w.folder.erase(w.state.items.at(uid_b).file);

    const SyncPlan plan = w.settle();
    EXPECT_EQ(plan.removals, std::vector<std::string>{uid_a + ".ics"});
    EXPECT_EQ(w.records[static_cast<std::size_t>(b)].kind, kind::kFree);
    // Freed as a deletion frees it: the other bytes stay.
    EXPECT_EQ(text_of(w.records[static_cast<std::size_t>(b)]), "Removed there");
    EXPECT_EQ(plan.change.removed[kind::kNonDated], 1);
    EXPECT_FALSE(w.ids.uid_of(b));
    EXPECT_TRUE(w.state.items.empty());
    EXPECT_TRUE(w.folder.empty());
    EXPECT_EQ(plan.counts.finished, 1);
    EXPECT_EQ(plan.counts.removed, 1);
}

TEST(SyncPlan, ChangedOnBothSidesKeepsBothAndMakesTheSameCopyOnARerun) {
    World w;
    const long n = w.add(test::nondated("Buy milk"));
    w.settle();
    const std::string uid = w.uid_of(n);
    const std::string name = w.state.items.at(uid).file;
    w.records[static_cast<std::size_t>(n)].set_text("Buy milk and bread");
    MessageRecord there = test::nondated("Buy oat milk");
    w.folder[name] = ical::message_calendar(there, uid, kStamp + 60);

    World rerun = w;  // the same sync, run again after a crash before anything was written
    const SyncPlan plan = w.settle();
    EXPECT_EQ(plan.counts.conflicts, 1);
    ASSERT_EQ(plan.notes.size(), 1u);
    EXPECT_NE(plan.notes[0].find("conflict: \"Buy milk and bread\""), std::string::npos) << plan.notes[0];
    EXPECT_EQ(w.messages(), 2);
    // This machine's version keeps the UID and goes to the folder; the
    // folder's version is a new message, also in the folder.
    EXPECT_EQ(text_of(*w.in_folder(uid)), "Buy milk and bread");
    ASSERT_EQ(plan.writes.size(), 2u);
    EXPECT_NE(plan.writes[0].name, name);  // the copy first
    EXPECT_EQ(plan.writes[1].name, name);
    const std::string copy_uid = w.uid_of(1);
    EXPECT_EQ(text_of(w.records[1]), "Buy oat milk");
    EXPECT_EQ(text_of(*w.in_folder(copy_uid)), "Buy oat milk");

    const SyncPlan again = rerun.sync();
    EXPECT_EQ(again.change.ids_during.uid_of(1), copy_uid);
}

TEST(SyncPlan, ARemovalAndAChangeKeepTheChange) {
    World w;
    const long a = w.add(test::nondated("Changed here, removed there"));
    const long b = w.add(test::nondated("Finished here, changed there"));
    w.settle();
    const std::string uid_a = w.uid_of(a), uid_b = w.uid_of(b);
    w.records[static_cast<std::size_t>(a)].set_text("Changed here");
    w.folder.erase(w.state.items.at(uid_a).file);
    w.records[static_cast<std::size_t>(b)].kind = kind::kFree;
    w.ids.forget(b);
    w.folder[w.state.items.at(uid_b).file] = ical::message_calendar(test::nondated("Changed there"), uid_b, kStamp);

    const SyncPlan plan = w.settle();
    EXPECT_EQ(plan.counts.conflicts, 2);
    EXPECT_EQ(text_of(*w.in_folder(uid_a)), "Changed here");
    ASSERT_TRUE(w.ids.uid_of(b) || w.ids.uid_of(2));
    int changed_there = 0;
    for (std::size_t i = 0; i < w.records.size(); ++i)
        if (w.records[i].kind != kind::kFree && text_of(w.records[i]) == "Changed there") {
            ++changed_there;
            EXPECT_EQ(w.uid_of(static_cast<long>(i)), uid_b);
        }
    EXPECT_EQ(changed_there, 1);
}

TEST(SyncPlan, TheSameChangeOnBothSidesIsNoConflict) {
    World w;
    const long n = w.add(weekly("Team meeting"));
    w.settle();
    const std::string uid = w.uid_of(n);
    // Dismissed on both machines; the other's file as a server rewrote it
    // (properties in another order).
    w.records[static_cast<std::size_t>(n)].target += 7;
    MessageRecord there = w.records[static_cast<std::size_t>(n)];
    std::string text = ical::message_calendar(there, uid, kStamp + 300);
    const auto uid_line = text.find("UID:");
    const auto uid_end = text.find("\r\n", uid_line) + 2;
    const std::string line = text.substr(uid_line, uid_end - uid_line);
    text.erase(uid_line, uid_end - uid_line);
    text.insert(text.find("END:VEVENT"), line);
    w.folder[w.state.items.at(uid).file] = text;
    const SyncPlan plan = w.settle();
    EXPECT_EQ(plan.counts.conflicts, 0);
    EXPECT_TRUE(plan.writes.empty());
    EXPECT_EQ(w.messages(), 1);
}

TEST(SyncPlan, FilesItCannotReadAreLeftAloneAndKeepTheirMessages) {
    World w;
    const long n = w.add(test::nondated("Synced once"));
    w.settle();
    const std::string uid = w.uid_of(n);
    const std::string name = w.state.items.at(uid).file;
    w.folder[name] = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";  // cut short
    w.folder["no-uid.ics"] =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nSUMMARY:No UID\r\nDTSTART;VALUE=DATE:"
        "19931220\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    w.folder["twin-1.ics"] = foreign_file("twin", "One", "19931220");
    w.folder["twin-2.ics"] = foreign_file("twin", "Two", "19931221");
    const SyncPlan plan = w.sync();
    EXPECT_FALSE(plan.change.database_changed);
    EXPECT_TRUE(plan.writes.empty());
    EXPECT_TRUE(plan.removals.empty());
    EXPECT_EQ(w.messages(), 1);
    EXPECT_TRUE(w.state.items.count(uid));
    // One line each: the cut file, the one without a UID, the two of one UID.
    EXPECT_EQ(plan.notes.size(), 3u);
    for (const auto& line : plan.notes) EXPECT_EQ(line.rfind("skipped: ", 0), 0u) << line;
}

TEST(SyncPlan, AUidFromOutsideNamesNoPath) {
    World w;
    w.folder["a.ics"] = foreign_file("../../outside", "Odd", "19931220");
    w.settle();
    ASSERT_EQ(w.messages(), 1);
    // Changed here, it is written back to its own file; a new message of
    // this machine with such a UID would get a name of its own.
    w.records[0].set_text("Odd, changed");
    const SyncPlan plan = w.settle();
    ASSERT_EQ(plan.writes.size(), 1u);
    EXPECT_EQ(plan.writes[0].name, "a.ics");
    EXPECT_TRUE(is_item_file_name(file_name_for_uid("../../outside")));
}

TEST(SyncPlan, AUidLostFromItsFileComesBackFromTheState) {
    World w;
    const long n = w.add(test::nondated("Kept"));
    w.settle();
    const std::string uid = w.uid_of(n);
    w.ids = MessageIds();  // mess-of-.uid removed
    const SyncPlan plan = w.settle();
    EXPECT_EQ(w.uid_of(n), uid);
    EXPECT_TRUE(plan.writes.empty());
    EXPECT_EQ(w.folder.size(), 1u);
}

TEST(SyncPlan, APastAppointmentStillDueStaysSynced) {
    World w;
    const long n = w.add(test::message(kind::kOneTime, kToday - 1, "Yesterday's call"));
    w.settle();
    const std::string uid = w.uid_of(n);
    // Finished here a day later: its file goes, though an import would no
    // longer take it.
    w.today += 1;
    w.records[static_cast<std::size_t>(n)].kind = kind::kFree;
    w.ids.forget(n);
    const SyncPlan plan = w.settle();
    EXPECT_EQ(plan.removals.size(), 1u);
    EXPECT_TRUE(w.folder.empty());
}

TEST(SyncPlan, APastAppointmentFromOutsideIsNotImported) {
    World w;
    w.folder["old.ics"] = foreign_file("phone-old", "Last month", "19931115");
    const SyncPlan plan = w.settle();
    EXPECT_EQ(w.messages(), 0);
    EXPECT_TRUE(plan.notes.empty());
    ASSERT_EQ(plan.quiet_notes.size(), 1u);
    EXPECT_EQ(plan.quiet_notes[0],
              "skipped: old.ics: \"Last month\": a one-time event on 1993-11-15, before today; skipped");
    EXPECT_TRUE(w.folder.count("old.ics"));
}

}  // namespace
}  // namespace mb::sync
