// The render target each terminal's terminfo description gives, and the renderer's screens
// shown through that target by a terminal, UTF-8 and 8-bit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "render.h"
#include "render_targets.h"
#include "terminfo_caps.h"

namespace {

// One row of expectations: the terminal's name, the capabilities its target must report, and the
// exact bytes that switch to the line-drawing character set, empty where there are none.
struct TermCase {
    const char* term;
    bool plainText;
    bool bce;
    bool rep;
    bool ech;
    bool columnAddress;
    bool lineDrawing;
    const char* acsStart;
};

// The expected values depend on the terminfo entries installed where the test runs, so a differing
// entry can fail a row without any change to the code.
const TermCase terms[] = {
    {"xterm-256color", false, true, true, true, true, true, "\x1b(0"},
    {"xterm", false, true, true, true, true, true, "\x1b(0"},
    {"screen-256color", false, false, false, false, true, true, "\x0e"},
    {"tmux-256color", false, false, false, false, true, true, "\x0e"},
    {"linux", false, true, false, true, true, true, "\x0e"},
    {"vt100", false, false, false, false, false, true, "\x0e"},
    {"dumb", true, false, false, false, false, false, ""},
    {"no-such-terminal", false, false, false, false, false, false, ""},
};

TEST(TerminfoTarget, EachTerminalGivesWhatItsDescriptionSays) {
    for (const TermCase& k : terms) {
        SCOPED_TRACE(k.term);
        const RenderTarget t = terminfoTarget(k.term, TtyOutput{});
        EXPECT_EQ(t.plainText, k.plainText);
        EXPECT_EQ(t.eraseInBackground, k.bce);
        EXPECT_EQ(t.repeatChar, k.rep);
        EXPECT_EQ(t.eraseChars, k.ech);
        EXPECT_EQ(t.columnAddress, k.columnAddress);
        EXPECT_EQ(t.acs[5] == 'q', k.lineDrawing) << "─ drawn as DEC's q";
        EXPECT_EQ(t.acsStart.view(), k.acsStart);
        if (!k.plainText) {
            // vt100 may lack a sequence for hiding the cursor; the other terminals checked here
            // must have one. Wrapping k.term in std::string makes the comparison one of text, not
            // of pointers.
            EXPECT_TRUE(t.hideCursor.present() || std::string(k.term) == "vt100");
        }
    }
}

TEST(TerminfoTarget, UnsetOrUnknownTermGetsTodaysEcma48Output) {
    // The cast gives the list a single element type; a bare nullptr beside string literals would
    // leave it undeducible.
    for (const char* term : {static_cast<const char*>(nullptr), "", "no-such-terminal"}) {
        const RenderTarget t = terminfoTarget(term, TtyOutput{});
        const RenderTarget e = ecma48Target();
        EXPECT_FALSE(t.plainText);
        EXPECT_FALSE(t.eraseInBackground || t.repeatChar || t.cursorForwardBy);
        EXPECT_EQ(t.clearAll.view(), e.clearAll.view());
        EXPECT_EQ(t.hideCursor.view(), e.hideCursor.view());
    }
}

TEST(TerminfoTarget, LineFeedFollowsTheTtysOutputSettings) {
    const RenderTarget returns = terminfoTarget("xterm-256color", TtyOutput{true, true});
    EXPECT_TRUE(returns.newlineToColumnOne);
    EXPECT_EQ(returns.carriageReturn.view(), "\r");
    // With newline translation off, a line feed keeps its column and so can serve as a plain move
    // down. The carriage return is dropped because the tty would turn it into a line feed.
    const RenderTarget raw = terminfoTarget("xterm-256color", TtyOutput{false, false});
    EXPECT_FALSE(raw.newlineToColumnOne);
    EXPECT_EQ(raw.cursorDown.view(), "\n") << "a line feed that only goes down";
    EXPECT_FALSE(raw.carriageReturn.present()) << "a tty that turns CR into NL";
}

Screen boxesAndText() {
    Screen s;
    setTextColour(s, 15);
    setBackground(s, 1);
    // Colours are set before the clear, so the screen is cleared under background 1. That matters
    // for terminals whose erase does not fill with the current background.
    clearScreen(s);
    moveCursor(s, 3, 2);
    writeText(s, "\xC9" + std::string(30, '\xCD') + "\xBB");
    moveCursor(s, 3, 3);
    // The bytes \x1b[2J are cell contents here. Sent unchanged they would clear the terminal, and
    // the comparison with the screen would fail.
    writeText(s, "\xBA Vornakil \x82\x9B\x1b[2J\xB0\xDB  " + std::string(14, ' ') + "\xBA");
    moveCursor(s, 3, 4);
    writeText(s, "\xC8" + std::string(30, '\xCD') + "\xBC");
    setBackground(s, 0);
    setTextColour(s, 132);
    moveCursor(s, 1, 10);
    for (int b = 0; b < 256; ++b)
        writeText(s, static_cast<char>(b));
    moveCursor(s, 31, 22);
    return s;
}

TEST(TerminfoTarget, ScreensShowThroughEveryDescription) {
    for (const TermCase& k : terms) {
        if (k.plainText)
            continue;
        for (Codeset codeset : {Codeset::utf8, Codeset::ascii}) {
            RenderTarget t = terminfoTarget(k.term, TtyOutput{});
            // Set by hand so that both codesets are tried with each description, and before
            // terminalFor, which builds the terminal from the finished target.
            t.codeset = codeset;
            auto term = terminalFor(t);
            const Screen first = boxesAndText();
            // The same pen goes through both renders, since the second has to continue from the
            // state in which the first left the terminal.
            TerminalPen pen;
            std::string out;
            renderScreen(nullptr, first, t, pen, out);
            term->feed(out);
            EXPECT_TRUE(showsScreen(*term, first, t)) << k.term << " " << int(codeset);
            Screen next = first;
            moveCursor(next, 5, 3);
            // These 11 characters cover columns 5 to 15, replacing the name, the space after it
            // and the two high bytes. The pair of line glyphs sits between plain text, so line
            // drawing has to start and stop within one run.
            writeText(next, "Raider \xC4\xC4 2");
            moveCursor(next, 1, 25);
            writeText(next, "x");
            out.clear();
            renderScreen(&first, next, t, pen, out);
            term->feed(out);
            EXPECT_TRUE(showsScreen(*term, next, t)) << k.term << " " << int(codeset) << ", flip";
            if (codeset == Codeset::ascii) {
                // The cast is needed because a signed char of 0x80 or more is negative and would
                // pass the comparison.
                for (char ch : out)
                    EXPECT_LT(static_cast<unsigned char>(ch), 0x80) << k.term;
            }
        }
    }
}

TEST(TerminfoTarget, DumbTerminalGetsTextOnly) {
    RenderTarget t = terminfoTarget("dumb", TtyOutput{});
    t.codeset = Codeset::ascii;
    std::string out;
    renderScreen(nullptr, boxesAndText(), t, out);
    renderHandBack(t, false, out);
    EXPECT_EQ(out, "");
    std::string text;
    renderText(boxesAndText(), t, text);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    // The box starts in column 3, hence two leading spaces, and its 30 double-line bytes become 30
    // hyphens. The newline directly after the corner shows that the blanks to its right are not
    // written.
    EXPECT_NE(text.find("  +------------------------------+\n"), std::string::npos) << text;
}

} // namespace
