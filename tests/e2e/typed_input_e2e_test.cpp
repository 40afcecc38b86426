// Keys typed while a program runs. The creator reads none: they are the shell's, and reach
// it as typed, through the terminal's own line discipline, which the creator leaves as it
// found it but for echo. Keys typed to the viewer are the viewer's: those it has not read
// when it ends are dropped, so that none runs as a shell command.
//
// Each program starts on a terminal whose output is full, so that it waits in its first
// write, its settings taken, while the keys are typed; reading the terminal lets it go on.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>

#include "case_name.h"
#include "pty_harness.h"
#include "raider_fixture.h"
#include "record.h"
#include "scratch_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string raidersFile() {
    std::string bytes;
    for (int slot = 0; slot < 4; ++slot)
        bytes += recordBytes({.name = "Raider " + std::to_string(slot), .location = 100});
    return bytes;
}

// Until `done` holds, reading nothing the program writes; false after 10 s.
bool untilUnread(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + defaultTimeout;
    while (!done())
        if (Clock::now() >= deadline)
            return false;
    return true;
}

struct Fixture {
    ScratchDir scratch;
    PtySession s;

    testing::AssertionResult start(const char* program) {
        writeFileBytes(scratch.file("VORNAKIL.DAT"), raidersFile());
        writeSilentSoundConfig(scratch.path);
        PtyOptions o;
        o.workDir = scratch.path;
        o.env = {"HOME=" + scratch.path, "XDG_CONFIG_HOME", "ALSA_CONFIG_PATH", "ALSA_CONFIG_DIR"};
        o.outputFull = true;
        return s.start(programPath(program), o);
    }

    testing::AssertionResult untilWaitingInWrite() {
        if (!untilUnread([&] { return s.waitsInWrite(); }))
            return testing::AssertionFailure() << "the program does not wait in a write";
        return testing::AssertionSuccess();
    }
};

TEST(TypedInput, CreatorLeavesTheLineDisciplineAsFoundButEcho) {
    Fixture f;
    ASSERT_TRUE(f.start("creator"));
    if (!f.s.systemCall())
        GTEST_SKIP() << systemCallSkipReason();
    ASSERT_TRUE(f.untilWaitingInWrite());
    termios expected = f.s.settingsAtStart();
    expected.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    EXPECT_TRUE(sameSettings(expected, f.s.settingsNow()));
}

// A line typed with a mistake rubbed out (DEL) and ended with Enter (a carriage return,
// which the terminal makes a newline): the shell's next read gets the line as meant.
TEST(TypedInput, CreatorLeavesALineTypedMeanwhileToTheShellAsTyped) {
    Fixture f;
    ASSERT_TRUE(f.start("creator"));
    if (!f.s.systemCall())
        GTEST_SKIP() << systemCallSkipReason();
    ASSERT_TRUE(f.untilWaitingInWrite());
    const std::string typed = "echo abd\x7f"
                              "c\r";
    ASSERT_EQ(f.s.sendBytesUnread(typed), typed.size());
    ASSERT_TRUE(untilUnread([&] { return f.s.waitingInput() > 0; })) << "the keys never arrived";
    ASSERT_TRUE(f.s.waitsInWrite()) << "the creator went on before the keys were typed";
    EXPECT_EQ(f.s.waitForExit(), 0) << f.s.dump();
    EXPECT_EQ(f.s.takeWaitingInput(), "echo abc\n");
}

struct ViewerEndCase {
    const char* what;
    const char* first; // the first key typed, before the rest
    int sig;           // sent once the keys are typed, or 0
    int status;
};

void PrintTo(const ViewerEndCase& c, std::ostream* os) {
    *os << c.what;
}

class ViewerEnd : public testing::TestWithParam<ViewerEndCase> {};

// More than the viewer reads at once follows its last key: a command line for the shell.
TEST_P(ViewerEnd, DropsTheKeysTypedToItThatItHasNotRead) {
    const ViewerEndCase& c = GetParam();
    Fixture f;
    ASSERT_TRUE(f.start("viewer"));
    if (!f.s.systemCall())
        GTEST_SKIP() << systemCallSkipReason();
    ASSERT_TRUE(f.untilWaitingInWrite());
    const std::string typed = c.first + std::string(1000, '+') + "echo typed to the viewer\r";
    ASSERT_EQ(f.s.sendBytesUnread(typed), typed.size());
    ASSERT_TRUE(untilUnread([&] { return f.s.waitingInput() == typed.size(); }))
        << f.s.waitingInput() << " bytes arrived of " << typed.size();
    if (c.sig != 0)
        f.s.sendSignal(c.sig);
    EXPECT_EQ(f.s.waitForExit(), c.status) << f.s.dump();
    EXPECT_TRUE(sameSettings(f.s.settingsAtStart(), f.s.settingsNow()));
    const std::string left = f.s.takeWaitingInput();
    EXPECT_TRUE(left.empty()) << left.size() << " bytes left for the shell, ending \""
                              << left.substr(left.size() > 30 ? left.size() - 30 : 0) << "\"";
}

const ViewerEndCase viewerEndCases[] = {
    {"ended by q", "q", 0, 0},
    {"ended by SIGTERM", "+", SIGTERM, 128 + SIGTERM},
};

INSTANTIATE_TEST_SUITE_P(Table, ViewerEnd, testing::ValuesIn(viewerEndCases),
                         [](const auto& row) { return caseName(row.param.what); });

} // namespace
