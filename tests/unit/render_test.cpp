#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <regex>
#include <string>

#include "render.h"
#include "render_targets.h"

namespace {

Screen blankScreen() {
    Screen s;
    setupScreen(s);
    clearScreen(s);
    return s;
}

// A screen holding every byte in every colour pair, blinking and not.
Screen busyScreen() {
    Screen s = blankScreen();
    for (int i = 0; i < screenColumns * screenRows - 1; ++i) {
        setTextColour(s, i % 16 + (i % 3 == 0 ? 16 : 0));
        setBackground(s, (i / 16) % 8);
        writeText(s, static_cast<char>(i % 256));
    }
    return s;
}

struct Parsed {
    std::vector<std::string> sequences; // each escape sequence, ESC included
    std::u32string text;                // everything else, decoded from UTF-8
    bool badUtf8 = false;
};

Parsed parse(const std::string& bytes) {
    Parsed p;
    for (size_t i = 0; i < bytes.size();) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x1b) {
            size_t j = i + 1;
            if (j < bytes.size() && bytes[j] == '[') {
                ++j;
                while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7e))
                    ++j;
            }
            p.sequences.push_back(bytes.substr(i, j + 1 - i));
            i = j + 1;
            continue;
        }
        int extra = b < 0x80 ? 0 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
        if (extra < 0 || i + extra >= bytes.size() + (extra == 0 ? 1 : 0)) {
            p.badUtf8 = true;
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : (b & 0x0F);
        for (int k = 1; k <= extra; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        p.text.push_back(cp);
        i += 1 + extra;
    }
    return p;
}

TEST(Render, SendsOnlyItsOwnSequencesAndNoControlCharacters) {
    std::string out;
    renderScreen(nullptr, busyScreen(), ecma48Target(), out);
    Parsed p = parse(out);
    EXPECT_FALSE(p.badUtf8);
    const std::regex allowed(R"(\x1b\[(\?25[lh]|[0-9;]*[HJm]))");
    for (const std::string& seq : p.sequences)
        EXPECT_TRUE(std::regex_match(seq, allowed)) << "unexpected sequence";
    for (char32_t cp : p.text) {
        EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
            << "control U+" << std::hex << static_cast<uint32_t>(cp);
    }
    EXPECT_EQ(p.text.size(), static_cast<size_t>(screenColumns * screenRows));
}

// Names whose glyphs' UTF-8 bytes are C1 controls to a terminal that does not decode
// UTF-8 (0x90 DCS, 0x9B CSI, 0x9D OSC, 0x9C ST), names of raw controls, and the bytes
// 0x80-0x9F themselves.
const std::string_view hostileNames[] = {
    "\xCD\xCD\xBC",            // ═ E2 95 90, ╝ E2 95 9D
    "\xBCrm -rf\x07\xCD",      // OSC ... BEL around text
    "\xBB\xC2\xCB",            // ╗ E2 95 97, ┬ E2 94 AC, ╦ E2 95 A6
    "\x1b]0;title\x07\x1b[2J", // raw OSC and erase
    "\x9b"
    "2J\x9d"
    "0;x\x9c\x90q\x9c",                 // raw C1: CSI, OSC, ST, DCS
    "\x80\x85\x8d\x8e\x8f\x9f\xe2\x95", // bytes that lead or follow in UTF-8
};

// The controls the targets move the cursor and shift character sets with.
bool movesWith(char32_t c) {
    return c == '\n' || c == '\r' || c == '\b' || c == 0x0E || c == 0x0F;
}

// Every byte a target can send that is not printable ASCII, outside its own sequences.
std::string nonAsciiBytes(const std::string& out) {
    std::string found;
    for (char ch : out) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80)
            found += ch;
    }
    return found;
}

TEST(Render, HostileNamesNeverReachAnyTerminalAsControls) {
    const Codeset codesets[] = {Codeset::utf8, Codeset::cp437, Codeset::latin1, Codeset::latin15,
                                Codeset::ascii};
    const RenderTarget bases[] = {ecma48Target(), xtermTarget(), screenTarget()};
    for (const RenderTarget& base : bases) {
        for (Codeset codeset : codesets) {
            const RenderTarget t = withCodeset(base, codeset);
            for (std::string_view name : hostileNames) {
                Screen s = blankScreen();
                moveCursor(s, 5, 10);
                writeText(s, name);
                std::string out;
                renderScreen(nullptr, s, t, out);
                std::string text;
                renderText(s, t, text);
                for (const std::string* bytes : {&out, &text}) {
                    const std::string high = nonAsciiBytes(*bytes);
                    SCOPED_TRACE(testing::Message()
                                 << "codeset " << static_cast<int>(codeset) << ", name "
                                 << testing::PrintToString(std::string(name)));
                    if (codeset == Codeset::utf8) {
                        Parsed p = parse(*bytes);
                        EXPECT_FALSE(p.badUtf8);
                        for (char32_t cp : p.text)
                            EXPECT_FALSE((cp < 0x20 && !movesWith(cp)) ||
                                         (cp >= 0x7F && cp <= 0x9F))
                                << std::hex << static_cast<uint32_t>(cp);
                    } else if (codeset == Codeset::ascii) {
                        EXPECT_EQ(high, "");
                    } else {
                        for (char ch : high)
                            EXPECT_GE(static_cast<unsigned char>(ch), 0xA0);
                    }
                    // Outside its own sequences, only the controls the target moves with.
                    Parsed p = parse(*bytes);
                    for (const std::string& seq : p.sequences)
                        EXPECT_TRUE(seq.size() >= 2 && (seq[1] == '[' || seq[1] == '(' ||
                                                        seq[1] == ')' || seq[1] == 'M'))
                            << testing::PrintToString(seq);
                }
                for (char ch : out)
                    EXPECT_TRUE(ch == '\x1b' || movesWith(static_cast<unsigned char>(ch)) ||
                                static_cast<unsigned char>(ch) >= 0x20)
                        << static_cast<int>(ch);
            }
        }
    }
}

TEST(Render, GlyphsByCodeset) {
    struct Case {
        uint8_t byte;
        Codeset codeset;
        bool lineDrawing;
        const char* sent;
    };
    const Case cases[] = {
        {0xC9, Codeset::utf8, true, "\u2554"},
        {0xC9, Codeset::cp437, true, "\xC9"},
        {0xC9, Codeset::latin1, true, "\x1b(0l\x1b(B"},
        {0xC9, Codeset::ascii, true, "\x1b(0l\x1b(B"},
        {0xC9, Codeset::ascii, false, "+"},
        {0xCD, Codeset::ascii, false, "-"},
        {0xBA, Codeset::ascii, false, "|"},
        {0xB6, Codeset::ascii, true, "\x1b(0u\x1b(B"},
        {0x82, Codeset::latin1, true, "\xE9"},
        {0x82, Codeset::ascii, true, "e"},
        {0x8E, Codeset::latin15, true, "\xC4"},
        {0xAB, Codeset::latin1, true, "\xBD"},
        {0xAB, Codeset::latin15, true, "?"},
        {0xB1, Codeset::latin1, true, "#"},
        {0xDB, Codeset::ascii, true, "#"},
        {0x9B, Codeset::latin1, true, "\xA2"},
        {0x9B, Codeset::cp437, true, "?"},
        {0x1B, Codeset::ascii, true, "<"},
        {0x1B, Codeset::utf8, true, "\u2190"},
        {0xFF, Codeset::latin1, true, "\xA0"},
        {0xFF, Codeset::ascii, true, " "},
        {0xE0, Codeset::ascii, true, "a"},
    };
    for (const Case& k : cases) {
        RenderTarget t = withCodeset(xtermTarget(), k.codeset);
        if (!k.lineDrawing)
            std::fill(std::begin(t.acs), std::end(t.acs), '\0');
        Screen before = blankScreen();
        Screen after = before;
        after.cells[2][2].ch = k.byte;
        TerminalPen pen{true, true, 7, 0, false};
        std::string out;
        renderScreen(&before, after, t, pen, out);
        // Down two rows, over two blanks written again, and back home.
        EXPECT_EQ(out, std::string("\n\n  ") + k.sent + "\x1b[H")
            << std::hex << int{k.byte} << " in codeset " << static_cast<int>(k.codeset);
    }
}

TEST(Render, FirstPaintClearsAndUnchangedScreenSendsNothing) {
    Screen s = busyScreen();
    std::string out;
    renderScreen(nullptr, s, ecma48Target(), out);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    std::string again;
    renderScreen(&s, s, ecma48Target(), again);
    EXPECT_EQ(again, "");
}

TEST(Render, OneChangedCellSendsOnePositionAndItsGlyph) {
    Screen before = blankScreen();
    Screen after = before;
    after.cells[9][39] = Cell{0xC9, 15, 1, false};
    std::string out;
    renderScreen(&before, after, ecma48Target(), out);
    // Palette 15 on 1 is bright white on ANSI blue (4): red and blue swap between the two.
    EXPECT_NE(out.find("\x1b[10;40H\x1b[0;97;44m\u2554"), std::string::npos) << out;
    EXPECT_LT(out.size(), 50u);
}

TEST(Render, PaletteColoursMapToAnsiWithBrightAsNinetiesNeverBold) {
    struct Case {
        int fg, bg;
        const char* sgr;
    };
    const Case cases[] = {{1, 4, "\x1b[0;34;41m"},  {4, 1, "\x1b[0;31;44m"},
                          {6, 3, "\x1b[0;33;46m"},  {9, 0, "\x1b[0;94;40m"},
                          {14, 7, "\x1b[0;93;47m"}, {132, 0, "\x1b[0;31;40;5m"},
                          {8, 2, "\x1b[0;90;42m"}};
    for (const Case& k : cases) {
        Screen before = blankScreen();
        Screen after = before;
        setTextColour(after, k.fg);
        setBackground(after, k.bg);
        writeText(after, 'x');
        std::string out;
        renderScreen(&before, after, ecma48Target(), out);
        EXPECT_NE(out.find(k.sgr), std::string::npos) << k.fg << "/" << k.bg << ": " << out;
        EXPECT_EQ(out.find("\x1b[1"), out.find("\x1b[1;")) << "no bold";
    }
}

TEST(Render, SmallTerminalGetsOnlyTheCellsThatFit) {
    std::string out;
    RenderTarget t = ecma48Target();
    t.rows = 24;
    t.columns = 60;
    renderScreen(nullptr, busyScreen(), t, out);
    std::smatch m;
    std::string rest = out;
    const std::regex position(R"(\x1b\[(\d+);(\d+)H)");
    while (std::regex_search(rest, m, position)) {
        EXPECT_LE(std::stoi(m[1]), 24);
        EXPECT_LE(std::stoi(m[2]), 60);
        rest = m.suffix();
    }
    EXPECT_EQ(parse(out).text.size(), 24u * 60u);
}

TEST(Render, Cp437TerminalGetsBytesWithControlsReplaced) {
    Screen s = blankScreen();
    writeText(s, std::string_view("\xC9\x1b[2J\x07\x9B"
                                  "A\x7F\xFE",
                                  10));
    std::string out;
    renderScreen(nullptr, s, withCodeset(ecma48Target(), Codeset::cp437), out);
    EXPECT_NE(out.find("\xC9?[2J??A?\xFE"), std::string::npos);
}

// From where the cursor is to where it is to go, on a screen that stays as it is: the
// bytes of the cheapest move.
TEST(Render, CursorTakesTheCheapestMove) {
    struct Case {
        int fromColumn, fromRow, column, row;
        const char* xterm;
        const char* ecma48;
    };
    const Case cases[] = {
        {5, 10, 1, 10, "\r", "\x1b[10H"},
        {5, 10, 1, 11, "\n", "\x1b[11H"},
        {5, 10, 1, 13, "\n\n\n", "\x1b[13H"},
        {5, 10, 3, 10, "\b\b", "\x1b[10;3H"},
        {5, 10, 6, 10, "\x1b[C", "\x1b[10;6H"},
        {5, 10, 20, 10, "\x1b[15C", "\x1b[10;20H"},
        {5, 10, 5, 9, "\x1b[A", "\x1b[9;5H"},
        {5, 10, 5, 4, "\x1b[6A", "\x1b[4;5H"},
        {5, 10, 5, 12, "\x1b[2B", "\x1b[12;5H"},
        {5, 10, 4, 11, "\x1b[B\b", "\x1b[11;4H"},
        {5, 10, 20, 25, "\x1b[25;20H", "\x1b[25;20H"},
        {70, 3, 1, 1, "\x1b[H", "\x1b[H"},
    };
    for (const Case& k : cases) {
        Screen from = blankScreen();
        moveCursor(from, k.fromColumn, k.fromRow);
        Screen to = from;
        moveCursor(to, k.column, k.row);
        std::string xterm, ecma48;
        renderScreen(&from, to, xtermTarget(), xterm);
        renderScreen(&from, to, ecma48Target(), ecma48);
        EXPECT_EQ(xterm, k.xterm) << k.fromColumn << "," << k.fromRow << " to " << k.column << ","
                                  << k.row;
        EXPECT_EQ(ecma48, k.ecma48);
    }
}

TEST(Render, PenGoesOutOnlyWhenTheTerminalDoesNotHaveIt) {
    Screen a = blankScreen();
    setTextColour(a, 14);
    setBackground(a, 1);
    moveCursor(a, 10, 5);
    writeText(a, "one");
    Screen b = a;
    moveCursor(b, 10, 5);
    writeText(b, "two");
    Screen c = b;
    setTextColour(c, 12);
    moveCursor(c, 10, 6);
    writeText(c, "x");
    moveCursor(c, 10, 7);
    setTextColour(c, 28); // blinking light red
    writeText(c, "y");
    setTextColour(c, 12);
    writeText(c, "z");
    // The terminal left in the pen "one" was written in.
    TerminalPen pen{true, true, 14, 1, false};
    std::string out;
    renderScreen(&a, b, xtermTarget(), pen, out);
    EXPECT_EQ(out, "\b\b\btwo") << "same pen: none sent";
    out.clear();
    renderScreen(&b, c, xtermTarget(), pen, out);
    // Only the foreground changes, then blinking is added, and only a reset takes it off.
    EXPECT_EQ(out, "\n\x1b[9C\x1b[91mx\x1b[B\b\x1b[5my\x1b[0;91;44mz")
        << testing::PrintToString(out);
}

// The Linux console takes 90-97 as bold and a colour, and 30-37 change the colour alone: a
// dark foreground after a bright one must turn the intensity back (22), or it shows bright.
TEST(Render, DarkForegroundAfterABrightOneTurnsTheIntensityBack) {
    struct Case {
        int penFg, fg;
        const char* sgr;
    };
    const Case cases[] = {{9, 4, "\x1b[22;31m"}, {15, 7, "\x1b[22;37m"}, {8, 0, "\x1b[22;30m"},
                          {4, 12, "\x1b[91m"},   {9, 12, "\x1b[91m"},    {3, 4, "\x1b[31m"}};
    for (const Case& k : cases) {
        Screen before = blankScreen();
        setBackground(before, 7);
        Screen after = before;
        setTextColour(after, k.fg);
        writeText(after, 'x');
        TerminalPen pen{true, true, static_cast<uint8_t>(k.penFg), 7, false};
        std::string out;
        renderScreen(&before, after, xtermTarget(), pen, out);
        EXPECT_EQ(out.substr(0, out.find('x')), k.sgr)
            << k.penFg << " to " << k.fg << ": " << testing::PrintToString(out);
    }
}

// The terminal clears in its own colours, which may not be black: after the clear every
// cell goes out, black blanks included, and nothing is erased.
TEST(Render, FirstPageSendsEveryCellAfterAPlainClear) {
    Screen s = blankScreen();
    moveCursor(s, 3, 2);
    writeText(s, "hello");
    setBackground(s, 4);
    moveCursor(s, 1, 20);
    clearToEol(s);
    for (const RenderTarget& t : {xtermTarget(), screenTarget()}) {
        std::string out;
        renderScreen(nullptr, s, t, out);
        const std::string start =
            std::string(t.hideCursor.view()) + "\x1b[0m" + std::string(t.clearAll.view());
        EXPECT_EQ(out.substr(0, start.size()), start) << testing::PrintToString(out);
        EXPECT_EQ(parse(out).text.size(), static_cast<size_t>(screenColumns * screenRows));
        EXPECT_EQ(out.find("\x1b[K"), std::string::npos) << testing::PrintToString(out);
    }
}

// A run of one glyph goes out whole, never as a repeat (ESC [ n b), which terminals that
// answer to xterm's name do not all honour; blanks are written, never erased.
TEST(Render, RunsAndBlanksGoOutWhole) {
    Screen before = blankScreen();
    moveCursor(before, 1, 3);
    writeText(before, std::string(60, 'x'));
    moveCursor(before, 1, 1);
    Screen after = blankScreen();
    moveCursor(after, 1, 3);
    writeText(after, std::string(30, '\xCD') + "ab" + std::string(20, ' ') + "cd");
    std::string bars;
    for (int i = 0; i < 30; ++i)
        bars += "\u2550";
    const std::string sent = "\n\n" + bars + "ab" + std::string(20, ' ') + "cd      \x1b[6D";
    for (const RenderTarget& t : {xtermTarget(), screenTarget()}) {
        TerminalPen pen{true, true, 7, 0, false};
        std::string out;
        renderScreen(&before, after, t, pen, out);
        EXPECT_EQ(out, sent) << testing::PrintToString(out);
    }
}

// Lines among blanks and text, in two colours, for the alternate set.
Screen linesAmongBlanks() {
    Screen s = blankScreen();
    setTextColour(s, 15);
    setBackground(s, 1);
    moveCursor(s, 3, 2);
    writeText(s, "\xC9" + std::string(10, '\xCD') + "\xBB");
    moveCursor(s, 3, 3);
    writeText(s, "\xBA   ab     \xBA");
    moveCursor(s, 3, 4);
    writeText(s, "\xC7\xC4 \xC4\xB6");
    setTextColour(s, 12);
    writeText(s, "\xC4\xC4");
    setBackground(s, 0);
    moveCursor(s, 3, 5);
    writeText(s, "\xC8" + std::string(10, '\xCD') + "\xBC");
    moveCursor(s, 1, 7);
    writeText(s, "\xDA \xBF \xB3 \xC0\xC4\xD9 x\xB3");
    return s;
}

// The bytes sent between entering the alternate set and leaving it that are neither a line
// the target draws there nor a cursor move; empty when there are none.
std::string strangersInTheAlternateSet(const std::string& out, const RenderTarget& t) {
    const std::string_view start = t.acsStart.view();
    const std::string_view end = t.acsEnd.view();
    const std::string_view lines(t.acs, sizeof t.acs);
    const std::regex move(R"(\x1b\[[0-9;]*[ABCDGHd])");
    std::string strangers;
    bool inside = false;
    for (size_t i = 0; i < out.size();) {
        const std::string_view rest = std::string_view(out).substr(i);
        if (rest.starts_with(start) || rest.starts_with(end)) {
            inside = rest.starts_with(start);
            i += inside ? start.size() : end.size();
            continue;
        }
        std::cmatch m;
        if (out[i] == '\x1b' && std::regex_search(out.data() + i, out.data() + out.size(), m, move,
                                                  std::regex_constants::match_continuous)) {
            i += static_cast<size_t>(m.length(0));
            continue;
        }
        const char ch = out[i++];
        if (inside && lines.find(ch) == std::string_view::npos && ch != '\b' && ch != '\r' &&
            ch != '\n')
            strangers +=
                testing::PrintToString(std::string(1, ch)) + " at " + std::to_string(i - 1) + "; ";
    }
    return strangers;
}

// Some terminals draw a missing glyph for anything but a line in the alternate set, spaces
// included: nothing else goes out there, on a first page or a flip, in any codeset that
// draws lines through it.
TEST(Render, NothingButLinesAndMovesInsideTheAlternateSet) {
    const Screen first = linesAmongBlanks();
    Screen next = first;
    // Lines changed a few cells apart, so moves between them may write the cells on the way.
    next.cells[6][0].ch = '\xC2';
    next.cells[6][4].ch = '\xC5';
    next.cells[6][7].ch = '\xC1';
    next.cells[3][3].ch = '\xC4';
    next.cells[1][7].fg = 14;
    for (const RenderTarget& base : {xtermTarget(), screenTarget()}) {
        for (Codeset codeset : {Codeset::ascii, Codeset::latin1}) {
            const RenderTarget t = withCodeset(base, codeset);
            TerminalPen pen;
            std::string out;
            renderScreen(nullptr, first, t, pen, out);
            EXPECT_EQ(strangersInTheAlternateSet(out, t), "")
                << testing::PrintToString(t.acsStart.view()) << " first page "
                << testing::PrintToString(out);
            out.clear();
            renderScreen(&first, next, t, pen, out);
            EXPECT_EQ(strangersInTheAlternateSet(out, t), "")
                << testing::PrintToString(t.acsStart.view()) << " flip "
                << testing::PrintToString(out);
            EXPECT_NE(out.find(t.acsStart.view()), std::string::npos) << "lines were sent";
        }
    }
}

TEST(Render, PlainTextFollowsTheCodeset) {
    Screen s = blankScreen();
    moveCursor(s, 2, 1);
    writeText(s, "\xC9\xCD\xBB \x82t\xE9");
    moveCursor(s, 1, 3);
    writeText(s, "end  ");
    struct Case {
        Codeset codeset;
        const char* text;
    };
    const Case cases[] = {{Codeset::utf8, " \u2554\u2550\u2557 \u00E9t\u0398\n\nend\n"},
                          {Codeset::latin1, " +-+ \xE9tO\n\nend\n"},
                          {Codeset::ascii, " +-+ etO\n\nend\n"},
                          {Codeset::cp437, " \xC9\xCD\xBB ?t\xE9\n\nend\n"}};
    for (const Case& k : cases) {
        RenderTarget t = withCodeset(ecma48Target(), k.codeset);
        t.plainText = true;
        std::string text;
        renderText(s, t, text);
        EXPECT_EQ(text, k.text) << static_cast<int>(k.codeset);
        std::string out;
        renderScreen(nullptr, s, t, out);
        EXPECT_EQ(out, "") << "no escape sequence";
    }
}

TEST(Render, CodesetsByName) {
    struct Case {
        const char* name;
        Codeset codeset;
    };
    const Case cases[] = {{"UTF-8", Codeset::utf8},        {"utf8", Codeset::utf8},
                          {"ISO-8859-1", Codeset::latin1}, {"ISO8859-15", Codeset::latin15},
                          {"CP437", Codeset::cp437},       {"ANSI_X3.4-1968", Codeset::ascii},
                          {"KOI8-R", Codeset::ascii},      {"", Codeset::ascii}};
    for (const Case& k : cases)
        EXPECT_EQ(codesetNamed(k.name), k.codeset) << k.name;
}

} // namespace
