// The agenda's lines and JSON: the line layout, CP437 into UTF-8 or the
// locale's charset, and JSON escaping.
#include "cli/agenda_format.h"

#include <gtest/gtest.h>

#include "base/day_number.h"
#include "support/harness.h"

namespace mb::test {
namespace {

// An agenda of entries (kind, date, text, early).
struct Entry {
    std::uint8_t kind;
    DayNumber date;
    std::string text;
    bool early = false;
    DayNumber target = 0;  // 0: the date
};

// The text is added before the entry, because push_back stores a copy of e and a later change to e
// would not reach the agenda. Non-dated entries keep the default date and target.
Agenda agenda_of(const std::vector<Entry>& entries) {
    Agenda a;
    for (const Entry& x : entries) {
        AgendaEntry e;
        e.kind = x.kind;
        if (x.kind != kind::kNonDated) {
            e.date = x.date;
            e.target = x.target == 0 ? x.date : x.target;
        }
        e.early = x.early;
        a.add_text(x.text, e);
        a.entries.push_back(e);
    }
    return a;
}

// Formats a one-entry agenda and strips its newline, so that expectations hold the bare line.
std::string line_of(const Entry& x) {
    std::string line = agenda_text(agenda_of({x}), AgendaForm::lines);
    EXPECT_EQ(line.back(), '\n');
    line.pop_back();
    return line;
}

TEST(AgendaFormat, LineHoldsDateWeekdayAndText) {
    EXPECT_EQ(line_of({kind::kWeekly, day_number_of(12, 15, 1993), "Team meeting"}), "1993-12-15 Wed  Team meeting");
    // The 16 blanks take the place of the date (10), a blank, the weekday (3) and two blanks,
    // which keeps the texts in one column.
    EXPECT_EQ(line_of({kind::kNonDated, 0, "Buy milk"}), std::string(16, ' ') + "Buy milk");
    EXPECT_EQ(line_of({kind::kYearly, day_number_of(2, 29, 2024), "Leap"}), "2024-02-29 Thu  Leap");
    EXPECT_EQ(line_of({kind::kOneTime, day_number_of(1, 1, 1), "First"}), "0001-01-01 Mon  First");
    EXPECT_EQ(line_of({kind::kOneTime, day_number_of(12, 31, 9999), "Last"}), "9999-12-31 Fri  Last");
}

// In the CP437 literal the split before "5" and before the last "e" ends the hex escape, which
// would otherwise take them in as further digits.
TEST(AgendaFormat, Cp437BecomesUtf8OrTheLocalesCharset) {
    // 0x82 e acute, 0x9C pound sign, 0x10 the right-pointing triangle, 0xE1 sharp s.
    const std::string cp437 = "Caf\x82 \x9C" "5 \x10 Stra\xE1" "e";
    const std::string utf8 = "Caf\u00e9 \u00a35 \u25ba Stra\u00dfe";
    const std::string line = std::string(16, ' ') + utf8 + "\n";
    EXPECT_EQ(agenda_text(agenda_of({{kind::kNonDated, 0, cp437}}), AgendaForm::lines), line);

    // LC_ALL is shared by the whole process: it is set twice here, then removed, and LC_CTYPE is
    // put back to C so that later tests do not inherit it.
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(OutputCharset::from_locale().codeset(), "");
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(OutputCharset::from_locale().codeset(), "");
    unsetenv("LC_ALL");
    std::setlocale(LC_CTYPE, "C");
    // ISO-8859-1 has e acute, the pound and sharp s, not the triangle.
    OutputCharset latin1 = OutputCharset::named("ISO-8859-1");
    ASSERT_EQ(latin1.codeset(), "ISO-8859-1");
    EXPECT_EQ(latin1.from_utf8(line), std::string(16, ' ') + "Caf\xE9 \xA3" "5 ? Stra\xDF" "e\n");
}

TEST(AgendaFormat, JsonStringsEscapeWhatJsonNeeds) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\b", "\"a\\\\b\""},
        {std::string("\x01\x1f\t\n\r\b\f", 7), "\"\\u0001\\u001f\\t\\n\\r\\b\\f\""},
        {"\u00e9\u25ba\x7f", "\"\u00e9\u25ba\x7f\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(json_string(c.in), c.out) << c.in;
}

// The second entry's date lies 45 days after its target, so a mix-up of the two fields would show.
// A comma separates the objects, with none after the last.
TEST(AgendaFormat, JsonArrayOfObjects) {
    EXPECT_EQ(agenda_text(Agenda{}, AgendaForm::json), "[]\n");
    EXPECT_EQ(agenda_text(agenda_of({{kind::kNonDated, 0, "Note"},
                                     {kind::kPeriod, day_number_of(3, 5, 2024), "Filter \"A\"", true,
                                      day_number_of(1, 20, 2024)}}),
                          AgendaForm::json),
              "[\n"
              "  {\"date\": null, \"weekday\": null, \"kind\": \"nondated\", \"text\": \"Note\", \"target\": null, "
              "\"early\": false},\n"
              "  {\"date\": \"2024-03-05\", \"weekday\": \"Tue\", \"kind\": \"periodic\", \"text\": \"Filter "
              "\\\"A\\\"\", \"target\": \"2024-01-20\", \"early\": true}\n"
              "]\n");
}

TEST(AgendaFormat, CountIsTheNumberOfEntries) {
    EXPECT_EQ(agenda_text(Agenda{}, AgendaForm::count), "0\n");
    EXPECT_EQ(agenda_text(agenda_of({{kind::kNonDated, 0, "a"}, {kind::kWeekly, 2451545, "b"}}), AgendaForm::count),
              "2\n");
}

TEST(AgendaFormat, LongAgendasComeOutWhole) {
    // Far more than one block of output, in every form.
    std::vector<Entry> many;
    std::string lines;
    for (int i = 0; i < 5000; ++i) {
        // Padding of 0 to 89 characters varies the line lengths, so that block boundaries can fall
        // at different places within a line. The integer division i / 10 puts ten entries on a
        // date, over 500 days from 2000-01-01.
        const std::string text = "Message " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 90), 'x');
        many.push_back({kind::kPeriod, 2451545.0 + i / 10, text});
        // The expected text is gathered from one-entry agendas, so it does not depend on how long
        // output is put together.
        lines += line_of(many.back()) + "\n";
    }
    const Agenda a = agenda_of(many);
    EXPECT_EQ(agenda_text(a, AgendaForm::lines), lines);
    const std::string json = agenda_text(a, AgendaForm::json);
    EXPECT_EQ(json.rfind("[\n  {\"date\": \"2000-01-01\"", 0), 0u);
    EXPECT_EQ(json.substr(json.size() - 4), "}\n]\n");
    std::size_t objects = 0;
    // Counts the starts of objects; ++at moves past the last find, or the search would return it
    // again without end.
    for (std::size_t at = 0; (at = json.find("\n  {", at)) != std::string::npos; ++at) ++objects;
    EXPECT_EQ(objects, many.size());
    EXPECT_EQ(json.find("}\n  {"), std::string::npos);  // every object but the last ends in "},"
}

}  // namespace
}  // namespace mb::test
