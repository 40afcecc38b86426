// Both programs beside a program that is not ours holding a write lock on the data file:
// a process-associated or an open-file-description lock, on slot 1 or on the whole file.
// Neither program may freeze behind it: the viewer reads unlocked after half a second, the
// creator gives up after five seconds without writing. Ctrl-C and the signals end the wait.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "pty_harness.h"
#include "raider_fixture.h"
#include "scratch_dir.h"
#include "viewer_rows.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Slot 0 and four raiders named after their slots.
std::string fourRaiders() {
    std::string bytes;
    for (int slot = 0; slot <= 4; ++slot) {
        const std::string name = "Raider " + std::to_string(slot);
        bytes += recordBytes({.name = name,
                              .ship = "Ship of " + name,
                              .location = static_cast<int16_t>(slot * 100),
                              .fighters = 100,
                              .shields = 7600,
                              .attitude = 2},
                             Tails::letters);
    }
    return bytes;
}

const std::string waitingRow =
    std::string(16, ' ') + "Slot 1 is in use by another program: waiting...";
const std::string gaveUpRow =
    std::string(11, ' ') + "Slot 1 is still in use by another program: nothing written";
constexpr int slotInUseStatus = 200;

struct LockCase {
    const char* what;
    const char* kind;  // lock_holder's: classic or ofd
    const char* range; // slot1 or whole
};

void PrintTo(const LockCase& c, std::ostream* os) {
    *os << c.what;
}

const LockCase lockCases[] = {
    {"classic lock on slot 1", "classic", "slot1"},
    {"classic lock on the whole file", "classic", "whole"},
    {"open file description lock on slot 1", "ofd", "slot1"},
    {"open file description lock on the whole file", "ofd", "whole"},
};

class LockHeld : public testing::Test {
  protected:
    void SetUp() override {
        work = scratch.file("work");
        home = scratch.file("home");
        fs::create_directory(work);
        fs::create_directory(home);
        writeSilentSoundConfig(home);
        writeFileBytes(dataPath(), before);
    }

    std::string dataPath() const { return work + "/VORNAKIL.DAT"; }

    // The holder runs in a terminal of its own; the session kills it at the end of the test.
    testing::AssertionResult holdLock(const std::string& kind, const std::string& range,
                                      int seconds = 30) {
        PtyOptions o;
        o.args = {dataPath(), kind, range, std::to_string(seconds)};
        testing::AssertionResult started = holder.start(toolPath("lock_holder"), o);
        if (!started)
            return started;
        return holder.waitForText("locked");
    }

    testing::AssertionResult start(PtySession& s, const std::string& program) {
        PtyOptions o;
        o.workDir = work;
        o.env = {"HOME=" + home, "XDG_CONFIG_HOME", "ALSA_CONFIG_PATH", "ALSA_CONFIG_DIR"};
        return s.start(programPath(program), o);
    }

    // The program under strace, following the data file's calls alone with the filter given
    // (a trace= list, or an inject= rule).
    testing::AssertionResult startTraced(PtySession& s, const std::string& program,
                                         const std::string& filter) {
        PtyOptions o;
        o.workDir = work;
        // LeakSanitizer cannot run under a tracer.
        o.env = {"HOME=" + home, "XDG_CONFIG_HOME", "ALSA_CONFIG_PATH", "ALSA_CONFIG_DIR",
                 "ASAN_OPTIONS=detect_leaks=0"};
        o.args = {"-f", "-o", tracePath(), "-P", fs::canonical(dataPath()).string(), "-e", filter};
        for (const std::string& word : launchCommand(programPath(program)))
            o.args.push_back(word);
        return s.start("/usr/bin/strace", o);
    }

    std::string tracePath() const { return home + "/trace.txt"; }

    std::string after() const { return readFileBytes(dataPath()).value_or("(unreadable)"); }

    ScratchDir scratch;
    std::string work, home;
    const std::string before = fourRaiders();
    PtySession holder;
};

class LockTable : public LockHeld, public testing::WithParamInterface<LockCase> {};

testing::AssertionResult pageShown(PtySession& s, int slot, milliseconds within) {
    return s.waitUntil(
        [&] {
            return s.rowText(8) == recordRow(slot, 4) &&
                   s.rowText(10) == nameRow("Raider " + std::to_string(slot)) &&
                   s.cursor() == TermPos{31, 22};
        },
        within, recordRow(slot, 4));
}

// Each page comes within a second, read without the lock, and Q ends the run at once.
TEST_P(LockTable, ViewerShowsItsPagesAndEndsOnQ) {
    ASSERT_TRUE(holdLock(GetParam().kind, GetParam().range));
    PtySession s;
    ASSERT_TRUE(start(s, "viewer"));
    ASSERT_TRUE(pageShown(s, 1, milliseconds(1000)));
    s.sendBytes("+");
    ASSERT_TRUE(pageShown(s, 2, milliseconds(1000)));
    s.sendBytes("-");
    ASSERT_TRUE(pageShown(s, 1, milliseconds(1000)));
    s.sendBytes("q");
    EXPECT_EQ(s.waitForExit(milliseconds(500)), 0) << s.dump();
    EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
    EXPECT_TRUE(after() == before) << "the viewer changed the data file";
}

// Keys typed ahead do not queue up behind half a second each: once a wait has run out, the
// pages after it are read at once until a lock is taken again.
TEST_P(LockTable, ViewerKeepsUpWithKeysTypedAhead) {
    ASSERT_TRUE(holdLock(GetParam().kind, GetParam().range));
    PtySession s;
    ASSERT_TRUE(start(s, "viewer"));
    ASSERT_TRUE(pageShown(s, 1, milliseconds(1000)));
    const Clock::time_point typed = Clock::now();
    s.sendBytes("++++++++q"); // slot 1 comes round twice
    EXPECT_EQ(s.waitForExit(milliseconds(1500)), 0) << s.dump();
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - typed);
    std::cout << "[ timing ] eight pages and Q took " << took.count() << " ms\n";
    EXPECT_EQ(s.rowText(8), recordRow(1, 4)) << s.dump();
    EXPECT_TRUE(after() == before) << "the viewer changed the data file";
}

// The creator says why it waits, gives up after five seconds and writes nothing.
TEST_P(LockTable, CreatorGivesUpAfterFiveSecondsAndWritesNothing) {
    ASSERT_TRUE(holdLock(GetParam().kind, GetParam().range));
    PtySession s;
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(start(s, "creator"));
    ASSERT_TRUE(s.waitForText(waitingRow.substr(16), 8, milliseconds(1000)));
    EXPECT_EQ(s.rowText(8), waitingRow);
    EXPECT_EQ(s.waitForExit(milliseconds(6000)), slotInUseStatus) << s.dump();
    const auto waited = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
    EXPECT_GE(waited.count(), 4500) << "the creator did not wait for the lock";
    EXPECT_EQ(s.rowText(8), gaveUpRow) << s.dump();
    EXPECT_EQ(s.rowText(9), "") << "nothing but the banner and the line";
    EXPECT_TRUE(s.findText("Runtime error") == std::nullopt) << s.dump();
    EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
    EXPECT_TRUE(after() == before) << "the creator changed the data file";
    std::cout << "[ timing ] the creator ended after " << waited.count() << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Table, LockTable, testing::ValuesIn(lockCases),
                         [](const auto& row) { return caseName(row.param.what); });

// A lock let go within the five seconds: the creator goes on, and its line is gone from
// the screen it leaves.
TEST_F(LockHeld, CreatorGoesOnOnceTheLockIsLetGo) {
    ASSERT_TRUE(holdLock("classic", "slot1", 1));
    PtySession s;
    ASSERT_TRUE(start(s, "creator"));
    ASSERT_TRUE(s.waitForText(waitingRow.substr(16), 8, milliseconds(1000)));
    EXPECT_EQ(s.waitForExit(milliseconds(6000)), 0) << s.dump();
    EXPECT_EQ(s.rowText(8), "") << s.dump();
    EXPECT_NE(s.rowText(9).find("Invincible Vornakil Kaldo The Hunter"), std::string::npos)
        << s.dump();
    const std::string now = after();
    ASSERT_EQ(now.size(), before.size());
    EXPECT_EQ(now.substr(0, 70), before.substr(0, 70));
    EXPECT_EQ(now.substr(70, 17), "\x10Kaldo The Hunter");
    EXPECT_EQ(now.substr(140), before.substr(140));
}

// A viewer sitting on slot 1's page holds no lock: it let go of it once the page was read,
// so a creator run beside it writes at once and ends 0, and the viewer's next look at the
// slot shows the new raider.
TEST_F(LockHeld, ACreatorWritesBesideAViewerOnSlotOnesPage) {
    PtySession viewer;
    ASSERT_TRUE(start(viewer, "viewer"));
    ASSERT_TRUE(pageShown(viewer, 1, milliseconds(2000)));
    PtySession creator;
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(start(creator, "creator"));
    EXPECT_EQ(creator.waitForExit(milliseconds(4000)), 0) << creator.dump();
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
    EXPECT_LT(took.count(), 4000) << "the creator waited for the viewer's lock";
    EXPECT_EQ(creator.rowText(8), "") << creator.dump();
    EXPECT_EQ(after().substr(70, 17), "\x10Kaldo The Hunter");
    viewer.sendBytes("+-");
    EXPECT_TRUE(viewer.waitUntil([&] { return viewer.rowText(10) == nameRow("Kaldo The Hunter"); },
                                 milliseconds(2000), "slot 1's new raider"));
    viewer.sendBytes("q");
    EXPECT_EQ(viewer.waitForExit(milliseconds(1000)), 0) << viewer.dump();
}

// Each lock call slowed to 20 ms (strace, on the data file's calls alone), as over a network
// file system: the waits still end by their deadlines, the time inside the calls counted.
// Counting the pauses alone, the creator gave up after 24.5 s and the viewer's page came
// after 2.6 s.
class SlowLockCalls : public LockHeld {
  protected:
    testing::AssertionResult startSlowed(PtySession& s, const std::string& program) {
        return startTraced(s, program, "inject=fcntl:delay_enter=20000");
    }

    bool delayed() const {
        return readFileBytes(tracePath()).value_or("").find("(DELAYED)") != std::string::npos;
    }
};

TEST_F(SlowLockCalls, CreatorGivesUpAfterFiveSeconds) {
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();
    ASSERT_TRUE(holdLock("ofd", "slot1"));
    PtySession s;
    ASSERT_TRUE(startSlowed(s, "creator"));
    ASSERT_TRUE(s.waitForText(waitingRow.substr(16), 8, milliseconds(2000)));
    const Clock::time_point waiting = Clock::now();
    EXPECT_EQ(s.waitForExit(milliseconds(8000)), slotInUseStatus) << s.dump();
    const auto waited = std::chrono::duration_cast<milliseconds>(Clock::now() - waiting);
    std::cout << "[ timing ] the creator ended " << waited.count() << " ms after its line\n";
    EXPECT_GE(waited.count(), 4500) << "the creator did not wait for the lock";
    EXPECT_LE(waited.count(), 7000);
    EXPECT_EQ(s.rowText(8), gaveUpRow) << s.dump();
    EXPECT_TRUE(after() == before) << "the creator changed the data file";
    EXPECT_TRUE(delayed()) << "no lock call was slowed";
}

TEST_F(SlowLockCalls, ViewerShowsItsPageAfterHalfASecond) {
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();
    ASSERT_TRUE(holdLock("ofd", "slot1"));
    PtySession s;
    ASSERT_TRUE(startSlowed(s, "viewer"));
    // The banner is shown at the wait's first pause.
    ASSERT_TRUE(s.waitForText("Vornakil Viewer", 0, milliseconds(2000)));
    const Clock::time_point waiting = Clock::now();
    ASSERT_TRUE(pageShown(s, 1, milliseconds(4000)));
    const auto waited = std::chrono::duration_cast<milliseconds>(Clock::now() - waiting);
    std::cout << "[ timing ] the page came " << waited.count() << " ms after the banner\n";
    EXPECT_LE(waited.count(), 1500);
    s.sendBytes("q");
    EXPECT_EQ(s.waitForExit(milliseconds(2000)), 0) << s.dump();
    EXPECT_TRUE(after() == before) << "the viewer changed the data file";
    EXPECT_TRUE(delayed()) << "no lock call was slowed";
}

// The data file's calls under strace, for counting them.
class TracedFileCalls : public LockHeld {
  protected:
    testing::AssertionResult startTraced(PtySession& s) {
        return LockHeld::startTraced(s, "viewer", "trace=read,pread64,fcntl");
    }

    // Lines of the trace with the call.
    int calls(const std::string& call) const {
        std::istringstream trace(readFileBytes(tracePath()).value_or(""));
        int n = 0;
        for (std::string line; std::getline(trace, line);)
            n += line.find(call) != std::string::npos;
        return n;
    }
};

// Keys typed ahead are worked through together: the page they end on is the one locked and
// read, not every page on the way to it (each "+" was a locked read of its own: 102 reads
// and 204 lock calls here).
TEST_F(TracedFileCalls, ViewerReadsOnlyThePageAHundredKeysTypedAheadEndOn) {
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();
    PtySession s;
    ASSERT_TRUE(startTraced(s));
    ASSERT_TRUE(pageShown(s, 1, milliseconds(3000)));
    const int readsBefore = calls("read(");
    EXPECT_EQ(readsBefore, 1) << "slot 1";
    s.sendBytes(std::string(101, '+') + "q"); // 25 rounds of four, then on to slot 2
    EXPECT_EQ(s.waitForExit(milliseconds(3000)), 0) << s.dump();
    EXPECT_EQ(s.rowText(8), recordRow(2, 4)) << s.dump();
    EXPECT_EQ(s.rowText(22).substr(0, 31), "      Enter Command - [+ - Q] Q") << s.dump();
    // A burst may come in a few reads of the terminal; one is the rule.
    const int pagesRead = calls("read(") - readsBefore;
    EXPECT_GE(pagesRead, 1);
    EXPECT_LE(pagesRead, 3) << readFileBytes(tracePath()).value_or("");
    EXPECT_LE(calls("F_OFD_SETLK"), 2 * (1 + pagesRead));
    EXPECT_TRUE(after() == before) << "the viewer changed the data file";
}

// Another program holds a lease on the file (a network file system's delegation, a file
// server's oplock) and gives it up when asked: both programs wait for it to, and then run
// as they always do. A read lease stands in the creator's way alone, a write lease in both.
TEST_F(LockHeld, BothProgramsRunOnceALeaseIsGivenUp) {
    for (const char* lease : {"read", "write"}) {
        SCOPED_TRACE(lease);
        for (const char* program : {"viewer", "creator"}) {
            SCOPED_TRACE(program);
            writeFileBytes(dataPath(), before);
            PtySession leaseHolder;
            PtyOptions o;
            o.args = {dataPath(), lease, "30"};
            ASSERT_TRUE(leaseHolder.start(toolPath("lease_holder"), o));
            ASSERT_TRUE(leaseHolder.waitForText("leased"));
            PtySession s;
            ASSERT_TRUE(start(s, program));
            if (std::string(program) == "viewer") {
                ASSERT_TRUE(pageShown(s, 1, milliseconds(3000)));
                s.sendBytes("q");
                EXPECT_EQ(s.waitForExit(milliseconds(1000)), 0) << s.dump();
                EXPECT_TRUE(after() == before) << "the viewer changed the data file";
            } else {
                EXPECT_EQ(s.waitForExit(milliseconds(3000)), 0) << s.dump();
                EXPECT_EQ(after().substr(70, 17), "\x10Kaldo The Hunter") << s.dump();
            }
        }
    }
}

// Ctrl-C and the signals end the wait at once, with nothing written.
TEST_F(LockHeld, SignalsEndTheCreatorsWaitAtOnce) {
    struct Case {
        const char* what;
        int signal; // 0: Ctrl-C typed
        int status;
    };
    const Case cases[] = {
        {"Ctrl-C typed", 0, 255},
        {"SIGTERM", SIGTERM, 128 + SIGTERM},
        {"SIGHUP", SIGHUP, 128 + SIGHUP},
    };
    ASSERT_TRUE(holdLock("ofd", "whole"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtySession s;
        ASSERT_TRUE(start(s, "creator"));
        ASSERT_TRUE(s.waitForText(waitingRow.substr(16), 8, milliseconds(1000)));
        if (c.signal == 0)
            s.sendBytes("\x03");
        else
            s.sendSignal(c.signal);
        EXPECT_EQ(s.waitForExit(milliseconds(1000)), c.status) << s.dump();
        if (c.signal == 0) {
            EXPECT_TRUE(s.findText("^C").has_value()) << s.dump();
        }
        EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
        EXPECT_TRUE(after() == before) << "the creator changed the data file";
    }
}

} // namespace
