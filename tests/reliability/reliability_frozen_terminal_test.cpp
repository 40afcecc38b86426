// A terminal that has stopped reading, as a frozen remote session does: what the programs
// write fills it, and then their writes wait. A signal that ends the run must end such a
// wait too, and the last restore and hand-back must not wait on the terminal: the run ends
// at once, its settings and the file status flags it shares with the shell as they were.
#include <fcntl.h>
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
#include "viewer_rows.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How soon after the signal the run must have ended.
constexpr milliseconds endsWithin{1000};

std::string raidersFile(int records) {
    std::string bytes;
    for (int slot = 0; slot < records; ++slot)
        bytes += recordBytes({.name = "Raider " + std::to_string(slot),
                              .ship = "Ship " + std::to_string(slot),
                              .location = static_cast<int16_t>(100 + slot)});
    return bytes;
}

// Until the program waits in a write; false when it has not after 20 s.
bool untilWaitingInWrite(const PtySession& s, const std::function<void()>& meanwhile) {
    const auto deadline = Clock::now() + milliseconds(20000);
    while (Clock::now() < deadline) {
        meanwhile();
        if (s.waitsInWrite())
            return true;
    }
    return false;
}

struct FrozenCase {
    const char* what;
    int sig;
    int status;
};

void PrintTo(const FrozenCase& c, std::ostream* os) {
    *os << c.what;
}

class FrozenViewer : public testing::TestWithParam<FrozenCase> {};

// Pages are typed through until the terminal is full and the viewer waits in its write,
// then thousands more "+" wait in its input.
TEST_P(FrozenViewer, SignalEndsTheRunAtOnce) {
    const FrozenCase& c = GetParam();
    ScratchDir scratch;
    writeFileBytes(scratch.file("VORNAKIL.DAT"), raidersFile(40));
    PtySession s;
    PtyOptions o;
    o.workDir = scratch.path;
    ASSERT_TRUE(s.start(programPath("viewer"), o));
    ASSERT_TRUE(s.waitUntil([&] { return s.rowText(8) == recordRow(1, 39); }));
    ASSERT_TRUE(s.waitForRaw());
    if (!s.systemCall())
        GTEST_SKIP() << systemCallSkipReason();

    size_t typed = 0;
    // One "+" at a time, each once the last is read, so that the viewer shows every page:
    // with keys waiting it would read on rather than write.
    const auto typeOnce = [&] {
        if (s.waitingInput() == 0)
            typed += s.sendBytesUnread("+");
    };
    ASSERT_TRUE(untilWaitingInWrite(s, typeOnce))
        << typed << " \"+\" typed, and the viewer does not wait in a write";
    typed += s.sendBytesUnread(std::string(3000, '+'));
    ASSERT_GE(typed, 2000u);
    const int flagsBefore = s.statusFlags();

    const auto sent = Clock::now();
    s.sendSignal(c.sig);
    const int status = s.waitForExitUnread(endsWithin);
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - sent);
    EXPECT_EQ(status, c.status) << "after " << took.count() << " ms";
    RecordProperty("millisecondsToEnd", static_cast<int>(took.count()));
    EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
    EXPECT_EQ(s.statusFlags(), flagsBefore) << "the shared file status flags changed";
    EXPECT_EQ(s.statusFlags() & O_NONBLOCK, 0);
}

const FrozenCase frozenCases[] = {
    {"SIGTERM", SIGTERM, 128 + SIGTERM},
    {"SIGHUP", SIGHUP, 128 + SIGHUP},
    {"SIGQUIT", SIGQUIT, 128 + SIGQUIT},
    {"SIGINT", SIGINT, 255},
};

INSTANTIATE_TEST_SUITE_P(Table, FrozenViewer, testing::ValuesIn(frozenCases),
                         [](const auto& row) { return caseName(row.param.what); });

} // namespace

// The creator's screen goes out before its write-back: on a terminal full from the start,
// its first write waits, and SIGTERM ends the run there with the file untouched.
TEST(FrozenCreator, SigtermEndsTheRunAtOnceWithTheFileUntouched) {
    ScratchDir scratch;
    const std::string before = raidersFile(4);
    writeFileBytes(scratch.file("VORNAKIL.DAT"), before);
    writeSilentSoundConfig(scratch.path);
    PtySession s;
    PtyOptions o;
    o.workDir = scratch.path;
    o.env = {"HOME=" + scratch.path, "XDG_CONFIG_HOME", "ALSA_CONFIG_PATH", "ALSA_CONFIG_DIR"};
    o.outputFull = true;
    ASSERT_TRUE(s.start(programPath("creator"), o));
    if (!s.systemCall())
        GTEST_SKIP() << systemCallSkipReason();
    const int flagsBefore = s.statusFlags();
    ASSERT_TRUE(untilWaitingInWrite(s, [] {})) << "the creator does not wait in a write";

    const auto sent = Clock::now();
    s.sendSignal(SIGTERM);
    const int status = s.waitForExitUnread(endsWithin);
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - sent);
    EXPECT_EQ(status, 128 + SIGTERM) << "after " << took.count() << " ms";
    RecordProperty("millisecondsToEnd", static_cast<int>(took.count()));
    EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
    EXPECT_EQ(s.statusFlags(), flagsBefore) << "the shared file status flags changed";
    EXPECT_TRUE(readFileBytes(scratch.file("VORNAKIL.DAT")).value_or("") == before)
        << "the data file changed";
}
