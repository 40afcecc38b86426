#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "keys.h"

namespace {

using namespace std::string_literals;

// A key without a character: 0 and its scan code.
std::string scan(int code) {
    return {'\0', static_cast<char>(code)};
}

const std::string escKey = "\033";

std::string visible(std::string_view bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        s += c >= 0x20 && c < 0x7f ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    return s;
}

std::string decodeWhole(std::string_view bytes, KeyDecoder& d) {
    std::string out;
    decodeKeys(d, bytes, 0, out);
    return out;
}

std::string decodeByteByByte(std::string_view bytes, KeyDecoder& d) {
    std::string out;
    for (char b : bytes)
        decodeKeys(d, std::string_view(&b, 1), 0, out);
    return out;
}

struct Case {
    std::string in;
    std::string out;
};

// Each input is complete: nothing is left waiting after it.
const Case cases[] = {
    // Plain bytes.
    {"aQ+-", "aQ+-"},
    {"\r\x08\x7f", "\r\x08\x7f"},
    {"\xe9\xff", "\xe9\xff"},
    {"\0"s, scan(3)},
    // Cursor keys: normal, application mode, xterm modifiers, rxvt's forms.
    {"\033[A", scan(72)},
    {"\033[B", scan(80)},
    {"\033OC", scan(77)},
    {"\033OD", scan(75)},
    {"\033[1;5A", scan(141)},
    {"\033[1;5B", scan(145)},
    {"\033[1;5D", scan(115)},
    {"\033[1;2A", scan(72)},
    {"\033[1;3C", scan(157)},
    {"\033[1;7A", scan(152)},
    {"\033[1;9B", scan(160)},
    {"\033O5A", scan(141)},
    {"\033[a", scan(72)},
    {"\033Oa", scan(141)},
    {"\033Od", scan(115)},
    {"\033\033[A", scan(152)},
    {"\033\033OD", scan(155)},
    // Editing keys.
    {"\033[H", scan(71)},
    {"\033[F", scan(79)},
    {"\033OH", scan(71)},
    {"\033OF", scan(79)},
    {"\033[1~", scan(71)},
    {"\033[7~", scan(71)},
    {"\033[4~", scan(79)},
    {"\033[8~", scan(79)},
    {"\033[2~", scan(82)},
    {"\033[3~", scan(83)},
    {"\033[5~", scan(73)},
    {"\033[6~", scan(81)},
    {"\033[1;5H", scan(119)},
    {"\033[1;5F", scan(117)},
    {"\033[5;5~", scan(132)},
    {"\033[6;5~", scan(118)},
    {"\033[3;5~", scan(147)},
    {"\033[1;3H", scan(151)},
    {"\033[4;3~", scan(159)},
    {"\033[5;3~", scan(153)},
    {"\033[6;3~", scan(161)},
    {"\033[2;3~", scan(162)},
    {"\033[3;3~", scan(163)},
    {"\033[2^", scan(146)},
    {"\033[2$", scan(82)},
    {"\033[7^", scan(119)},
    {"\033\033[6~", scan(161)},
    {"\033[Z", scan(15)},
    // Function keys.
    {"\033OP", scan(59)},
    {"\033OS", scan(62)},
    {"\033[[A", scan(59)},
    {"\033[[E", scan(63)},
    {"\033[11~", scan(59)},
    {"\033[15~", scan(63)},
    {"\033[17~", scan(64)},
    {"\033[21~", scan(68)},
    {"\033[23~", scan(133)},
    {"\033[24~", scan(134)},
    {"\033[1;2P", scan(84)},
    {"\033[1;5Q", scan(95)},
    {"\033[1;3S", scan(107)},
    {"\033O2R", scan(86)},
    {"\033[15;2~", scan(88)},
    {"\033[20;5~", scan(102)},
    {"\033[21;3~", scan(113)},
    {"\033[23;2~", scan(135)},
    {"\033[24;2~", scan(136)},
    {"\033[23;5~", scan(137)},
    {"\033[24;5~", scan(138)},
    {"\033[23;3~", scan(139)},
    {"\033[24;3~", scan(140)},
    {"\033[25~", scan(86)},
    {"\033[34~", scan(93)},
    {"\033[11^", scan(94)},
    {"\033[21^", scan(103)},
    {"\033[24$", scan(136)},
    {"\033[33^", scan(102)},
    {"\033[[B\033[[C", scan(60) + scan(61)},
    {"\033\033OP", scan(104)},
    {"\033\033[[E", scan(108)},
    // The keypad in application mode.
    {"\033Ok\033Om", "+-"},
    {"\033OM\033Op\033Oy", "\r09"},
    // Alt with a letter, a digit, "-" or "=".
    {"\033x", scan(45)},
    {"\033X", scan(45)},
    {"\033q\033Q\033p\033a\033l\033z\033m",
     scan(16) + scan(16) + scan(25) + scan(30) + scan(38) + scan(44) + scan(50)},
    {"\0331\0339\0330\033-\033=", scan(120) + scan(128) + scan(129) + scan(130) + scan(131)},
    // Alt with a key that has no Alt code is dropped; the byte after is a key again.
    {"\033+a", "a"},
    {"\033\rb", "b"},
    {"\033\033\033+", escKey + escKey},
    // ESC ESC not going on into a sequence: the first is the Esc key.
    {"\033\033x", escKey + scan(45)},
    {"\033\033\033[A", escKey + scan(152)},
    // A control byte ends an unfinished sequence and is typed.
    {"\033[1\r", "\r"},
    {"\033[1;5\033[B", scan(80)},
    {"\033O\rc", scan(24) + "\rc"},
    {"\033[[\x7f", "\x7f"},
    // Keys and characters mixed.
    {"\033[Aq\033[6~Q", scan(72) + "q" + scan(81) + "Q"},
};

TEST(DecodeKeys, TurnsTerminalBytesIntoPcKeys) {
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.in));
        KeyDecoder d;
        EXPECT_EQ(visible(decodeWhole(c.in, d)), visible(c.out));
        EXPECT_FALSE(keysPending(d));
    }
}

TEST(DecodeKeys, GivesTheSameKeysWhenBytesArriveOneByOne) {
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.in));
        KeyDecoder d;
        EXPECT_EQ(visible(decodeByteByByte(c.in, d)), visible(c.out));
        EXPECT_FALSE(keysPending(d));
    }
}

TEST(DecodeKeys, LoneEscIsTheEscKeyOnceTheWaitPasses) {
    KeyDecoder d;
    std::string out;
    decodeKeys(d, "\033", 0, out);
    decodeKeys(d, "", escapeWaitMs - 1, out);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(keysPending(d));
    decodeKeys(d, "", escapeWaitMs, out);
    EXPECT_EQ(out, escKey);
    EXPECT_FALSE(keysPending(d));
}

TEST(DecodeKeys, ResolvesWhatIsPendingBeforeTheBytesAfterTheWait) {
    struct Wait {
        std::string before;
        std::string after;
        std::string out;
    };
    const Wait waits[] = {
        {"\033", "[A", escKey + "[A"},
        {"\033", "\033OA", escKey + scan(72)},
        {"\033\033", "", escKey + escKey},
        {"\033O", "", scan(24)},
        {"\033[", "x", "x"},
        {"\033\033O", "", escKey + scan(24)},
        {"\033\033[", "", escKey},
        {"\033[1;", "5A", "5A"},
        {"\033[[", "", ""},
        {"\033\033[6", "~", "~"},
        {"x\033", "", "x" + escKey},
    };
    for (const Wait& w : waits) {
        SCOPED_TRACE(visible(w.before) + " | " + visible(w.after));
        KeyDecoder d;
        std::string out;
        decodeKeys(d, w.before, 0, out);
        decodeKeys(d, w.after, escapeWaitMs, out);
        EXPECT_EQ(visible(out), visible(w.out));
        EXPECT_FALSE(keysPending(d));
    }
}

TEST(DecodeKeys, SwallowsUnknownSequencesWhole) {
    std::string longRun = "\033[";
    for (int i = 0; i < 1000; ++i)
        longRun += "1;";
    longRun += "A";
    const std::string unknown[] = {
        "\033[99~", "\033[?1;2c", "\033[<0;10;5M", "\033[[Z",    "\033[2A", "\033[5;5;5~",
        "\033O~",   "\033[1;5X",  "\033[99$",      "\033[1;2$y", "\033[ q", longRun,
    };
    for (const std::string& u : unknown) {
        SCOPED_TRACE(visible(u.substr(0, 40)));
        KeyDecoder d;
        EXPECT_EQ(visible(decodeWhole(u + "z", d)), "z");
        KeyDecoder split;
        EXPECT_EQ(visible(decodeByteByByte(u + "z", split)), "z");
    }
}

TEST(DecodeKeys, KeepsPendingBytesBoundedOnAHostileStream) {
    KeyDecoder d;
    std::string out;
    decodeKeys(d, "\033[", 0, out);
    const std::string chunk = "123;45?:< !\"#$%&'()*+,-./";
    std::size_t longest = 0;
    for (int i = 0; i < 20000; ++i) {
        decodeKeys(d, chunk, 0, out);
        longest = std::max(longest, d.pending.size());
    }
    EXPECT_LE(longest, 32u);
    decodeKeys(d, "~z", 0, out);
    EXPECT_EQ(out, "z");
    EXPECT_FALSE(keysPending(d));
}

} // namespace
