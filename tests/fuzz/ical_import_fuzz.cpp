// libFuzzer target: arbitrary bytes as an iCalendar file to import, parsed
// and each of its events mapped to a message as the import does. Either
// the file is refused in one line, or every event becomes a message of
// kind 1 to 6 dated within 1980 to 2099, or is skipped; no line, refusal
// or report, holds a control character or bytes that are not UTF-8; a UID
// the import keeps survives mess-of-.uid's line form byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "base/day_number.h"
#include "base/text.h"
#include "ical/calendar_reader.h"
#include "store/message_ids.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

// Valid UTF-8 without a control character (C0, DEL, C1): safe on a terminal.
void one_line(std::string_view line) {
    for (std::size_t i = 0; i < line.size();) {
        const mb::Utf8Step s = mb::next_utf8(line, i);
        require(s.valid && s.code_point >= 0x20 && s.code_point != 0x7F && !(s.code_point >= 0x80 && s.code_point <= 0x9F));
        i += s.length;
    }
}

const mb::DayNumber kToday = mb::day_number_of(12, 20, 2026);
const mb::DayNumber kFirst = mb::day_number_of(1, 1, 1980);
const mb::DayNumber kLast = mb::day_number_of(12, 31, 2099);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::mutex checked;
    const std::string error = mb::ical::visit_calendar(
        text, [](std::size_t) {},
        [&](std::size_t, const icalcomponent* item) {
            const mb::ical::Incoming in = mb::ical::to_message(item, kToday);
            const std::lock_guard<std::mutex> hold(checked);
            for (const std::string& line : in.report) one_line(line);
            if (!in.record) {
                require(in.outcome == mb::ical::Outcome::skipped);
                return;
            }
            const mb::MessageRecord& r = *in.record;
            require(r.kind >= mb::kind::kNonDated && r.kind <= mb::kind::kPeriod);
            if (r.kind != mb::kind::kNonDated) require(r.target >= kFirst && r.target <= kLast);
            if (!mb::sound_uid(in.uid)) return;
            mb::MessageIds ids;
            ids.set(7, in.uid);
            ids.set(8, "plain@x");
            require(mb::MessageIds::from_text(ids.text()).all() == ids.all());
        });
    one_line(error);
    return 0;
}
