#include "base/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace mb {
namespace {

TEST(Cp437, ThePcSymbolsHaveTheirGlyphs) {
    const struct {
        std::uint8_t code;
        char32_t glyph;
    } cases[] = {
        {0, U' '},       {1, U'\u263A'},   {13, U'\u266A'},  {16, U'\u25BA'}, {17, U'\u25C4'},
        {24, U'\u2191'}, {25, U'\u2193'},  {26, U'\u2192'},  {27, U'\u2190'}, {65, U'A'},
        {127, U'\u2302'}, {130, U'\u00E9'}, {174, U'\u00AB'}, {175, U'\u00BB'}, {186, U'\u2551'},
        {201, U'\u2554'}, {205, U'\u2550'}, {225, U'\u00DF'}, {255, U'\u00A0'},
    };
    for (const auto& c : cases) EXPECT_EQ(cp437_to_unicode(c.code), c.glyph) << int(c.code);
}

// A glyph used twice would show two codes alike and read back as one of them.
TEST(Cp437, EveryCodeAboveZeroHasAGlyphOfItsOwnAndReadsBack) {
    std::set<char32_t> glyphs;
    for (int code = 1; code < 256; ++code) {
        const std::string one(1, static_cast<char>(code));
        EXPECT_TRUE(glyphs.insert(cp437_to_unicode(static_cast<std::uint8_t>(code))).second) << code;
        EXPECT_EQ(utf8_to_cp437(cp437_to_utf8(one)), one) << code;
    }
}

TEST(Cp437, AppendingInRunsGivesTheSameUtf8) {
    std::string all;
    for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
    for (const std::string& text : {all, std::string("plain ASCII only"), std::string("mixed \x82t\xE9 and \x10"), std::string()}) {
        std::string out = "kept ";
        append_cp437_as_utf8(out, text);
        EXPECT_EQ(out, "kept " + cp437_to_utf8(text));
    }
    // A code to convert at every place of a run read eight bytes at a time.
    for (int code : {0, 0x1F, 0x7F, 0x80, 0xFF}) {
        for (std::size_t at = 0; at < 17; ++at) {
            std::string text(17, 'a');
            text[at] = static_cast<char>(code);
            std::string out;
            append_cp437_as_utf8(out, text);
            EXPECT_EQ(out, cp437_to_utf8(text)) << code << " at " << at;
        }
    }
}

TEST(Cp437, CharactersWithoutACodeBecomeAQuestionMark) {
    EXPECT_EQ(utf8_to_cp437("\xE2\x82\xAC 5"), "? 5");  // the euro sign
}

}  // namespace
}  // namespace mb
