// The agenda's lines and JSON: the line layout, CP437 into UTF-8 or the
// locale's charset, and JSON escaping.
#include "cli/agenda_format.h"

#include <gtest/gtest.h>

#include "calendar/day_number.h"
#include "support/harness.h"

namespace mb::test {
namespace {

AgendaEntry entry(std::uint8_t k, DayNumber date, const std::string& text, bool early = false) {
    AgendaEntry e;
    e.kind = k;
    e.date = e.target = k == kind::kNonDated ? 0 : date;
    e.early = early;
    e.text = text;
    return e;
}

TEST(AgendaFormat, LineHoldsDateWeekdayAndText) {
    EXPECT_EQ(agenda_line(entry(kind::kWeekly, day_number_of(12, 15, 1993), "Team meeting")),
              "1993-12-15 Wed  Team meeting");
    EXPECT_EQ(agenda_line(entry(kind::kNonDated, 0, "Buy milk")), std::string(16, ' ') + "Buy milk");
    EXPECT_EQ(agenda_line(entry(kind::kYearly, day_number_of(2, 29, 2024), "Leap")), "2024-02-29 Thu  Leap");
    EXPECT_EQ(agenda_line(entry(kind::kOneTime, day_number_of(1, 1, 1), "First")), "0001-01-01 Mon  First");
}

TEST(AgendaFormat, Cp437BecomesUtf8OrTheLocalesCharset) {
    // 0x82 e acute, 0x9C pound sign, 0x10 the right-pointing triangle, 0xE1 sharp s.
    const std::string cp437 = "Caf\x82 \x9C" "5 \x10 Stra\xE1" "e";
    const std::string utf8 = "Caf\u00e9 \u00a35 \u25ba Stra\u00dfe";
    const std::string line = std::string(16, ' ') + utf8 + "\n";
    EXPECT_EQ(agenda_lines({entry(kind::kNonDated, 0, cp437)}, OutputCharset::utf8()), line);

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

TEST(AgendaFormat, JsonArrayOfObjects) {
    EXPECT_EQ(agenda_json({}), "[]\n");
    AgendaEntry later = entry(kind::kPeriod, day_number_of(3, 5, 2024), "Filter \"A\"", true);
    later.target = day_number_of(1, 20, 2024);
    EXPECT_EQ(agenda_json({entry(kind::kNonDated, 0, "Note"), later}),
              "[\n"
              "  {\"date\": null, \"weekday\": null, \"kind\": \"nondated\", \"text\": \"Note\", \"target\": null, "
              "\"early\": false},\n"
              "  {\"date\": \"2024-03-05\", \"weekday\": \"Tue\", \"kind\": \"periodic\", \"text\": \"Filter "
              "\\\"A\\\"\", \"target\": \"2024-01-20\", \"early\": true}\n"
              "]\n");
}

}  // namespace
}  // namespace mb::test
