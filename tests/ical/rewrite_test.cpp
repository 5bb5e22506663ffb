// Another client's file rewritten for a change Mindbell made: each case
// names the lines that must change, and every other byte of the file must
// stay as its client wrote it.
#include "ical/ical_rewrite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "base/day_number.h"
#include "base/text.h"
#include "ical/ical_mapping.h"
#include "support/harness.h"

namespace mb::test {
namespace {

// 1993-12-16T00:00:00Z: the DTSTAMP and LAST-MODIFIED of the files below,
// so that a rewrite leaves those lines as they are.
constexpr std::time_t kStamp = 756000000;

const std::string kZone =
    "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nBEGIN:STANDARD\r\nDTSTART:19671029T020000\r\n"
    "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\n"
    "END:STANDARD\r\nEND:VTIMEZONE\r\n";

std::string phone(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone Inc//Calendar 7.1//EN\r\n" + kZone + body +
           "END:VCALENDAR\r\n";
}

// What Mindbell does not hold, in every event below.
const std::string kKept =
    "DESCRIPTION:Seat 14C\\, bring the passport\r\nLOCATION:JFK Terminal 4\r\nCATEGORIES:Travel,Family\r\n"
    "ORGANIZER;CN=Ann Smith:mailto:ann@example.org\r\n"
    "ATTENDEE;CN=Bob Smith;PARTSTAT=ACCEPTED:mailto:bob@example.org\r\nX-PHONE-COLOR:#3366ff\r\n";
const std::string kForeignAlarm =
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:soon\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
    "BEGIN:X-PHONE-TRAVEL\r\nX-GATE:B22\r\nEND:X-PHONE-TRAVEL\r\n";

std::string event(const std::string& lines, const std::string& uid = "p1@phone") {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:19931216T000000Z\r\nLAST-MODIFIED:19931216T000000Z\r\n" + lines +
           kKept + kForeignAlarm + "END:VEVENT\r\n";
}

const std::string kFlight = phone(event(
    "DTSTART;TZID=America/New_York:19931214T233000\r\nDTEND;TZID=America/New_York:19931215T013000\r\n"
    "SUMMARY:Flight home\r\n"));
// Every other Monday and Wednesday, ten times, but not on 12-08; the 12-22
// moved to 12-23.
const std::string kSeries = phone(
    event("DTSTART;TZID=America/New_York:19931201T090000\r\nDURATION:PT2H\r\n"
          "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;COUNT=10\r\n"
          "EXDATE;TZID=America/New_York:19931213T090000\r\nRDATE;VALUE=DATE:19931224\r\nSUMMARY:Choir\r\n") +
    "BEGIN:VEVENT\r\nUID:p1@phone\r\nDTSTAMP:19931216T000000Z\r\n"
    "RECURRENCE-ID;TZID=America/New_York:19931215T090000\r\n"
    "DTSTART;TZID=America/New_York:19931216T090000\r\nDURATION:PT2H\r\nSUMMARY:Choir (Thursday)\r\nEND:VEVENT\r\n");
const std::string kTodo =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone Inc//Tasks//EN\r\nBEGIN:VTODO\r\nUID:t1@phone\r\n"
    "DTSTAMP:19931216T000000Z\r\nDUE;VALUE=DATE:19940105\r\nPRIORITY:1\r\nSUMMARY:Pay bill\r\nX-PHONE-LIST:Home\r\n"
    "END:VTODO\r\nEND:VCALENDAR\r\n";

// Mindbell's own weekly, and the same after a phone changed one occurrence
// of it (in the same file, as CalDAV clients do).
const std::string kOwn =
    ical::message_calendar(message(kind::kWeekly, day_number_of(12, 1, 1993), "Team meeting"), "m1@mindbell", kStamp);
std::string with_override(std::string file) {
    file.insert(file.rfind("END:VCALENDAR"), "BEGIN:VEVENT\r\nUID:m1@mindbell\r\nDTSTAMP:19931216T000000Z\r\n"
                                              "RECURRENCE-ID;VALUE=DATE:19931215\r\nDTSTART;VALUE=DATE:19931216\r\n"
                                              "SUMMARY:Team meeting (Thursday)\r\nEND:VEVENT\r\n");
    return file;
}
const std::string kOwnChanged = with_override(kOwn);

std::string replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& edits) {
    for (const auto& [from, to] : edits) {
        const auto at = text.find(from);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no " << from;
            continue;
        }
        text.replace(at, from.size(), to);
    }
    return text;
}

// The message of a file on its own dates, as the sync reads it.
MessageRecord told_of(const std::string& file) {
    const ical::ParsedCalendar parsed = ical::read_calendar(file);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    for (const icalcomponent* c : parsed.items)
        if (!icalcomponent_get_first_property(const_cast<icalcomponent*>(c), ICAL_RECURRENCEID_PROPERTY)) {
            ical::Incoming in = ical::to_message(c, day_number_of(1, 1, 1980));
            EXPECT_TRUE(in.record.has_value());
            return in.record.value_or(MessageRecord{});
        }
    ADD_FAILURE() << "no master";
    return {};
}

// Text as the editor stores it: blank-padded to 119.
void set_text(MessageRecord& r, const std::string& text) { r.set_text(text + std::string(119 - text.size(), ' ')); }

struct RewriteCase {
    std::string name;
    const std::string* file;
    std::function<void(MessageRecord&)> change;
    DayNumber series_shift;
    std::vector<std::pair<std::string, std::string>> edits;  // the lines that change, old for new
};

std::vector<RewriteCase> rewrite_cases() {
    return {
        {"text_of_a_timed_event", &kFlight, [](MessageRecord& r) { set_text(r, "Flight home, gate B22"); }, 0,
         {{"SUMMARY:Flight home\r\n", "SUMMARY:Flight home\\, gate B22\r\n"}}},
        // The date part moves; the time of day, the zone and the length stay.
        {"date_of_a_timed_event", &kFlight, [](MessageRecord& r) { r.target += 3; }, 3,
         {{"DTSTART;TZID=America/New_York:19931214T233000", "DTSTART;TZID=America/New_York:19931217T233000"},
          {"DTEND;TZID=America/New_York:19931215T013000", "DTEND;TZID=America/New_York:19931218T013000"}}},
        // Mindbell's reminder beside the phone's alarm of 15 minutes.
        {"reminders_of_a_timed_event", &kFlight,
         [](MessageRecord& r) {
             r.first_advance = 2;
             r.step = 1;
             r.advance = 2;
         },
         0,
         {{"END:X-PHONE-TRAVEL\r\n", "END:X-PHONE-TRAVEL\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P2D\r\n"
                                     "DESCRIPTION:Flight home\r\nEND:VALARM\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                                     "TRIGGER:-P1D\r\nDESCRIPTION:Flight home\r\nEND:VALARM\r\n"}}},
        // A dismissal: the series and its overrides as they were, Mindbell's
        // next date beside them.
        {"dismissal_of_a_series", &kSeries, [](MessageRecord& r) { r.target += 14; }, 0,
         {{"X-PHONE-COLOR:#3366ff\r\n", "X-PHONE-COLOR:#3366ff\r\nX-MINDBELL-NEXT;VALUE=DATE:19931215\r\n"}}},
        {"text_of_a_series", &kSeries, [](MessageRecord& r) { set_text(r, "Choir, bring Bach"); }, 0,
         {{"SUMMARY:Choir\r\n", "SUMMARY:Choir\\, bring Bach\r\n"}}},
        // The whole series moved a week on: its exceptions, added dates and
        // overrides move with it.
        {"series_moved_a_week", &kSeries, [](MessageRecord& r) { r.target += 7; }, 7,
         {{"DTSTART;TZID=America/New_York:19931201T090000", "DTSTART;TZID=America/New_York:19931208T090000"},
          {"EXDATE;TZID=America/New_York:19931213T090000", "EXDATE;TZID=America/New_York:19931220T090000"},
          {"RDATE;VALUE=DATE:19931224", "RDATE;VALUE=DATE:19931231"},
          {"RECURRENCE-ID;TZID=America/New_York:19931215T090000", "RECURRENCE-ID;TZID=America/New_York:19931222T090000"},
          {"DTSTART;TZID=America/New_York:19931216T090000", "DTSTART;TZID=America/New_York:19931223T090000"}}},
        // Mindbell's own series moves its first date on, as it always has;
        // once a phone changed an occurrence it keeps it, as the phone's do.
        {"dismissal_of_mindbell_own", &kOwn, [](MessageRecord& r) { r.target += 14; }, 0,
         {{"DTSTART;VALUE=DATE:19931201", "DTSTART;VALUE=DATE:19931215"}}},
        {"dismissal_of_mindbell_own_with_a_changed_occurrence", &kOwnChanged, [](MessageRecord& r) { r.target += 14; },
         0, {{"SUMMARY:Team meeting\r\n", "SUMMARY:Team meeting\r\nX-MINDBELL-NEXT;VALUE=DATE:19931215\r\n"}}},
        {"text_of_a_todo", &kTodo, [](MessageRecord& r) { set_text(r, "Pay the gas bill"); }, 0,
         {{"SUMMARY:Pay bill\r\n", "SUMMARY:Pay the gas bill\r\n"}}},
    };
}

class RewriteTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteTest, ChangesOnlyWhatMindbellChanged) {
    const RewriteCase& c = GetParam();
    setenv("TZ", "UTC", 1);
    tzset();
    const MessageRecord told = told_of(*c.file);
    MessageRecord now = told;
    c.change(now);
    const std::optional<ical::Rewritten> out = ical::rewrite_calendar(*c.file, told, now, c.series_shift, kStamp);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->text, replaced(*c.file, c.edits));
    EXPECT_FALSE(out->rule_replaced);
    EXPECT_EQ(out->first_date_kept, c.file == &kOwnChanged);
    // Both dismissals reach the occurrence the phone moved to Thursday.
    EXPECT_EQ(out->next_is_changed_occurrence,
              c.name == "dismissal_of_a_series" || c.file == &kOwnChanged);
}

INSTANTIATE_TEST_SUITE_P(Phone, RewriteTest, ::testing::ValuesIn(rewrite_cases()), CaseName());

}  // namespace
}  // namespace mb::test

namespace mb::test {
namespace {

// A series moved to a day its own rule never gives (every other Monday and
// Wednesday, moved to Thursday): Mindbell's rule takes the RRULE's place,
// and says so; the rest of the file stays.
TEST(Rewrite, AMoveTheRuleCannotGiveReplacesTheRuleAndSaysSo) {
    setenv("TZ", "UTC", 1);
    tzset();
    const MessageRecord told = told_of(kSeries);
    MessageRecord now = told;
    now.target += 1;
    const std::optional<ical::Rewritten> out = ical::rewrite_calendar(kSeries, told, now, 1, kStamp);
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(out->rule_replaced);
    EXPECT_EQ(out->text.find("INTERVAL=2;BYDAY=MO,WE"), std::string::npos);
    for (const char* kept : {"DESCRIPTION:Seat 14C", "X-PHONE-COLOR", "TRIGGER:-PT15M", "X-GATE:B22", "DURATION:PT2H",
                             "SUMMARY:Choir (Thursday)"})
        EXPECT_NE(out->text.find(kept), std::string::npos) << kept;
    const MessageRecord back = told_of(out->text);
    EXPECT_EQ(back.kind, now.kind);
    EXPECT_EQ(back.target, now.target);
}

}  // namespace
}  // namespace mb::test
