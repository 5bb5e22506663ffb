// The printed bytes of both print operations, a print leaving the screen
// alone, and printer failures ending MBELL with the device code and the data untouched.
#include "output/printing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/day_number.h"
#include "base/runtime_error.h"
#include "screen/screen.h"
#include "support/harness.h"

namespace mb::test {
namespace {

// Prints through print_shown_messages and print_one_message on an App with the headless platform,
// and compares the recording printer's output byte for byte. The fixture's messages() writes the
// records, builds a fresh App and fills its due list, so it has to run before a test touches app
// or prints. Later tests make the printer refuse bytes or fail at the end of the job and expect a
// RuntimeError. The last two run whole sessions, where the key P reaches the same printing.
const std::string kSeparator(59, '-');

// The last line gets its line ending too, so an empty element stands for one blank line: crlf({"",
// ""}) is "\r\n\r\n".
std::string crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

DayNumber dn(int m, int d, int y) { return day_number_of(m, d, y); }

// The main screen's P and the slot menu's P, on what an App holds.
void print_shown(App& a) {
    print_shown_messages(a.platform.printer, a.store, a.due, a.main.first_shown, a.saying_line);
}
void print_one(App& a, int position) { print_one_message(a.platform.printer, a.store, a.due, position); }

// Print operations on an App of their own over the installation's messages;
// the due list is laid down by hand, one entry per message in file order.
class Printing : public ::testing::Test {
protected:
    Printing() { fs::current_path(inst.dir()); }

    // Each call replaces app, but hp stays: the job count and a fail_code set on the printer carry
    // over to the next call.
    void messages(const std::vector<MessageRecord>& records) {
        inst.write_messages(records);
        hp.printer.output.clear();
        app = std::make_unique<App>(hp.platform());
        app->saying_line = centre_text("A saying");
        // Due positions count from 1 and record indices from 0: the third record sits at position
        // 3 with index 2.
        for (std::size_t i = 0; i < records.size(); ++i)
            app->due.at(static_cast<int>(i) + 1) =
                DueEntry{records[i].kind, static_cast<std::int16_t>(i)};
        app->due.due_count = static_cast<std::int16_t>(records.size());
        app->main.first_shown = 1;
    }

    const std::string& printed() const { return hp.printer.output; }

    CwdGuard guard;
    Installation inst;
    HeadlessPlatform hp;
    // Declared after hp, so the App is destroyed before the platform it was built on.
    std::unique_ptr<App> app;
};

// The weekday spellings are part of the expected bytes, and months and days carry no leading zero.
// An empty one_header means that both prints use the same header; only the non-dated one differs,
// with a full stop in one print and a space in the other.
TEST_F(Printing, HeadersOfEachKindAndWeekday) {
    struct Case {
        MessageRecord message;
        std::string shown_header;  // print_shown_messages
        std::string one_header;    // print_one_message
    };
    const std::vector<Case> cases = {
        {nondated("Buy stamps"), "=====Non-dated message.=====", "=====Non-dated message ====="},
        {message(2, dn(12, 15, 1993), "Dentist"),
         "=====One time message for Wednsday 12-15-1993.=====", ""},
        {message(4, dn(12, 18, 1993), "Rent"),
         "=====Monthly message for Satrday 12-18-1993.=====", ""},
        {message(3, dn(3, 1, 2027), "Birthday"),
         "=====Yearly message for Monday 3-1-2027.=====", ""},
        {message(5, dn(7, 1, 2025), "Bins out"),
         "=====Weekly message for Tuesday 7-1-2025.=====", ""},
        {message(5, dn(12, 26, 2026), "Market"),
         "=====Weekly message for Satrday 12-26-2026.=====", ""},
        {message(5, dn(12, 24, 2026), "Choir"),
         "=====Weekly message for Thursday 12-24-2026.=====", ""},
        {message(6, dn(1, 2, 2000), "Water plants"),
         "=====Some increment message for Sunday 1-2-2000.=====", ""},
        {message(6, dn(7, 4, 2025), "Oil"),
         "=====Some increment message for Friday 7-4-2025.=====", ""},
    };
    for (const Case& c : cases) {
        messages({c.message});
        const std::string one = c.one_header.empty() ? c.shown_header : c.one_header;
        const std::string text = c.message.text();

        print_one(*app, 1);
        EXPECT_EQ(printed(), crlf({one, text, "", kSeparator}));

        // Without this the second comparison would also see the bytes of the first print.
        hp.printer.output.clear();
        print_shown(*app);
        EXPECT_EQ(printed(),
                  crlf({centre_text("A saying"), "", "", c.shown_header, text, "", kSeparator}));
    }
}

TEST_F(Printing, TheTextIsSplitAsTheMainScreenShowsIt) {
    // The two text lines take characters 1 to 59 and 60 to 118, so Y and Z fall outside. The
    // second line is printed even when it is empty, which keeps a message at four lines.
    const std::string t120 = std::string(59, 'a') + std::string(59, 'b') + "YZ";
    struct Case {
        std::string text;
        std::string first, second;
    };
    const std::vector<Case> cases = {
        {"", "", ""},
        {std::string(30, 'x'), std::string(30, 'x'), ""},
        {std::string(59, 'x'), std::string(59, 'x'), ""},
        {std::string(59, 'x') + "y", std::string(59, 'x'), "y"},
        {t120, std::string(59, 'a'), std::string(59, 'b')},  // 119 and 120 never printed
    };
    for (const Case& c : cases) {
        messages({nondated(c.text)});
        print_one(*app, 1);
        EXPECT_EQ(printed(), crlf({"=====Non-dated message =====", c.first, c.second, kSeparator}))
            << c.text;
    }
}

TEST_F(Printing, TheShownWindowIsPrintedInOrder) {
    std::vector<MessageRecord> nine;
    for (int i = 1; i <= 9; ++i) nine.push_back(nondated("Message " + std::to_string(i)));
    // Builds three head lines and then four per message, so blocks(4, 9) is 3 + 6 * 4 = 27 lines.
    auto blocks = [](int from, int to) {
        std::vector<std::string> lines = {centre_text("A saying"), "", ""};
        for (int i = from; i <= to; ++i)
            lines.insert(
                lines.end(),
                {"=====Non-dated message.=====", "Message " + std::to_string(i), "", kSeparator});
        return crlf(lines);
    };

    messages(nine);
    app->main.first_shown = 4;
    print_shown(*app);
    EXPECT_EQ(printed(), blocks(4, 9));

    // Five left after dismissals, the window at 2: positions 6 and 7 are free.
    messages({nine.begin(), nine.begin() + 5});
    // Has to follow messages(), which sets first_shown back to 1. The due count of 5 ends the
    // print before the window does.
    app->main.first_shown = 2;
    print_shown(*app);
    EXPECT_EQ(printed(), blocks(2, 5));
}

TEST_F(Printing, AnEmptyDueListPrintsTheSayingAndTwoEmptyLines) {
    messages({});
    print_shown(*app);
    EXPECT_EQ(printed(), crlf({centre_text("A saying"), "", ""}));

    hp.printer.output.clear();
    // An empty saying still gets its line ending, hence three of them below and not two.
    app->saying_line.clear();  // sayings off
    print_shown(*app);
    EXPECT_EQ(printed(), "\r\n\r\n\r\n");
}

TEST_F(Printing, EachPrintIsOneJob) {
    messages({nondated("One"), nondated("Two")});
    print_shown(*app);
    EXPECT_EQ(hp.printer.jobs, 1);
    print_one(*app, 2);
    // The count runs on from the first print, so 2 means that one more job was added.
    EXPECT_EQ(hp.printer.jobs, 2);
}

TEST_F(Printing, PrintingOneMessageLeavesTheScreenAlone) {
    messages({nondated("One")});
    show_screen_image(*app, 1);
    // Copied after the screen is drawn and before the print, so a cell that the print changed
    // would differ.
    ScreenBuffer before = app->screen;
    print_one(*app, 1);
    EXPECT_EQ(app->screen.cells, before.cells);
}

TEST_F(Printing, PrintingChangesNoDataFile) {
    messages({nondated("One"), message(2, dn(12, 15, 1993), "Two")});
    std::string db = read_file(inst / "mess-of-.d8a"), stat = read_file(inst / "stat.inf");
    print_shown(*app);
    print_one(*app, 2);
    EXPECT_EQ(read_file(inst / "mess-of-.d8a"), db);
    EXPECT_EQ(read_file(inst / "stat.inf"), stat);
}

// Takes the bytes as its base class does and fails only when the job is ended, the one failure
// that the byte limit of RecordingPrinter doesn't reach.
class FinishFails : public RecordingPrinter {
public:
    int finish_job() override {
        RecordingPrinter::finish_job();
        return 160;
    }
};

TEST_F(Printing, APrinterThatCannotTakeTheOutputIsARunTimeError) {
    struct Case {
        int code;
        std::size_t accepted;
    };
    // The limits have to stay below the shorter print. print_one sends 30 + 5 + 2 + 61 = 98 bytes,
    // so 95 stops it before the last dash. print_shown has 81 + 2 + 2 = 85 bytes ahead of its
    // first header, so 95 stops it ten bytes into that header.
    for (Case c : {Case{152, 0}, Case{159, 40}, Case{160, 95}}) {
        messages({nondated("One"), nondated("Two")});
        std::string db = read_file(inst / "mess-of-.d8a");
        hp.printer.fail_code = c.code;
        hp.printer.fail_after = c.accepted;
        for (bool shown : {true, false}) {
            hp.printer.output.clear();
            try {
                shown ? print_shown(*app) : print_one(*app, 1);
                // Reached only when the print returns normally.
                ADD_FAILURE() << "no error for " << c.code;
            } catch (const RuntimeError& e) {
                EXPECT_EQ(e.code(), c.code);
                EXPECT_EQ(e.line(), "Runtime error " + std::to_string(c.code) + " at print");
            }
            EXPECT_EQ(printed().size(), c.accepted) << "what was accepted stays printed";
        }
        EXPECT_EQ(read_file(inst / "mess-of-.d8a"), db);
    }

    FinishFails failing;
    messages({nondated("One")});
    // Only the printer is exchanged; the other devices are still those of hp. The fail_code left
    // in hp.printer by the loop has no effect on this App.
    App a(Platform{hp.terminal, hp.clock, hp.speaker, failing, hp.random, hp.slot});
    // The new App has no due list of its own, so it takes the one that messages() laid down.
    a.due = app->due;
    try {
        print_one(a, 1);
        ADD_FAILURE() << "a failed job went unreported";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), 160);
    }
}

TEST(PrintingAtTheMainScreen, PPrintsAndTheProgramGoesOn) {
    Installation inst;
    inst.write_messages({nondated("Call the plumber")});
    Session s(inst);
    s.type("P");
    s.press(key_esc());
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.hp.printer.output,
              crlf({centre_text("Saying 0"), "", "",
                    "=====Non-dated message.=====", "Call the plumber", "", kSeparator}));
    // Two keys read means that Esc was still fetched after P: the print handed control back to the
    // main screen.
    EXPECT_EQ(s.terminal().keys_read, 2);
}

TEST(PrintingAtTheMainScreen, APrinterNotReadyEndsMBellWithItsCode) {
    Installation inst;
    inst.write_messages({nondated("Call the plumber")});
    std::string db = read_file(inst / "mess-of-.d8a");
    Session s(inst);
    s.hp.printer.fail_code = 152;
    s.type("P");
    // Stays unread when the print ends the run. If the program went on, Esc would end it with 0
    // and the next check would fail.
    s.press(key_esc());
    EXPECT_EQ(s.run(), 152);
    ASSERT_FALSE(s.terminal().lines.empty());
    EXPECT_EQ(s.terminal().lines.back(), "Runtime error 152 at print");
    EXPECT_FALSE(s.terminal().full_screen);
    EXPECT_EQ(read_file(inst / "mess-of-.d8a"), db);
}

}  // namespace
}  // namespace mb::test
