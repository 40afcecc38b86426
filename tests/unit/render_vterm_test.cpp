// What the renderer sends, shown by an xterm-like terminal, gives back every cell of the
// screen model: glyph, colours, blinking, and the cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "cp437.h"
#include "pty_harness.h"
#include "render.h"
#include "render_targets.h"
#include "screen.h"

namespace {

Screen allBytes() {
    Screen s;
    clearScreen(s);
    for (int b = 0; b < 256; ++b) {
        moveCursor(s, 1 + (b % 32) * 2, 1 + (b / 32) * 2);
        writeText(s, static_cast<char>(b));
    }
    return s;
}

// Every foreground on every background, steady and blinking.
Screen allColourPairs() {
    Screen s;
    clearScreen(s);
    for (int bg = 0; bg < 8; ++bg) {
        setBackground(s, bg);
        for (int fg = 0; fg < 16; ++fg) {
            for (int blink = 0; blink < 2; ++blink) {
                moveCursor(s, 1 + (fg * 2 + blink) * 2, 1 + bg);
                setTextColour(s, fg + 16 * blink);
                writeText(s, "Xy");
            }
        }
    }
    return s;
}

Screen boxes() {
    Screen s;
    setTextColour(s, 11);
    setBackground(s, 1);
    clearScreen(s);
    const std::string bar(40, '\xCD');
    const std::string line(40, '\xC4');
    const std::string inside(40, ' ');
    moveCursor(s, 10, 1);
    writeText(s, "\xC9" + bar + "\xBB");
    moveCursor(s, 10, 2);
    writeText(s, "\xBA" + inside + "\xBA");
    moveCursor(s, 10, 3);
    writeText(s, "\xC7" + line + "\xB6");
    moveCursor(s, 10, 4);
    writeText(s, "\xC8" + bar + "\xBC");
    setTextColour(s, 15);
    setBackground(s, 0);
    moveCursor(s, 10, 6);
    writeText(s, "\xDA" + line + "\xBF");
    moveCursor(s, 10, 7);
    writeText(s, "\xC3" + line + "\xB4");
    moveCursor(s, 10, 8);
    writeText(s, "\xC0" + line + "\xD9");
    moveCursor(s, 12, 2);
    return s;
}

// Scrolled by writing past the bottom, with a cell in the bottom right corner, which a
// terminal must show without scrolling.
Screen scrolled() {
    Screen s;
    setTextColour(s, 14);
    setBackground(s, 4);
    clearScreen(s);
    for (int i = 1; i <= 30; ++i) {
        writeText(s, "line ");
        writeText(s, i);
        writeLine(s);
    }
    setTextColour(s, 132);
    writeText(s, std::string(80, '#'));
    s.cells[screenRows - 1][screenColumns - 1] = Cell{'Z', 15, 7, true};
    moveCursor(s, 80, 25);
    return s;
}

struct NamedScreen {
    const char* name;
    Screen (*make)();
};

const NamedScreen screens[] = {
    {"all bytes", allBytes},
    {"all colour pairs", allColourPairs},
    {"boxes", boxes},
    {"scrolled", scrolled},
};

struct NamedTarget {
    const char* name;
    RenderTarget target;
};

// Each with the terminal it is for: UTF-8 or 8-bit.
const NamedTarget targets[] = {
    {"ECMA-48", ecma48Target()},
    {"xterm", xtermTarget()},
    {"screen", screenTarget()},
    {"xterm, C locale", withCodeset(xtermTarget(), Codeset::ascii)},
    {"screen, C locale", withCodeset(screenTarget(), Codeset::ascii)},
    {"ECMA-48, C locale", withCodeset(ecma48Target(), Codeset::ascii)},
};

TEST(RenderThroughVterm, FullRenderShowsEveryCell) {
    for (const NamedTarget& t : targets) {
        for (const NamedScreen& n : screens) {
            Screen s = n.make();
            auto terminal = terminalFor(t.target);
            TermView& term = *terminal;
            // Left over from before: colours, a hidden cursor, text.
            term.feed("\x1b[31;45;1;5mjunk\x1b[10;10Hmore\x1b[?25l");
            std::string out;
            renderScreen(nullptr, s, t.target, out);
            term.feed(out);
            EXPECT_TRUE(showsScreen(term, s, t.target)) << n.name << " on " << t.name;
        }
    }
}

TEST(RenderThroughVterm, SmallerTerminalNeitherWrapsNorScrolls) {
    const int sizes[][2] = {{24, 80}, {25, 79}, {10, 40}};
    for (const NamedTarget& t : targets) {
        for (const auto& size : sizes) {
            RenderTarget target = t.target;
            target.rows = size[0];
            target.columns = size[1];
            for (const NamedScreen& n : screens) {
                Screen s = n.make();
                auto terminal = terminalFor(target);
                TermView& term = *terminal;
                std::string out;
                renderScreen(nullptr, s, target, out);
                term.feed(out);
                EXPECT_TRUE(showsScreen(term, s, target))
                    << n.name << " on " << t.name << ", " << target.columns << "x" << target.rows;
            }
        }
    }
}

struct Update {
    const char* name;
    std::function<void(Screen&)> edit;
};

TEST(RenderThroughVterm, PartialUpdatesKeepTheTerminalEqualToTheModel) {
    const Update updates[] = {
        {"one glyph", [](Screen& s) { s.cells[1][20].ch = 'Q'; }},
        {"colours only",
         [](Screen& s) {
             for (int col = 30; col < 50; ++col)
                 s.cells[5][col].fg = 12;
         }},
        {"blinking only", [](Screen& s) { s.cells[2][2].blink = !s.cells[2][2].blink; }},
        {"background only", [](Screen& s) { s.cells[7][0].bg = 6; }},
        {"near cells with short gaps",
         [](Screen& s) {
             s.cells[10][9].ch = 'a';
             s.cells[10][12].ch = 'b';
             s.cells[10][40].ch = 'c';
             s.cells[10][70].ch = 'd';
         }},
        {"rest of a row cleared",
         [](Screen& s) {
             setTextColour(s, 10);
             setBackground(s, 2);
             moveCursor(s, 33, 3);
             clearToEol(s);
         }},
        {"cursor only", [](Screen& s) { moveCursor(s, 5, 20); }},
        {"nothing", [](Screen&) {}},
        {"scrolled a row",
         [](Screen& s) {
             moveCursor(s, 1, 25);
             writeText(s, "bottom");
             writeLine(s);
         }},
        {"bottom right corner",
         [](Screen& s) {
             s.cells[24][79] = Cell{0xDB, 9, 5, true};
         }},
        {"text across the row end",
         [](Screen& s) {
             setTextColour(s, 20);
             moveCursor(s, 75, 12);
             writeText(s, "wrapped around");
         }},
        {"cleared in new colours",
         [](Screen& s) {
             setTextColour(s, 0);
             setBackground(s, 7);
             clearScreen(s);
         }},
    };
    for (const NamedTarget& t : targets) {
        for (const NamedScreen& n : screens) {
            Screen shown = n.make();
            auto terminal = terminalFor(t.target);
            TermView& term = *terminal;
            TerminalPen pen;
            std::string out;
            renderScreen(nullptr, shown, t.target, pen, out);
            term.feed(out);
            for (const Update& u : updates) {
                Screen next = shown;
                u.edit(next);
                out.clear();
                renderScreen(&shown, next, t.target, pen, out);
                term.feed(out);
                EXPECT_TRUE(showsScreen(term, next, t.target))
                    << n.name << " on " << t.name << ", then " << u.name;
                if (std::string_view(u.name) == "nothing") {
                    EXPECT_EQ(out, "") << n.name;
                }
                shown = next;
            }
        }
    }
}

} // namespace
