// What only the Windows build's programs do, started through Wine on a pseudo-terminal:
// tones by Beep (a bell on the terminal), names found in any case by the system itself,
// text alone where output is no console, and the bounded waits beside another Windows
// program's lock on slot 1. Skipped for the other builds' programs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "plain_run.h"
#include "pty_harness.h"
#include "raider_fixture.h"
#include "scratch_dir.h"
#include "viewer_rows.h"

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

bool windowsPrograms() {
    const std::optional<std::string> bytes = readFileBytes(programPath("creator"));
    return bytes && bytes->starts_with("MZ");
}

void expectCrLfOnly(const std::string& text) {
    for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
        ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "a line feed alone at byte " << i << ":\n"
                                                  << text;
}

// Keys are typed once the terminal reads them unechoed: Wine's console sets it raw a moment
// after the program first looks at its input.
class WindowsConsole : public testing::Test {
  protected:
    void SetUp() override {
        if (!windowsPrograms())
            GTEST_SKIP() << "the programs under test are not Windows programs";
    }

    PtyOptions inScratch() const {
        PtyOptions o;
        o.workDir = scratch.path;
        return o;
    }

    std::string threeRaiders() const {
        return recordBytes(Raider{}) + recordBytes(Raider{"Grak", "Hulk", 17}) +
               recordBytes(Raider{"Vex", "Shade", 42});
    }

    ScratchDir scratch;
};

TEST_F(WindowsConsole, CreatorWithoutTheFileShowsNotFoundAndRingsItsTones) {
    const char* const directories[] = {nullptr, "VORNAKIL.DAT", "Vornakil.dat"};
    for (const char* directory : directories) {
        SCOPED_TRACE(directory != nullptr ? directory : "missing file");
        fs::remove_all(scratch.path);
        fs::create_directory(scratch.path);
        if (directory != nullptr)
            fs::create_directory(scratch.file(directory));
        PtySession s;
        ASSERT_TRUE(s.start(programPath("creator"), inScratch()));
        EXPECT_EQ(s.waitForExit(), 1) << s.dump();
        EXPECT_EQ(s.rowText(9), std::string(27, ' ') + "VORNAKIL.DAT  not found!");
        EXPECT_EQ(s.rowText(10), std::string(27, ' ') + "------> Halting! <------");
        EXPECT_NE(s.rowText(13).find("The Invincible Vornakil Creator"), std::string::npos)
            << s.dump();
        // Each Beep reaches Wine's terminal as a bell: the alarm's and two buzzes at least.
        EXPECT_GE(std::count(s.rawOutput().begin(), s.rawOutput().end(), '\a'), 3);
        EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path), {}),
                  directory != nullptr ? 1 : 0);
    }
}

TEST_F(WindowsConsole, NamesInAnyCaseAreTheFile) {
    for (const char* name : {"vornakil.dat", "Vornakil.Dat"}) {
        SCOPED_TRACE(name);
        fs::remove_all(scratch.path);
        fs::create_directory(scratch.path);
        writeFileBytes(scratch.file(name), threeRaiders());
        PtySession s;
        ASSERT_TRUE(s.start(programPath("viewer"), inScratch()));
        ASSERT_TRUE(s.waitForText("Vornakil Record No. 1 of 2", 8));
        ASSERT_TRUE(s.waitForRaw());
        EXPECT_EQ(s.rowText(10), "    Vornakil Name.. : Grak");
        s.sendBytes("q");
        EXPECT_EQ(s.waitForExit(), 0);
        // Alone in the console Wine made for it, but on a terminal, which stays: no key is
        // asked for.
        EXPECT_FALSE(s.findText("Press any key")) << s.dump();
        EXPECT_EQ(readFileBytes(scratch.file(name)), threeRaiders());
    }
}

TEST_F(WindowsConsole, OutputThatIsNoConsoleGetsThePageAsText) {
    writeFileBytes(scratch.file("VORNAKIL.DAT"), threeRaiders());
    PtyOptions o = inScratch();
    o.stdoutToPipe = true;
    o.stdinFile = "/dev/null";
    PtySession s;
    ASSERT_TRUE(s.start(programPath("viewer"), o));
    EXPECT_EQ(s.waitForExit(), 0);
    const std::string& text = s.pipeOutput();
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n      Vornakil Record No. 1 of 2\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n    Vornakil Name.. : Grak\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n      Enter Command - [+ - Q]\r\n"), std::string::npos) << text;
    expectCrLfOnly(text);
}

// A file whose slot 1 is cut short: the creator's screen and then its run-time error line,
// every line ended as Windows' own tools end them.
TEST_F(WindowsConsole, OutputThatIsNoConsoleEndsEveryLineWithCrLf) {
    writeFileBytes(scratch.file("VORNAKIL.DAT"), recordBytes(Raider{}) + "short");
    PtyOptions o = inScratch();
    o.stdoutToPipe = true;
    o.stdinFile = "/dev/null";
    PtySession s;
    ASSERT_TRUE(s.start(programPath("creator"), o));
    EXPECT_EQ(s.waitForExit(), 100);
    const std::string& text = s.pipeOutput();
    EXPECT_NE(text.find("The Invincible Vornakil Creator"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nRuntime error 100 at "), std::string::npos) << text;
    expectCrLfOnly(text);
}

// The console's modes and output code page as found, after a run ended by a key, one ended
// by Ctrl-C, and the creator's, which reads no keys.
TEST_F(WindowsConsole, ConsoleIsLeftAsFound) {
    writeFileBytes(scratch.file("VORNAKIL.DAT"), threeRaiders());
    struct Case {
        const char* program;
        const char* keys; // typed once the page is shown; none for the creator
        int status;
    };
    const Case cases[] = {{"viewer", "q", 0}, {"viewer", "\x03", 255}, {"creator", nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + (c.keys != nullptr ? " typed at" : ""));
        PtyOptions o = inScratch();
        o.args = {programPath(c.program)};
        PtySession s;
        ASSERT_TRUE(s.start(programPath("console_keeper.exe"), o));
        if (c.keys != nullptr) {
            ASSERT_TRUE(s.waitForText("Enter Command - [+ - Q]", 22));
            ASSERT_TRUE(s.waitForRaw());
            s.sendBytes(c.keys);
        }
        EXPECT_EQ(s.waitForExit(), c.status) << s.dump();
        EXPECT_TRUE(s.findText("modes kept")) << s.dump();
    }
}

class WindowsLockHeld : public WindowsConsole {
  protected:
    void SetUp() override {
        WindowsConsole::SetUp();
        if (IsSkipped())
            return;
        writeFileBytes(scratch.file("VORNAKIL.DAT"), before);
    }

    // Another Windows program's exclusive lock on slot 1, held for the seconds given.
    testing::AssertionResult holdLock(int seconds) {
        PtyOptions o = inScratch();
        o.args = {"VORNAKIL.DAT", std::to_string(seconds)};
        testing::AssertionResult started = holder.start(programPath("lock_holder.exe"), o);
        if (!started)
            return started;
        return holder.waitForText("locked");
    }

    std::string after() const {
        return readFileBytes(scratch.file("VORNAKIL.DAT")).value_or("(unreadable)");
    }

    const std::string before = threeRaiders();
    PtySession holder;
};

// The lock is the system's to keep: on Windows the slot cannot be read beside it, and the
// page says it is in use by another program after half a second's wait (Wine keeps no such
// lock and the slot is read); the next page is read at once.
TEST_F(WindowsLockHeld, ViewerShowsItsPagesBesideTheLock) {
    ASSERT_TRUE(holdLock(30));
    PtySession s;
    ASSERT_TRUE(s.start(programPath("viewer"), inScratch()));
    ASSERT_TRUE(s.waitForText(recordRow(1, 2), 8, milliseconds(3000)));
    ASSERT_TRUE(s.waitForRaw());
    s.sendBytes("+");
    ASSERT_TRUE(s.waitUntil([&] { return s.rowText(10) == nameRow("Vex"); }, milliseconds(1000),
                            "slot 2's page"));
    s.sendBytes("q");
    EXPECT_EQ(s.waitForExit(milliseconds(1000)), 0) << s.dump();
    EXPECT_TRUE(after() == before) << "the viewer changed the data file";
}

TEST_F(WindowsLockHeld, CreatorGivesUpAfterFiveSecondsWithNothingWritten) {
    ASSERT_TRUE(holdLock(30));
    PtySession s;
    ASSERT_TRUE(s.start(programPath("creator"), inScratch()));
    ASSERT_TRUE(
        s.waitForText("Slot 1 is in use by another program: waiting...", 8, milliseconds(3000)));
    const auto waitStarted = std::chrono::steady_clock::now();
    EXPECT_EQ(s.waitForExit(milliseconds(12000)), 200) << s.dump();
    EXPECT_GE(std::chrono::steady_clock::now() - waitStarted, milliseconds(4000));
    EXPECT_EQ(s.rowText(8),
              std::string(11, ' ') + "Slot 1 is still in use by another program: nothing written");
    EXPECT_TRUE(after() == before) << "the creator wrote beside the lock";
}

TEST_F(WindowsLockHeld, CreatorWritesOnceTheLockIsLetGo) {
    ASSERT_TRUE(holdLock(2));
    PtySession s;
    ASSERT_TRUE(s.start(programPath("creator"), inScratch()));
    EXPECT_EQ(s.waitForExit(milliseconds(12000)), 0) << s.dump();
    EXPECT_EQ(s.rowText(8), "");
    const std::string written = after();
    ASSERT_EQ(written.size(), before.size());
    EXPECT_EQ(shortStringValue(recordInSlot(written, 1).name), "Kaldo The Hunter");
    EXPECT_EQ(written.substr(0, 70), before.substr(0, 70));
    EXPECT_EQ(written.substr(140), before.substr(140));
}

// A viewer sitting on slot 1's page has let go of the slot's lock: a creator run beside it
// writes at once and ends 0.
TEST_F(WindowsLockHeld, ACreatorWritesBesideAViewerOnSlotOnesPage) {
    PtySession viewer;
    ASSERT_TRUE(viewer.start(programPath("viewer"), inScratch()));
    ASSERT_TRUE(viewer.waitForText(recordRow(1, 2), 8, milliseconds(3000)));
    ASSERT_TRUE(viewer.waitForRaw());
    PtySession creator;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(creator.start(programPath("creator"), inScratch()));
    EXPECT_EQ(creator.waitForExit(milliseconds(5000)), 0) << creator.dump();
    EXPECT_LT(std::chrono::steady_clock::now() - started, milliseconds(5000))
        << "the creator waited for the viewer's lock";
    EXPECT_EQ(creator.rowText(8), "") << creator.dump();
    EXPECT_EQ(shortStringValue(recordInSlot(after(), 1).name), "Kaldo The Hunter");
    viewer.sendBytes("q");
    EXPECT_EQ(viewer.waitForExit(milliseconds(2000)), 0) << viewer.dump();
}

// Standard output appended to the data file itself: nothing is written there, and the run
// ends with 202 and its line on standard error.
TEST_F(WindowsConsole, OutputIntoTheDataFileWritesNothingThere) {
    const std::string before = threeRaiders();
    for (const char* program : {"creator", "viewer"}) {
        SCOPED_TRACE(program);
        const std::string data = scratch.file("VORNAKIL.DAT");
        writeFileBytes(data, before);
        const int fd = open(data.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        PlainOptions o;
        o.workDir = scratch.path;
        o.out = streamOnDescriptor(fd);
        const std::vector<std::string> command = launchCommand(programPath(program));
        o.args.assign(command.begin() + 1, command.end());
        const PlainResult r = runPlain(command.front(), o, milliseconds(20000));
        close(fd);
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.status, 202) << r.err;
        EXPECT_TRUE(readFileBytes(data) == before) << "the data file changed";
        EXPECT_NE(r.err.find("standard output is VORNAKIL.DAT itself: nothing written"),
                  std::string::npos)
            << r.err;
    }
}

// Standard input a pipe that stays open and sends nothing, the output on the console: the
// viewer draws its page and Ctrl-C ends it, as on Linux.
TEST_F(WindowsConsole, AnEmptyPipeOnInputHoldsNeitherThePageNorCtrlC) {
    writeFileBytes(scratch.file("VORNAKIL.DAT"), threeRaiders());
    const std::string fifo = scratch.file("keys.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int writer = open(fifo.c_str(), O_RDWR); // held open, never written
    ASSERT_GE(writer, 0);
    PtyOptions o = inScratch();
    o.stdinFile = fifo;
    PtySession s;
    ASSERT_TRUE(s.start(programPath("viewer"), o));
    EXPECT_TRUE(s.waitForText(recordRow(1, 2), 8, milliseconds(5000)));
    s.sendBytes("\x03");
    EXPECT_EQ(s.waitForExit(milliseconds(5000)), 255) << s.dump();
    close(writer);
}

} // namespace
