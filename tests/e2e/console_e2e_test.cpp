// The console on a real pseudo-terminal: keys, signals, and the terminal given back.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <csignal>

#include "cp437_glyphs.h"
#include "pty_harness.h"

namespace {

std::string probe() {
    return toolPath("console_probe");
}

PtyOptions options(std::vector<std::string> args, std::string stdinFile = "", bool toPipe = false) {
    PtyOptions o;
    o.args = std::move(args);
    o.stdinFile = std::move(stdinFile);
    o.stdoutToPipe = toPipe;
    return o;
}

// The file status flags are the shell's too: the terminal's open file description is shared.
void expectTerminalGivenBack(const PtySession& s) {
    EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
    EXPECT_EQ(s.statusFlags() & O_NONBLOCK, 0);
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_TRUE(endsWithDefaultColours(s.rawOutput()));
    EXPECT_FALSE(s.term().altScreen());
}

TEST(ConsoleTerminal, KeysArriveAsCharactersOrZeroAndScanCode) {
    struct Case {
        const char* what;
        std::function<void(PtySession&)> type;
        const char* shown;
    };
    const Case cases[] = {
        {"letters", [](PtySession& s) { s.sendBytes("aZ+"); }, "97 90 43"},
        {"up arrow", [](PtySession& s) { s.sendKey(VTERM_KEY_UP); }, "0 72"},
        {"page down", [](PtySession& s) { s.sendKey(VTERM_KEY_PAGEDOWN); }, "0 81"},
        {"F1", [](PtySession& s) { s.sendKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(1))); },
         "0 59"},
        {"Alt+F10",
         [](PtySession& s) {
             s.sendKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(10)), VTERM_MOD_ALT);
         },
         "0 113"},
        {"Alt+X", [](PtySession& s) { s.sendChar(U'x', VTERM_MOD_ALT); }, "0 45"},
        {"Enter", [](PtySession& s) { s.sendKey(VTERM_KEY_ENTER); }, "13"},
        {"unknown sequence", [](PtySession& s) { s.sendBytes("\x1b[99;99~"); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtySession s;
        ASSERT_TRUE(s.start(probe()));
        ASSERT_TRUE(s.waitForRaw());
        ASSERT_TRUE(s.waitForText("ready", 1));
        c.type(s);
        s.sendBytes("q");
        EXPECT_EQ(s.waitForExit(), 0);
        EXPECT_EQ(s.rowText(3), std::string(c.shown) + (*c.shown ? " 113" : "113")) << s.dump();
        expectTerminalGivenBack(s);
    }
}

TEST(ConsoleTerminal, LoneEscapeIsTheEscKey) {
    PtySession s;
    ASSERT_TRUE(s.start(probe()));
    ASSERT_TRUE(s.waitForRaw());
    s.sendBytes("\x1b");
    ASSERT_TRUE(s.waitForText("27", 3));
    s.sendBytes("q");
    EXPECT_EQ(s.waitForExit(), 0);
}

TEST(ConsoleTerminal, ScreenMatchesTheModelGlyphsAndColours) {
    PtySession s;
    ASSERT_TRUE(s.start(probe(), options({"paint"})));
    ASSERT_TRUE(s.waitForRaw());
    ASSERT_TRUE(s.waitForText("bottom", 22));
    EXPECT_EQ(s.rowText(1), "\u2554\u2550\u2550\u2550\u2557");
    TermCell blink = s.cell(4, 2);
    EXPECT_EQ(blink.ch, U'B');
    EXPECT_TRUE(blink.blink);
    EXPECT_EQ(blink.fg, paletteToAnsi(4));
    EXPECT_EQ(blink.bg, paletteToAnsi(7));
    EXPECT_FALSE(blink.bold);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(s.cell(3 + c * 3, 4).fg, paletteToAnsi(c)) << c;
    for (int b = 1; b < 32; ++b)
        EXPECT_EQ(s.cell(b, 6).ch, cp437Glyphs[b]) << b;
    EXPECT_EQ(s.cell(32, 6).ch, U'\u2302');
    // A text holding escape sequences is shown, never obeyed.
    EXPECT_EQ(s.cell(5, 7).ch, U'\u2190');
    EXPECT_TRUE(s.findText("pwned", 7).has_value());
    s.sendBytes("x");
    EXPECT_EQ(s.waitForExit(), 0);
    expectTerminalGivenBack(s);
    EXPECT_EQ(s.cursor().column, 1) << "the prompt starts on a fresh line";
}

TEST(ConsoleTerminal, CtrlCShowsCaretCAndEndsWith255) {
    PtySession s;
    ASSERT_TRUE(s.start(probe()));
    ASSERT_TRUE(s.waitForRaw());
    s.sendBytes("a");
    ASSERT_TRUE(s.waitForText("97", 3));
    s.sendBytes("\x03");
    EXPECT_EQ(s.waitForExit(), 255);
    EXPECT_EQ(s.rowText(3), "97 ^C");
    expectTerminalGivenBack(s);
}

TEST(ConsoleTerminal, TerminatingSignalsEndTheUsualWayAndRestore) {
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        PtySession s;
        ASSERT_TRUE(s.start(probe()));
        ASSERT_TRUE(s.waitForRaw());
        s.sendSignal(sig);
        EXPECT_EQ(s.waitForExit(), 128 + sig);
        EXPECT_EQ(s.exitSignal(), sig);
        EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
        EXPECT_EQ(s.statusFlags() & O_NONBLOCK, 0);
        EXPECT_TRUE(s.cursorVisible());
    }
}

TEST(ConsoleTerminal, SuspendResumeAndResizeRepaintAndKeepWorking) {
    for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) {
        SCOPED_TRACE(strsignal(sig));
        PtySession s;
        ASSERT_TRUE(s.start(probe()));
        ASSERT_TRUE(s.waitForRaw());
        s.sendBytes("a");
        ASSERT_TRUE(s.waitForText("97", 3));
        size_t before = s.rawOutput().size();
        s.sendSignal(sig);
        if (sig == SIGTSTP)
            s.sendSignal(SIGCONT);
        ASSERT_TRUE(
            s.waitUntil([&] { return s.rawOutput().find("\x1b[2J", before) != std::string::npos; },
                        defaultTimeout, "a full repaint"));
        ASSERT_TRUE(s.waitForRaw());
        s.sendBytes("b");
        ASSERT_TRUE(s.waitForText("97 98", 3));
        EXPECT_EQ(s.rowText(1), "ready");
        s.sendBytes("q");
        EXPECT_EQ(s.waitForExit(), 0);
        expectTerminalGivenBack(s);
    }
}

// A run that ends with the cursor above what it shows: the prompt's line is below it all,
// not over it.
TEST(ConsoleTerminal, PromptGoesBelowEverythingShownWhereverTheCursorEnds) {
    PtySession s;
    ASSERT_TRUE(s.start(probe(), options({"above"})));
    EXPECT_EQ(s.waitForExit(), 0);
    EXPECT_EQ(s.rowText(10), "    last row");
    EXPECT_EQ(s.cursor(), (TermPos{1, 11}));
}

TEST(ConsoleTerminal, EndOfInputIsReportedDistinctly) {
    PtySession s;
    ASSERT_TRUE(s.start(probe(), options({}, "/dev/null")));
    EXPECT_EQ(s.waitForExit(), 0);
    EXPECT_EQ(s.rowText(3), "EOF");
}

TEST(ConsoleTerminal, WithoutATerminalTheFinalScreenIsPlainText) {
    PtySession s;
    ASSERT_TRUE(s.start(probe(), options({"paint"}, "/dev/null", true)));
    EXPECT_EQ(s.waitForExit(), 0);
    const std::string& out = s.pipeOutput();
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.substr(0, out.find('\n')), "\u2554\u2550\u2550\u2550\u2557");
    // One line per row up to the last with text, trailing blanks trimmed.
    size_t lines = 0;
    for (char c : out)
        lines += c == '\n';
    EXPECT_EQ(lines, 22u);
    EXPECT_NE(
        out.find("\n                                                                     bottom\n"),
        std::string::npos);
}

} // namespace
