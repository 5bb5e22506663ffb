#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mb {
namespace {

std::vector<KeyEvent> drain(KeyDecoder& d) {
    std::vector<KeyEvent> out;
    while (d.has_key()) out.push_back(d.take());
    return out;
}

// All bytes in one read, then enough quiet time for anything pending to settle.
std::vector<KeyEvent> decode(std::string_view bytes) {
    KeyDecoder d;
    d.feed(bytes, 0);
    d.expire(10'000);
    return drain(d);
}

// One byte per read, 1 ms apart: the same keys as in one read.
std::vector<KeyEvent> decode_bytewise(std::string_view bytes) {
    KeyDecoder d;
    std::int64_t t = 0;
    for (char c : bytes) d.feed(std::string_view(&c, 1), t++);
    d.expire(t + 10'000);
    return drain(d);
}

KeyEvent ch(std::uint8_t c, std::uint8_t s) { return KeyEvent{c, s}; }
KeyEvent sp(std::uint8_t s) { return key_special(s); }

struct Case {
    const char* bytes;
    KeyEvent key;
};

const Case kKeys[] = {
    // Characters with their top-row scan codes.
    {"a", ch('a', 30)}, {"Z", ch('Z', 44)}, {"1", ch('1', 2)}, {"0", ch('0', 11)}, {"!", ch('!', 2)},
    {" ", ch(' ', 57)}, {"-", ch('-', 12)}, {"}", ch('}', 27)}, {"~", ch('~', 41)}, {"/", ch('/', 53)},
    // Enter in every form, Backspace, Tab.
    {"\r", key_enter()}, {"\n", key_enter()}, {"\x1bOM", key_enter()},
    {"\x7f", key_backspace()}, {"\b", key_backspace()}, {"\t", key_tab()},
    // Ctrl+letter as the PC gives it.
    {"\x01", ch(1, 30)}, {"\x03", ch(3, 46)}, {"\x1a", ch(26, 44)},
    // Cursor keys, CSI and SS3.
    {"\x1b[A", sp(scan::kUp)}, {"\x1b[B", sp(scan::kDown)}, {"\x1b[C", sp(scan::kRight)}, {"\x1b[D", sp(scan::kLeft)},
    {"\x1bOA", sp(scan::kUp)}, {"\x1bOB", sp(scan::kDown)}, {"\x1bOC", sp(scan::kRight)}, {"\x1bOD", sp(scan::kLeft)},
    {"\x1b[H", sp(scan::kHome)}, {"\x1b[F", sp(scan::kEnd)}, {"\x1bOH", sp(scan::kHome)}, {"\x1bOF", sp(scan::kEnd)},
    // VT220 editing keys, and the rxvt / Linux console numbers for Home and End.
    {"\x1b[1~", sp(scan::kHome)}, {"\x1b[4~", sp(scan::kEnd)}, {"\x1b[7~", sp(scan::kHome)}, {"\x1b[8~", sp(scan::kEnd)},
    {"\x1b[2~", sp(scan::kIns)}, {"\x1b[3~", sp(scan::kDel)}, {"\x1b[5~", sp(scan::kPgUp)}, {"\x1b[6~", sp(scan::kPgDn)},
    // Ctrl forms, xterm style.
    {"\x1b[1;5D", sp(scan::kCtrlLeft)}, {"\x1b[1;5C", sp(scan::kCtrlRight)}, {"\x1b[1;5F", sp(scan::kCtrlEnd)},
    {"\x1b[1;5H", sp(scan::kCtrlHome)}, {"\x1b[5;5~", sp(scan::kCtrlPgUp)}, {"\x1b[6;5~", sp(scan::kCtrlPgDn)},
    {"\x1b[1;6C", sp(scan::kCtrlRight)},  // Ctrl+Shift
    {"\x1bO5D", sp(scan::kCtrlLeft)},     // older xterm
    // Shift and Alt are not PC navigation modifiers that MBELL reads.
    {"\x1b[1;2C", sp(scan::kRight)}, {"\x1b[1;3D", sp(scan::kLeft)}, {"\x1b[5;2~", sp(scan::kPgUp)},
    // rxvt.
    {"\x1b[7^", sp(scan::kCtrlHome)}, {"\x1b[8^", sp(scan::kCtrlEnd)}, {"\x1b[5^", sp(scan::kCtrlPgUp)},
    {"\x1b[6^", sp(scan::kCtrlPgDn)}, {"\x1bOd", sp(scan::kCtrlLeft)}, {"\x1bOc", sp(scan::kCtrlRight)},
    {"\x1b[3$", sp(scan::kDel)}, {"\x1b[c", sp(scan::kRight)},
    // Keypad in application mode: characters, never arrows.
    {"\x1bOp", ch('0', 11)}, {"\x1bOx", ch('8', 9)}, {"\x1bOk", ch('+', 13)}, {"\x1bOn", ch('.', 52)},
    // Function keys and Shift+Tab, with the PC's codes.
    {"\x1bOP", sp(59)}, {"\x1b[15~", sp(63)}, {"\x1b[24~", sp(134)}, {"\x1b[[A", sp(59)}, {"\x1b[Z", sp(scan::kTab)},
    // UTF-8 of characters that CP437 has.
    {"\xc3\xa9", ch(130, 0)},      // é
    {"\xc3\x87", ch(128, 0)},      // Ç
    {"\xc2\xa3", ch(156, 0)},      // £
    {"\xc3\x9f", ch(225, 0)},      // ß
    {"\xe2\x96\x91", ch(176, 0)},  // ░
    {"\xc2\xa0", ch(255, 0)},      // no-break space
};

TEST(KeyDecoder, DecodesEachKeyInOneReadAndByteByByte) {
    for (const Case& c : kKeys) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(decode(c.bytes), std::vector<KeyEvent>{c.key});
        EXPECT_EQ(decode_bytewise(c.bytes), std::vector<KeyEvent>{c.key});
    }
}

TEST(KeyDecoder, KeysInARowComeOutInOrder) {
    EXPECT_EQ(decode("M\x1b[Bx\r\x1b[1;5C\x7f"),
              (std::vector<KeyEvent>{key_char('M'), sp(scan::kDown), key_char('x'), key_enter(), sp(scan::kCtrlRight),
                                     key_backspace()}));
}

// Each of these is swallowed whole: the "x" after it is the only key.
const char* const kSwallowed[] = {
    "\x1b[200~",          // bracketed paste start
    "\x1b[?1;2c",         // device attributes report
    "\x1b[<0;10;5M",      // SGR mouse report
    "\x1b[M CX",          // X10 mouse report: a click at column 35 (C), row 56 (X)
    "\x1b[M`\xff\x7f",    // wheel up, far right and down
    "\x1b[I",             // focus in
    "\x1b[99~",           // unknown key number
    "\x1b[E",             // keypad 5
    "\x1bOE",
    "\x1b[1;5E",
    "\x1b[0 q",           // intermediate byte
    "\x1b[1:2A",          // sub-parameters
    "\x1b[[z",            // Linux console, unknown
    "\xe2\x82\xac",       // € has no CP437 code
    "\xf0\x9f\x98\x80",   // emoji
    "\xe2\x99\xaa",       // ♪ is CP437 13, but must not read as Enter
    "\xe2\x98\xba",       // ☺ is CP437 1, but must not read as Ctrl+A
    "\xff", "\x80",       // stray bytes
    "\xc0\x80",           // overlong NUL
    "\xed\xa0\x80",       // a surrogate
    "\x00",
};

TEST(KeyDecoder, SwallowsUnknownSequencesWhole) {
    for (const char* s : kSwallowed) {
        std::string bytes = std::string(s, s[0] == 0 ? 1 : std::char_traits<char>::length(s)) + "x";
        SCOPED_TRACE(testing::PrintToString(bytes));
        EXPECT_EQ(decode(bytes), std::vector<KeyEvent>{key_char('x')});
        EXPECT_EQ(decode_bytewise(bytes), std::vector<KeyEvent>{key_char('x')});
    }
}

TEST(KeyDecoder, SwallowsAnOverlongSequenceAsItStreamsIn) {
    std::string garbage = "\x1b[" + std::string(500, '1') + "m";
    EXPECT_EQ(decode(garbage + "x"), std::vector<KeyEvent>{key_char('x')});
    EXPECT_EQ(decode_bytewise(garbage + "x"), std::vector<KeyEvent>{key_char('x')});
}

TEST(KeyDecoder, SequenceCutByAnotherKeyIsDroppedAndTheKeyCounts) {
    EXPECT_EQ(decode("\x1b[\r"), std::vector<KeyEvent>{key_enter()});
    EXPECT_EQ(decode("\x1b[1;\x1b[A"), std::vector<KeyEvent>{sp(scan::kUp)});
    EXPECT_EQ(decode("\xc3" "a"), std::vector<KeyEvent>{key_char('a')});  // cut UTF-8
}

TEST(KeyDecoder, MouseReportCutByAControlByteIsDroppedAndTheByteCounts) {
    EXPECT_EQ(decode("\x1b[M \r"), std::vector<KeyEvent>{key_enter()});
    EXPECT_EQ(decode("\x1b[M!!\x1b[A"), std::vector<KeyEvent>{sp(scan::kUp)});
    EXPECT_EQ(decode("\x1b[M"), std::vector<KeyEvent>{});  // cut off by the timeout
}

TEST(KeyDecoder, SequenceSplitAcrossReadsWithinTheTimeout) {
    KeyDecoder d(100);
    d.feed("\x1b[", 0);
    d.feed("1;5", 60);
    EXPECT_FALSE(d.has_key());
    d.feed("C", 120);
    EXPECT_EQ(drain(d), std::vector<KeyEvent>{sp(scan::kCtrlRight)});
    d.feed("\xe2", 200);
    d.feed("\x96", 250);
    d.feed("\x88", 300);
    EXPECT_EQ(drain(d), std::vector<KeyEvent>{ch(219, 0)});  // █
}

TEST(KeyDecoder, LoneEscIsAKeyOnceTheTimeoutRunsOut) {
    KeyDecoder d(100);
    EXPECT_EQ(d.deadline(), std::nullopt);
    d.feed("\x1b", 1000);
    EXPECT_EQ(d.deadline(), 1100);
    d.expire(1099);
    EXPECT_FALSE(d.has_key());
    d.expire(1100);
    EXPECT_EQ(drain(d), std::vector<KeyEvent>{key_esc()});
    EXPECT_EQ(d.deadline(), std::nullopt);
}

TEST(KeyDecoder, ByteAfterTheTimeoutDoesNotJoinTheEsc) {
    KeyDecoder d(100);
    d.feed("\x1b", 0);
    d.feed("[A", 150);  // no expire call in between: the late bytes settle it
    EXPECT_EQ(drain(d), (std::vector<KeyEvent>{key_esc(), key_char('['), key_char('A')}));
}

TEST(KeyDecoder, TimeoutSettlesIncompleteInput) {
    struct Settle {
        const char* bytes;
        std::vector<KeyEvent> keys;
    };
    const Settle cases[] = {
        {"\x1b[", {key_esc(), key_char('[')}},  // Alt+[
        {"\x1bO", {key_esc(), key_char('O')}},  // Alt+Shift+O
        {"\x1b[1;5", {}},                       // a cut-off sequence is dropped
        {"\x1bO5", {}},
        {"\xe2\x96", {}},                       // a cut-off character too
    };
    for (const Settle& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        KeyDecoder d(100);
        d.feed(c.bytes, 0);
        EXPECT_FALSE(d.has_key());
        d.expire(100);
        EXPECT_EQ(drain(d), c.keys);
        d.feed("x", 200);
        EXPECT_EQ(drain(d), std::vector<KeyEvent>{key_char('x')});
    }
}

TEST(KeyDecoder, EscBeforeAnOrdinaryKeyIsEscThenTheKey) {
    // Esc typed ahead, or Alt+key: the Esc is never lost.
    EXPECT_EQ(decode("\x1bx"), (std::vector<KeyEvent>{key_esc(), key_char('x')}));
    EXPECT_EQ(decode("\x1b\r"), (std::vector<KeyEvent>{key_esc(), key_enter()}));
    EXPECT_EQ(decode("\x1b\x1b[A"), (std::vector<KeyEvent>{key_esc(), sp(scan::kUp)}));
    EXPECT_EQ(decode("\x1b\xc3\xa9"), (std::vector<KeyEvent>{key_esc(), ch(130, 0)}));

    KeyDecoder d(100);
    d.feed("\x1b\x1b", 0);  // the first Esc is settled by the second at once
    EXPECT_EQ(drain(d), std::vector<KeyEvent>{key_esc()});
    d.expire(100);
    EXPECT_EQ(drain(d), std::vector<KeyEvent>{key_esc()});
}

TEST(KeyDecoder, AddedSequencesAreKeys) {
    KeyDecoder d;
    EXPECT_TRUE(d.add_sequence("\x1b" "A", sp(scan::kUp)));  // VT52 style
    EXPECT_TRUE(d.add_sequence("\x1bOw", sp(scan::kHome)));  // overrides the keypad 7
    EXPECT_TRUE(d.add_sequence("\x1b[25;9z", sp(scan::kCtrlEnd)));
    d.feed("\x1b" "A\x1bOw\x1b[25;9z", 0);
    EXPECT_EQ(drain(d), (std::vector<KeyEvent>{sp(scan::kUp), sp(scan::kHome), sp(scan::kCtrlEnd)}));
}

TEST(KeyDecoder, PrefixOfAnAddedSequenceWaitsThenFallsBack) {
    KeyDecoder d(100);
    ASSERT_TRUE(d.add_sequence("\x1bGH", sp(scan::kCtrlHome)));
    d.feed("\x1bG", 0);
    EXPECT_FALSE(d.has_key());
    d.feed("x", 10);
    EXPECT_EQ(drain(d), (std::vector<KeyEvent>{key_esc(), key_char('G'), key_char('x')}));
    d.feed("\x1bG", 20);
    d.expire(120);
    EXPECT_EQ(drain(d), (std::vector<KeyEvent>{key_esc(), key_char('G')}));
}

TEST(KeyDecoder, RefusesSequencesThatDoNotBeginWithEsc) {
    KeyDecoder d;
    EXPECT_FALSE(d.add_sequence("", sp(scan::kUp)));
    EXPECT_FALSE(d.add_sequence("\x1b", sp(scan::kUp)));
    EXPECT_FALSE(d.add_sequence("\x7f", sp(scan::kDel)));
    d.feed("\x7f", 0);
    EXPECT_EQ(drain(d), std::vector<KeyEvent>{key_backspace()});
}

TEST(KeyDecoder, ClearForgetsKeysAndIncompleteInput) {
    KeyDecoder d(100);
    d.feed("ab\x1b[1", 0);
    EXPECT_EQ(d.keys_ready(), 2u);
    d.clear();
    EXPECT_FALSE(d.has_key());
    EXPECT_EQ(d.deadline(), std::nullopt);
    d.feed(";5C", 10);  // the rest of the cleared sequence is plain typing now
    EXPECT_EQ(drain(d), (std::vector<KeyEvent>{key_char(';'), key_char('5'), key_char('C')}));
}

}  // namespace
}  // namespace mb
