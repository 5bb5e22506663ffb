// Printing messages as plain lines, each ended by CR LF: a header, the two
// text lines the main screen shows and a separator per message. Printing only
// reads the database. A print operation is gathered first and then sent as
// one job, so a failed database read never leaves half a job behind.
#include "output/printing.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/day_number.h"
#include "calendar/due_list.h"
#include "platform/platform.h"
#include "store/message_store.h"
#include "base/runtime_error.h"
#include "base/text.h"

namespace mb {
namespace {

// The print's own spellings, not the weekday names of the screens.
constexpr std::array<std::string_view, 7> kPrintedWeekday = {
    "Sunday", "Monday", "Tuesday", "Wednsday", "Thursday", "Friday", "Satrday"};

struct KindWord {
    std::uint8_t kind;
    std::string_view word;
};
constexpr std::array<KindWord, 5> kKindWords = {{
    {kind::kOneTime, "=====One time "},
    {kind::kYearly, "=====Yearly "},
    {kind::kMonthly, "=====Monthly "},
    {kind::kWeekly, "=====Weekly "},
    {kind::kPeriod, "=====Some increment "},
}};

constexpr std::string_view kNonDatedShown = "=====Non-dated message.=====";
constexpr std::string_view kNonDatedOne = "=====Non-dated message =====";
constexpr std::string_view kSeparator =
    "-----------------------------------------------------------";
constexpr std::size_t kPrintedLineChars = 59;  // as the main screen shows a text

// Kinds 2 to 6 print under a header with their date; damaged kinds above 6
// print nothing.
bool prints_with_date(int k) { return k >= kind::kOneTime && k <= kind::kPeriod; }

std::string_view kind_word(int k) {
    for (const KindWord& w : kKindWords)
        if (w.kind == k) return w.word;
    return {};
}

std::string dated_header(int k, DayNumber target) {
    Date d = date_of(target);
    int wd = weekday_of(d.month, d.day, d.year);
    std::string h(kind_word(k));
    h += "message for ";
    h += kPrintedWeekday[static_cast<std::size_t>(wd)];
    h += ' ';
    h += decimal(d.month);
    h += '-';
    h += decimal(d.day);
    h += '-';
    h += decimal(d.year);
    h += ".=====";
    return h;
}

class PrintJob {
public:
    void line(std::string_view text) { lines_.emplace_back(text); }

    // Characters 1-59 and 60-118 of the text; 119 and 120 are never shown.
    void block(std::string_view header, const MessageRecord& r) {
        std::string text = r.text();
        std::string_view t(text);
        line(header);
        line(t.substr(0, std::min(t.size(), kPrintedLineChars)));
        line(t.size() > kPrintedLineChars ? t.substr(kPrintedLineChars, kPrintedLineChars)
                                          : std::string_view{});
        line(kSeparator);
    }

    // Sends the lines as one job. A line the printer cannot take is a
    // run-time error with its device code; the lines before it stay sent.
    void send(Printer& printer) const {
        for (const std::string& l : lines_) {
            std::string bytes = l + "\r\n";
            if (int code = printer.write(bytes); code != 0) {
                printer.finish_job();  // what was accepted goes out; the write's code is the one
                                       // reported
                raise_runtime_error(code, "print");
            }
        }
        if (int code = printer.finish_job(); code != 0) raise_runtime_error(code, "print");
    }

private:
    std::vector<std::string> lines_;
};

}  // namespace

void print_shown_messages(Printer& printer, const MessageStore& store, const DueList& due, int first_shown,
                          const std::string& saying_line) {
    PrintJob job;
    job.line(saying_line);
    job.line("");
    job.line("");
    // The shown messages in one read of the file.
    std::vector<DueEntry> entries;
    std::vector<long> records;
    for (int i = first_shown; i <= first_shown + 5; ++i) {
        const DueEntry e = due.entry(i);
        if (e.kind != kind::kNonDated && !prints_with_date(e.kind)) continue;
        entries.push_back(e);
        records.push_back(e.record);
    }
    const std::vector<MessageRecord> shown = store.read_many(records);
    for (std::size_t n = 0; n < shown.size(); ++n) {
        if (entries[n].kind == kind::kNonDated)
            job.block(kNonDatedShown, shown[n]);
        else
            job.block(dated_header(entries[n].kind, shown[n].target), shown[n]);
    }
    job.send(printer);
}

void print_one_message(Printer& printer, const MessageStore& store, const DueList& due, int position) {
    DueEntry e = due.entry(position);
    if (e.kind != kind::kNonDated && !prints_with_date(e.kind)) return;  // a slot that shows nothing
    MessageRecord r = store.read(e.record);
    std::string header = e.kind == kind::kNonDated ? std::string(kNonDatedOne) : dated_header(e.kind, r.target);
    PrintJob job;
    job.block(header, r);
    job.send(printer);
}

}  // namespace mb
