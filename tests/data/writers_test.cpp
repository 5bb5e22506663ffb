// mb_make_help and mb_make_sayings on small sources in a temporary
// directory: the bytes they write, and the sources they refuse (with a
// message naming the place, and no output file).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/harness.h"
#include "data/data_file_checks.h"

namespace mb::test {
namespace {

// Runs the two data-file tools as separate processes and checks their exit status, their messages
// and the bytes they write. A test sets up sources through HelpSources or SayingSources, calls
// make() and looks at the returned ToolRun before it reads any output file. Both output streams
// arrive as one string, so messages are checked by searching for fragments. Refusals must end with
// status 1 and leave either no output or the former file unchanged.
struct ToolRun {
    // Stays -1 when the pipe cannot be opened, so it matches neither the 0 nor the 1 that the
    // tests expect.
    int status = -1;
    std::string output;  // stdout and stderr
};

ToolRun run_tool(const std::string& tool, const std::vector<fs::path>& args) {
    // The quotes keep a path with blanks as one argument for the shell; the path itself must hold
    // no single quote.
    std::string cmd = "'" + (fs::path(MB_BINARY_DIR) / "tools" / tool).string() + "'";
    for (const fs::path& a : args) cmd += " '" + a.string() + "'";
    // popen in read mode captures standard output only, so standard error is joined to it here.
    cmd += " 2>&1";
    ToolRun run;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (pipe == nullptr) return run;
    char buf[512];
    // The pipe is read to its end before pclose; closing it earlier would lose output and could
    // make the tool fail while writing.
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.output.append(buf, n);
    int raw = ::pclose(pipe);
    // pclose returns a wait status, not an exit code. The code is taken only after a normal exit;
    // an end by signal becomes -1.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// Pads to two digits: 3 gives page-03.txt, 12 gives page-12.txt and 299 gives page-299.txt.
std::string page_name(int n) { return std::string("page-") + (n < 10 ? "0" : "") + std::to_string(n) + ".txt"; }

// Pages 0..count-1, each saying "Page n"; the entry pages carry ranges.
class HelpSources {
public:
    // The default of 19 makes pages 0 to 18, the smallest set the tool accepts. Tests then replace
    // or remove single pages, so the rest of the set stays valid.
    explicit HelpSources(int count = 19) {
        fs::create_directory(dir());
        for (int n = 0; n < count; ++n) write_page(n, default_header(n), {"Page " + std::to_string(n)});
    }
    fs::path dir() const { return tmp_ / "help"; }
    fs::path out() const { return tmp_ / "help.dat"; }
    // The ranges 1 to 4, 5 to 6, 7 to 17 and 18 join without a gap, so every page from 1 to 18
    // lies in one. An entry page that loses its range is refused.
    static std::string default_header(int n) {
        switch (n) {
            case 1: return "range: 1 4\n";
            case 5: return "range: 5 6\n";
            case 7: return "range: 7 17\n";
            case 18: return "range: 18 18\n";
            default: return "";
        }
    }
    void write_page(int n, const std::string& header, const std::vector<std::string>& lines) const {
        std::string text = header + "---\n";
        for (const std::string& l : lines) text += l + "\n";
        write_file(dir() / page_name(n), text);
    }
    // Uses the same output path at every call, so a second run meets the file that the first one
    // wrote.
    ToolRun make() const { return run_tool("mb_make_help", {dir(), out()}); }

private:
    TempDir tmp_;
};

TEST(MakeHelp, WritesOneRecordPerPageInTheViewersLayout) {
    HelpSources src;
    // Replaces the default page 3. Digit 1 is stored in jumps[0] and digit 9 in jumps[8]; the jump
    // to page 0 shows that the flag, not the page number, marks a jump as used.
    src.write_page(3, "# a comment\nrange: 1 4\njump 1: 12\njump 9: 0\n",
                   {"                 Title", "", "Second line   "});
    ToolRun run = src.make();
    ASSERT_EQ(run.status, 0) << run.output;
    std::string bytes = read_file(src.out());
    ASSERT_EQ(bytes.size(), 19 * kHelpPageSize);
    std::vector<HelpPage> pages = decode_help(bytes);
    const HelpPage& p = pages[3];
    EXPECT_EQ(p.range_first, 1);
    EXPECT_EQ(p.range_last, 4);
    EXPECT_EQ(p.jumps[0].flag, 1);
    EXPECT_EQ(p.jumps[0].page, 12);
    EXPECT_EQ(p.jumps[8].flag, 1);
    EXPECT_EQ(p.jumps[8].page, 0);
    for (std::size_t d = 1; d < 8; ++d) EXPECT_LE(p.jumps[d].flag, 0) << "digit " << d + 1;
    EXPECT_EQ(p.lines[0], "                 Title");
    // The empty line keeps its place with length 0, so the next text lands at index 2.
    EXPECT_EQ(p.lengths[1], 0);
    EXPECT_EQ(p.lines[2], "Second line");  // trailing blanks dropped
    for (std::size_t k = 3; k < p.lengths.size(); ++k) EXPECT_EQ(p.lengths[k], 0) << "line " << k + 1;
    // A page without a range line leaves the range in force as it was.
    EXPECT_EQ(pages[4].range_first, 0);
    EXPECT_EQ(pages[4].lines[0], "Page 4");
}

TEST(MakeHelp, WritesPageNumbersLittleEndian) {
    // 300 pages allow page numbers above 255, which need both bytes.
    HelpSources src(300);
    src.write_page(1, "range: 1 260\njump 2: 299\n", {"Index"});
    ToolRun run = src.make();
    ASSERT_EQ(run.status, 0) << run.output;
    std::string bytes = read_file(src.out());
    ASSERT_EQ(bytes.size(), 300 * kHelpPageSize);
    const std::size_t page1 = kHelpPageSize;
    // The range's last page sits at offset 2 of the record, low byte first: 260 is stored as 4,
    // then 1.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[page1 + 2]), 260 & 0xFF);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[page1 + 3]), 260 >> 8);
    // digit 2: flag at 8, page at 10
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[page1 + 10]), 299 & 0xFF);
    // 299 is stored as 43, then 1.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[page1 + 11]), 299 >> 8);
}

TEST(MakeHelp, RefusesBrokenSources) {
    struct Case {
        const char* what;
        // Runs on a complete, valid set of pages, so the refusal comes from this one change.
        std::function<void(HelpSources&)> change;
        std::string where;    // the place the message names
        std::string message;  // part of the message
    };
    // One character over the 77 that fit. The first case's lambda refers to this string, so it
    // must outlive the loop below.
    const std::string long_line(78, 'x');
    const std::vector<Case> cases{
        {"a line of 78 characters", [&](HelpSources& s) { s.write_page(2, "", {"ok", long_line}); },
         "page-02.txt:3", "78 characters long"},
        {"a jump to a missing page", [](HelpSources& s) { s.write_page(4, "jump 3: 40\n", {"x"}); },
         "page-04.txt:1", "jumps to page 40, which does not exist"},
        {"a gap in the pages", [](HelpSources& s) { fs::remove(s.dir() / "page-12.txt"); }, "help",
         "page 12 is missing"},
        {"too few pages for the screens", [](HelpSources& s) { fs::remove(s.dir() / "page-18.txt"); }, "help",
         "pages 0 to 18"},
        {"a range past the last page", [](HelpSources& s) { s.write_page(7, "range: 7 30\n", {"x"}); },
         "page-07.txt:1", "outside the pages"},
        {"a range that starts at 0", [](HelpSources& s) { s.write_page(2, "range: 0 4\n", {"x"}); },
         "page-02.txt:1", "outside the pages"},
        {"a page outside its own range", [](HelpSources& s) { s.write_page(9, "range: 1 4\n", {"x"}); },
         "page-09.txt:1", "outside its own range"},
        {"an entry page without a range", [](HelpSources& s) { s.write_page(5, "", {"x"}); }, "page-05.txt",
         "needs a range"},
        {"a twentieth line of text",
         [](HelpSources& s) { s.write_page(3, "", std::vector<std::string>(20, "line")); }, "page-03.txt:21",
         "only 19 show"},
        {"a character beyond ASCII", [](HelpSources& s) { s.write_page(3, "", {"caf\xC3\xA9"}); },
         "page-03.txt:2", "character code 195"},
        {"a tab", [](HelpSources& s) { s.write_page(3, "", {"a\tb"}); }, "page-03.txt:2", "tab"},
        {"no end of the header", [](HelpSources& s) { write_file(s.dir() / "page-03.txt", "range: 1 4\n"); },
         "page-03.txt", "---"},
        {"an unknown header line", [](HelpSources& s) { s.write_page(3, "title: Help\n", {"x"}); },
         "page-03.txt:1", "not a header line"},
        {"a jump on digit 0", [](HelpSources& s) { s.write_page(3, "jump 0: 1\n", {"x"}); }, "page-03.txt:1",
         "digit keys 1 to 9"},
        {"a page given twice", [](HelpSources& s) { write_file(s.dir() / "page-3.txt", "---\nx\n"); },
         "page-", "also given by"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new set for each case keeps earlier changes out.
        HelpSources src;
        c.change(src);
        ToolRun run = src.make();
        // Status 1 is the tool's own refusal; a tool that the shell cannot find would give 127.
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("mb_make_help: error: "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.where), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(src.out()));
    }
}

TEST(MakeHelp, RefusalLeavesAFormerHelpFileAsItWas) {
    HelpSources src;
    ASSERT_EQ(src.make().status, 0);
    std::string before = read_file(src.out());
    // 90 characters exceed the limit of 77, so the second run is refused while the first run's
    // file is in place.
    src.write_page(2, "", {std::string(90, 'x')});
    EXPECT_EQ(src.make().status, 1);
    EXPECT_EQ(read_file(src.out()), before);
}

TEST(MakeHelp, WarnsAboutPagesNoKeyReaches) {
    HelpSources src(25);  // pages 19 to 24: no range and no jump leads there
    ToolRun run = src.make();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("warning: page-24.txt cannot be reached"), std::string::npos) << run.output;
    // Page 17 is the end of page 7's range, so no warning may name it.
    EXPECT_EQ(run.output.find("page-17.txt"), std::string::npos) << run.output;
}

class SayingSources {
public:
    fs::path text() const { return tmp_ / "sayings.txt"; }
    fs::path sayings() const { return tmp_ / "saywhat.dat"; }
    fs::path deck() const { return tmp_ / "saypnt.dat"; }
    // Writes the source anew, then passes the paths in the order the tool takes them: source,
    // sayings, deck.
    ToolRun make(const std::string& content) const {
        write_file(text(), content);
        return run_tool("mb_make_sayings", {text(), sayings(), deck()});
    }

private:
    TempDir tmp_;
};

std::string lines_of(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += "Saying number " + std::to_string(i) + ".\n";
    return s;
}

TEST(MakeSayings, ScramblesEveryPositionAndDealsAFullDeck) {
    SayingSources src;
    // The comment and the blank line give no record, so the two sayings here and the six from
    // lines_of make 8.
    ToolRun run = src.make("# sayings\n\nFirst things first.\r\n   Padded   \n" + lines_of(6));
    ASSERT_EQ(run.status, 0) << run.output;
    std::string bytes = read_file(src.sayings());
    ASSERT_EQ(bytes.size(), 8 * kSayingRecordSize);
    const std::string first = "First things first.";
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[0]), first.size());
    // Checks all 80 positions, not just the 19 in use: the rest must hold scrambled blanks. The
    // cast cuts the sum to one byte, as it is stored.
    for (std::size_t i = 0; i < 80; ++i) {
        char plain = i < first.size() ? first[i] : ' ';
        EXPECT_EQ(static_cast<std::uint8_t>(bytes[1 + i]), static_cast<std::uint8_t>(plain + kSayingScramble))
            << "position " << i + 1;
    }
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[kSayingRecordSize]), 6u);  // "Padded", blanks trimmed

    std::string deck = read_file(src.deck());
    // Nine 16-bit numbers: the count still to be drawn, then eight saying numbers.
    ASSERT_EQ(deck.size(), 2u * 9u);
    EXPECT_EQ(le16(deck, 0), 8);
    std::set<int> numbers;
    for (std::size_t i = 1; i <= 8; ++i) numbers.insert(le16(deck, 2 * i));
    // The set drops duplicates, so eight positions that give 0 to 7 hold each saying once; their
    // order is left open.
    EXPECT_EQ(numbers, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(MakeSayings, RefusesBrokenSources) {
    struct Case {
        const char* what;
        std::string content;
        std::string message;
    };
    const std::vector<Case> cases{
        {"a saying of 80 characters", lines_of(7) + std::string(80, 'x') + "\n",
         "sayings.txt:8: saying is 80 characters long; at most 79"},
        {"six sayings", lines_of(6), "holds 6 sayings; at least 7"},
        {"a character beyond ASCII", lines_of(7) + "Caf\xC3\xA9 au lait.\n", "sayings.txt:8: character code 195"},
        {"a saying twice", lines_of(7) + "Saying number 2.\n", "sayings.txt:8: repeats the saying of line 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SayingSources src;
        ToolRun run = src.make(c.content);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(src.sayings()));
        // The tool has two outputs, and a refusal may leave neither behind.
        EXPECT_FALSE(fs::exists(src.deck()));
    }
}

}  // namespace
}  // namespace mb::test
