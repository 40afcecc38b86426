// The pseudo-terminal harness, proven on /bin/sh scripts.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

#include "pty_harness.h"
#include "scratch_dir.h"

namespace {

using std::chrono::milliseconds;

PtyOptions script(std::string commands, PtyOptions options = {}) {
    options.args = {"-c", std::move(commands)};
    return options;
}

TEST(PtyHarness, ReadsGlyphsColoursBlinkAndCursor) {
    PtySession p;
    ASSERT_TRUE(p.start("/bin/sh", script("printf '\\033[2;5H\\033[31;44mhi\\033[0m"
                                          "\\033[3;1H\\033[95;5m\\342\\225\\224\\033[?25l'")));
    ASSERT_EQ(p.waitForExit(), 0);

    TermCell h = p.cell(5, 2);
    EXPECT_EQ(h.ch, U'h');
    EXPECT_EQ(h.fg, 1); // red
    EXPECT_EQ(h.bg, 4); // blue
    EXPECT_FALSE(h.blink);
    EXPECT_EQ(p.cell(6, 2).ch, U'i');
    EXPECT_EQ(p.cell(7, 2).fg, colourDefault);
    EXPECT_EQ(p.cell(7, 2).bg, colourDefault);

    TermCell corner = p.cell(1, 3);
    EXPECT_EQ(corner.ch, U'\u2554');
    EXPECT_EQ(corner.fg, 13); // bright magenta
    EXPECT_EQ(corner.bg, colourDefault);
    EXPECT_TRUE(corner.blink);

    EXPECT_EQ(p.rowText(2), "    hi");
    EXPECT_EQ(p.rowText(3), "\u2554");
    EXPECT_EQ(p.rowText(3, true).size(), 3u + 79u);
    EXPECT_EQ(p.findText("hi"), (TermPos{5, 2}));
    EXPECT_EQ(p.findText("hi", 3), std::nullopt);
    EXPECT_EQ(p.cursor(), (TermPos{2, 3}));
    EXPECT_FALSE(p.cursorVisible());
}

TEST(PtyHarness, PaletteNumbersSwapBlueAndRed) {
    const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int p = 0; p < 16; ++p) {
        EXPECT_EQ(paletteToAnsi(p), ansi[p]) << "palette " << p;
        EXPECT_EQ(ansiToPalette(ansi[p]), p) << "ANSI " << ansi[p];
    }
}

TEST(PtyHarness, RecordsTheRawBytes) {
    PtySession p;
    ASSERT_TRUE(p.start("/bin/sh", script("printf 'a\\033[1mb\\n'")));
    ASSERT_EQ(p.waitForExit(), 0);
    EXPECT_EQ(p.rawOutput(), "a\033[1mb\r\n");
    EXPECT_TRUE(p.cell(2, 1).bold);
}

TEST(PtyHarness, ProgramRunsOnATerminalOfItsOwn) {
    PtySession p;
    ASSERT_TRUE(
        p.start("/bin/sh", script("test -t 0 && test -t 1 && test -t 2 && "
                                  "printf '%s %s %s' \"$TERM\" \"$LANG\" \"$(stty size)\"")));
    ASSERT_EQ(p.waitForExit(), 0);
    EXPECT_EQ(p.rowText(1), "xterm C.UTF-8 25 80");
}

TEST(PtyHarness, TakesSizeEnvironmentAndDirectory) {
    ScratchDir dir;
    PtyOptions options;
    options.rows = 30;
    options.columns = 100;
    options.env = {"GREETING=hello", "HOME"};
    options.workDir = dir.path;
    PtySession p;
    ASSERT_TRUE(p.start("/bin/sh", script("printf '%s|%s|%s|%s' \"$(stty size)\" \"$GREETING\" "
                                          "\"${HOME-none}\" \"$(pwd)\"",
                                          options)));
    ASSERT_EQ(p.waitForExit(), 0);
    EXPECT_EQ(p.term().rows(), 30);
    EXPECT_EQ(p.rowText(1), "30 100|hello|none|" + dir.path);
}

TEST(PtyHarness, StdinFromFileAndStdoutToPipe) {
    ScratchDir dir;
    writeFileBytes(dir.file("input"), "abc");
    PtyOptions options;
    options.stdinFile = dir.file("input");
    options.stdoutToPipe = true;
    PtySession p;
    ASSERT_TRUE(p.start("/bin/sh", script("cat; test -t 0 || printf 'in:file ' >&2; "
                                          "test -t 1 || printf 'out:pipe' >&2",
                                          options)));
    ASSERT_EQ(p.waitForExit(), 0);
    EXPECT_EQ(p.pipeOutput(), "abc");
    EXPECT_EQ(p.rowText(1), "in:file out:pipe");
}

TEST(PtyHarness, ScratchFilesRoundTrip) {
    std::string path;
    {
        ScratchDir dir;
        path = dir.path;
        std::string bytes("\x00\xFF\r\n", 4);
        writeFileBytes(dir.file("data"), bytes);
        EXPECT_EQ(readFileBytes(dir.file("data")), bytes);
        EXPECT_EQ(readFileBytes(dir.file("missing")), std::nullopt);
    }
    EXPECT_EQ(readFileBytes(path + "/data"), std::nullopt);
}

struct ExitCase {
    const char* commands;
    int status;
    int signal;
};

TEST(PtyHarness, ReportsExitStatuses) {
    const ExitCase cases[] = {
        {"exit 3", 3, 0},
        {"exit 143", 143, 0},
        {"kill -TERM $$", 128 + SIGTERM, SIGTERM},
    };
    for (const ExitCase& c : cases) {
        PtySession p;
        ASSERT_TRUE(p.start("/bin/sh", script(c.commands)));
        EXPECT_EQ(p.waitForExit(), c.status) << c.commands;
        EXPECT_EQ(p.exitSignal(), c.signal) << c.commands;
        EXPECT_FALSE(p.running());
    }
}

struct SignalCase {
    const char* name;
    int signal;
    bool typed; // Ctrl-C through the terminal, else sent to the process
};

TEST(PtyHarness, SignalsEndTheProgram) {
    const SignalCase cases[] = {{"Ctrl-C", SIGINT, true}, {"SIGTERM", SIGTERM, false}};
    for (const SignalCase& c : cases) {
        PtySession p;
        ASSERT_TRUE(p.start("/bin/sh", script("printf ready; read x")));
        ASSERT_TRUE(p.waitForText("ready"));
        if (c.typed)
            p.sendBytes("\x03");
        else
            p.sendSignal(c.signal);
        EXPECT_EQ(p.waitForExit(), 128 + c.signal) << c.name;
        EXPECT_EQ(p.exitSignal(), c.signal) << c.name;
    }
}

TEST(PtyHarness, WaitsForRawModeAndTypesKeys) {
    PtySession p;
    ASSERT_TRUE(p.start("/bin/sh",
                        script("stty -icanon -echo; dd bs=1 count=8 2>/dev/null | od -An -tx1")));
    ASSERT_TRUE(p.waitForRaw());
    p.sendKey(VTERM_KEY_UP);
    p.sendChar(U'q');
    p.sendKey(VTERM_KEY_PAGEDOWN);
    ASSERT_EQ(p.waitForExit(), 0);
    // Nothing echoed: the row holds only what od printed.
    EXPECT_EQ(p.rowText(1), " 1b 5b 41 71 1b 5b 36 7e");
}

TEST(PtyHarness, AnswersTerminalQueries) {
    PtySession p;
    ASSERT_TRUE(p.start("/bin/sh", script("stty raw -echo; printf '\\033[3;7H\\033[6n'; "
                                          "dd bs=1 count=6 2>/dev/null | od -An -tx1")));
    ASSERT_TRUE(p.waitForText("1b 5b 33 3b 37 52", 3)); // ESC [ 3 ; 7 R
}

struct SettingsCase {
    const char* commands;
    bool restored;
};

TEST(PtyHarness, SettingsSnapshotShowsWhetherTheTerminalWasRestored) {
    const SettingsCase cases[] = {
        {"stty raw -echo", false},
        {"s=$(stty -g); stty raw -echo; stty \"$s\"", true},
    };
    for (const SettingsCase& c : cases) {
        PtySession p;
        ASSERT_TRUE(p.start("/bin/sh", script(c.commands)));
        EXPECT_TRUE(p.settingsAtStart().c_lflag & ICANON);
        ASSERT_EQ(p.waitForExit(), 0);
        EXPECT_EQ(static_cast<bool>(sameSettings(p.settingsAtStart(), p.settingsNow())), c.restored)
            << c.commands;
    }
}

TEST(PtyHarness, StartsWithTheGivenSettings) {
    PtySession first;
    ASSERT_TRUE(first.start("/bin/true"));
    termios settings = first.settingsAtStart();
    settings.c_lflag &= ~ECHO;
    settings.c_cc[VINTR] = 7;

    PtyOptions options;
    options.settings = settings;
    PtySession p;
    ASSERT_TRUE(p.start("/bin/sh", script("stty echo intr ^C", options)));
    ASSERT_EQ(p.waitForExit(), 0);
    testing::AssertionResult same = sameSettings(p.settingsAtStart(), p.settingsNow());
    ASSERT_FALSE(same);
    EXPECT_THAT(same.message(), testing::HasSubstr("c_lflag"));
    EXPECT_THAT(same.message(), testing::HasSubstr("VINTR expected 7 actual 3"));
}

TEST(PtyHarness, FailuresCarryTheScreen) {
    PtySession missing;
    testing::AssertionResult started = missing.start("/nonexistent/program");
    ASSERT_FALSE(started);
    EXPECT_THAT(started.message(), testing::HasSubstr("No such file"));

    PtySession ended;
    ASSERT_TRUE(ended.start("/bin/sh", script("printf nope")));
    testing::AssertionResult found = ended.waitForText("yes");
    ASSERT_FALSE(found);
    EXPECT_THAT(found.message(), testing::HasSubstr("ended with status 0"));
    EXPECT_THAT(found.message(), testing::HasSubstr(" 1|nope\n"));

    PtySession waiting;
    ASSERT_TRUE(waiting.start("/bin/sh", script("printf waiting; read x")));
    found = waiting.waitForText("never", 0, milliseconds{100});
    ASSERT_FALSE(found);
    EXPECT_THAT(found.message(), testing::HasSubstr("not reached within 100 ms"));
    EXPECT_THAT(found.message(), testing::HasSubstr(" 1|waiting\n"));
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(waiting.waitForExit(milliseconds{100}), -1),
                            "the program's end: not reached");
}

TEST(PtyHarness, KillsWhatStillRunsWhenTheSessionEnds) {
    pid_t pid = 0;
    {
        PtySession p;
        ASSERT_TRUE(p.start("/bin/sh", script("printf ready; read x")));
        ASSERT_TRUE(p.waitForText("ready"));
        pid = p.processId();
    }
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

} // namespace
