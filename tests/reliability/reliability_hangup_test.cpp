// The viewer's terminal hangs up while it waits for a key: its window is closed (the
// master side goes away), or reading it fails with EIO. The run ends as SIGHUP ends it,
// 128 + 1, every time, whichever the viewer sees first: the hang-up or the signal. An end
// of input that is no hang-up, from a file, a pipe or /dev/null, still ends with 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "plain_run.h"
#include "pty_harness.h"
#include "raider_fixture.h"
#include "record.h"
#include "scratch_dir.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

std::string raidersFile() {
    std::string bytes;
    for (int slot = 0; slot <= 3; ++slot)
        bytes += recordBytes({.name = "Raider " + std::to_string(slot),
                              .location = static_cast<int16_t>(100 + slot)});
    return bytes;
}

// Far above what a run of the viewer uses; a viewer spinning on a dead terminal until the
// signal comes, or for ever, uses it up.
constexpr microseconds cpuPerRun{400000};

testing::AssertionResult waitingAtThePrompt(PtySession& s) {
    return s.waitUntil([&] {
        return s.rowText(8) == "      Vornakil Record No. 1 of 3" &&
               s.cursor() == TermPos{31, 22} && (s.settingsNow().c_lflag & (ICANON | ECHO)) == 0;
    });
}

struct HangUpCase {
    const char* what;
    bool controllingTerminal; // with it, the kernel also sends SIGHUP
    int runs;
};

void PrintTo(const HangUpCase& c, std::ostream* os) {
    *os << c.what;
}

class HangUp : public testing::TestWithParam<HangUpCase> {};

TEST_P(HangUp, EndsAsSighupEveryTime) {
    const HangUpCase& c = GetParam();
    ScratchDir scratch;
    writeFileBytes(scratch.file("VORNAKIL.DAT"), raidersFile());
    microseconds cpu{0};
    int endedBySighup = 0;
    std::string others;
    for (int run = 0; run < c.runs; ++run) {
        PtySession s;
        PtyOptions o;
        o.workDir = scratch.path;
        o.controllingTerminal = c.controllingTerminal;
        ASSERT_TRUE(s.start(programPath("viewer"), o));
        ASSERT_TRUE(waitingAtThePrompt(s));
        s.hangUp();
        const int status = s.waitForExit();
        EXPECT_LT(s.cpuTime(), cpuPerRun) << "run " << run;
        cpu += s.cpuTime();
        endedBySighup += status == 128 + SIGHUP;
        if (status != 128 + SIGHUP)
            others += " " + std::to_string(status);
    }
    EXPECT_EQ(endedBySighup, c.runs) << "other statuses:" << others;
    RecordProperty("cpuMicrosecondsPerRun", static_cast<int>(cpu.count() / c.runs));
}

const HangUpCase hangUpCases[] = {
    // Nothing but the hang-up tells the viewer: no signal comes.
    {"terminal that is not the controlling one", false, 10},
    // The signal and the hang-up race; either must end the run the same way.
    {"controlling terminal", true, 40},
};

INSTANTIATE_TEST_SUITE_P(Table, HangUp, testing::ValuesIn(hangUpCases), [](const auto& row) {
    return row.param.controllingTerminal ? std::string("ControllingTerminal")
                                         : std::string("OtherTerminal");
});

} // namespace

// A read of the terminal failing with EIO is a hang-up too. The terminal is still there:
// its settings are given back and the cursor shown.
TEST(HangUpWithTheTerminalLeft, ReadFailingWithEioEndsAsSighup) {
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();
    ScratchDir scratch;
    writeFileBytes(scratch.file("VORNAKIL.DAT"), raidersFile());
    PtySession s;
    PtyOptions o;
    o.workDir = scratch.path;
    // LeakSanitizer cannot run under a tracer.
    o.env = {"ASAN_OPTIONS=detect_leaks=0"};
    // The harness starts strace in the terminal, so /dev/stdin names the terminal for it.
    o.args = {"-f",
              "-qq",
              "-o",
              scratch.file("trace.txt"),
              "-P",
              "/dev/stdin",
              "-e",
              "inject=read:error=EIO",
              programPath("viewer")};
    ASSERT_TRUE(s.start("/usr/bin/strace", o));
    ASSERT_TRUE(waitingAtThePrompt(s));
    s.sendBytes("+");
    EXPECT_EQ(s.waitForExit(), 128 + SIGHUP) << s.dump();
    EXPECT_EQ(s.rowText(8), "      Vornakil Record No. 1 of 3") << "the key was read";
    EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
    EXPECT_TRUE(s.cursorVisible());
    const std::string trace = readFileBytes(scratch.file("trace.txt")).value_or("");
    EXPECT_NE(trace.find("(INJECTED)"), std::string::npos) << trace;
}

// A pipe whose writer has gone reports a hang-up to poll as well; it is an end of input.
TEST(EndOfInputThatIsNoHangUp, PipeEndsWithStatusZero) {
    ScratchDir scratch;
    writeFileBytes(scratch.file("VORNAKIL.DAT"), raidersFile());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "+", 1), 1);
    close(fds[1]);
    PlainOptions o;
    o.workDir = scratch.path;
    o.in = streamOnDescriptor(fds[0]);
    const PlainResult r = runPlain(programPath("viewer"), o);
    close(fds[0]);
    ASSERT_TRUE(r.started);
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Vornakil Record No. 2 of 3"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}
