/*
 * Checks the output string renderScreen produces when it turns a Screen into terminal output. The
 * tests build a screen on blankScreen or busyScreen and render it against an earlier screen, or
 * against nullptr for a first paint. Some then search the string for exact sequences; others pass
 * it through parse, which separates escape sequences from decoded text so that the two can be
 * judged by different rules.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "render.h"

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
        // The background changes every 16 characters and blinking follows i % 3, so within 384
        // characters, the least common multiple of 128 and 3, each colour pair comes up both ways.
        // For i = 18 this gives 2 + 16 = 18 on background 1.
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
            // After ESC and a bracket the sequence runs to its final byte, 0x40 to 0x7e; any other
            // escape is taken as ESC and one byte.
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
        // The lead byte tells how many bytes follow. A stray continuation byte, or a character cut
        // off by the end of the string, sets badUtf8 and skips one byte. E2 95 94 builds up as
        // 0x02, 0x95, 0x2554.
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
    renderScreen(nullptr, busyScreen(), {}, out);
    Parsed p = parse(out);
    EXPECT_FALSE(p.badUtf8);
    const std::regex allowed(R"(\x1b\[(\?25[lh]|[0-9;]*[HJm]))");
    for (const std::string& seq : p.sequences)
        EXPECT_TRUE(std::regex_match(seq, allowed)) << "unexpected sequence";
    for (char32_t cp : p.text) {
        EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
            << "control U+" << std::hex << static_cast<uint32_t>(cp);
    }
    // A blank cell left out, or a cell sent twice, would change this count.
    EXPECT_EQ(p.text.size(), static_cast<size_t>(screenColumns * screenRows));
}

TEST(Render, FirstPaintClearsAndUnchangedScreenSendsNothing) {
    Screen s = busyScreen();
    std::string out;
    renderScreen(nullptr, s, {}, out);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    std::string again;
    renderScreen(&s, s, {}, again);
    EXPECT_EQ(again, "");
}

TEST(Render, OneChangedCellSendsOnePositionAndItsGlyph) {
    Screen before = blankScreen();
    Screen after = before;
    // Array indices count from 0 and terminal positions from 1, so this cell is addressed as
    // 10;40.
    after.cells[9][39] = Cell{0xC9, 15, 1, false};
    std::string out;
    renderScreen(&before, after, {}, out);
    // Palette 15 on 1 is bright white on ANSI blue (4): red and blue swap between the two.
    EXPECT_NE(out.find("\x1b[10;40H\x1b[0;97;44m\u2554"), std::string::npos) << out;
    // Position, colours and glyph take 8 + 10 + 3 = 21 bytes, which leaves little room for
    // anything else.
    EXPECT_LT(out.size(), 50u);
}

TEST(Render, PaletteColoursMapToAnsiWithBrightAsNinetiesNeverBold) {
    struct Case {
        int fg, bg;
        const char* sgr;
    };
    // Colour 6 is binary 110, which becomes 3 with red and blue exchanged, hence 33. 9 is 8 + 1,
    // the bright form of 1, hence 94. 132 is 128 + 4, hence 31, with 5 for blinking.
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
        renderScreen(&before, after, {}, out);
        EXPECT_NE(out.find(k.sgr), std::string::npos) << k.fg << "/" << k.bg << ": " << out;
        EXPECT_EQ(out.find("\x1b[1"), out.find("\x1b[1;")) << "no bold";
    }
}

TEST(Render, SmallTerminalGetsOnlyTheCellsThatFit) {
    std::string out;
    renderScreen(nullptr, busyScreen(), {24, 60, false}, out);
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
    // The literal is split because A is a hex digit and would otherwise be read as part of \x9B.
    // The explicit length of 10 counts the bytes of both halves.
    writeText(s, std::string_view("\xC9\x1b[2J\x07\x9B"
                                  "A\x7F\xFE",
                                  10));
    std::string out;
    renderScreen(nullptr, s, {25, 80, true}, out);
    EXPECT_NE(out.find("\xC9?[2J??A?\xFE"), std::string::npos);
}

} // namespace
