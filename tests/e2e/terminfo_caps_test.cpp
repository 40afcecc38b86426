// The render target each terminal's terminfo description gives, and the renderer's screens
// shown through that target by a terminal, UTF-8 and 8-bit; descriptions whose moves take
// strings, for both programs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "plain_run.h"
#include "pty_harness.h"
#include "raider_fixture.h"
#include "render.h"
#include "render_targets.h"
#include "scratch_dir.h"
#include "terminfo_caps.h"
#include "viewer_rows.h"

namespace {

struct TermCase {
    const char* term;
    bool plainText;
    bool columnAddress;
    bool lineDrawing;
    const char* acsStart;
};

const TermCase terms[] = {
    {"xterm-256color", false, true, true, "\x1b(0"},
    {"xterm", false, true, true, "\x1b(0"},
    {"screen-256color", false, true, true, "\x0e"},
    {"tmux-256color", false, true, true, "\x0e"},
    {"linux", false, true, true, "\x0e"},
    {"vt100", false, false, true, "\x0e"},
    {"dumb", true, false, false, ""},
    {"no-such-terminal", false, false, false, ""},
};

TEST(TerminfoTarget, EachTerminalGivesWhatItsDescriptionSays) {
    for (const TermCase& k : terms) {
        SCOPED_TRACE(k.term);
        const RenderTarget t = terminfoTarget(k.term, TtyOutput{});
        EXPECT_EQ(t.plainText, k.plainText);
        EXPECT_EQ(t.columnAddress, k.columnAddress);
        EXPECT_EQ(t.acs[5] == 'q', k.lineDrawing) << "─ drawn as DEC's q";
        EXPECT_EQ(t.acsStart.view(), k.acsStart);
        if (!k.plainText) {
            EXPECT_TRUE(t.hideCursor.present() || std::string(k.term) == "vt100");
        }
    }
}

TEST(TerminfoTarget, UnsetOrUnknownTermGetsTodaysEcma48Output) {
    for (const char* term : {static_cast<const char*>(nullptr), "", "no-such-terminal"}) {
        const RenderTarget t = terminfoTarget(term, TtyOutput{});
        const RenderTarget e = ecma48Target();
        EXPECT_FALSE(t.plainText);
        EXPECT_FALSE(t.cursorForwardBy || t.columnAddress);
        EXPECT_EQ(t.clearAll.view(), e.clearAll.view());
        EXPECT_EQ(t.hideCursor.view(), e.hideCursor.view());
    }
}

TEST(TerminfoTarget, LineFeedFollowsTheTtysOutputSettings) {
    const RenderTarget returns = terminfoTarget("xterm-256color", TtyOutput{true, true});
    EXPECT_TRUE(returns.newlineToColumnOne);
    EXPECT_EQ(returns.carriageReturn.view(), "\r");
    const RenderTarget raw = terminfoTarget("xterm-256color", TtyOutput{false, false});
    EXPECT_FALSE(raw.newlineToColumnOne);
    EXPECT_EQ(raw.cursorDown.view(), "\n") << "a line feed that only goes down";
    EXPECT_FALSE(raw.carriageReturn.present()) << "a tty that turns CR into NL";
}

Screen boxesAndText() {
    Screen s;
    setTextColour(s, 15);
    setBackground(s, 1);
    clearScreen(s);
    moveCursor(s, 3, 2);
    writeText(s, "\xC9" + std::string(30, '\xCD') + "\xBB");
    moveCursor(s, 3, 3);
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

// A description without addressing gets the screen as lines of text: each row's glyphs as
// the codeset shows them, to the row's last one that is not blank.
testing::AssertionResult showsText(const Screen& s, const RenderTarget& t) {
    std::string text;
    renderText(s, t, text);
    TermView term(screenRows + 1, screenColumns, decodesUtf8(t));
    term.feed("\x1b[20h"); // each '\n' back to column 1, as the tty's carriage return does
    term.feed(text);
    std::ostringstream diff;
    for (int row = 1; row <= screenRows; ++row) {
        for (int column = 1; column <= screenColumns; ++column) {
            const uint8_t ch = cellAt(s, column, row).ch;
            const char32_t want = ch == 0 ? U' ' : shownGlyph(ch, t);
            if (term.cell(column, row).ch != want)
                diff << "\n  column " << column << " row " << row << ": expected U+" << std::hex
                     << static_cast<uint32_t>(want) << ", shown U+"
                     << static_cast<uint32_t>(term.cell(column, row).ch) << std::dec;
        }
    }
    if (diff.str().empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << diff.str() << "\n" << term.dump();
}

TEST(TerminfoTarget, ScreensShowThroughEveryDescription) {
    for (const TermCase& k : terms) {
        for (Codeset codeset : {Codeset::utf8, Codeset::ascii}) {
            RenderTarget t = terminfoTarget(k.term, TtyOutput{});
            t.codeset = codeset;
            if (k.plainText) {
                Screen next = boxesAndText();
                moveCursor(next, 5, 3);
                writeText(next, "Raider \xC4\xC4 2");
                for (const Screen& s : {boxesAndText(), next})
                    EXPECT_TRUE(showsText(s, t)) << k.term << " " << int(codeset);
                continue;
            }
            auto term = terminalFor(t);
            const Screen first = boxesAndText();
            TerminalPen pen;
            std::string out;
            renderScreen(nullptr, first, t, pen, out);
            term->feed(out);
            EXPECT_TRUE(showsScreen(*term, first, t)) << k.term << " " << int(codeset);
            Screen next = first;
            moveCursor(next, 5, 3);
            writeText(next, "Raider \xC4\xC4 2");
            moveCursor(next, 1, 25);
            writeText(next, "x");
            out.clear();
            renderScreen(&first, next, t, pen, out);
            term->feed(out);
            EXPECT_TRUE(showsScreen(*term, next, t)) << k.term << " " << int(codeset) << ", flip";
            if (codeset == Codeset::ascii) {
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
    EXPECT_NE(text.find("  +------------------------------+\n"), std::string::npos) << text;
}

// Descriptions like xterm-256color's but for moves whose parameters are strings (%s, %l for
// a string's length, %:-3s with printf's flags): tiparm would read a pointer for each.
const char* const stringParameterEntries =
    "vornakil-strcup|cup taking a string,\n"
    "\tcup=\\E[%i%p1%s;%p2%dH, use=xterm-256color,\n"
    "vornakil-lencup|cup taking the length of a string,\n"
    "\tcup=\\E[%i%p1%l%d;%p2%dH, use=xterm-256color,\n"
    "vornakil-flagcup|cup taking a string with printf's flags,\n"
    "\tcup=\\E[%i%p1%:-3s;%p2%dH, use=xterm-256color,\n"
    "vornakil-strmoves|relative moves taking strings,\n"
    "\tcuu=\\E[%p1%sA, hpa=\\E[%i%p1%:-3sG, use=xterm-256color,\n";

// The entries compiled by tic into a directory of the test's, which TERMINFO names.
class StringParameters : public testing::Test {
  protected:
    ScratchDir dir;
    std::string database;

    void SetUp() override {
        const char* tic = "/usr/bin/tic";
        if (access(tic, X_OK) != 0)
            GTEST_SKIP() << "tic is not installed (Debian: ncurses-bin)";
        database = dir.file("terminfo");
        writeFileBytes(dir.file("entries.src"), stringParameterEntries);
        PlainOptions o;
        o.args = {"-o", database, dir.file("entries.src")};
        const PlainResult r = runPlain(tic, o);
        ASSERT_EQ(r.status, 0) << r.err;
    }

    void writeRaiders() const {
        writeFileBytes(dir.file("VORNAKIL.DAT"),
                       recordBytes(Raider{"zero", "none", 1, 0, 0, 0, 0, 0, 0, 0, 0}) +
                           recordBytes(Raider{"Kaldo", "Mare", 412, 5, 6, 7, 8, 1, 2, 3, 1}));
    }

    RenderTarget targetFor(const char* term) const {
        setenv("TERMINFO", database.c_str(), 1);
        const RenderTarget t = terminfoTarget(term, TtyOutput{});
        unsetenv("TERMINFO");
        return t;
    }

    PtyOptions options(const char* term) const {
        PtyOptions o;
        o.workDir = dir.path;
        o.env = {"TERM=" + std::string(term), "TERMINFO=" + database, "HOME=" + dir.path};
        return o;
    }
};

TEST_F(StringParameters, AddressingTakingStringsIsATerminalTheSystemDoesNotKnow) {
    const RenderTarget e = ecma48Target();
    for (const char* term : {"vornakil-strcup", "vornakil-lencup", "vornakil-flagcup"}) {
        SCOPED_TRACE(term);
        const RenderTarget t = targetFor(term);
        EXPECT_FALSE(t.plainText);
        EXPECT_FALSE(t.cursorUpBy || t.cursorForwardBy || t.columnAddress);
        EXPECT_FALSE(t.carriageReturn.present() || t.cursorHome.present());
        EXPECT_EQ(t.clearAll.view(), e.clearAll.view());
        EXPECT_EQ(t.hideCursor.view(), e.hideCursor.view());
    }
}

TEST_F(StringParameters, MovesTakingStringsAreLeftOutAndTheRestKept) {
    const RenderTarget t = targetFor("vornakil-strmoves");
    EXPECT_FALSE(t.plainText);
    EXPECT_FALSE(t.cursorUpBy) << "cuu takes a string";
    EXPECT_FALSE(t.columnAddress) << "hpa takes a string";
    EXPECT_TRUE(t.cursorDownBy && t.cursorForwardBy && t.cursorBackBy && t.rowAddress);
    EXPECT_EQ(t.cursorUp.view(), "\x1b[A");
    EXPECT_EQ(t.clearAll.view(), "\x1b[H\x1b[2J");
}

TEST_F(StringParameters, BothProgramsRunToTheirEnd) {
    for (const char* term : {"vornakil-strcup", "vornakil-lencup", "vornakil-strmoves"}) {
        SCOPED_TRACE(term);
        writeRaiders();
        PtySession viewer;
        ASSERT_TRUE(viewer.start(programPath("viewer"), options(term)));
        ASSERT_TRUE(viewer.waitForText("Enter Command", 22));
        ASSERT_TRUE(viewer.waitForRaw());
        viewer.sendBytes("+");
        ASSERT_TRUE(viewer.waitForText(recordRow(1, 1), 8));
        viewer.sendBytes("q");
        EXPECT_EQ(viewer.waitForExit(), 0);
        EXPECT_EQ(viewer.rowText(12), "    Location....... : 412") << viewer.dump();

        PtySession creator;
        ASSERT_TRUE(creator.start(programPath("creator"), options(term)));
        EXPECT_EQ(creator.waitForExit(), 0);
        EXPECT_TRUE(creator.findText("The Invincible Vornakil Creator * Remakes raider 1", 20))
            << creator.dump();
    }
}

} // namespace
